/*
 * Drives the mkII memory through its ports and checks the two maps of eight 8 KB blocks that
 * result, one for reads and one for writes. Results are seen as block names, tag bytes that
 * identify ROM pages, or wait counts. F0 and F1 each hold two 4-bit read codes and F2 four 2-bit
 * write codes, low bits for the lower addresses. A map depends on earlier port writes, so their
 * order matters wherever one bus is reused.
 */
#include <gtest/gtest.h>

#include "core/iobus.h"
#include "cpu/intr.h"
#include "machine/portmap.h"
#include "machine/vm62.h"
#include "support/memory_fixture.h"

namespace {

using memtest::MakeMem;
using memtest::MapNames;
using memtest::RomFolder;
using Names = std::vector<std::string>;

// A mkII memory wired to its ports through the model's port map, driven the way the CPU
// would.
struct Mem62Bus {
    Mem62Bus(const RomFolder& roms, bool ext_ram, bool soldier = false, bool ext_rom = false)
        : m(MakeMem<MEM62>(roms, ext_ram, soldier, ext_rom)) {
        EXPECT_TRUE(bus.Init(256));
        EXPECT_TRUE(ConnectPortMap(bus, VM62::MainPorts(), {.mem = m.get()}, {.soldier = soldier}));
    }
    // Members are destroyed in reverse order, so the bus goes away before the memory it is wired
    // to.
    std::unique_ptr<MEM62> m;
    PortBus6 bus;
};

TEST(Mem62Map, AfterReset) {
    RomFolder roms;
    Mem62Bus t(roms, true);
    // F0 = 71H gives 0000H-3FFFH code 1, main ROM, and 4000H-7FFFH code 7, which is empty because
    // no external ROM is mounted. F1 = DDH gives code D twice, hence IntRam4 to IntRam7.
    EXPECT_EQ(MapNames(*t.m, false),
              (Names{"MainRom0", "MainRom1", "EmptyRom", "EmptyRom", "IntRam4", "IntRam5", "IntRam6", "IntRam7"}));
    // 50H is 01 01 00 00 in binary: the two lower areas discard writes, the two upper ones write
    // internal RAM.
    EXPECT_EQ(MapNames(*t.m, true),
              (Names{"EmptyRam", "EmptyRam", "EmptyRam", "EmptyRam", "IntRam4", "IntRam5", "IntRam6", "IntRam7"}));
    EXPECT_EQ(t.bus.In(0xF0), 0x71);
    EXPECT_EQ(t.bus.In(0xF1), 0xDD);
    EXPECT_EQ(t.bus.In(0xF2), 0x50);
    EXPECT_EQ(t.bus.In(0xF3), 0xDF);  // M1 wait 1, ROM waits 1, RAM waits 0
    EXPECT_EQ(t.m->Read(0x0000), memtest::TAG_BASIC);
    EXPECT_EQ(t.m->ReadMainRom(0x7FFF), memtest::TAG_BASIC + 3);
    // Power-on pattern: 00/FF alternate in the first half of a 256-byte row, FF/00 after.
    EXPECT_EQ(t.m->ReadVram(0x0000), 0x00);
    EXPECT_EQ(t.m->ReadVram(0x0001), 0xFF);
    EXPECT_EQ(t.m->ReadVram(0x0080), 0xFF);
    EXPECT_EQ(t.m->ReadVram(0x0081), 0x00);
    EXPECT_EQ(t.m->ReadVram(0xFF00), 0x00);
}

// External RAM and ROM are both fitted, so codes 0 and F are empty by definition and not for lack
// of hardware. Main ROM is 32 KB and repeats: code 1 shows MainRom0 at 0000H and again at 8000H.
// Code 2 gives KanjRom2 and KanjRom3 because C2 is still in its reset state.
TEST(Mem62Map, ReadCodesOfRf0AndRf1) {
    RomFolder roms;
    Mem62Bus t(roms, true, false, true);
    struct Case {
        int code;
        Names area0, area1, area2, area3;
    } cases[] = {
        {0x0, {"EmptyRom", "EmptyRom"}, {"EmptyRom", "EmptyRom"}, {"EmptyRom", "EmptyRom"}, {"EmptyRom", "EmptyRom"}},
        {0x1, {"MainRom0", "MainRom1"}, {"MainRom2", "MainRom3"}, {"MainRom0", "MainRom1"}, {"MainRom2", "MainRom3"}},
        {0x2, {"KanjRom2", "KanjRom3"}, {"KanjRom2", "KanjRom3"}, {"KanjRom2", "KanjRom3"}, {"KanjRom2", "KanjRom3"}},
        {0x3, {"ExtRom1", "ExtRom1"}, {"ExtRom1", "ExtRom1"}, {"ExtRom1", "ExtRom1"}, {"ExtRom1", "ExtRom1"}},
        {0x4, {"ExtRom0", "ExtRom0"}, {"ExtRom0", "ExtRom0"}, {"ExtRom0", "ExtRom0"}, {"ExtRom0", "ExtRom0"}},
        {0x5, {"KanjRom2", "MainRom1"}, {"KanjRom2", "MainRom3"}, {"KanjRom2", "MainRom1"}, {"KanjRom2", "MainRom3"}},
        {0x6, {"MainRom0", "KanjRom3"}, {"MainRom2", "KanjRom3"}, {"MainRom0", "KanjRom3"}, {"MainRom2", "KanjRom3"}},
        {0x7, {"ExtRom0", "ExtRom1"}, {"ExtRom0", "ExtRom1"}, {"ExtRom0", "ExtRom1"}, {"ExtRom0", "ExtRom1"}},
        {0x8, {"ExtRom1", "ExtRom0"}, {"ExtRom1", "ExtRom0"}, {"ExtRom1", "ExtRom0"}, {"ExtRom1", "ExtRom0"}},
        {0x9, {"ExtRom1", "MainRom1"}, {"ExtRom1", "MainRom3"}, {"ExtRom1", "MainRom1"}, {"ExtRom1", "MainRom3"}},
        {0xA, {"MainRom0", "ExtRom1"}, {"MainRom2", "ExtRom1"}, {"MainRom0", "ExtRom1"}, {"MainRom2", "ExtRom1"}},
        {0xB, {"ExtRom0", "KanjRom3"}, {"ExtRom0", "KanjRom3"}, {"ExtRom0", "KanjRom3"}, {"ExtRom0", "KanjRom3"}},
        {0xC, {"KanjRom2", "ExtRom0"}, {"KanjRom2", "ExtRom0"}, {"KanjRom2", "ExtRom0"}, {"KanjRom2", "ExtRom0"}},
        {0xD, {"IntRam0", "IntRam1"}, {"IntRam2", "IntRam3"}, {"IntRam4", "IntRam5"}, {"IntRam6", "IntRam7"}},
        {0xE, {"ExtRam0", "ExtRam1"}, {"ExtRam2", "ExtRam3"}, {"ExtRam4", "ExtRam5"}, {"ExtRam6", "ExtRam7"}},
        {0xF, {"EmptyRom", "EmptyRom"}, {"EmptyRom", "EmptyRom"}, {"EmptyRom", "EmptyRom"}, {"EmptyRom", "EmptyRom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        // Multiplying by 11H puts the code in both nibbles: code 5 writes 55H, selecting it for
        // both areas of the port.
        t.bus.Out(0xF0, static_cast<BYTE>(c.code * 0x11));
        t.bus.Out(0xF1, static_cast<BYTE>(c.code * 0x11));
        Names want = c.area0;
        want.insert(want.end(), c.area1.begin(), c.area1.end());
        want.insert(want.end(), c.area2.begin(), c.area2.end());
        want.insert(want.end(), c.area3.begin(), c.area3.end());
        EXPECT_EQ(MapNames(*t.m, false), want);
        EXPECT_EQ(t.bus.In(0xF0), c.code * 0x11);
    }
}

// Read code 2 means kanji or voice ROM, depending on C2. With bit 0 clear it is voice and bit 1
// makes no difference; with bit 0 set, bit 1 picks the kanji pair, so 01H gives KanjRom0 and
// KanjRom1.
TEST(Mem62Map, KanjiAndVoiceSelectOnC2) {
    RomFolder roms;
    Mem62Bus t(roms, false);
    struct Case {
        BYTE c2;
        const char *lo, *hi;
        BYTE byte_lo;
    } cases[] = {
        {0x00, "VoicRom0", "VoicRom1", memtest::TAG_VOICE},
        {0x02, "VoicRom0", "VoicRom1", memtest::TAG_VOICE},
        {0x01, "KanjRom0", "KanjRom1", memtest::TAG_KANJI},
        {0x03, "KanjRom2", "KanjRom3", memtest::TAG_KANJI + 2},
    };
    // Code 2 in both areas puts the low page in even blocks and the high page in odd ones; blocks
    // 0 and 3 then cover both pages and both areas.
    t.bus.Out(0xF0, 0x22);
    for (const Case& c : cases) {
        t.bus.Out(0xC2, c.c2);  // rebuilds the read map at once
        EXPECT_EQ(t.m->GetReadBlock(0)->GetName(), c.lo);
        EXPECT_EQ(t.m->GetReadBlock(3)->GetName(), c.hi);
        EXPECT_EQ(t.m->Read(0x0000), c.byte_lo);
        EXPECT_EQ(t.m->Read(0x7FFF), c.byte_lo + 1);
    }
    t.bus.Out(0xC3, 0xFF);  // accepted, no effect
    EXPECT_EQ(t.m->GetReadBlock(0)->GetName(), "KanjRom2");
}

// In each 2-bit field, 00 discards, 01 and 11 write internal RAM, and 10 writes external RAM or
// discards if none is fitted. 1BH is 00 01 10 11, so from the bottom up the areas get internal,
// external, internal and discard.
TEST(Mem62Map, WriteCodesOfRf2WithAndWithoutExternalRam) {
    RomFolder roms;
    struct Case {
        bool ext_ram;
        BYTE rf2;
        Names map;
    } cases[] = {
        {true, 0x00, Names(8, "EmptyRam")},
        {true, 0x55, {"IntRam0", "IntRam1", "IntRam2", "IntRam3", "IntRam4", "IntRam5", "IntRam6", "IntRam7"}},
        {true, 0xFF, {"IntRam0", "IntRam1", "IntRam2", "IntRam3", "IntRam4", "IntRam5", "IntRam6", "IntRam7"}},
        {true, 0xAA, {"ExtRam0", "ExtRam1", "ExtRam2", "ExtRam3", "ExtRam4", "ExtRam5", "ExtRam6", "ExtRam7"}},
        {false, 0xAA, Names(8, "EmptyRam")},
        {true, 0x1B, {"IntRam0", "IntRam1", "ExtRam2", "ExtRam3", "IntRam4", "IntRam5", "EmptyRam", "EmptyRam"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "F2=" << int(c.rf2) << " ext " << c.ext_ram);
        Mem62Bus t(roms, c.ext_ram);
        t.bus.Out(0xF2, c.rf2);
        EXPECT_EQ(MapNames(*t.m, true), c.map);
    }

    // Written bytes show where the read map puts the same RAM.
    Mem62Bus t(roms, true);
    t.bus.Out(0xF2, 0xAA);
    t.m->Write(0x2345, 0x99);
    t.bus.Out(0xF0, 0xEE);
    EXPECT_EQ(t.m->Read(0x2345), 0x99);
    t.bus.Out(0xF0, 0xDD);
    // Internal RAM still holds its power-on byte here, 00 or FF, so 99H would mean the write had
    // reached the wrong RAM.
    EXPECT_NE(t.m->Read(0x2345), 0x99);

    // Code E without external RAM reads FFH and swallows writes.
    Mem62Bus bare(roms, false);
    bare.bus.Out(0xF1, 0xEE);
    bare.bus.Out(0xF2, 0xFF);
    bare.m->Write(0x8000, 0x00);
    EXPECT_EQ(bare.m->Read(0x8000), 0xFF);
    EXPECT_EQ(bare.m->Read(0xFFFF), 0xFF);
}

// With the CG bank on, one block of the read map shows the character generator: the low bits of F8
// choose which, and bit 7 set drops its wait from 1 to 0. Bit 1 of C1 chooses CGRom1 or CGRom2,
// but takes effect only when the map is rebuilt.
TEST(Mem62CG, BankPageFromF8AndRomFromC1AtRebuild) {
    RomFolder roms;
    Mem62Bus t(roms, false);
    t.bus.Out(0xF8, 0x01);  // CG page 1: 2000H-3FFFH
    t.bus.Out(0xC1, 0x02);  // cgrom select on
    t.m->SetCGBank(true);
    EXPECT_EQ(t.m->GetReadBlock(1)->GetName(), "CGRom1");
    EXPECT_EQ(t.m->Read(0x2000), memtest::TAG_CG1);
    EXPECT_EQ(t.m->GetWriteBlock(1)->GetName(), "EmptyRam");

    t.bus.Out(0xC1, 0x00);  // not until the next rebuild
    EXPECT_EQ(t.m->GetReadBlock(1)->GetName(), "CGRom1");
    // F0 already holds 71H; writing it again just forces the rebuild that picks up the C1 change.
    t.bus.Out(0xF0, 0x71);
    EXPECT_EQ(t.m->GetReadBlock(1)->GetName(), "CGRom2");
    EXPECT_EQ(t.m->Read(0x3FFF), memtest::TAG_CG2);
    EXPECT_EQ(t.m->ReadCGrom2(0x0000), memtest::TAG_CG2);

    int wait = 0;
    t.m->Read(0x2000, &wait);
    EXPECT_EQ(wait, 1);
    t.bus.Out(0xF8, 0x83);  // CG waits 0, page 3
    // Once the CG moves to page 3, block 1 must go back to what F0 selects there.
    EXPECT_EQ(t.m->GetReadBlock(1)->GetName(), "MainRom1");
    EXPECT_EQ(t.m->GetReadBlock(3)->GetName(), "CGRom2");
    wait = 0;
    t.m->Read(0x6000, &wait);
    EXPECT_EQ(wait, 0);

    t.m->SetCGBank(false);
    EXPECT_EQ(t.m->GetReadBlock(3)->GetName(), "EmptyRom");
}

// Bit 7 is the M1 wait, bit 6 the ROM wait and bit 5 the RAM wait. The memory returns ones in bits
// 0 to 4, so writing 80H reads back 9FH.
TEST(Mem62Waits, PortF3SetsM1RomAndRamWaits) {
    RomFolder roms;
    struct Case {
        BYTE f3;
        int m1, rom, ram;
        BYTE readback;
    } cases[] = {
        {0x00, 0, 0, 0, 0x1F}, {0xE0, 1, 1, 1, 0xFF}, {0x80, 1, 0, 0, 0x9F},
        {0x40, 0, 1, 0, 0x5F}, {0x20, 0, 0, 1, 0x3F}, {0x1F, 0, 0, 0, 0x1F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "F3=" << int(c.f3));
        Mem62Bus t(roms, true, false, true);
        t.bus.Out(0xF3, c.f3);
        EXPECT_EQ(t.bus.In(0xF3), c.readback);
        int wait = 0;
        // A fetch costs the M1 wait alone: with F3 = 20H, fetching from IntRam4 adds 0 although a
        // plain read there adds 1.
        t.m->Fetch(0x8000, &wait);
        EXPECT_EQ(wait, c.m1);
        struct Access {
            WORD addr;
            bool write;
            int want;
        } accesses[] = {
            {0x0000, false, c.rom},                         // MainRom0
            {0x4000, false, c.rom},                         // ExtRom0
            {0x8000, false, c.ram},                         // IntRam4
            {0x8000, true, c.ram},  {0x0000, true, c.ram},  // the discard block counts as RAM
        };
        for (const Access& a : accesses) {
            wait = 0;
            if (a.write)
                t.m->Write(a.addr, 0, &wait);
            else
                t.m->Read(a.addr, &wait);
            EXPECT_EQ(wait, a.want) << std::hex << a.addr << (a.write ? " write" : " read");
        }
        // The character generator keeps its own waits.
        t.bus.Out(0xF8, 0x00);
        t.m->SetCGBank(true);
        wait = 0;
        t.m->Read(0x0000, &wait);
        EXPECT_EQ(wait, 1);
        // Kanji and voice ROM follow bit 6.
        t.m->SetCGBank(false);
        // The CG had to be switched off first, as on page 0 it would cover the ROM read here at
        // 0000H.
        t.bus.Out(0xF0, 0x22);
        wait = 0;
        t.m->Read(0x0000, &wait);
        EXPECT_EQ(wait, c.rom);
    }
}

// On reads, SolRam stands in block 3 where codes 3, 7 and A would put ExtRom1 and code E ExtRam3;
// the ExtRom0 of code 8 and the MainRom3 of code 9 stay. On writes, F2 codes 01, 10 and 11 all
// reach SolRam, and 00 still discards.
TEST(Mem62Soldier, SolRamReplacesPage3) {
    RomFolder roms;
    Mem62Bus t(roms, false, true, true);
    struct Case {
        BYTE f0, f2;
        const char *read3, *write3;
    } cases[] = {
        {0x31, 0x04, "SolRam", "SolRam"},     {0x71, 0x08, "SolRam", "SolRam"},
        {0xA1, 0x0C, "SolRam", "SolRam"},     {0x81, 0x00, "ExtRom0", "EmptyRam"},
        {0x91, 0x00, "MainRom3", "EmptyRam"}, {0xE1, 0x08, "SolRam", "SolRam"},  // code E: ExtRam3's place
    };
    for (const Case& c : cases) {
        t.bus.Out(0xF0, c.f0);
        t.bus.Out(0xF2, c.f2);
        EXPECT_EQ(t.m->GetReadBlock(3)->GetName(), c.read3) << int(c.f0);
        EXPECT_EQ(t.m->GetWriteBlock(3)->GetName(), c.write3) << int(c.f2);
    }
    t.bus.Out(0xF0, 0x71);
    t.bus.Out(0xF2, 0x04);
    // Port 7F picks the cartridge ROM page seen at 4000H, here the one tagged TAG_EXTROM + 5.
    t.bus.Out(0x7F, 0x05);
    EXPECT_EQ(t.m->Read(0x4000), memtest::TAG_EXTROM + 5);
    t.m->Write(0x6000, 0x66);
    EXPECT_EQ(t.m->Read(0x6000), 0x66);
    // With 10H on port 7F, SolRam refuses writes: 67H is dropped and 66H stays.
    t.bus.Out(0x7F, 0x10);
    t.m->Write(0x6000, 0x67);
    EXPECT_EQ(t.m->Read(0x6000), 0x66);
}

// Port F3 is shared: the interrupt controller answers bits 0-4, the memory bits 5-7.
TEST(Mem62Ports, F3ReadCombinesInterruptAndWaitBits) {
    RomFolder roms;
    Mem62Bus t(roms, false);
    INT62 intr(nullptr, MakeDeviceID("INTR"), nullptr, {});
    intr.Reset();
    ASSERT_TRUE(ConnectPortMap(t.bus, VM62::MainPorts(), {.intr = &intr}));
    // The bus ANDs the bytes of both devices, DFH from the memory and FEH from the controller.
    // Each must therefore return ones in the bits it doesn't own.
    EXPECT_EQ(t.bus.In(0xF3), 0xDF & 0xFE);
    t.bus.Out(0xF3, 0x05);
    EXPECT_EQ(intr.InF3(0xF3), 0xE5);
    // The memory now answers 1FH, its wait bits being clear, and 1FH & E5H is 05H.
    EXPECT_EQ(t.bus.In(0xF3), 0x05);
    t.bus.Out(0xF3, 0xC5);
    EXPECT_EQ(t.bus.In(0xF3), 0xC5);
}

}  // namespace
