/*
 * Implements the memory map of one model on top of MEM6. Init loads the ROM set, binds the buffers
 * to blocks and ends in Reset, which returns to bank 0 and rebuilds both maps through SetMemBlock.
 * After that SetCGBank switches page 3 on its own, and the video side reads RAM directly through
 * GetVramPages.
 */
#include "memory/mem60.h"

#include <algorithm>

// The order must match the buffers array in Init. The last entry names no file and stands for
// IntRam, whose 4000H bytes Init then overwrites with the power-on pattern.
const RomInfo MEM60::rom_set[] = {
    {"BASICROM.60", 0x4000, 0x54C03109, 0xFF},
    {"CGROM60S.60", 0x0400, 0, 0xFF},
    {"CGROM60.60", 0x1000, 0xB0142D32, 0xFF},
    {nullptr, 0x4000, 0, 0x00},
};

const std::array<PortOutFunc, MEM60::kOutCount> MEM60::outdef =
    HandlerTable<PortOutFunc>({{kOutSolBank, OutPortOf<MEM60, &MEM6::Out7F>}});
const PortDescriptor MEM60::descriptor = {{}, outdef};

MEM60::MEM60(DeviceID id, bool use_ext_ram) : MEM6(use_ext_ram), Device(id) {}

MEM60::~MEM60() = default;

bool MEM60::Init(const std::string& rom_path, bool check_crc, bool use_soldier) {
    if (!InitCommon(check_crc, use_soldier)) return false;
    std::vector<BYTE>* const buffers[rom_set_count] = {&BasicRom, &CGRom0, &CGRom1, &IntRam};
    if (!LoadRomSet(rom_set, buffers, rom_set_count, rom_path)) return false;

    RomB[RB_MAIN0].Set("MainRom0", BasicRom.data(), 1, 1);
    RomB[RB_MAIN0 + 1].Set("MainRom1", BasicRom.data() + 0x2000, 1, 1);
    RomB[RB_CG1].Set("CGRom1", CGRom1.data(), 1, 1);
    RamB[AB_INT0].Set("IntRam0", IntRam.data(), 0, 0);
    RamB[AB_INT0 + 1].Set("IntRam1", IntRam.data() + 0x2000, 0, 0);

    // Power-on pattern: in each 128-byte row, 64 bytes of 00H then 64 of FFH.
    for (size_t i = 0; i < 0x4000; i++) IntRam[i] = (i & 0x40) ? 0xFF : 0x00;
    Reset();
    return true;
}

void MEM60::Reset() {
    // Writing 0 selects bank 0 and also lifts the write protection of SolRam.
    if (UseSoldier) SetSolBank(0);
    CGBank = false;
    // The upper 4 KB of the character generator come from the cartridge when one is fitted.
    const BYTE* src = ExtRomMounted ? ExtRom.data() + 0x3000 : CGRom1.data();
    std::copy_n(src, 0x1000, CGRom1.begin() + 0x1000);
    SetMemBlock();
}

// With the Soldier cartridge, 6000H-7FFFH is its RAM, and the banked ROM is seen only through page
// 2.
MemBlock* MEM60::Page3Block() {
    if (UseSoldier) return &RamB[AB_SOLRAM];
    return Ext1();
}

void MEM60::SetMemBlock() {
    MemBlock* map[8] = {
        &RomB[RB_MAIN0],    &RomB[RB_MAIN0 + 1], Ext0(),         Page3Block(),
        ExtRamOrDiscard(0), ExtRamOrDiscard(1),  &RamB[AB_INT0], &RamB[AB_INT0 + 1],
    };
    for (int i = 0; i < 8; i++) rmap[i] = wmap[i] = map[i];
    // Only reads are redirected: writes to 6000H-7FFFH still reach the block beneath the character
    // generator. SetCGBank keeps the same rule.
    if (CGBank) rmap[3] = &RomB[RB_CG1];
}

void MEM60::SetCGBank(bool on) {
    CGBank = on;
    rmap[3] = on ? &RomB[RB_CG1] : Page3Block();
}

BYTE MEM60::ReadCGrom0(WORD addr) const { return CGRom0[addr & 0x3FF]; }

bool MEM60::GetVramPages(const BYTE* pages[8]) const {
    if (ExtRam.size() < 0x4000 || IntRam.size() < 0x4000) return false;
    // Pages 2 to 7 repeat the 16 KB of internal RAM. Address A123H is page 5, which is odd, so it
    // reads IntRam[2123H].
    for (int p = 0; p < 8; ++p)
        pages[p] = p < 2 ? ExtRam.data() + p * MemBlock::Size : IntRam.data() + (p & 1) * MemBlock::Size;
    return true;
}

std::vector<std::pair<DWORD, DWORD>> MEM60::SavedExtRamRanges() const {
    // The first 16 KB back CPU pages 4 and 5; 6000H-7FFFH is SolRam. No other part of ExtRam is
    // mapped by this model.
    std::vector<std::pair<DWORD, DWORD>> r = {{0x0000, 0x4000}};
    if (UseSoldier) r.push_back({0x6000, 0x8000});
    return r;
}
