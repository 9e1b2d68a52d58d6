// The "MEMORY" save-state section.
#include <algorithm>
#include <cstdio>
#include <new>

#include "memory/mem6.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"

namespace {

const char* const S = MEM6::DokoSection;
constexpr DWORD kLine = 0x40;  // bytes per RAM line

std::string RamKey(const char* prefix, DWORD offset) {
    char key[32];
    std::snprintf(key, sizeof(key), "%s_%04X", prefix, static_cast<unsigned>(offset));
    return key;
}

bool SaveRam(cIni* ini, const char* prefix, const std::vector<BYTE>& ram, DWORD begin, DWORD end) {
    end = std::min<DWORD>(end, static_cast<DWORD>(ram.size()));
    for (DWORD off = begin; off + kLine <= end; off += kLine)
        if (!doko::PutHex(ini, S, RamKey(prefix, off).c_str(), ram.data() + off, kLine)) return false;
    return true;
}

// Decodes every line present into ram; false at the first malformed one.
bool LoadRam(const cIni* ini, const char* prefix, std::vector<BYTE>& ram, DWORD end) {
    end = std::min<DWORD>(end, static_cast<DWORD>(ram.size()));
    for (DWORD off = 0; off + kLine <= end; off += kLine)
        if (!doko::GetHex(ini, S, RamKey(prefix, off).c_str(), ram.data() + off, kLine)) return false;
    return true;
}

}  // namespace

bool MEM6::DokoSave(cIni* ini) {
    if (!ini) return false;
    using doko::PutFlag;
    bool ok = PutFlag(ini, S, "CGBank", CGBank) && PutFlag(ini, S, "UseExtRam", UseExtRam) && SaveModelKeys(ini) &&
              PutEntry(ini, S, nullptr, "M1Wait", "%d", M1Wait) && PutFlag(ini, S, "UseSoldier", UseSoldier) &&
              PutEntry(ini, S, nullptr, "SolBank", "%d", SolBank);
    // Stored verbatim: a path may hold characters that a formatted entry would cut (';').
    if (ok && ExtRomMounted) ok = ini->PutValue(S, nullptr, "FilePath", FilePath);
    if (ok) ok = SaveRam(ini, "IntRam", IntRam, 0, SavedIntRamSize());
    if (ok && UseExtRam) {
        for (const auto& [begin, end] : SavedExtRamRanges()) {
            ok = SaveRam(ini, "ExtRam", ExtRam, begin, end);
            if (!ok) break;
        }
    }
    return ok;
}

// Everything is read and checked before anything changes, so a malformed state leaves the
// device as the preceding reset made it.
bool MEM6::DokoLoad(cIni* ini) {
    if (!ini) return false;

    bool cgbank = CGBank, extram = UseExtRam, soldier = UseSoldier;
    int m1 = M1Wait, solbank = SolBank;
    doko::GetFlag(ini, S, "CGBank", cgbank);
    doko::GetFlag(ini, S, "UseExtRam", extram);
    doko::GetFlag(ini, S, "UseSoldier", soldier);
    if (!doko::GetRangedAs(ini, S, "M1Wait", m1, 0, 1)) return false;
    if (!doko::GetRangedAs(ini, S, "SolBank", solbank, 0, 15)) return false;
    if (!LoadModelKeys(ini)) return false;
    std::string path;
    ini->GetString(S, "FilePath", path, "");

    std::vector<BYTE> iram, eram;
    try {
        iram = IntRam;
        eram = ExtRam;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!LoadRam(ini, "IntRam", iram, SavedIntRamSize())) return false;
    if (!LoadRam(ini, "ExtRam", eram, ExtRamSize)) return false;

    CGBank = cgbank;
    UseSoldier = soldier;
    UseExtRam = extram || soldier;
    M1Wait = m1;
    SolBank = solbank;
    CommitModelKeys();
    std::copy(iram.begin(), iram.end(), IntRam.begin());
    std::copy(eram.begin(), eram.end(), ExtRam.begin());
    SetExtRamBlocks();
    if (!path.empty()) (void)MountExtRom(path);

    RebuildMaps();
    SetCGBank(CGBank);
    if (UseSoldier) SetSolBank(static_cast<BYTE>(SolBank));
    return true;
}
