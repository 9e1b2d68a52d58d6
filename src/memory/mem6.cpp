/*
 * Provides the memory behaviour that the models share: buffers, default blocks, cartridge mounting
 * and bank switching. The top three bits of a CPU address pick one of eight entries in rmap or
 * wmap, and the block found there does the access. The constructor points the entries at the empty
 * and discard blocks, InitCommon allocates the buffers and gives each block a default, and the
 * model then loads its ROMs and builds its own maps. Blocks hold pointers into the vectors, so a
 * vector must not be reallocated while a block uses it.
 */
#include "memory/mem6.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "base/error.h"
#include "base/pathutil.h"
#include "base/regularfile.h"

MEM6::MEM6(bool use_ext_ram) : UseExtRam(use_ext_ram) {
    for (MemBlock& b : RomB) b.SetSink(sink_.data());
    for (MemBlock& b : RamB) b.SetSink(sink_.data());
    for (int i = 0; i < 8; i++) {
        rmap[i] = &RomB[RB_EMPTY];
        wmap[i] = &RomB[RB_DISCARD];
    }
}

MEM6::~MEM6() = default;

bool MEM6::InitCommon(bool check_crc, bool use_soldier) {
    CheckCRC = check_crc;
    UseSoldier = use_soldier;
    if (UseSoldier) UseExtRam = true;
    try {
        EmptyRom.assign(MemBlock::Size, 0xFF);
        EmptyRam.assign(MemBlock::Size, 0xFF);
        ExtRom.assign(ExtRomSize, 0xFF);
        ExtRam.assign(ExtRamSize, 0x00);
    } catch (const std::bad_alloc&) {
        Error::SetError(Error::ErrMemory);
        return false;
    }

    for (MemBlock& b : RomB) {
        b.Set("EmptyRom", EmptyRom.data(), 1, 1);
        b.SetProtect(true);
    }
    for (MemBlock& b : RamB) {
        b.Set("EmptyRam", EmptyRam.data(), 0, 0);
        b.SetProtect(false);
    }
    // Being in RomB, this block was already write-protected by the loop above; only its name and
    // its wait count of 0 differ from the empty ROM's.
    RomB[RB_DISCARD].Set("EmptyRam", EmptyRom.data(), 0, 0);
    RomB[RB_EXT0].Set("ExtRom0", ExtRom.data(), 1, 1);
    RomB[RB_EXT1].Set("ExtRom1", ExtRom.data() + 0x2000, 1, 1);
    SetExtRamBlocks();
    return true;
}

// Entry i of the table fills buffers[i], so both arrays must have count entries in the same order.
bool MEM6::LoadRomSet(const RomInfo* table, std::vector<BYTE>* const* buffers, int count, const std::string& rom_path) {
    for (int i = 0; i < count; i++)
        if (!LoadRomImage(*buffers[i], table[i], rom_path, CheckCRC)) return false;
    return true;
}

void MEM6::SetExtRamBlocks() {
    if (ExtRam.size() < ExtRamSize || EmptyRam.empty()) return;
    for (int n = 0; n < 8; n++) {
        MemBlock& b = RamB[static_cast<size_t>(AB_EXT0 + n)];
        std::string name;
        BYTE* data;
        int wait = 0;
        // AB_SOLRAM is 11, so this is n = 3 and SolRam occupies 6000H-7FFFH of ExtRam.
        if (UseSoldier && AB_EXT0 + n == AB_SOLRAM) {
            name = "SolRam";
            data = ExtRam.data() + n * MemBlock::Size;
            wait = 1;
        } else if (UseExtRam) {
            name = "ExtRam" + std::to_string(n);
            data = ExtRam.data() + n * MemBlock::Size;
        } else {
            name = "EmptyRam";
            data = EmptyRam.data();
        }
        if (b.GetName() != name) {
            b.Set(name, data, wait, wait);
            b.SetProtect(false);
        } else {
            // An unchanged name means an unchanged role: the block keeps its waits and write
            // protection, and only its pointer is refreshed.
            b.SetData(data);
        }
    }
}

void MEM6::Patch() {
    // The last byte patched is at 1CB5H, so the image needs at least 1CB6H bytes.
    if (BasicRom.size() < 0x1CB6) return;
    BasicRom[0x1CB4] = 0xE6;
    BasicRom[0x1CB5] = 0xBF;
}

BYTE MEM6::ReadExtRom(WORD addr) const {
    if (ExtRom.size() < 0x4000) return 0xFF;
    return ExtRom[addr & 0x3FFF];
}

bool MEM6::GetVramPages(const BYTE*[8]) const { return false; }

BYTE MEM6::ReadCGrom0(WORD) const { return 0xFF; }

BYTE MEM6::ReadCGrom1(WORD addr) const {
    if (CGRom1.size() < 0x2000) return 0xFF;
    return CGRom1[addr & 0x1FFF];
}

BYTE MEM6::ReadCGrom2(WORD) const { return 0xFF; }

bool MEM6::MountExtRom(const std::string& path) {
    UnmountExtRom();
    FILE* fp = path.empty() ? nullptr : OpenRegularFile(ToHostEncoding(path));
    if (!fp || ExtRom.size() < ExtRomSize) {
        if (fp) std::fclose(fp);
        Error::SetError(Error::ErrExtRomMount);
        UnmountExtRom();
        return false;
    }
    (void)std::fread(ExtRom.data(), 1, ExtRomSize, fp);
    std::fclose(fp);
    FilePath = path;
    ExtRomMounted = true;
    return true;
}

void MEM6::UnmountExtRom() {
    std::fill(ExtRom.begin(), ExtRom.end(), 0xFF);
    FilePath.clear();
    ExtRomMounted = false;
}

void MEM6::SetSolBank(BYTE data) {
    SolBank = data & 0x0F;
    if (ExtRom.size() < ExtRomSize) return;
    // Sixteen banks of 8 KB cover the 128 KB exactly. Writing 15H selects bank 5, at offset A000H,
    // and its bit 4 protects SolRam.
    RomB[RB_EXT0].SetData(ExtRom.data() + SolBank * MemBlock::Size);
    RomB[RB_EXT0].SetWait(1, 1);
    if (UseSoldier) RamB[AB_SOLRAM].SetProtect((data & 0x10) != 0);
}
