/*
 * Checks the memory map of MEM60 by building it with different fittings and reading back what each
 * address shows. The ROM images carry a tag that goes up by one per 8 KB block, so a single byte
 * tells which image and which block answered. Tests look at the map by block name and by the bytes
 * and wait clocks of real accesses. Later ones change the state through bank switching, mounting
 * and Reset, and the last drives the bank register through a port bus.
 */
#include <gtest/gtest.h>

#include "base/error.h"
#include "core/iobus.h"
#include "machine/portmap.h"
#include "machine/vm60.h"
#include "support/memory_fixture.h"

namespace {

using memtest::MakeMem;
using memtest::MapNames;
using memtest::RomFolder;
using Names = std::vector<std::string>;

TEST(Mem60Map, DependsOnWhatIsFitted) {
    RomFolder roms;
    struct Case {
        const char* what;
        bool ext_ram, soldier, ext_rom;
        // One name per 8 KB page, so the index is the address divided by 2000H: entry 3 covers
        // 6000H-7FFFH.
        Names map;  // read map = write map
    } cases[] = {
        {"bare",
         false,
         false,
         false,
         {"MainRom0", "MainRom1", "EmptyRom", "EmptyRom", "EmptyRam", "EmptyRam", "IntRam0", "IntRam1"}},
        {"ext RAM",
         true,
         false,
         false,
         {"MainRom0", "MainRom1", "EmptyRom", "EmptyRom", "ExtRam0", "ExtRam1", "IntRam0", "IntRam1"}},
        {"ext ROM",
         false,
         false,
         true,
         {"MainRom0", "MainRom1", "ExtRom0", "ExtRom1", "EmptyRam", "EmptyRam", "IntRam0", "IntRam1"}},
        {"Soldier",
         false,
         true,
         true,  // the cartridge brings its RAM
         {"MainRom0", "MainRom1", "ExtRom0", "SolRam", "ExtRam0", "ExtRam1", "IntRam0", "IntRam1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = MakeMem<MEM60>(roms, c.ext_ram, c.soldier, c.ext_rom);
        EXPECT_EQ(MapNames(*m, false), c.map);
        EXPECT_EQ(MapNames(*m, true), c.map);
        // The cartridge counts as external RAM even when that option is off.
        EXPECT_EQ(m->GetUseExtRam(), c.ext_ram || c.soldier);
    }
}

TEST(Mem60Map, BytesAndWaitsOfEachPage) {
    RomFolder roms;
    auto bare = MakeMem<MEM60>(roms, false);
    // Extension RAM and ROM without the cartridge.
    auto full = MakeMem<MEM60>(roms, true, false, true);
    struct Case {
        MEM6* m;
        WORD addr;
        BYTE read;  // after writing 0x5A
        int rwait;  // per read
        int wwait;  // per write
    } cases[] = {
        {bare.get(), 0x0000, memtest::TAG_BASIC, 1, 1},
        {bare.get(), 0x3FFF, memtest::TAG_BASIC + 1, 1, 1},
        {bare.get(), 0x4000, 0xFF, 1, 1},  // no extension ROM: FFH, writes dropped, wait charged
        {bare.get(), 0x7FFF, 0xFF, 1, 1},
        {bare.get(), 0x8000, 0xFF, 0, 0},  // no external RAM
        {bare.get(), 0xBFFF, 0xFF, 0, 0},
        {bare.get(), 0xC000, 0x5A, 0, 0},
        {bare.get(), 0xFFFF, 0x5A, 0, 0},
        {full.get(), 0x4000, memtest::TAG_EXTROM, 1, 1},
        {full.get(), 0x6000, memtest::TAG_EXTROM + 1, 1, 1},
        {full.get(), 0x8000, 0x5A, 0, 0},
        {full.get(), 0xA000, 0x5A, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.addr);
        int wait = 0;
        // Writing first lets one read tell the kinds of memory apart: RAM gives 5AH back, ROM
        // keeps its tag and an empty page gives FFH.
        c.m->Write(c.addr, 0x5A, &wait);
        EXPECT_EQ(wait, c.wwait);
        wait = 0;
        EXPECT_EQ(c.m->Read(c.addr, &wait), c.read);
        EXPECT_EQ(wait, c.rwait);
        wait = 0;
        EXPECT_EQ(c.m->Fetch(c.addr, &wait), c.read);
        // So a fetch from ROM costs 1 and not 2, and a fetch from RAM costs 1 although a read
        // there is free.
        EXPECT_EQ(wait, 1) << "a fetch costs the M1 wait, not the block's";
    }
    // External RAM shows through ReadVram at 0000H-3FFFH, internal RAM above.
    full->Write(0xC000, 0x11);
    full->Write(0xE001, 0x22);
    // The 5AH values here were left by the table's writes to 8000H and A000H, so these lines
    // depend on the loop above.
    EXPECT_EQ(full->ReadVram(0x0000), 0x5A);  // 8000H
    EXPECT_EQ(full->ReadVram(0x2000), 0x5A);  // A000H
    EXPECT_EQ(full->ReadVram(0x4000), 0x11);  // internal RAM +0000H = C000H
    // A001H lies 6001H above the start of the internal RAM at 4000H; within its 16 KB that comes
    // round to 2001H.
    EXPECT_EQ(full->ReadVram(0xA001), 0x22);  // internal RAM +2001H = E001H
}

TEST(Mem60, PowerOnRamPatternAndRomReads) {
    RomFolder roms;
    auto m = MakeMem<MEM60>(roms, false);
    // The pattern alternates 64 bytes of 00H and 64 of FFH, so the checks sit on both sides of
    // each change.
    EXPECT_EQ(m->Read(0xC000), 0x00);
    EXPECT_EQ(m->Read(0xC03F), 0x00);
    EXPECT_EQ(m->Read(0xC040), 0xFF);
    EXPECT_EQ(m->Read(0xC07F), 0xFF);
    EXPECT_EQ(m->Read(0xC080), 0x00);
    // 7FFFH masked to 16 KB is 3FFFH, in the second 8 KB block, hence tag + 1.
    EXPECT_EQ(m->ReadMainRom(0x7FFF), memtest::TAG_BASIC + 1);  // masked to 16 KB
    EXPECT_EQ(m->ReadCGrom0(0x7FF), memtest::TAG_CG0);
    EXPECT_EQ(m->ReadCGrom1(0x0FFF), memtest::TAG_CG1);
    EXPECT_EQ(m->ReadCGrom2(0x0000), 0xFF);
    EXPECT_EQ(m->ReadExtRom(0x0000), 0xFF);

    // Patch changes the loaded main ROM itself, at addresses where an ordinary Write is dropped.
    m->Patch();
    EXPECT_EQ(m->Read(0x1CB4), 0xE6);
    EXPECT_EQ(m->Read(0x1CB5), 0xBF);
}

TEST(Mem60, CGBankShowsCharacterGeneratorAtPage3ForReadsOnly) {
    RomFolder roms;
    for (bool soldier : {false, true}) {
        auto m = MakeMem<MEM60>(roms, false, soldier, true);
        // ExtRom1 without the cartridge and SolRam with it. Keeping the name lets the same checks
        // cover both.
        const std::string page3 = m->GetReadBlock(3)->GetName();
        m->SetCGBank(true);
        EXPECT_EQ(m->GetReadBlock(3)->GetName(), "CGRom1");
        EXPECT_EQ(m->GetWriteBlock(3)->GetName(), page3);
        EXPECT_EQ(m->Read(0x6000), memtest::TAG_CG1);
        m->SetCGBank(false);
        EXPECT_EQ(m->GetReadBlock(3)->GetName(), page3);
        // Switched on again so that Reset has something to undo.
        m->SetCGBank(true);
        m->Reset();
        EXPECT_FALSE(m->IsCGBank());
        EXPECT_EQ(m->GetReadBlock(3)->GetName(), page3);
    }
}

TEST(Mem60, ResetFillsUpperCharacterGeneratorFromCartridgeOrItself) {
    RomFolder roms;
    auto m = MakeMem<MEM60>(roms, false);
    EXPECT_EQ(m->ReadCGrom1(0x1000), memtest::TAG_CG1);
    ASSERT_TRUE(m->MountExtRom(roms.ExtRomPath()));
    m->Reset();
    // The upper half of the character generator comes from 3000H in the cartridge image, which is
    // in its second 8 KB block. The lower half must stay as loaded.
    EXPECT_EQ(m->ReadCGrom1(0x1000), memtest::TAG_EXTROM + 1);  // extension ROM +3000H
    EXPECT_EQ(m->ReadCGrom1(0x0FFF), memtest::TAG_CG1);
    m->UnmountExtRom();
    // Reset after the unmount has to bring back the generator's own contents, or the cartridge's
    // characters would outlive it.
    m->Reset();
    EXPECT_EQ(m->ReadCGrom1(0x1000), memtest::TAG_CG1);
    EXPECT_EQ(m->Read(0x4000), 0xFF);
}

TEST(Mem60, ExtRomMountReadsUpTo128KAndReportsUnopenableFiles) {
    RomFolder roms;
    auto m = MakeMem<MEM60>(roms, false);
    memtest::WriteFile(roms.dir / "small.rom", std::vector<BYTE>(0x10, 0x3C));
    ASSERT_TRUE(m->MountExtRom(roms.dir / "small.rom"));
    EXPECT_EQ(m->ReadExtRom(0x000F), 0x3C);
    // The file holds 16 bytes; the space behind them reads FFH.
    EXPECT_EQ(m->ReadExtRom(0x0010), 0xFF);

    // 192 KB, more than the 128 KB that a mount takes, and still accepted.
    memtest::WriteFile(roms.dir / "big.rom", memtest::TaggedImage(0x30000, 0x80));
    ASSERT_TRUE(m->MountExtRom(roms.dir / "big.rom"));
    EXPECT_EQ(m->ReadExtRom(0x2000), 0x81);
    EXPECT_EQ(m->GetExtRomPath(), roms.dir / "big.rom");

    for (const std::string& bad : {roms.dir / "none.rom", roms.dir.folder(), std::string()}) {
        // Cleared on each pass, so the code found afterwards comes from this mount. The first pass
        // starts with big.rom mounted and so shows that a failure also drops the previous image.
        Error::SetError(0);
        EXPECT_FALSE(m->MountExtRom(bad)) << bad;
        EXPECT_EQ(Error::GetError(), Error::ErrExtRomMount);
        EXPECT_FALSE(m->IsExtRomMounted());
        EXPECT_EQ(m->GetExtRomPath(), "");
        EXPECT_EQ(m->ReadExtRom(0x0000), 0xFF) << "a failed mount leaves no old contents";
    }
}

// The bank register as the model's port map connects it when "UseSoldier" is on.
TEST(Mem60Soldier, BankRegisterOnPort7F) {
    RomFolder roms;
    auto m = MakeMem<MEM60>(roms, false, true, true);
    PortBus6 bus;
    ASSERT_TRUE(bus.Init(256));
    // With mem as the only device given, the rows of other devices are left out, and the condition
    // lets the 7FH row in.
    ASSERT_TRUE(ConnectPortMap(bus, VM60::MainPorts(), {.mem = m.get()}, {.soldier = true}));

    m->Write(0x6000, 0x42);
    EXPECT_EQ(m->Read(0x6000), 0x42);
    int wait = 0;
    m->Read(0x6000, &wait);
    EXPECT_EQ(wait, 1);  // SolRam has waits 1/1

    // The low four bits choose the 8 KB bank shown at 4000H; bit 4 set makes SolRam read-only. 13H
    // therefore gives bank 3 and blocks the write of 00H below, so 42H stays.
    bus.Out(0x7F, 0x13);  // bank 3, SolRam read-only
    EXPECT_EQ(m->GetSolBank(), 3);
    EXPECT_EQ(m->Read(0x4000), memtest::TAG_EXTROM + 3);
    EXPECT_EQ(m->GetReadBlock(2)->GetName(), "ExtRom0");
    m->Write(0x6000, 0x00);
    EXPECT_EQ(m->Read(0x6000), 0x42);

    bus.Out(0x7F, 0xFF);  // bank 15 is the last page of the 128 KB image
    // Bank 15 starts at 15 x 2000H = 1E000H, so 5FFFH shows the image's last byte, 1FFFFH.
    EXPECT_EQ(m->Read(0x5FFF), memtest::TAG_EXTROM + 15);

    // Bit 4 is clear again, so the next write must get through.
    bus.Out(0x7F, 0x01);
    m->Write(0x6000, 0x24);
    EXPECT_EQ(m->Read(0x6000), 0x24);

    m->Reset();  // bank 0, writable
    EXPECT_EQ(m->GetSolBank(), 0);
    EXPECT_EQ(m->Read(0x4000), memtest::TAG_EXTROM);
}

}  // namespace
