/*
 * Saves a memory's state to the MEMORY section of an ini file and loads it into a second object,
 * for both the PC-6001 and the mkII. Settings and port registers are single keys; RAM goes out as
 * lines of 64 bytes in hex, named by offset, such as IntRam_0040. A load checks the values before
 * applying them, then brings in the RAM and cartridge that the state calls for. The last two tests
 * build the section by hand instead of saving one.
 */
#include <gtest/gtest.h>

#include "core/iobus.h"
#include "support/memory_fixture.h"

namespace {

using memtest::IniFile;
using memtest::MakeMem;
using memtest::MapNames;
using memtest::RomFolder;

// The default can't be mistaken for a saved value, so tests can also check that a key is absent.
std::string Get(const cIni& ini, const char* key) {
    std::string v;
    ini.GetString("MEMORY", key, v, "<missing>");
    return v;
}

// rfind with position 0 can match only at the start of the name, which makes this a prefix test.
int CountKeys(const cIni& ini, const std::string& prefix) {
    int n = 0;
    for (const cIni::Line& l : ini.Lines())
        if (l.kind == cIni::Kind::Entry && l.name.rfind(prefix, 0) == 0) n++;
    return n;
}

// The section's keys in the order they are written, up to the first RAM line, and where the
// RAM lines start and end.
TEST(MemDoko, KeysAreWrittenInOrderWithTheirFormats) {
    RomFolder roms;
    using Keys = std::vector<std::pair<std::string, std::string>>;
    // The ext_ram argument is false, yet UseExtRam is expected as Yes: a machine with the
    // cartridge is saved as having external RAM.
    auto a60 = MakeMem<MEM60>(roms, false, true, true);
    a60->SetSolBank(0x05);
    auto a62 = MakeMem<MEM62>(roms, false);
    a62->SetCGBank(true);
    struct Case {
        const char* what;
        MEM6* m;
        Keys head;
        const char *int_last, *ext_first, *ext_last;
    } cases[] = {
        {"PC-6001 with the cartridge",
         a60.get(),
         {{"CGBank", "No"},
          {"UseExtRam", "Yes"},
          {"M1Wait", "1"},
          {"UseSoldier", "Yes"},
          {"SolBank", "5"},
          {"FilePath", roms.ExtRomPath()}},
         "IntRam_3FC0",
         "ExtRam_0000",
         "ExtRam_7FC0"},
        {"mkII",
         a62.get(),
         {{"CGBank", "Yes"},
          {"UseExtRam", "No"},
          {"cgrom", "Yes"},
          {"kj_rom", "Yes"},
          {"kj_LR", "Yes"},
          {"Rf0", "0x71"},
          {"Rf1", "0xDD"},
          {"Rf2", "0x50"},
          {"M1Wait", "1"},
          {"UseSoldier", "No"},
          {"SolBank", "0"}},
         "IntRam_FFC0",
         nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile f;
        ASSERT_TRUE(c.m->DokoSave(&f.ini));
        auto ini = f.Reread();
        std::vector<const cIni::Line*> entries;
        for (const cIni::Line& l : ini->Lines())
            if (l.kind == cIni::Kind::Entry) entries.push_back(&l);
        // The code below reads entries[head.size()], so a section that is too short has to stop
        // the test here.
        ASSERT_GT(entries.size(), c.head.size());
        for (size_t i = 0; i < c.head.size(); i++) {
            EXPECT_EQ(entries[i]->name, c.head[i].first) << i;
            EXPECT_EQ(entries[i]->value, c.head[i].second) << entries[i]->name;
        }
        // Moves i to the last of the consecutive IntRam lines. For 16 KB that is IntRam_3FC0, as
        // 4000H - 40H is 3FC0H.
        size_t i = c.head.size();
        EXPECT_EQ(entries[i]->name, "IntRam_0000");
        while (i + 1 < entries.size() && entries[i + 1]->name.rfind("IntRam_", 0) == 0) i++;
        EXPECT_EQ(entries[i]->name, c.int_last);
        // Without external RAM, the internal RAM lines must be the end of the section.
        if (!c.ext_first) {
            EXPECT_EQ(i + 1, entries.size());
            continue;
        }
        ASSERT_LT(i + 1, entries.size());
        EXPECT_EQ(entries[i + 1]->name, c.ext_first);
        EXPECT_EQ(entries.back()->name, c.ext_last);
    }
}

TEST(MemDoko, Mem62RoundTripRestoresRegistersRamAndMaps) {
    RomFolder roms;
    auto a = MakeMem<MEM62>(roms, true, false, true);
    a->OutC1(0xC1, 0x00);
    a->OutC2(0xC2, 0x01);
    // With F1 and F2 below, this moves the registers off their reset values, so a load that did
    // nothing would show.
    a->OutF0(0xF0, 0xE2);
    a->OutF1(0xF1, 0xD4);
    a->OutF2(0xF2, 0x9A);
    a->OutF3(0xF3, 0x40);  // M1Wait 0
    // The stride of 101H touches one byte in each 256-byte row, from 0000H to FFFFH. i >> 13 is
    // the block, 0 to 7 for internal RAM, and i & 1FFFH the offset in it.
    for (unsigned i = 0; i < 0x10000; i += 0x101) a->GetRamBlock(i >> 13).GetData()[i & 0x1FFF] = BYTE(i >> 3);
    a->GetRamBlock(15).GetData()[0x1FFF] = 0xA5;  // ExtRam7 ends at external RAM +FFFFH
    a->SetCGBank(true);

    IniFile f;
    ASSERT_TRUE(a->DokoSave(&f.ini));
    auto ini = f.Reread();
    EXPECT_EQ(Get(*ini, "Rf0"), "0xE2");
    EXPECT_EQ(Get(*ini, "M1Wait"), "0");
    EXPECT_EQ(Get(*ini, "cgrom"), "No");
    EXPECT_EQ(Get(*ini, "FilePath"), roms.ExtRomPath());
    // FFFFH is byte 3FH of the line at FFC0H; at two digits a byte, its digits start at 126.
    EXPECT_EQ(Get(*ini, "ExtRam_FFC0").substr(126), "A5");
    EXPECT_EQ(Get(*ini, "ExtRam_1FFC0"), std::string(128, '0'));  // the whole 128 KB is written
    EXPECT_EQ(CountKeys(*ini, "IntRam_"), 0x10000 / 0x40);
    EXPECT_EQ(CountKeys(*ini, "ExtRam_"), 0x20000 / 0x40);

    // Built without the cartridge ROM, which the load has to mount from the saved FilePath.
    auto b = MakeMem<MEM62>(roms, true);
    ASSERT_TRUE(b->DokoLoad(ini.get()));
    EXPECT_EQ(b->GetRf0(), 0xE2);
    EXPECT_EQ(b->GetRf1(), 0xD4);
    EXPECT_EQ(b->GetRf2(), 0x9A);
    EXPECT_EQ(b->GetM1Wait(), 0);
    EXPECT_FALSE(b->GetCGRomSelect());
    EXPECT_TRUE(b->IsCGBank());
    EXPECT_TRUE(b->IsExtRomMounted());
    EXPECT_EQ(MapNames(*b, false), MapNames(*a, false));
    EXPECT_EQ(MapNames(*b, true), MapNames(*a, true));
    for (unsigned i = 0; i < 0x10000; i++) ASSERT_EQ(b->ReadVram(WORD(i)), a->ReadVram(WORD(i))) << i;
    EXPECT_EQ(b->GetRamBlock(15).GetData()[0x1FFF], 0xA5);
}

TEST(MemDoko, Mem60WritesSolRamPageAndRestoresCartridge) {
    RomFolder roms;
    auto a = MakeMem<MEM60>(roms, false, true, true);
    a->SetSolBank(0x07);
    a->Write(0x6010, 0x3E);  // SolRam = external RAM +6010H
    a->Write(0x8000, 0x3F);
    a->Write(0xFFFF, 0x40);

    IniFile f;
    ASSERT_TRUE(a->DokoSave(&f.ini));
    auto ini = f.Reread();
    EXPECT_EQ(CountKeys(*ini, "IntRam_"), 0x4000 / 0x40);
    // Only 16 KB and the 8 KB SolRam page are saved, 384 lines in all, so the keys jump from
    // ExtRam_3FC0 to ExtRam_6000.
    EXPECT_EQ(CountKeys(*ini, "ExtRam_"), (0x4000 + 0x2000) / 0x40);
    // 6010H is byte 10H of this line, hence digit 20H.
    EXPECT_EQ(Get(*ini, "ExtRam_6000").substr(0x20, 2), "3E");
    EXPECT_EQ(Get(*ini, "ExtRam_4000"), "<missing>");
    EXPECT_EQ(Get(*ini, "SolBank"), "7");

    auto b = MakeMem<MEM60>(roms, false, true);
    ASSERT_TRUE(b->DokoLoad(ini.get()));
    EXPECT_EQ(b->GetSolBank(), 7);
    // This tag needs both the ROM file and the bank number to have been restored.
    EXPECT_EQ(b->Read(0x4000), memtest::TAG_EXTROM + 7);
    EXPECT_EQ(b->Read(0x6010), 0x3E);
    EXPECT_EQ(b->Read(0x8000), 0x3F);
    EXPECT_EQ(b->Read(0xFFFF), 0x40);
}

// A state from a machine with more memory fitted must not write past what this one has, and
// the blocks must follow the flags the state brings.
TEST(MemDoko, StateWithExternalRamLoadsIntoMachineWithout) {
    RomFolder roms;
    auto a = MakeMem<MEM62>(roms, true);
    a->OutF2(0xF2, 0xAA);
    a->Write(0xE000, 0x77);  // ExtRam7
    IniFile f;
    ASSERT_TRUE(a->DokoSave(&f.ini));
    auto ini = f.Reread();

    auto b = MakeMem<MEM62>(roms, false);
    ASSERT_TRUE(b->DokoLoad(ini.get()));
    EXPECT_TRUE(b->GetUseExtRam());
    EXPECT_EQ(b->GetWriteBlock(7)->GetName(), "ExtRam7");
    // The restored F1 is DDH, which reads internal RAM at E000H; code E is needed to see ExtRam7.
    b->OutF1(0xF1, 0xEE);
    EXPECT_EQ(b->Read(0xE000), 0x77);

    // PC-6001 with the cartridge, loaded into a bare PC-6001.
    auto s = MakeMem<MEM60>(roms, false, true, true);
    s->Write(0x6000, 0x12);
    IniFile f2;
    ASSERT_TRUE(s->DokoSave(&f2.ini));
    auto ini2 = f2.Reread();
    auto bare = MakeMem<MEM60>(roms, false);
    ASSERT_TRUE(bare->DokoLoad(ini2.get()));
    EXPECT_EQ(MapNames(*bare, true)[3], "SolRam");
    EXPECT_EQ(bare->Read(0x6000), 0x12);
    EXPECT_EQ(MapNames(*bare, false)[4], "ExtRam0");
}

// One bad value must reject the whole section, even when valid lines come before it. The numbers
// step just past their limits, such as 2 for M1Wait or 100H for a register, and a RAM line must
// have exactly 128 hex digits, even one for external RAM that this machine was built without.
TEST(MemDoko, MalformedValuesAreRejectedAndChangeNothing) {
    RomFolder roms;
    const std::string good_line(128, '0');
    struct Case {
        const char* key;
        std::string value;
    } cases[] = {
        {"SolBank", "16"},
        {"SolBank", "-1"},
        {"M1Wait", "2"},
        {"M1Wait", "one"},
        {"Rf0", "0x100"},
        {"Rf1", "abc"},
        {"Rf2", ""},
        {"IntRam_0040", std::string(126, '0')},
        {"IntRam_0040", good_line + "00"},
        {"IntRam_0040", std::string(127, '0') + "G"},
        {"ExtRam_1FFC0", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.value);
        IniFile f;
        ASSERT_TRUE(f.ini.PutValue("MEMORY", nullptr, "Rf0", "0x11"));  // valid, must not be applied
        ASSERT_TRUE(f.ini.PutValue("MEMORY", nullptr, "IntRam_0000", std::string(128, 'F')));
        ASSERT_TRUE(f.ini.PutValue("MEMORY", nullptr, c.key, c.value));
        auto ini = f.Reread();
        auto m = MakeMem<MEM62>(roms, false);
        EXPECT_FALSE(m->DokoLoad(ini.get()));
        EXPECT_EQ(m->GetRf0(), 0x71);
        // 00 is the power-on byte; the valid IntRam_0000 line would have made it FF.
        EXPECT_EQ(m->ReadVram(0x0000), 0x00);
        EXPECT_EQ(MapNames(*m, false)[0], "MainRom0");
    }

    // Missing keys keep the reset values.
    IniFile f;
    ASSERT_TRUE(f.ini.PutValue("MEMORY", nullptr, "Rf1", "0x1D"));
    auto ini = f.Reread();
    auto m = MakeMem<MEM62>(roms, false);
    ASSERT_TRUE(m->DokoLoad(ini.get()));
    EXPECT_EQ(m->GetRf0(), 0x71);
    EXPECT_EQ(m->GetRf1(), 0x1D);
    EXPECT_EQ(m->GetM1Wait(), 1);
    // 1DH puts code 1 in the top area, so block 6 shows MainRom2.
    EXPECT_EQ(m->GetReadBlock(6)->GetName(), "MainRom2");
}

TEST(MemDoko, UnavailableCartridgeFileStillLoadsTheRest) {
    RomFolder roms;
    IniFile f;
    ASSERT_TRUE(f.ini.PutValue("MEMORY", nullptr, "FilePath", roms.dir / "gone.rom"));
    ASSERT_TRUE(f.ini.PutValue("MEMORY", nullptr, "SolBank", "3"));
    auto ini = f.Reread();
    auto m = MakeMem<MEM60>(roms, false);
    // A cartridge file that can't be found is no load error: no ROM is mounted, but SolBank still
    // becomes 3.
    EXPECT_TRUE(m->DokoLoad(ini.get()));
    EXPECT_FALSE(m->IsExtRomMounted());
    EXPECT_EQ(m->GetSolBank(), 3);
}

}  // namespace
