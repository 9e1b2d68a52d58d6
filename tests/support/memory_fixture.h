// Temporary ROM folders and save-state files for the memory device tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "memory/memory.h"
#include "support/test_util.h"

namespace memtest {

using testutil::TempDir;
// An empty, loaded INI file to save into.
using IniFile = testutil::TempIni;

using testutil::WriteFile;

// size bytes whose 8 KB page p all hold tag + p: a read shows which image and page it hit.
inline std::vector<BYTE> TaggedImage(size_t size, BYTE tag) {
    std::vector<BYTE> d(size);
    for (size_t i = 0; i < size; i++) d[i] = static_cast<BYTE>(tag + i / 0x2000);
    return d;
}

// Tags of the images written by WriteRomSet.
enum : BYTE {
    TAG_BASIC = 0x10,  // pages 0x10..0x13
    TAG_CG1 = 0x20,
    TAG_CG2 = 0x30,
    TAG_KANJI = 0x40,  // 0x40..0x43
    TAG_VOICE = 0x50,  // 0x50..0x51
    TAG_CG0 = 0x60,
    TAG_EXTROM = 0x80,  // 0x80..0x8F
};

inline BYTE TagOf(const char* file) {
    const std::string f = file;
    if (f.rfind("BASICROM", 0) == 0) return TAG_BASIC;
    if (f == "CGROM60S.60") return TAG_CG0;
    if (f.rfind("CGROM60.", 0) == 0) return TAG_CG1;
    if (f.rfind("CGROM6", 0) == 0) return TAG_CG2;  // CGROM60m.62, CGROM66.66
    if (f.rfind("KANJIROM", 0) == 0) return TAG_KANJI;
    return TAG_VOICE;
}

// Writes every image of a ROM set with its stated size (tagged contents, so CRCs differ from
// the real ones: initialise with the CRC check off).
inline void WriteRomSet(const std::string& dir, const RomInfo* set, int count, bool with_optional = true) {
    for (int i = 0; i < count; i++) {
        if (!set[i].file) continue;
        if (!set[i].crc && !with_optional) continue;
        WriteFile(dir + "/" + set[i].file, TaggedImage(set[i].size, TagOf(set[i].file)));
    }
}

// A folder with all three ROM sets and a 128 KB extension ROM "ext.rom".
class RomFolder {
public:
    explicit RomFolder(bool with_optional = true) {
        WriteRomSet(path(), MEM60::rom_set, MEM60::rom_set_count, with_optional);
        WriteRomSet(path(), MEM62::rom_set, MEM62::rom_set_count);
        WriteRomSet(path(), MEM66::rom_set, MEM62::rom_set_count);
        WriteFile(ExtRomPath(), TaggedImage(0x20000, TAG_EXTROM));
    }
    // The folder without the closing '/'.
    std::string path() const { return dir.folder(); }
    std::string ExtRomPath() const { return dir / "ext.rom"; }
    TempDir dir;
};

constexpr DeviceID kMemID = MakeDeviceID("MEM1");

template <class M>
std::unique_ptr<M> MakeMem(const RomFolder& roms, bool ext_ram, bool soldier = false, bool ext_rom = false) {
    auto m = std::make_unique<M>(kMemID, ext_ram);
    EXPECT_TRUE(m->Init(roms.path(), false, soldier));
    if (ext_rom) {
        EXPECT_TRUE(m->MountExtRom(roms.ExtRomPath()));
        m->Reset();
    }
    return m;
}

// Names of the blocks mapped for reading (write = false) or writing.
inline std::vector<std::string> MapNames(const MEM6& m, bool write) {
    std::vector<std::string> names;
    for (int p = 0; p < 8; p++) names.push_back((write ? m.GetWriteBlock(p) : m.GetReadBlock(p))->GetName());
    return names;
}

}  // namespace memtest
