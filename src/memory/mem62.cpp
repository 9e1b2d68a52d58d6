/*
 * Turns the bank registers into two page maps of eight 8 KB blocks, rmap for reads and wmap for
 * writes. Init loads the ROM set, points the blocks into the loaded buffers and ends in Reset,
 * which sets the registers and builds both maps. From then on OutF0, OutF1, OutC2 and OutF8 store
 * their bits and rebuild the read map, OutF2 rebuilds the write map, and OutC1 leaves its choice
 * for the next read rebuild. A rebuild picks block pointers and copies no memory.
 */
#include "memory/mem62.h"

#include <cstdio>

// The order must match the buffers array in Init. The entry without a file is the 64 KB internal
// RAM.
const RomInfo MEM62::rom_set[] = {
    {"BASICROM.62", 0x8000, 0x950AC401, 0xFF}, {"CGROM60.62", 0x2000, 0x81EB5D95, 0xFF},
    {"CGROM60m.62", 0x2000, 0x3CE48C33, 0xFF}, {"KANJIROM.62", 0x8000, 0x20C8F3EB, 0xFF},
    {"VOICEROM.62", 0x4000, 0x49B4F917, 0xFF}, {nullptr, 0x10000, 0, 0x00},
};

// Reached through the virtual RomSet(), so MEM62::Init loads these files into the same buffers;
// order, sizes and count must stay those of MEM62::rom_set.
const RomInfo MEM66::rom_set[] = {
    {"BASICROM.66", 0x8000, 0xC0B01772, 0xFF}, {"CGROM60.66", 0x2000, 0xD2434F29, 0xFF},
    {"CGROM66.66", 0x2000, 0x3CE48C33, 0xFF},  {"KANJIROM.66", 0x8000, 0x20C8F3EB, 0xFF},
    {"VOICEROM.66", 0x4000, 0x91D078C1, 0xFF}, {nullptr, 0x10000, 0, 0x00},
};

const std::array<PortInFunc, MEM62::kInCount> MEM62::indef = HandlerTable<PortInFunc>({
    {kInRf0, InPort<&MEM62::InF0>},
    {kInRf1, InPort<&MEM62::InF1>},
    {kInRf2, InPort<&MEM62::InF2>},
    {kInWaits, InPort<&MEM62::InF3>},
});
const std::array<PortOutFunc, MEM62::kOutCount> MEM62::outdef = HandlerTable<PortOutFunc>({
    {kOutSolBank, OutPortOf<MEM62, &MEM6::Out7F>},
    {kOutCGRomSelect, OutPort<&MEM62::OutC1>},
    {kOutKanjiRom, OutPort<&MEM62::OutC2>},
    {kOutIgnored, OutPort<&MEM62::OutC3>},
    {kOutRf0, OutPort<&MEM62::OutF0>},
    {kOutRf1, OutPort<&MEM62::OutF1>},
    {kOutRf2, OutPort<&MEM62::OutF2>},
    {kOutWaits, OutPort<&MEM62::OutF3>},
    {kOutCGAccess, OutPort<&MEM62::OutF8>},
});
const PortDescriptor MEM62::descriptor = {indef, outdef};

MEM62::MEM62(DeviceID id, bool use_ext_ram) : MEM6(use_ext_ram), Device(id) {}

MEM62::~MEM62() = default;

bool MEM62::Init(const std::string& rom_path, bool check_crc, bool use_soldier) {
    if (!InitCommon(check_crc, use_soldier)) return false;
    // Same order as the ROM table: entry i describes the buffer that buffers[i] points to.
    std::vector<BYTE>* const buffers[rom_set_count] = {&BasicRom, &CGRom1, &CGRom2, &KanjiRom, &VoiceRom, &IntRam};
    if (!LoadRomSet(RomSet(), buffers, rom_set_count, rom_path)) return false;

    // The blocks keep raw pointers into the vectors, so they are set only after loading, and the
    // vectors must not be resized afterwards.
    for (int i = 0; i < 4; i++) {
        RomB[static_cast<size_t>(RB_MAIN0 + i)].Set("MainRom" + std::to_string(i), BasicRom.data() + i * 0x2000, 1, 1);
        RomB[static_cast<size_t>(RB_KANJI0 + i)].Set("KanjRom" + std::to_string(i), KanjiRom.data() + i * 0x2000, 1, 1);
    }
    RomB[RB_CG1].Set("CGRom1", CGRom1.data(), 1, 1);
    RomB[RB_CG2].Set("CGRom2", CGRom2.data(), 1, 1);
    RomB[RB_VOICE0].Set("VoicRom0", VoiceRom.data(), 1, 1);
    RomB[RB_VOICE0 + 1].Set("VoicRom1", VoiceRom.data() + 0x2000, 1, 1);
    for (int i = 0; i < 8; i++)
        RamB[static_cast<size_t>(AB_INT0 + i)].Set("IntRam" + std::to_string(i), IntRam.data() + i * 0x2000, 0, 0);

    // Power-on pattern: in each 256-byte row, 00H/FFH alternate in the first half and
    // FFH/00H in the second.
    for (size_t i = 0; i < 0x10000; i++) IntRam[i] = (((i ^ (i >> 7)) & 1) != 0) ? 0xFF : 0x00;
    Reset();
    return true;
}

// Start map: Rf0 71H gives BASIC at 0000H (code 1) and the external ROM blocks at 4000H (code 7);
// Rf1 DDH gives internal RAM from 8000H up. Rf2 50H has write codes 0, 0, 1, 1, so writes below
// 8000H are discarded and those above reach internal RAM. The CG and kanji selections keep their
// values.
void MEM62::Reset() {
    if (UseSoldier) SetSolBank(0);
    CGBank = false;
    Rf0 = 0x71;
    Rf1 = 0xDD;
    Rf2 = 0x50;
    SetMemBlockR();
    SetMemBlockW();
}

void MEM62::AreaRead(int area, int code, MemBlock*& lo, MemBlock*& hi) {
    // BASIC is 32 KB, so areas 0 and 2 show its first half and areas 1 and 3 its second.
    MemBlock* const mlo = &RomB[static_cast<size_t>(RB_MAIN0 + ((area & 1) ? 2 : 0))];
    MemBlock* const mhi = mlo + 1;
    // Kanji and voice ROM share the same read codes; kj_rom decides which of them appears, and
    // kj_LR picks the 16 KB half of the kanji ROM.
    const int vbase = kj_rom ? (kj_LR ? RB_KANJI0 + 2 : RB_KANJI0) : RB_VOICE0;
    MemBlock* const vlo = &RomB[static_cast<size_t>(vbase)];
    MemBlock* const vhi = vlo + 1;
    MemBlock* const e0 = Ext0();
    MemBlock* const e1 = Ext1();
    switch (code & 0x0F) {
    case 0x1: lo = mlo, hi = mhi; break;
    case 0x2: lo = vlo, hi = vhi; break;
    case 0x3: lo = e1, hi = e1; break;
    case 0x4: lo = e0, hi = e0; break;
    case 0x5: lo = vlo, hi = mhi; break;
    case 0x6: lo = mlo, hi = vhi; break;
    case 0x7: lo = e0, hi = e1; break;
    case 0x8: lo = e1, hi = e0; break;
    case 0x9: lo = e1, hi = mhi; break;
    case 0xA: lo = mlo, hi = e1; break;
    case 0xB: lo = e0, hi = vhi; break;
    case 0xC: lo = vlo, hi = e0; break;
    // RAM is not relocated: the block number follows the area, so area 2 gets blocks 4 and 5,
    // which is 8000H-BFFFH of the buffer.
    case 0xD:
        lo = &RamB[static_cast<size_t>(AB_INT0 + 2 * area)];
        hi = &RamB[static_cast<size_t>(AB_INT0 + 2 * area + 1)];
        break;
    case 0xE:
        lo = ExtRamOrDiscard(2 * area);
        hi = ExtRamOrDiscard(2 * area + 1);
        break;
    default: lo = hi = EmptyRomBlock(); break;
    }
}

// Each register holds two 4-bit codes, low nibble first, and each code fills two neighbouring 8 KB
// entries. The overlays come after the loop because they replace entries it has just set.
void MEM62::SetMemBlockR() {
    const int codes[4] = {Rf0 & 0x0F, Rf0 >> 4, Rf1 & 0x0F, Rf1 >> 4};
    for (int area = 0; area < 4; area++) AreaRead(area, codes[area], rmap[2 * area], rmap[2 * area + 1]);
    // Codes 3, 7 and AH are the ones that put the second external ROM block in the upper half of
    // area 1, so 6000H-7FFFH then shows the Soldier RAM instead.
    if (UseSoldier && (codes[1] == 0x3 || codes[1] == 0x7 || codes[1] == 0xA)) rmap[3] = &RamB[AB_SOLRAM];
    // Last, so the character generator covers whatever was chosen for its page. Page 3, for
    // example, is 6000H-7FFFH and hides even the Soldier RAM.
    if (CGBank) rmap[CGPage & 3] = cgrom ? &RomB[RB_CG1] : &RomB[RB_CG2];
}

// Rf2 has two bits per 16 KB area, area 0 in the lowest pair. Codes 1 and 3 both write to internal
// RAM. Read codes play no part, so a write can land in RAM beneath a ROM that is being read.
void MEM62::SetMemBlockW() {
    for (int area = 0; area < 4; area++) {
        MemBlock*& lo = wmap[2 * area];
        MemBlock*& hi = wmap[2 * area + 1];
        switch ((Rf2 >> (2 * area)) & 3) {
        case 0: lo = hi = Discard(); break;
        case 2:
            lo = ExtRamOrDiscard(2 * area);
            hi = ExtRamOrDiscard(2 * area + 1);
            break;
        default:
            lo = &RamB[static_cast<size_t>(AB_INT0 + 2 * area)];
            hi = &RamB[static_cast<size_t>(AB_INT0 + 2 * area + 1)];
            break;
        }
    }
    if (UseSoldier && ((Rf2 >> 2) & 3) != 0) wmap[3] = &RamB[AB_SOLRAM];
}

// Only reads are affected; writes to the page still follow Rf2.
void MEM62::SetCGBank(bool on) {
    CGBank = on;
    SetMemBlockR();
}

BYTE MEM62::ReadCGrom2(WORD addr) const { return CGRom2[addr & 0x1FFF]; }

// On false the caller's array is left untouched. Otherwise the pointers run through internal RAM
// in order and stay valid while IntRam keeps its storage.
bool MEM62::GetVramPages(const BYTE* pages[8]) const {
    if (IntRam.size() < 0x10000) return false;
    for (int p = 0; p < 8; ++p) pages[p] = IntRam.data() + p * MemBlock::Size;
    return true;
}

// The new choice shows at the next rebuild of the read map.
void MEM62::OutC1(int, BYTE data) { cgrom = (data & 0x02) != 0; }

// Shows at once in areas whose read code uses the kanji/voice pair: 2, 5, 6, BH and CH.
void MEM62::OutC2(int, BYTE data) {
    kj_rom = (data & 0x01) != 0;
    kj_LR = (data & 0x02) != 0;
    SetMemBlockR();
}

void MEM62::OutC3(int, BYTE) {}

void MEM62::OutF0(int, BYTE data) {
    Rf0 = data;
    SetMemBlockR();
}

void MEM62::OutF1(int, BYTE data) {
    Rf1 = data;
    SetMemBlockR();
}

void MEM62::OutF2(int, BYTE data) {
    Rf2 = data;
    SetMemBlockW();
}

void MEM62::OutF3(int, BYTE data) {
    M1Wait = (data >> 7) & 1;
    const int rom = (data >> 6) & 1;
    // Slots are given by number, so this list depends on the order of the RB_ constants.
    for (int i : {0, 2, 3, 4, 5, 6, 7, 14, 15, 16, 17, 18, 19}) RomB[static_cast<size_t>(i)].SetWait(rom, rom);
    const int ram = (data >> 5) & 1;
    // The discard block stands in for RAM in the write map, so it takes the RAM wait although it
    // lives in RomB.
    RomB[RB_DISCARD].SetWait(ram, ram);
    for (MemBlock& b : RamB) b.SetWait(ram, ram);
}

void MEM62::OutF8(int, BYTE data) {
    // The sense is inverted here: bit 7 set means no wait. 83H thus gives wait 0 and page 3.
    const int cg = (data & 0x80) ? 0 : 1;
    RomB[RB_CG1].SetWait(cg, cg);
    RomB[RB_CG2].SetWait(cg, cg);
    CGPage = data & 0x03;
    SetMemBlockR();
}

BYTE MEM62::InF0(int) { return Rf0; }
BYTE MEM62::InF1(int) { return Rf1; }
BYTE MEM62::InF2(int) { return Rf2; }

// No copy of the last write is kept; the bits are gathered from M1Wait and from one block of each
// group, and the low five read as 1. After a write of 20H, bit 5 reads back set through the
// discard block.
BYTE MEM62::InF3(int) {
    return static_cast<BYTE>((M1Wait ? 0x80 : 0) | (RomB[RB_EMPTY].GetWait() ? 0x40 : 0) |
                             (RomB[RB_DISCARD].GetWait() ? 0x20 : 0) | 0x1F);
}

doko::Section MEM62::DokoSection() {
    using F = doko::Field<MEM62>;
    static constexpr F fields[] = {
        F::Flag<&MEM62::cgrom>("cgrom"), F::Flag<&MEM62::kj_rom>("kj_rom"), F::Flag<&MEM62::kj_LR>("kj_LR"),
        F::Hex2<&MEM62::Rf0>("Rf0"),     F::Hex2<&MEM62::Rf1>("Rf1"),       F::Hex2<&MEM62::Rf2>("Rf2"),
    };
    doko::Section s(DokoSectionName);
    // Registers are stored as raw values; after a load, PostLoad derives the maps from them
    // through RebuildMaps.
    s.Fields(*this, HeadFields()).Fields(*this, fields).Fields(*this, TailFields());
    AddContents(s);
    return s;
}
