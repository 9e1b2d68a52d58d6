// New blank disks: the formats' geometry as the drives see it, and a file that is never
// replaced and never left half written.
#include <gtest/gtest.h>

#include "disk/d88.h"
#include "disk/newdisk.h"
#include "support/test_util.h"

namespace {

TEST(NewDisk, EveryFormatHasEveryCylinderWithItsSectorsOnTheEvenTracks) {
    for (const DiskFormat& f : DiskFormats()) {
        SCOPED_TRACE(f.name);
        cD88 img;
        ASSERT_TRUE(img.OpenBytes(BlankD88(f), "new.d88"));
        EXPECT_FALSE(img.IsProtect());
        for (int c = 0; c < f.cylinders; c++) {
            // Side 0 of cylinder c is track 2 * c, so cylinder 3 is track 6, and track 7 must be
            // absent.
            ASSERT_TRUE(img.Seek(2 * c));
            EXPECT_FALSE(img.Seek(2 * c + 1));
            // Seeks back after the refused odd track, so the sector searches don't depend on what
            // a failed seek leaves selected.
            ASSERT_TRUE(img.Seek(2 * c));
            for (int r = 1; r <= f.sectors; r++) ASSERT_TRUE(img.SearchSector(static_cast<BYTE>(c), 0, static_cast<BYTE>(r), static_cast<BYTE>(f.size_code)));
            EXPECT_FALSE(img.SearchSector(static_cast<BYTE>(c), 0, static_cast<BYTE>(f.sectors + 1), static_cast<BYTE>(f.size_code)));
            // A size code n stands for 128 << n bytes, so code 1 gives 256.
            EXPECT_EQ(img.GetSecSize(), 128 << f.size_code);
        }
        EXPECT_FALSE(img.Seek(2 * f.cylinders));
    }
    // 2B0H is the D88 header: 32 bytes plus 164 track offsets of 4 bytes. Each sector then adds a
    // 16-byte header to its 256 data bytes, 174768 bytes in all.
    EXPECT_EQ(BlankD88(*FindDiskFormat("1d")).size(), 0x2B0u + 40 * 16 * (16 + 256));
    EXPECT_FALSE(FindDiskFormat("2hd"));
}

TEST(NewDisk, AnExistingFileIsNeverReplaced) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "mine.d88", std::string("keep me"));
    std::string why;
    EXPECT_FALSE(CreateBlankDisk(dir / "mine.d88", *FindDiskFormat("1d"), &why));
    EXPECT_NE(why.find("exists"), std::string::npos);
    EXPECT_EQ(testutil::ReadFile(dir / "mine.d88"), "keep me");
    // A missing parent folder makes the call fail.
    EXPECT_FALSE(CreateBlankDisk(dir / "no/such/folder.d88", *FindDiskFormat("1d"), &why));
    ASSERT_TRUE(CreateBlankDisk(dir / "new.d88", *FindDiskFormat("1d"), &why)) << why;
    EXPECT_EQ(testutil::ReadBinary(dir / "new.d88"), BlankD88(*FindDiskFormat("1d")));
    // Nothing but the two files is left behind.
    int files = 0;
    // Each regular file adds 1, so a leftover temporary file would make the count 3.
    for (const auto& e : std::filesystem::directory_iterator(dir.folder())) files += e.is_regular_file();
    EXPECT_EQ(files, 2);
}

}  // namespace
