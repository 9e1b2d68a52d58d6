#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "memory/romimage.h"
#include "support/memory_fixture.h"

namespace {

using memtest::TempDir;
using memtest::WriteFile;

TEST(RomCrc32, StandardCheckValue) {
    const char* s = "123456789";
    EXPECT_EQ(RomCrc32(reinterpret_cast<const BYTE*>(s), 9), 0xCBF43926u);
}

TEST(LoadRomImage, ErrorsAndAcceptedFiles) {
    TempDir dir;
    std::vector<BYTE> good(0x1000);
    for (size_t i = 0; i < good.size(); i++) good[i] = static_cast<BYTE>(i * 7);
    const DWORD crc = RomCrc32(good.data(), good.size());
    std::vector<BYTE> longer = good;
    longer.resize(0x1800, 0xAA);

    WriteFile(dir / "GOOD.60", good);
    WriteFile(dir / "SHORT.60", std::vector<BYTE>(good.begin(), good.end() - 1));
    WriteFile(dir / "LONG.60", longer);
    WriteFile(dir / "lower.60", good);
    std::filesystem::create_directory(dir / "ADIR.60");

    // The detail line under the message names the file the user has to look at; a short
    // file also tells the size found and the size needed ("" here: no detail line).
    const std::string at = "ファイル: " + dir.path();
    struct Case {
        const char* file;
        DWORD crc;
        bool check;
        int error;  // 0: loaded
        std::string detail;
    } cases[] = {
        {"GOOD.60", crc, true, 0, ""},
        {"GOOD.60", crc ^ 1, true, Error::ErrRomCrc, at + "GOOD.60"},
        {"GOOD.60", crc ^ 1, false, 0, ""},  // CRC check off
        {"MISSING.60", crc, true, Error::ErrRomMissing, at + "MISSING.60"},
        {"MISSING.60", 0, true, 0, ""},  // optional image
        {"SHORT.60", crc, false, Error::ErrRomSize, at + "SHORT.60 (4095 バイト、必要なサイズ 4096 バイト)"},
        // an optional file that exists must be whole
        {"SHORT.60", 0, true, Error::ErrRomSize, at + "SHORT.60 (4095 バイト、必要なサイズ 4096 バイト)"},
        {"LONG.60", crc, true, 0, ""},   // only size bytes are read and checked
        {"LOWER.60", crc, true, 0, ""},  // found ignoring case
        // opens but reads nothing
        {"ADIR.60", crc, true, Error::ErrRomSize, at + "ADIR.60 (0 バイト、必要なサイズ 4096 バイト)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Error::SetError(0);
        std::vector<BYTE> buf = {1, 2, 3};
        const RomInfo info = {c.file, 0x1000, c.crc, 0xFF};
        EXPECT_EQ(LoadRomImage(buf, info, dir.folder(), c.check), c.error == 0);
        EXPECT_EQ(Error::GetError(), c.error);
        EXPECT_EQ(Error::GetErrorDetail(), c.detail);
        if (c.error) {
            EXPECT_EQ(Error::GetErrorMessage(), std::string(Error::ErrorText(c.error)) + "\n" + c.detail);
            EXPECT_TRUE(buf.empty());
            continue;
        }
        ASSERT_EQ(buf.size(), 0x2000u);  // at least one 8 KB page
        if (std::string(c.file) == "MISSING.60") {
            EXPECT_EQ(buf[0], 0xFF);
            EXPECT_EQ(buf[0xFFF], 0xFF);
        } else {
            EXPECT_TRUE(std::equal(good.begin(), good.end(), buf.begin()));
        }
        EXPECT_EQ(buf[0x1000], 0x00) << "bytes beyond the image must not come from the file";
    }
}

TEST(LoadRomImage, RamEntryAndFolderSeparators) {
    TempDir dir;
    std::vector<BYTE> buf;
    ASSERT_TRUE(LoadRomImage(buf, {nullptr, 0x10000, 0, 0x00}, dir.folder(), true));
    EXPECT_EQ(buf.size(), 0x10000u);

    WriteFile(dir / "A.62", std::vector<BYTE>(16, 0x42));
    for (const std::string& folder : {dir.folder(), dir.path()}) {
        ASSERT_TRUE(LoadRomImage(buf, {"A.62", 16, 0, 0xFF}, folder, true)) << folder;
        EXPECT_EQ(buf[15], 0x42);
    }
}

TEST(MemInit, MissingShortAndBadCrcImagesFailInit) {
    memtest::RomFolder roms;
    struct Case {
        const char* remove;
        const char* shorten;
        bool crc;
        int error;
    } cases[] = {
        {"CGROM60.60", nullptr, false, Error::ErrRomMissing},
        {nullptr, "BASICROM.60", false, Error::ErrRomSize},
        {nullptr, nullptr, true, Error::ErrRomCrc},  // the tagged images are not the real ones
        {"CGROM60S.60", nullptr, false, 0},          // optional
    };
    for (const Case& c : cases) {
        memtest::RomFolder f;
        if (c.remove) std::filesystem::remove(f.dir / c.remove);
        if (c.shorten) std::filesystem::resize_file(f.dir / c.shorten, 0x3FFF);
        Error::SetError(0);
        MEM60 m(memtest::kMemID, false);
        EXPECT_EQ(m.Init(f.path(), c.crc, false), c.error == 0) << (c.remove ? c.remove : "");
        EXPECT_EQ(Error::GetError(), c.error);
        if (c.error == 0) {
            // Without the optional image the first character generator reads FFH everywhere.
            EXPECT_EQ(m.ReadCGrom0(0x000), 0xFF);
            EXPECT_EQ(m.ReadCGrom0(0x3FF), 0xFF);
        }
    }
    // Each model family looks for its own file names.
    std::filesystem::remove(roms.dir / "VOICEROM.62");
    Error::SetError(0);
    MEM62 m62(memtest::kMemID, false);
    EXPECT_FALSE(m62.Init(roms.path(), false, false));
    EXPECT_EQ(Error::GetError(), Error::ErrRomMissing);
    MEM66 m66(memtest::kMemID, false);
    EXPECT_TRUE(m66.Init(roms.path(), false, false));
    EXPECT_EQ(m66.ReadMainRom(0x7FFF), memtest::TAG_BASIC + 3);
}

}  // namespace
