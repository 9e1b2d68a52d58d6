// The D88 image: positioning, sector search, the byte walk across sectors and tracks, the
// protect rule, writes that land in the file in place, and hostile images whose walks all end
// inside the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "disk/d88.h"
#include "d88_fixture.h"
#include "support/test_util.h"

namespace {

using d88fix::Build;
using d88fix::Pattern;
using d88fix::Sec;

std::unique_ptr<cD88> FromBytes(const std::vector<BYTE>& bytes) {
    auto img = std::make_unique<cD88>();
    EXPECT_TRUE(img->OpenBytes(bytes, "test.d88"));
    return img;
}

std::vector<BYTE> Read(cD88& img, int n) {
    std::vector<BYTE> out;
    for (int i = 0; i < n; i++) out.push_back(img.GetByte());
    return out;
}

std::vector<BYTE> Concat(std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(D88Image, HeaderFieldsAndTheFirstSectorOfTrackZero) {
    const std::vector<BYTE> bytes = Build({{0, {Sec{0, 0, 1, 1, Pattern(256, 1)}}}}, 0, "A DISK NAME THAT IS LONG");
    cD88 img;
    ASSERT_TRUE(img.OpenBytes(bytes, "x.d88"));
    EXPECT_EQ(img.GetName(), "A DISK NAME THAT");  // 16 characters
    EXPECT_FALSE(img.IsProtect());
    ASSERT_TRUE(img.Seek(0));
    EXPECT_EQ(img.GetSecSize(), 256);
    EXPECT_EQ(img.GetSecCounter(), 1);
    EXPECT_EQ(img.GetSecNum(), 1);
    const std::vector<BYTE> data = Pattern(256, 1);
    EXPECT_EQ(Read(img, 4), std::vector<BYTE>(data.begin(), data.begin() + 4));
}

// Reading runs from sector to sector and from the last back to the first of the same track.
TEST(D88Image, ReadingPastTheLastSectorContinuesWithTheFirstOfTheTrack) {
    auto img = FromBytes(Build({{0, {Sec{0, 0, 1, 1, Pattern(256, 1)}, Sec{0, 0, 2, 1, Pattern(128, 2)}}},
                                {2, {Sec{1, 0, 1, 1, Pattern(256, 9)}}}}));
    ASSERT_TRUE(img->Seek(0));
    const std::vector<BYTE> first = Pattern(256, 1);
    EXPECT_EQ(Read(*img, 256 + 128 + 10),
              Concat({first, Pattern(128, 2), std::vector<BYTE>(first.begin(), first.begin() + 10)}));
    EXPECT_EQ(img->GetTrack(), 0);
    EXPECT_EQ(img->GetSecCounter(), 1);
}

TEST(D88Image, SeekToTheSecondSectorAndToAbsentTracks) {
    auto img = FromBytes(Build({{0, {Sec{0, 0, 1, 1, Pattern(256, 1)}, Sec{0, 0, 7, 1, Pattern(256, 2)}}}}));
    ASSERT_TRUE(img->Seek(0, 2));
    BYTE c, h, r, n;
    img->GetID(c, h, r, n);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(img->GetSecCounter(), 2);
    for (int track : {1, 2, 163, 164, -1, 100000}) {
        SCOPED_TRACE(track);
        ASSERT_TRUE(img->Seek(0));
        EXPECT_FALSE(img->Seek(track));
        EXPECT_EQ(img->GetStatus(), 0xE0);
        EXPECT_EQ(img->GetByte(), 0xFF);
        EXPECT_FALSE(img->PutByte(0));
        EXPECT_FALSE(img->NextSector());
        // The search looks on the track asked for, not on the one before.
        EXPECT_FALSE(img->SearchSector(0, 0, 1, 1));
    }
}

TEST(D88Image, SearchSectorFindsTheIdOrFailsAfterVisitingEachSectorOnce) {
    auto img = FromBytes(Build({{0,
                                 {Sec{0, 0, 1, 1, Pattern(256, 1)}, Sec{0, 0, 2, 1, Pattern(256, 2)},
                                  Sec{0, 1, 3, 2, Pattern(512, 3)}}}}));
    ASSERT_TRUE(img->Seek(0));
    struct Case {
        BYTE c, h, r, n;
        bool found;
        int counter;
    };
    for (const Case k : {Case{0, 0, 2, 1, true, 2}, Case{0, 1, 3, 2, true, 3}, Case{0, 0, 1, 1, true, 1},
                         Case{0, 0, 3, 2, false, 3}, Case{1, 0, 1, 1, false, 3}}) {
        SCOPED_TRACE(testing::Message() << int(k.c) << " " << int(k.h) << " " << int(k.r) << " " << int(k.n));
        EXPECT_EQ(img->SearchSector(k.c, k.h, k.r, k.n), k.found);
        EXPECT_EQ(img->GetSecCounter(), k.counter);
    }
    ASSERT_TRUE(img->SearchSector(0, 0, 2, 1));
    EXPECT_EQ(img->GetByte(), Pattern(256, 2)[0]);
}

// A sector reporting an error is read on into the bytes behind it; a normal one moves on.
TEST(D88Image, ReadingPastASectorWithAnErrorStatusReadsTheFollowingFileBytes) {
    const std::vector<BYTE> bytes =
        Build({{0, {Sec{0, 0, 1, 1, Pattern(4, 1), 0xB0}, Sec{0, 0, 2, 1, Pattern(4, 2)}}}});
    auto img = FromBytes(bytes);
    ASSERT_TRUE(img->Seek(0));
    const size_t second_header = d88fix::DataOffset(bytes, 0, 2) - 16;
    std::vector<BYTE> expected(Pattern(4, 1));
    expected.insert(expected.end(), bytes.begin() + static_cast<long>(second_header),
                    bytes.begin() + static_cast<long>(second_header) + 3);
    EXPECT_EQ(Read(*img, 7), expected);
    EXPECT_EQ(img->GetSecCounter(), 1);
}

TEST(D88Image, ASectorWithoutSizeSkipsTheZerosBehindIt) {
    std::vector<BYTE> zeros(256, 0);
    // Recorded with size 0 and 256 bytes of zeros, then a normal sector.
    const std::vector<BYTE> bytes = Build({{0, {Sec{0, 0, 1, 1, zeros, 0, -1, 0}, Sec{0, 0, 2, 1, Pattern(8, 5)}}}});
    auto img = FromBytes(bytes);
    ASSERT_TRUE(img->Seek(0));
    ASSERT_TRUE(img->NextSector());
    BYTE c, h, r, n;
    img->GetID(c, h, r, n);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(img->GetByte(), Pattern(8, 5)[0]);
}

// Writes change only the sector's bytes, in the file, at once.
TEST(D88Image, WritesLandInTheFileInPlace) {
    testutil::TempDir dir;
    const std::vector<BYTE> bytes = d88fix::Standard(2, 4);
    testutil::WriteFile(dir / "w.d88", bytes);
    cD88 img;
    ASSERT_TRUE(img.Open(dir / "w.d88"));
    ASSERT_TRUE(img.Seek(2));
    ASSERT_TRUE(img.SearchSector(1, 0, 3, 1));
    for (int i = 0; i < 256; i++) ASSERT_TRUE(img.PutByte(static_cast<BYTE>(i ^ 0x5A)));
    std::vector<BYTE> expected = bytes;
    const size_t at = d88fix::DataOffset(bytes, 2, 3);
    for (int i = 0; i < 256; i++) expected[at + static_cast<size_t>(i)] = static_cast<BYTE>(i ^ 0x5A);
    EXPECT_EQ(testutil::ReadBinary(dir / "w.d88"), expected);
    EXPECT_FALSE(img.WriteFailed());
    EXPECT_TRUE(img.Close());
}

struct ProtectCase {
    const char* name;
    BYTE header;
    bool chmod_read_only;
    bool request_read_only;
};

TEST(D88Image, AProtectedImageRefusesWritesAndLeavesTheFileAlone) {
    for (const ProtectCase c : {ProtectCase{"header", 0x10, false, false}, ProtectCase{"read-only file", 0, true, false},
                                ProtectCase{"read-only request", 0, false, true}}) {
        SCOPED_TRACE(c.name);
        if (c.chmod_read_only && geteuid() == 0) continue;  // root writes anyway
        testutil::TempDir dir;
        const std::vector<BYTE> bytes = d88fix::Standard(1, 2, c.header);
        testutil::WriteFile(dir / "p.d88", bytes);
        if (c.chmod_read_only) chmod((dir / "p.d88").c_str(), 0444);
        cD88 img;
        ASSERT_TRUE(img.Open(dir / "p.d88", c.request_read_only));
        EXPECT_TRUE(img.IsProtect());
        ASSERT_TRUE(img.Seek(0));
        EXPECT_FALSE(img.PutByte(0x12));
        EXPECT_EQ(testutil::ReadBinary(dir / "p.d88"), bytes);
    }
}

TEST(D88Image, FilesThatAreNoImageAreRefusedWithAReason) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "short.d88", std::vector<BYTE>(100, 0));
    for (const std::string& path : {dir / "short.d88", dir / "missing.d88", dir.folder()}) {
        SCOPED_TRACE(path);
        cD88 img;
        std::string why;
        EXPECT_FALSE(img.Open(path, false, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(img.IsOpen());
        EXPECT_EQ(img.GetByte(), 0xFF);
    }
}

// An image whose table is shorter than ours: its first track begins inside our table, and
// the entries from there on are not read as offsets.
TEST(D88Image, AShortTrackTableEndsWhereTheFirstTrackBegins) {
    std::vector<BYTE> bytes = Build({{0, {Sec{0, 0, 1, 1, Pattern(256, 1)}}}});
    // Move track 0 down to 2A0H (a table of 160 entries); the 16 bytes at 2A0H..2AFH are
    // the sector header, which would read as the offsets of tracks 160..163.
    bytes.erase(bytes.begin() + 0x2A0, bytes.begin() + 0x2B0);
    d88fix::SetTrackOffset(bytes, 0, 0x2A0);
    bytes[0x2A0 + 4] = 0x44;  // number of sectors: 0x44 (track 160's "offset" byte)
    bytes[0x2A0 + 5] = 0;
    auto img = FromBytes(bytes);
    ASSERT_TRUE(img->Seek(0));
    EXPECT_EQ(img->GetSecSize(), 256);
    for (int t = 160; t < 164; t++) EXPECT_FALSE(img->Seek(t)) << t;
}

struct HostileCase {
    const char* name;
    std::vector<BYTE> image;
    std::vector<int> readable;  // tracks that Seek accepts
};

std::vector<HostileCase> HostileImages() {
    std::vector<HostileCase> cases;
    {
        std::vector<BYTE> b = d88fix::Standard(2, 2);
        d88fix::SetTrackOffset(b, 4, static_cast<uint32_t>(b.size()));
        d88fix::SetTrackOffset(b, 6, 0xFFFFFFF0u);
        cases.push_back({"track offsets past the end", b, {0, 2}});
    }
    cases.push_back({"sector count 0", Build({{0, {Sec{0, 0, 1, 1, Pattern(16, 1), 0, 0}}}}), {0}});
    cases.push_back({"sector count 65535", Build({{0, {Sec{0, 0, 1, 1, Pattern(16, 1), 0, 65535}, Sec{0, 0, 2, 1, Pattern(16, 2), 0, 65535}}}}), {0}});
    cases.push_back({"data size past the track",
                     Build({{0, {Sec{0, 0, 1, 1, Pattern(16, 1), 0, -1, 60000}}}, {2, {Sec{1, 0, 1, 1, Pattern(16, 2)}}}}),
                     {2}});
    cases.push_back({"second sector's data past the track",
                     Build({{0, {Sec{0, 0, 1, 1, Pattern(16, 1)}, Sec{0, 0, 2, 1, Pattern(16, 2), 0, -1, 4000}}}}), {0}});
    {
        // Track 2 begins at track 0's second sector, which cuts track 0 short, and track 4
        // at the same place as track 0.
        std::vector<BYTE> b = Build({{0, {Sec{0, 0, 1, 1, Pattern(64, 1)}, Sec{0, 0, 2, 1, Pattern(64, 2)}}}});
        d88fix::SetTrackOffset(b, 2, static_cast<uint32_t>(d88fix::DataOffset(b, 0, 2) - 16));
        d88fix::SetTrackOffset(b, 4, d88fix::TrackOffset(b, 0));
        cases.push_back({"overlapping tracks", b, {0, 2, 4}});
        cases.push_back({"a track starting inside another's sector data", b, {0, 2, 4}});
        d88fix::SetTrackOffset(cases.back().image, 2, static_cast<uint32_t>(d88fix::DataOffset(b, 0, 1) + 8));
        cases.back().readable = {};  // tracks 0 and 4 lose their only whole sector; track 2 reads pattern bytes
    }
    {
        std::vector<BYTE> b = d88fix::Standard(1, 2);
        d88fix::PutLe(b, 0x1C, 0x2B0 + 20, 4);  // the disk size cuts the first sector
        cases.push_back({"disk size inside the first sector", b, {}});
    }
    return cases;
}

// Every operation on every track of each image ends and stays inside the file; only the
// tracks that hold at least one whole sector can be entered.
TEST(D88Image, HostileImagesMountAsFarAsTheyAreReadableAndEveryWalkEnds) {
    for (const HostileCase& c : HostileImages()) {
        SCOPED_TRACE(c.name);
        cD88 img;
        ASSERT_TRUE(img.OpenBytes(c.image, "hostile.d88"));
        for (int t = 0; t < cD88::kTracks; t++) {
            const bool expected = std::find(c.readable.begin(), c.readable.end(), t) != c.readable.end();
            ASSERT_EQ(img.Seek(t), expected) << "track " << t;
            if (!expected) continue;
            EXPECT_LE(static_cast<size_t>(img.GetSecSize()), c.image.size());
            EXPECT_FALSE(img.SearchSector(0xEE, 0xEE, 0xEE, 0xEE));
            int wraps = 0;
            for (int i = 0; i < 300 && wraps < 2; i++) {
                img.NextSector();
                if (img.GetSecCounter() == 1) wraps++;
            }
            for (int i = 0; i < 5000; i++) img.GetByte();
            ASSERT_TRUE(img.Seek(t));
            for (int i = 0; i < 5000; i++) img.PutByte(0xAA);
        }
    }
}

}  // namespace
