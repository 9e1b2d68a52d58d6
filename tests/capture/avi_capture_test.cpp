// Captures into memory and into files, read back with the test's RIFF reader: frames and
// sound in order, the index, the pixel formats, the size limit, write errors and the file
// that replaces an older one only when complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "capture/avi6.h"
#include "capture/avisink.h"
#include "support/avi_reader.h"
#include "support/test_util.h"
#include "video/vsurface.h"

namespace {

// A disk of capacity bytes: writes past it store what fits and fail with ENOSPC.
struct Disk {
    // Everything stored so far; the tests parse it as the finished file.
    std::vector<uint8_t> bytes;
    uint64_t capacity = UINT64_MAX;
    // Set by the sink's Finish, so a test can tell a completed capture from an abandoned one.
    bool finished = false;
    int failed_writes = 0;
};

// Stores a capture in a Disk. The capture owns the sink and destroys it, so the bytes live in a
// Disk that the test owns and that has to outlive the sink.
class MemorySink : public AviSink {
public:
    explicit MemorySink(Disk& disk) : disk_(disk) {}
    bool WriteAt(uint64_t offset, const uint8_t* data, size_t size) override {
        const uint64_t end = offset + size;
        // With a capacity of 100, a 2048-byte write at 0 stores 100 bytes and fails, like a short
        // write on a real disk.
        const uint64_t stored = std::min<uint64_t>(end, disk_.capacity);
        // Only ever grows, so rewriting the header at the start keeps what follows it.
        if (stored > disk_.bytes.size()) disk_.bytes.resize(stored);
        if (stored > offset) std::copy(data, data + (stored - offset), disk_.bytes.begin() + offset);
        if (end <= disk_.capacity) return true;
        ++disk_.failed_writes;
        return false;
    }
    bool Truncate(uint64_t size) override {
        disk_.bytes.resize(size);
        return true;
    }
    bool Finish() override {
        disk_.finished = true;
        return true;
    }
    // Running out of capacity is the only way a write fails here, so one code is enough.
    int LastError() const override { return ENOSPC; }

private:
    Disk& disk_;
};

// A surface whose pixels depend on the frame number, so that frames can be told apart.
void Paint(VSurface& s, int frame) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            // Blocks of 8 x 3 dots share a value, which gives RLE some runs to pack. Each frame
            // adds 1, so every dot differs from the frame before.
            const int v = (x / 8 + y / 3 + frame) & 0xFF;
            s.PSet(x, y, s.Bpp() == 8 ? v : s.MapRGB(uint8_t(v), uint8_t(255 - v), uint8_t(v * 3)));
        }
}

// Queues count samples with rising values from first on, so a test can tell from a value where the
// sample belongs.
void Feed(AVI6& avi, int first, int count) {
    for (int i = 0; i < count; ++i) avi.CaptureRing()->Put(first + i);
}

avitest::AviFile Read(const Disk& disk) { return avitest::ReadAvi(disk.bytes); }

// The picture rows bottom-up as the capture stores them.
std::vector<uint8_t> BottomUp(const VSurface& s, int bytes_per_pixel) {
    std::vector<uint8_t> out;
    // Adds no row padding. AVI rows are padded to four bytes, but the 24-dot rows compared here
    // are 24 or 72 bytes and need none.
    for (int y = s.Height() - 1; y >= 0; --y) out.insert(out.end(), s.Row(y), s.Row(y) + s.Width() * bytes_per_pixel);
    return out;
}

TEST(AviCapture, FramesAndSoundInterleaveAndTheIndexMatches) {
    struct Case {
        int depth;
        bool rle;
        // Only 8-bit frames can be run-length coded ("00dc"); the 24-bit case asks for RLE and
        // still gets plain "00db" frames.
        const char* video_code;
    } cases[] = {{8, true, "00dc"}, {8, false, "00db"}, {16, false, "00db"}, {24, true, "00db"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, rle " << c.rle);
        VSurface s;
        ASSERT_TRUE(s.InitSurface(40, 12, c.depth));
        Disk disk;
        AVI6 avi;
        ASSERT_TRUE(avi.StartCapture(std::make_unique<MemorySink>(disk), &s, 60, 44100, c.rle));
        EXPECT_TRUE(avi.IsCapturing());
        // 44100 / 60 = 735 samples a frame, and the ring holds two frames' worth.
        EXPECT_EQ(avi.CaptureRing()->Size(), 2 * 735);
        // Sound for frames 0 and 2, none for frame 1.
        Paint(s, 0);
        Feed(avi, 100, 735);
        ASSERT_TRUE(avi.WriteFrame(&s));
        Paint(s, 1);
        // Nothing was queued since the last frame, so this one must have no sound chunk of its
        // own.
        ASSERT_TRUE(avi.WriteFrame(&s));
        Paint(s, 2);
        Feed(avi, 2000, 10);
        ASSERT_TRUE(avi.WriteFrame(&s));
        avi.StopCapture();
        EXPECT_FALSE(avi.IsCapturing());
        EXPECT_TRUE(disk.finished);
        EXPECT_EQ(avi.TakeCaptureNotice(), "");

        const avitest::AviFile a = Read(disk);
        ASSERT_EQ(a.error, "");
        // Entry 4 of the main header is the frame count; entry 8 of a stream header is that
        // stream's length, in frames or in samples. 735 + 10 samples make 745.
        EXPECT_EQ(a.avih[4], 3u);
        EXPECT_EQ(a.streams[0].strh[8], 3u);
        EXPECT_EQ(a.streams[1].strh[8], 745u);
        // The movi list counts from its type code at 2044. After it come the 8-byte idx1 header
        // and 16 bytes for each of the five chunks.
        EXPECT_EQ(a.movi_size, a.bytes.size() - 2044 - 8 - 16 * 5);
        ASSERT_EQ(a.movi.size(), 5u);
        const std::vector<std::string> codes = {c.video_code, "01wb", c.video_code, c.video_code, "01wb"};
        for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(a.movi[i].code, codes[i]) << i;
        // The first chunk starts at 2048, and its data follows the 8-byte chunk header.
        EXPECT_EQ(a.movi[0].data, 2048u + 8);
        EXPECT_TRUE(a.has_idx1);
        EXPECT_EQ(avitest::IndexFaults(a), "");
        // Index offsets count from the movi type code, so the first chunk is at 4.
        EXPECT_EQ(a.index[0].offset, 4u);
        // A file under the part size is a plain AVI 1.0 file.
        EXPECT_EQ(a.parts, 1);
        EXPECT_FALSE(a.has_dmlh);
        EXPECT_FALSE(a.streams[0].has_indx);
        // Samples as 16-bit words in the order the mixer put them.
        EXPECT_EQ(a.movi[1].size, 735u * 2);
        EXPECT_EQ(a.U16(a.movi[1].data), 100);
        // The last of 735 samples that start at 100: 100 + 734 = 834.
        EXPECT_EQ(a.U16(a.movi[1].data + 734 * 2), 834);
        EXPECT_EQ(a.movi[4].size, 20u);
        // Byte 18 is the tenth and last sample, 2000 + 9.
        EXPECT_EQ(a.U16(a.movi[4].data + 18), 2009);
        if (!(c.depth == 8 && c.rle)) {
            EXPECT_EQ(a.movi[0].size, 40u * 12 * c.depth / 8);
        }
    }
}

TEST(AviCapture, PixelsOfEachDepth) {
    for (int depth : {8, 16, 24}) {
        for (bool rle : {false, true}) {
            SCOPED_TRACE(testing::Message() << depth << " bits, rle " << rle);
            VSurface s;
            ASSERT_TRUE(s.InitSurface(24, 6, depth));
            Paint(s, 5);
            Disk disk;
            AVI6 avi;
            ASSERT_TRUE(avi.StartCapture(std::make_unique<MemorySink>(disk), &s, 30, 22050, rle));
            ASSERT_TRUE(avi.WriteFrame(&s));
            avi.StopCapture();
            const avitest::AviFile a = Read(disk);
            ASSERT_EQ(a.error, "");
            ASSERT_EQ(a.movi.size(), 1u);
            const avitest::Chunk& f = a.movi[0];
            std::vector<uint8_t> got(a.Data(f), a.Data(f) + f.size);
            // RLE is compared by its decoded picture, so the test does not depend on how the
            // encoder splits its runs.
            if (depth == 8 && rle) {
                std::vector<uint8_t> decoded;
                ASSERT_TRUE(avitest::DecodeRle8(got.data(), got.size(), 24, 6, decoded));
                got = decoded;
            }
            if (depth == 16) {
                // RGB565 in the surface, 5-5-5 in the file: each channel's top five bits.
                std::vector<uint8_t> expected;
                for (int y = 5; y >= 0; --y)
                    for (int x = 0; x < 24; ++x) {
                        const DWORD p = s.PGet(x, y);
                        // Green loses its lowest bit and moves down one place with red: pure green
                        // 0x07E0 becomes 0x03E0, white 0xFFFF becomes 0x7FFF.
                        const uint16_t w = static_cast<uint16_t>((p >> 11) << 10 | ((p >> 6) & 0x1F) << 5 | (p & 0x1F));
                        // Low byte first, as the file stores its words.
                        expected.push_back(static_cast<uint8_t>(w));
                        expected.push_back(static_cast<uint8_t>(w >> 8));
                    }
                EXPECT_EQ(got, expected);
            } else {
                EXPECT_EQ(got, BottomUp(s, depth / 8));
            }
        }
    }
}

// No frame is written, because the palette belongs to the stream format in the header.
TEST(AviCapture, EightBitCaptureCarriesTheSurfacePalette) {
    VSurface s;
    ASSERT_TRUE(s.InitSurface(8, 2, 8));
    PaletteEntry colors[256] = {};
    colors[3] = {200, 100, 50, 0};
    ASSERT_TRUE(s.SetPalette(colors, 256));
    Disk disk;
    AVI6 avi;
    ASSERT_TRUE(avi.StartCapture(std::make_unique<MemorySink>(disk), &s, 60, 44100, false));
    avi.StopCapture();
    const avitest::AviFile a = Read(disk);
    ASSERT_EQ(a.error, "");
    const std::vector<uint8_t>& bmp = a.streams[0].strf;
    EXPECT_EQ(bmp[16], 0);  // no compression
    // Colours follow the 40-byte bitmap header, four bytes each, so entry 3 starts at 40 + 12. The
    // file stores them as blue, green, red, 0.
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 40 + 12, bmp.begin() + 40 + 16),
              (std::vector<uint8_t>{50, 100, 200, 0}));
}

TEST(AviCapture, NoFramesStillMakesAValidFile) {
    VSurface s;
    ASSERT_TRUE(s.InitSurface(360, 230, 8));
    Disk disk;
    AVI6 avi;
    ASSERT_TRUE(avi.StartCapture(std::make_unique<MemorySink>(disk), &s, 60, 44100, true));
    avi.StopCapture();
    const avitest::AviFile a = Read(disk);
    ASSERT_EQ(a.error, "");
    // The header takes up 2048 bytes, and an index without entries is just its 8-byte chunk
    // header.
    EXPECT_EQ(a.bytes.size(), 2048u + 8);
    EXPECT_EQ(a.avih[4], 0u);
    // Only the type code, no chunks.
    EXPECT_EQ(a.movi_size, 4u);
    EXPECT_TRUE(a.movi.empty());
    EXPECT_TRUE(a.has_idx1);
    EXPECT_TRUE(a.index.empty());
    EXPECT_FALSE(a.has_dmlh);
}

TEST(AviCapture, WriteFrameRefusesWithoutCaptureOrSurface) {
    VSurface s8, s16;
    ASSERT_TRUE(s8.InitSurface(16, 4, 8));
    ASSERT_TRUE(s16.InitSurface(16, 4, 16));
    Disk disk;  // outlives the capture, which completes into it when destroyed
    AVI6 avi;
    EXPECT_FALSE(avi.IsCapturing());
    EXPECT_FALSE(avi.WriteFrame(&s8));
    ASSERT_TRUE(avi.StartCapture(std::make_unique<MemorySink>(disk), &s8, 60, 44100, true));
    // A refused frame must neither end the capture nor count as captured, which the last two
    // checks confirm.
    EXPECT_FALSE(avi.WriteFrame(nullptr));
    EXPECT_FALSE(avi.WriteFrame(&s16));  // the depth is fixed at the start
    EXPECT_TRUE(avi.IsCapturing());
    EXPECT_EQ(avi.CapturedFrames(), 0u);
}

// The frame size is fixed by the surface given at the start, 8 x 4 here. Smaller pictures are
// filled up with black and larger ones cut.
TEST(AviCapture, SmallerOrLargerSurfaceKeepsTheFrameSize) {
    VSurface s, small, large;
    ASSERT_TRUE(s.InitSurface(8, 4, 24));
    ASSERT_TRUE(small.InitSurface(4, 2, 24));
    ASSERT_TRUE(large.InitSurface(12, 6, 24));
    small.Fill(0xFFFFFF);
    large.Fill(0x123456);
    Disk disk;
    AVI6 avi;
    ASSERT_TRUE(avi.StartCapture(std::make_unique<MemorySink>(disk), &s, 60, 44100, false));
    ASSERT_TRUE(avi.WriteFrame(&small));
    ASSERT_TRUE(avi.WriteFrame(&large));
    avi.StopCapture();
    const avitest::AviFile a = Read(disk);
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(a.movi.size(), 2u);
    EXPECT_EQ(a.movi[0].size, 8u * 4 * 3);
    EXPECT_EQ(a.movi[1].size, 8u * 4 * 3);
    // The small picture sits at the top left: the last stored row starts white, the first is black.
    const uint8_t* f0 = a.Data(a.movi[0]);
    // A row is 8 * 3 = 24 bytes, so byte 72 starts the fourth stored row, the top one of the
    // picture. Four dots further on, the 4-dot wide picture has ended.
    EXPECT_EQ(f0[3 * 8 * 3], 0xFF);
    EXPECT_EQ(f0[3 * 8 * 3 + 4 * 3], 0x00);
    EXPECT_EQ(f0[0], 0x00);
    // Dots are stored with blue first, the low byte of 0x123456.
    EXPECT_EQ(a.Data(a.movi[1])[0], 0x56);
}

TEST(AviCapture, OnePartFileStopsAfterTheLastFrameThatFits) {
    VSurface s;
    ASSERT_TRUE(s.InitSurface(64, 16, 8));  // 1024-byte frames
    // 1240 bytes: a 1032-byte video chunk and a 208-byte sound chunk with 100 samples of two
    // bytes.
    const uint64_t frame = 8 + 1024 + 8 + 2 * 100;  // video and sound chunks
    // Two index entries of 16 bytes, one for each chunk. The limit has to cover them too, so three
    // frames need 2048 + 8 + 3 * 1272 = 5872 bytes.
    const uint64_t index_per_frame = 32;
    struct Case {
        uint64_t limit;
        uint32_t frames;
    } cases[] = {
        {2048 + 8 + 3 * (frame + index_per_frame), 3},      // exactly three frames and their index
        {2048 + 8 + 3 * (frame + index_per_frame) + 5, 3},  // a little more is not a fourth
        {2048 + 8 + 3 * (frame + index_per_frame) - 1, 2},  // one byte less leaves the third out
        {2048 + 8, 0},                                      // room for nothing but the header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Disk disk;
        AVI6 avi;
        // The second argument is the number of parts allowed; with 1 the capture ends where it
        // would otherwise start a second RIFF list.
        avi.SetCaptureSizeLimit(c.limit, 1);  // a plain AVI 1.0 file only
        ASSERT_TRUE(avi.StartCapture(std::make_unique<MemorySink>(disk), &s, 60, 44100, false));
        uint32_t written = 0;
        // Ten frames are more than any of the limits allows, so the capture has to end the loop by
        // itself.
        for (int i = 0; i < 10 && avi.IsCapturing(); ++i) {
            Paint(s, i);
            Feed(avi, i, 100);
            if (avi.WriteFrame(&s)) ++written;
        }
        EXPECT_EQ(written, c.frames);
        EXPECT_FALSE(avi.IsCapturing());
        // StopCapture was not called: reaching the limit completes the file as well.
        EXPECT_TRUE(disk.finished);
        // The notice must speak of the upper limit, not of a write error.
        EXPECT_NE(avi.TakeCaptureNotice().find("上限"), std::string::npos);
        EXPECT_EQ(avi.TakeCaptureNotice(), "");  // once
        EXPECT_LE(disk.bytes.size(), c.limit);
        const avitest::AviFile a = Read(disk);
        ASSERT_EQ(a.error, "");
        EXPECT_EQ(a.avih[4], c.frames);
        EXPECT_EQ(a.CountChunks("00db"), int(c.frames));
        EXPECT_EQ(avitest::IndexFaults(a), "");
    }
}

// The first byte of frame i's picture as Paint draws it and the capture stores it (bottom row first).
uint8_t FirstStoredPixel(int height, int frame) { return static_cast<uint8_t>(((height - 1) / 3 + frame) & 0xFF); }

TEST(AviCapture, PastThePartSizeTheFileGoesOnAsOpenDml) {
    VSurface s;
    ASSERT_TRUE(s.InitSurface(64, 16, 8));  // 1024-byte frames
    const uint64_t limit = 6000;            // four or five frames a part
    Disk disk;
    AVI6 avi;
    avi.SetCaptureSizeLimit(limit);
    ASSERT_TRUE(avi.StartCapture(std::make_unique<MemorySink>(disk), &s, 60, 44100, false));
    const int frames = 23;
    for (int i = 0; i < frames; ++i) {
        Paint(s, i);
        // Frame i brings 10 + i samples, and every third frame from frame 1 on brings none, so
        // parts also hold frames without a sound chunk. Over the 23 frames that makes 311 samples.
        if (i % 3 != 1) Feed(avi, i * 10, 10 + i);  // some frames without sound
        ASSERT_TRUE(avi.WriteFrame(&s)) << i;
    }
    avi.StopCapture();
    // Starting another part is normal running, so there is nothing to report.
    EXPECT_EQ(avi.TakeCaptureNotice(), "");
    const avitest::AviFile a = Read(disk);
    ASSERT_EQ(a.error, "");
    EXPECT_GT(a.parts, 3);
    EXPECT_LE(uint64_t(a.riff_size) + 8, limit);
    EXPECT_EQ(a.CountChunks("00db"), frames);
    ASSERT_TRUE(a.has_dmlh);
    EXPECT_EQ(a.dmlh_frames, uint32_t(frames));
    EXPECT_EQ(a.streams[0].strh[8], uint32_t(frames));  // the stream's whole length
    // A reader that knows only AVI 1.0 sees just the first RIFF list, so the main header counts
    // that list's frames. The whole count stands in dmlh and in the stream header.
    EXPECT_LT(a.avih[4], uint32_t(frames));              // the first part's frames
    EXPECT_EQ(a.avih[4], uint32_t(std::count_if(a.movi.begin(), a.movi.end(), [](const avitest::Chunk& c) {
                  return c.part == 0 && c.code == "00db";
              })));
    EXPECT_EQ(avitest::IndexFaults(a), "");
    EXPECT_EQ(avitest::OdmlFaults(a), "");
    // The stream's top-level index has one entry for each part.
    EXPECT_EQ(a.streams[0].indx.offsets.size(), size_t(a.parts));
    // Every frame once, in order, with its sound.
    int frame = 0;
    uint32_t samples = 0;
    for (const avitest::Chunk& c : a.movi) {
        if (c.code == "01wb") {
            samples += c.size / 2;
            continue;
        }
        // The first stored dot is x 0 of the bottom row: 15 / 3 + frame, so 5 for frame 0 and 27
        // for frame 22. A lost, repeated or swapped frame would break the sequence.
        EXPECT_EQ(a.Data(c)[0], FirstStoredPixel(16, frame)) << frame;
        ++frame;
    }
    // Sound chunks hold 16-bit samples, so half their bytes, summed over all parts, must match the
    // stream's length.
    EXPECT_EQ(samples, a.streams[1].strh[8]);
    EXPECT_EQ(samples, avi.CapturedSamples());
    // Each RIFF list stays within the part size.
    for (size_t at = 0; at < a.bytes.size(); at += 8 + a.U32(at + 4)) EXPECT_LE(a.U32(at + 4) + 8u, limit) << at;
}

TEST(AviCapture, HeaderRoomForPartsEndsTheCapture) {
    VSurface s;
    ASSERT_TRUE(s.InitSurface(64, 16, 8));
    Disk disk;
    AVI6 avi;
    // Three parts at most. At four or five frames a part the capture ends long before the loop's
    // 100 frames.
    avi.SetCaptureSizeLimit(6000, 3);
    ASSERT_TRUE(avi.StartCapture(std::make_unique<MemorySink>(disk), &s, 60, 44100, false));
    int written = 0;
    for (int i = 0; i < 100 && avi.IsCapturing(); ++i) {
        Paint(s, i);
        Feed(avi, i, 20);
        // Adds 1 for each accepted frame; the refused one that ends the capture adds 0, so written
        // can be compared with the file's own count.
        written += avi.WriteFrame(&s);
    }
    EXPECT_FALSE(avi.IsCapturing());
    EXPECT_NE(avi.TakeCaptureNotice().find("上限"), std::string::npos);
    const avitest::AviFile a = Read(disk);
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.parts, 3);
    EXPECT_EQ(a.dmlh_frames, uint32_t(written));
    EXPECT_EQ(avitest::OdmlFaults(a), "");
}

TEST(AviCapture, FullDiskInALaterPartKeepsTheIndexedFrames) {
    VSurface s;
    ASSERT_TRUE(s.InitSurface(64, 16, 8));
    // Where the first run ends tells where the parts lie.
    Disk probe;
    {
        // The scope ends the capture: its destructor completes the file in probe before that is
        // read.
        AVI6 avi;
        avi.SetCaptureSizeLimit(6000);
        ASSERT_TRUE(avi.StartCapture(std::make_unique<MemorySink>(probe), &s, 60, 44100, false));
        for (int i = 0; i < 12; ++i) {
            Paint(s, i);
            ASSERT_TRUE(avi.WriteFrame(&s));
        }
    }
    const avitest::AviFile whole = Read(probe);
    ASSERT_EQ(whole.error, "");
    ASSERT_GE(whole.parts, 2);
    // The RIFF size leaves out its own 8-byte header. The runs below write the same frames under
    // the same limit, so their second part starts at the same place.
    size_t second = 8 + whole.riff_size;  // start of the second RIFF list
    const size_t chunk = 8 + 1024;
    struct Case {
        const char* name;
        uint64_t capacity;
        bool part_kept;
    } cases[] = {
        {"full in the second frame of the second part, its index fits", second + 24 + chunk + 600, true},
        {"full right after its first frame: no room for its index", second + 24 + chunk + 4, false},
    };
    // Past second, 24 bytes are the RIFF and movi list headers and chunk is one whole frame. With
    // 600 bytes more, the second frame breaks off, but the part's index fits in its place. With 4
    // bytes more the index does not fit, and the whole part has to go.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk;
        disk.capacity = c.capacity;
        AVI6 avi;
        avi.SetCaptureSizeLimit(6000);
        ASSERT_TRUE(avi.StartCapture(std::make_unique<MemorySink>(disk), &s, 60, 44100, false));
        for (int i = 0; i < 12 && avi.IsCapturing(); ++i) {
            Paint(s, i);
            avi.WriteFrame(&s);
        }
        EXPECT_FALSE(avi.IsCapturing());
        // The notice must say that the file could not be written, which sets this end apart from
        // the size limit.
        EXPECT_NE(avi.TakeCaptureNotice().find("書き込めない"), std::string::npos);
        const avitest::AviFile a = Read(disk);
        ASSERT_EQ(a.error, "");
        EXPECT_EQ(a.parts, c.part_kept ? 2 : 1);
        const uint32_t first = whole.avih[4];
        EXPECT_EQ(a.avih[4], first);
        // A kept part adds its one complete frame to those of the first part; a dropped part adds
        // nothing, and the header counts must agree.
        EXPECT_EQ(a.dmlh_frames, c.part_kept ? first + 1 : first);
        EXPECT_EQ(a.streams[0].strh[8], a.dmlh_frames);
        EXPECT_EQ(a.CountChunks("00db"), int(a.dmlh_frames));
        EXPECT_EQ(avitest::OdmlFaults(a), "");
    }
}

TEST(AviCapture, LimitIsNeverAboveTheAvi1Size) {
    cAviWriter w;
    // 8 GiB is cut to 1 GiB, while a smaller limit is taken as it is.
    w.SetSizeLimit(uint64_t(8) << 30);
    EXPECT_EQ(w.SizeLimit(), uint64_t(1) << 30);
    w.SetSizeLimit(5000);
    EXPECT_EQ(w.SizeLimit(), 5000u);
}

TEST(AviCapture, FullDiskKeepsThePlayableFramesBeforeIt) {
    VSurface s;
    ASSERT_TRUE(s.InitSurface(64, 16, 8));
    // The header and two frames of 1240 bytes each: 4528 bytes.
    const uint64_t two_frames = 2048 + 2 * (8 + 1024 + 8 + 200);
    struct Case {
        const char* name;
        uint64_t capacity;
        bool has_index;
    } cases[] = {
        {"the disk fills in the third frame, the index still fits", two_frames + 8 + 64 + 100, true},
        {"the disk fills just after the second frame: no room for the index", two_frames + 10, false},
        {"the disk is full at the end of the second frame", two_frames, false},
    };
    // The index of two frames takes 8 + 4 * 16 = 72 bytes. The first case leaves 172 bytes, too
    // few for a third frame but enough for the index once the broken frame is given up. The other
    // two leave 10 and 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk;
        disk.capacity = c.capacity;
        AVI6 avi;
        ASSERT_TRUE(avi.StartCapture(std::make_unique<MemorySink>(disk), &s, 60, 44100, false));
        int ok = 0;
        for (int i = 0; i < 5 && avi.IsCapturing(); ++i) {
            Paint(s, i);
            Feed(avi, i, 100);
            ok += avi.WriteFrame(&s);
        }
        EXPECT_EQ(ok, 2);
        EXPECT_FALSE(avi.IsCapturing());
        EXPECT_TRUE(disk.finished);
        const std::string notice = avi.TakeCaptureNotice();
        EXPECT_NE(notice.find("書き込めない"), std::string::npos) << notice;
        const avitest::AviFile a = Read(disk);
        ASSERT_EQ(a.error, "");
        EXPECT_EQ(a.avih[4], 2u);
        EXPECT_EQ(a.streams[1].strh[8], 200u);
        EXPECT_EQ(a.movi.size(), 4u);
        EXPECT_EQ(a.has_idx1, c.has_index);
        // Flag 0x10 says that the file has an index and 0x100 that it is interleaved. Without an
        // index the first must be off, or a reader would look for one.
        EXPECT_EQ(a.avih[3], c.has_index ? 0x110u : 0x100u);
        if (c.has_index) {
            EXPECT_EQ(avitest::IndexFaults(a), "");
        }
        // The type code and both frames, 4 + 2 * 1240 = 2484 bytes; nothing of the third frame may
        // be counted.
        EXPECT_EQ(a.movi_size, two_frames - 2044);
    }
}

TEST(AviCapture, HeaderThatCannotBeWrittenFailsTheStart) {
    VSurface s;
    ASSERT_TRUE(s.InitSurface(64, 16, 8));
    Disk disk;
    // Less than the 2048-byte header, so the first write already falls short.
    disk.capacity = 100;
    AVI6 avi;
    EXPECT_FALSE(avi.StartCapture(std::make_unique<MemorySink>(disk), &s, 60, 44100, false));
    EXPECT_FALSE(avi.IsCapturing());
}

TEST(AviCapture, FileAppearsWhenCompleteAndReplacesAnOlderOne) {
    testutil::TempDir dir;
    const std::string path = dir / "capture.avi";
    testutil::WriteFile(path, std::string("older file"));
    VSurface s;
    ASSERT_TRUE(s.InitSurface(32, 8, 16));
    {
        AVI6 avi;
        ASSERT_TRUE(avi.StartCapture(path, &s, 60, 44100, true));
        Paint(s, 1);
        Feed(avi, 0, 50);
        ASSERT_TRUE(avi.WriteFrame(&s));
        // The frame is written by now, yet the older file must stay readable under its name until
        // the capture is complete.
        EXPECT_EQ(testutil::ReadFile(path), "older file");
        // The destructor completes the capture.
    }
    const std::string data = testutil::ReadFile(path);
    const avitest::AviFile a = avitest::ReadAvi(std::vector<uint8_t>(data.begin(), data.end()));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.avih[4], 1u);
    EXPECT_EQ(avitest::IndexFaults(a), "");
    int files = 0;
    // Only capture.avi itself may remain in the folder.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
}

TEST(AviCapture, UnwritablePlacesFailTheStart) {
    testutil::TempDir dir;
    VSurface s;
    ASSERT_TRUE(s.InitSurface(32, 8, 8));
    // One object takes all three failing starts in turn, so each also runs after an earlier
    // failure.
    AVI6 avi;
    EXPECT_FALSE(avi.StartCapture(dir / "missing/capture.avi", &s, 60, 44100, true));
    EXPECT_FALSE(avi.StartCapture("/dev/full", &s, 60, 44100, true));  // never replaced by a file
    // A folder is no place for a file, even though the path exists.
    EXPECT_FALSE(avi.StartCapture(dir.folder(), &s, 60, 44100, true));
    EXPECT_FALSE(avi.IsCapturing());
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

}  // namespace
