// The "MEMORY" save-state section.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "memory/dokovalue.h"
#include "memory/mem6.h"
#include "persistence/ini.h"

namespace memdoko {

bool GetRangedInt(const cIni* ini, const char* key, int& out, int lo, int hi) {
    std::string text;
    if (!ini->GetString(Section, key, text, "")) return true;
    if (text.empty()) return false;
    const char* b = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(b, &end, 0);
    if (errno != 0 || end == b || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

std::string ToHex(const BYTE* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s(size * 2, '0');
    for (size_t i = 0; i < size; i++) {
        s[2 * i] = digits[data[i] >> 4];
        s[2 * i + 1] = digits[data[i] & 0x0F];
    }
    return s;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

bool FromHex(const std::string& text, BYTE* data, size_t size) {
    if (text.size() != size * 2) return false;
    for (char c : text)
        if (HexDigit(c) < 0) return false;
    for (size_t i = 0; i < size; i++)
        data[i] = static_cast<BYTE>((HexDigit(text[2 * i]) << 4) | HexDigit(text[2 * i + 1]));
    return true;
}

}  // namespace memdoko

namespace {

constexpr DWORD kLine = 0x40;  // bytes per RAM line

bool PutFlag(cIni* ini, const char* key, bool v) {
    return PutEntry(ini, memdoko::Section, nullptr, key, "%s", v ? "Yes" : "No");
}

std::string RamKey(const char* prefix, DWORD offset) {
    char key[32];
    std::snprintf(key, sizeof(key), "%s_%04X", prefix, static_cast<unsigned>(offset));
    return key;
}

bool SaveRam(cIni* ini, const char* prefix, const std::vector<BYTE>& ram, DWORD begin, DWORD end) {
    end = std::min<DWORD>(end, static_cast<DWORD>(ram.size()));
    for (DWORD off = begin; off + kLine <= end; off += kLine) {
        if (!PutEntry(ini, memdoko::Section, nullptr, RamKey(prefix, off).c_str(), "%s",
                      memdoko::ToHex(ram.data() + off, kLine).c_str()))
            return false;
    }
    return true;
}

// Decodes every line present into ram; false at the first malformed one.
bool LoadRam(const cIni* ini, const char* prefix, std::vector<BYTE>& ram, DWORD end) {
    end = std::min<DWORD>(end, static_cast<DWORD>(ram.size()));
    std::string text;
    for (DWORD off = 0; off + kLine <= end; off += kLine) {
        if (!ini->GetString(memdoko::Section, RamKey(prefix, off).c_str(), text, "")) continue;
        if (!memdoko::FromHex(text, ram.data() + off, kLine)) return false;
    }
    return true;
}

}  // namespace

bool MEM6::DokoSave(cIni* ini) {
    if (!ini) return false;
    const char* S = memdoko::Section;
    bool ok = PutFlag(ini, "CGBank", CGBank) && PutFlag(ini, "UseExtRam", UseExtRam) && SaveModelKeys(ini) &&
              PutEntry(ini, S, nullptr, "M1Wait", "%d", M1Wait) && PutFlag(ini, "UseSoldier", UseSoldier) &&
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
    const char* S = memdoko::Section;

    bool cgbank = CGBank, extram = UseExtRam, soldier = UseSoldier;
    int m1 = M1Wait, solbank = SolBank;
    ini->GetBool(S, "CGBank", cgbank, cgbank);
    ini->GetBool(S, "UseExtRam", extram, extram);
    ini->GetBool(S, "UseSoldier", soldier, soldier);
    if (!memdoko::GetRangedInt(ini, "M1Wait", m1, 0, 1)) return false;
    if (!memdoko::GetRangedInt(ini, "SolBank", solbank, 0, 15)) return false;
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
