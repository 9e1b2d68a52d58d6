// The header of a capture file for each depth: list sizes, stream headers and formats, the
// colour table, and the padding that puts the frame data at byte 2048.
#include <gtest/gtest.h>

#include "capture/aviheader.h"
#include "support/avi_reader.h"

namespace {

// Appends an empty idx1 chunk to the built header, corrects the RIFF size and hands the bytes to
// the test reader. A 2048-byte header becomes 2056 bytes with a size field of 2048, since the code
// and the size itself do not count. The size is written after the insert because it covers the
// index bytes too.
avitest::AviFile ParseHeaderOnly(const AviFormat& format, const AviTotals& totals) {
    std::vector<uint8_t> bytes = BuildAviHeader(format, totals);
    // An empty index closes the file, so that the reader sees a whole one.
    const char idx[8] = {'i', 'd', 'x', '1', 0, 0, 0, 0};
    bytes.insert(bytes.end(), idx, idx + 8);
    const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return avitest::ReadAvi(std::move(bytes));
}

// The sizes follow from one another. At 16 bits the video strl is 4 + 72 + 48 = 124: the list
// code, a 64-byte strh and a 40-byte strf, with 8 bytes of chunk head apiece. hdrl adds avih (64)
// and the audio list (112): 4 + 64 + 132 + 112 = 312. It ends at byte 332, where JUNK begins, and
// 332 + 8 + 1696 = 2036. At 8 bits the 256 colours add 1024 bytes to the lists, and the padding
// gives up the same 1024.
TEST(AviHeader, LayoutForEachDepth) {
    struct Case {
        int depth;
        bool rle;
        uint32_t hdrl, video_strl, strf, junk, compression, colors;
        const char* handler;
    } cases[] = {
        {8, true, 1336, 1148, 1064, 672, 1, 256, "RLE "},
        {8, false, 1336, 1148, 1064, 672, 0, 256, "DIB "},
        {16, false, 312, 124, 40, 1696, 0, 0, "DIB "},
        {16, true, 312, 124, 40, 1696, 0, 0, "DIB "},  // RLE only counts for 8 bits
        {24, false, 312, 124, 40, 1696, 0, 0, "DIB "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, rle " << c.rle);
        AviFormat f;
        f.width = 360;
        f.height = 230;
        f.depth = c.depth;
        f.rle = c.rle;
        const std::vector<uint8_t> header = BuildAviHeader(f, AviTotals{.movi_size = 4});
        ASSERT_EQ(header.size(), 2048u);
        const avitest::AviFile a = ParseHeaderOnly(f, AviTotals{.movi_size = 4});
        ASSERT_EQ(a.error, "");
        EXPECT_EQ(a.U32(16), c.hdrl);
        EXPECT_EQ(a.U32(92), c.video_strl);
        EXPECT_EQ(a.U32(176), c.strf);
        EXPECT_EQ(a.Code(2036), "LIST");
        EXPECT_EQ(a.Code(2044), "movi");
        EXPECT_EQ(a.movi_code, 2044u);
        // Counted back from the movi list, since the start of the padding moves with the colour
        // table: 2036 - 8 - 672 = 1356 at 8 bits and 332 at the other depths.
        const size_t junk = 2036 - 8 - c.junk;
        EXPECT_EQ(a.Code(junk), "JUNK");
        EXPECT_EQ(a.U32(junk + 4), c.junk);
        EXPECT_EQ(a.Code(junk - 112), "LIST");  // the audio list before the padding
        EXPECT_EQ(a.U32(junk - 108), 104u);
        ASSERT_EQ(a.streams.size(), 2u);
        EXPECT_EQ(a.streams[0].Type(), "vids");
        EXPECT_EQ(a.streams[0].Handler(), c.handler);
        const std::vector<uint8_t>& bmp = a.streams[0].strf;
        ASSERT_EQ(bmp.size(), c.strf);
        EXPECT_EQ(bmp[14] | bmp[15] << 8, c.depth);
        EXPECT_EQ(bmp[16], c.compression);
        EXPECT_EQ(bmp[32] | bmp[33] << 8, int(c.colors));
        EXPECT_EQ(a.streams[1].Type(), "auds");
        EXPECT_EQ(a.streams[1].strf.size(), 20u);
    }
}

// At 60 frames a second one frame lasts 1000000 / 60 = 16666 microseconds, rounded down, and goes
// with 44100 / 60 = 735 samples. Three frames thus match 2205 samples, and one picture takes 720 *
// 540 * 2 = 777600 bytes.
TEST(AviHeader, FiguresOfA720x540SixteenBitCapture) {
    AviFormat f;
    f.width = 720;
    f.height = 540;
    f.depth = 16;
    f.fps = 60;
    f.sample_rate = 44100;
    const avitest::AviFile a = ParseHeaderOnly(f, AviTotals{.frames = 3, .samples = 2205, .movi_size = 4});
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(a.avih.size(), 14u);
    EXPECT_EQ(a.avih[0], 16666u);   // microseconds per frame
    EXPECT_EQ(a.avih[3], 0x110u);   // has index, interleaved
    EXPECT_EQ(a.avih[4], 3u);       // frames
    EXPECT_EQ(a.avih[6], 2u);       // streams
    EXPECT_EQ(a.avih[7], 777600u);  // suggested buffer
    EXPECT_EQ(a.avih[8], 720u);
    EXPECT_EQ(a.avih[9], 540u);
    const auto& v = a.streams[0].strh;
    EXPECT_EQ(v[5], 10000u);  // scale
    EXPECT_EQ(v[6], 600000u);  // rate
    EXPECT_EQ(v[8], 3u);       // length
    EXPECT_EQ(v[9], 777600u);
    EXPECT_EQ(v[14], 719u);
    EXPECT_EQ(v[15], 539u);
    const auto& s = a.streams[1].strh;
    EXPECT_EQ(s[1], 1u);  // handler
    // For sound the scale is the bytes in a sample and the rate the bytes in a second, so 88200 /
    // 2 = 44100 samples a second. The buffer of 1470 bytes is one frame's share, 735 samples of 2
    // bytes.
    EXPECT_EQ(s[5], 2u);
    EXPECT_EQ(s[6], 88200u);
    EXPECT_EQ(s[8], 2205u);  // length in samples
    EXPECT_EQ(s[9], 1470u);  // suggested buffer
    EXPECT_EQ(s[11], 2u);    // sample size
    const std::vector<uint8_t>& wf = a.streams[1].strf;
    auto u16 = [&](int at) { return wf[at] | wf[at + 1] << 8; };
    // The cast comes before the shift, as a high half of 0x8000 or more moved up 16 bits would not
    // fit an int.
    auto u32 = [&](int at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    EXPECT_EQ(u16(0), 1);  // PCM
    EXPECT_EQ(u16(2), 1);  // mono
    EXPECT_EQ(u32(4), 44100u);
    EXPECT_EQ(u32(8), 88200u);
    EXPECT_EQ(u16(12), 2);
    EXPECT_EQ(u16(14), 16);
    const std::vector<uint8_t>& bmp = a.streams[0].strf;
    EXPECT_EQ(bmp[20] | bmp[21] << 8 | bmp[22] << 16, 777600);  // image size
}

// With an AviOpenDml the header also carries an index of indexes for both streams and the dmlh
// frame count, in space taken from the padding. An entry is four 32-bit words, so 18 entries for
// both streams take 576 of the 672 bytes spare at 8 bits, and 50 take 1600 of 1696 at the other
// depths.
TEST(AviHeader, OpenDmlHeaderKeepsTheFrameDataAt2048) {
    struct Case {
        int depth;
        int capacity;
    } cases[] = {{8, 18}, {16, 50}, {24, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        AviFormat f;
        f.width = 360;
        f.height = 230;
        f.depth = c.depth;
        EXPECT_EQ(AviSuperIndexCapacity(f), c.capacity);
        AviOpenDml odml;
        odml.total_frames = 1234;
        for (int i = 0; i < c.capacity; ++i) {
            // Offsets lie 1 GiB apart, so from i = 4 on they no longer fit in 32 bits.
            odml.video.push_back({(uint64_t(i) << 30) + 7, 100, 50});
            odml.audio.push_back({(uint64_t(i) << 30) + 9, 200, 36750});
        }
        const std::vector<uint8_t> header = BuildAviHeader(f, AviTotals{.frames = 99, .movi_size = 4}, &odml);
        ASSERT_EQ(header.size(), 2048u);
        const avitest::AviFile a = ParseHeaderOnly(f, AviTotals{.frames = 99, .movi_size = 4});
        // ParseHeaderOnly passes no OpenDML data on, so this header is closed and read by the same
        // steps here.
        const avitest::AviFile o = [&] {
            std::vector<uint8_t> bytes = header;
            const char idx[8] = {'i', 'd', 'x', '1', 0, 0, 0, 0};
            bytes.insert(bytes.end(), idx, idx + 8);
            const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
            for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
            return avitest::ReadAvi(std::move(bytes));
        }();
        ASSERT_EQ(o.error, "");
        EXPECT_EQ(o.Code(2044), "movi");
        EXPECT_TRUE(o.has_dmlh);
        EXPECT_EQ(o.dmlh_frames, 1234u);
        EXPECT_EQ(o.avih[4], 99u);                  // the first part
        EXPECT_EQ(o.streams[0].strh[8], 1234u);     // every part
        std::vector<uint32_t> plain = a.streams[0].strh;  // only the length differs
        ASSERT_EQ(plain.size(), 16u);
        plain[8] = 1234;
        EXPECT_EQ(o.streams[0].strh, plain);
        EXPECT_EQ(o.streams[0].strf, a.streams[0].strf);
        ASSERT_TRUE(o.streams[0].has_indx && o.streams[1].has_indx);
        EXPECT_EQ(o.streams[0].indx.chunk_id, "00db");
        EXPECT_EQ(o.streams[1].indx.chunk_id, "01wb");
        EXPECT_EQ(o.streams[0].indx.type, 0);
        EXPECT_EQ(o.streams[0].indx.longs_per_entry, 4);
        ASSERT_EQ(o.streams[1].indx.offsets.size(), size_t(c.capacity));
        EXPECT_EQ(o.streams[1].indx.offsets.back(), (uint64_t(c.capacity - 1) << 30) + 9);  // 64-bit offsets
        EXPECT_EQ(o.streams[1].indx.durations.back(), 36750u);
        EXPECT_FALSE(a.has_dmlh);
    }
}

// Entry 1 starts at 40 + 4 = 44 in strf, and entry 255 fills the last four bytes. The palette's
// fourth byte, 0x99, must come out as 0. No depth is set, and the 1064 bytes show that the default
// is 8 bits.
TEST(AviHeader, ColourTableIsBlueGreenRedZero) {
    PaletteEntry palette[256] = {};
    palette[1] = {0x11, 0x22, 0x33, 0x99};
    palette[255] = {0xFF, 0x80, 0x01, 0x99};
    AviFormat f;
    f.width = 4;
    f.height = 2;
    f.palette = palette;
    const avitest::AviFile a = ParseHeaderOnly(f, AviTotals{.movi_size = 4});
    ASSERT_EQ(a.error, "");
    const std::vector<uint8_t>& t = a.streams[0].strf;
    ASSERT_EQ(t.size(), 1064u);
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + 44, t.begin() + 48), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0}));
    EXPECT_EQ(std::vector<uint8_t>(t.end() - 4, t.end()), (std::vector<uint8_t>{0x01, 0x80, 0xFF, 0}));
}

}  // namespace
