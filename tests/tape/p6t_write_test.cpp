// Writing tape images: the footer the tape writer closes a saved file with, and images made
// from the blocks of a recording, read back by the reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "p6t_fixture.h"
#include "support/test_util.h"
#include "tape/p6t.h"
#include "tape/p6tfooter.h"

namespace {

using tapetest::Bytes;
using tapetest::Play;
using tapetest::Trace;

// Checks the writing side twice over, byte by byte against the layout and by giving the result to
// the reader. Footers come from WriteP6TFooter, which appends to an open file, or from
// EncodeP6TFooter, which returns bytes to put behind the data. ReadBlocks makes an image from
// decoded blocks, and WriteP6T stores it for a second tape to load and compare. The refusals come
// last: recordings without bytes and a path that cannot be created.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    const std::string s = testutil::ReadFile(path);
    return {s.begin(), s.end()};
}

// Reads four bytes, low byte first, and needs at + 4 to be within the vector. The top byte is cast
// before its shift because as an int a value of 0x80 or more would reach the sign bit.
uint32_t Le32(const std::vector<uint8_t>& f, size_t at) {
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
}

TEST(P6TWrite, ASavedFileOfNBytesEndsWithA48ByteFooterThatReadsBack) {
    // The three lengths need one, two and three bytes, so a size or position field cut to 8 or 16
    // bits would show.
    for (int n : {1, 300, 70000}) {
        SCOPED_TRACE(n);
        testutil::TempDir dir;
        std::vector<uint8_t> data(n);
        for (int i = 0; i < n; i++) data[i] = static_cast<uint8_t>(i * 7 ^ 0xA5);
        std::FILE* f = std::fopen((dir / "s.p6t").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
        // Has to follow the data directly, since the footer goes to the current place in the file;
        // the file stays open for the caller to close.
        ASSERT_TRUE(WriteP6TFooter(f, static_cast<DWORD>(n), 600));
        std::fclose(f);

        const std::vector<uint8_t> file = ReadBytes(dir / "s.p6t");
        // 11 bytes of head, 33 of entry and 4 of footer position.
        ASSERT_EQ(file.size(), static_cast<size_t>(n) + 48);
        EXPECT_EQ(Le32(file, file.size() - 4), static_cast<uint32_t>(n));
        const std::vector<uint8_t> head(file.begin() + n, file.begin() + n + 11);
        EXPECT_EQ(head, (std::vector<uint8_t>{'P', '6', 2, 1, 0, 1, 1, 0, 0, 0, 0}));
        const std::vector<uint8_t> entry(file.begin() + n + 11, file.begin() + n + 44);
        std::vector<uint8_t> want = {'T', 'I', 0};
        // Three bytes are there already, so this adds the 16 zeros of an empty name.
        want.resize(19, 0);
        tapetest::Put16(want, 600);
        tapetest::Put16(want, 3400);
        tapetest::Put16(want, 3400);
        tapetest::Put32(want, 0);
        tapetest::Put32(want, static_cast<uint32_t>(n));
        EXPECT_EQ(entry, want);

        cP6T tape;
        ASSERT_TRUE(tape.Readf(dir / "s.p6t"));
        EXPECT_EQ(tape.GetSize(), n);
        EXPECT_EQ(tape.GetGroup(0).baud, 600);
        EXPECT_EQ(Play(tape, n), (Trace{340, 340, data}));
    }
}

TEST(P6TWrite, AFooterWithoutAFileFails) { EXPECT_FALSE(WriteP6TFooter(nullptr, 0, 1200)); }

TEST(P6TWrite, TheEncoderKeepsEveryFieldOfAFooter) {
    P6TFooter footer;
    footer.version = 3;
    footer.autostart = true;
    footer.basic_mode = 5;
    footer.page = 2;
    footer.command = Bytes("RUN\r");
    footer.extension = {1, 2, 3};
    P6TFooterEntry e;
    e.id = 9;
    e.baud = 600;
    // The two bytes of each time differ, so a swapped order would show, and 0xFEDC is above 32767,
    // so a signed 16-bit read would too.
    e.silence_ms = 0x1234;
    e.pilot_ms = 0xFEDC;
    e.offset = 0;
    e.size = 4;
    footer.entries.push_back(e);
    std::vector<uint8_t> file = Bytes("DATA");
    // The second argument is where the footer will start, the length of "DATA".
    const std::vector<uint8_t> tail = EncodeP6TFooter(footer, 4);
    EXPECT_EQ(tail.size(), 11u + 4 + 3 + 33 + 4);
    file.insert(file.end(), tail.begin(), tail.end());

    cP6T tape;
    ASSERT_TRUE(tape.ReadfBytes(file, "e.p6t"));
    EXPECT_EQ(tape.GetVersion(), 3);
    EXPECT_TRUE(tape.IsAutoStart());
    EXPECT_EQ(tape.GetBASIC(), 5);
    EXPECT_EQ(tape.GetPage(), 2);
    EXPECT_EQ(tape.GetStartCommand(), Bytes("RUN\r"));
    EXPECT_EQ(tape.GetExtension(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(tape.GetGroup(0).blocks[0].silence_ms, 0x1234);
    EXPECT_EQ(tape.GetGroup(0).blocks[0].pilot_ms, 0xFEDC);
}

// Each block with data becomes a group of its own, and the empty one uses up neither an ID nor an
// offset.
TEST(P6TWrite, DecodedBlocksBecomeOneGroupEachLaidOutFromOffsetZero) {
    const std::vector<TapeBlock> blocks = {
        {Bytes("HEADER"), 1500, 2000, 1200},
        {{}, 10, 10, 1200},  // nothing decoded: left out
        {Bytes("BODY"), 300, 700, 600},
        {Bytes("Z"), 70000, -5, 300},  // out-of-range times and baud are brought into range
    };
    cP6T tape;
    ASSERT_TRUE(tape.ReadBlocks(blocks, "a-recording-with-a-long-name.wav"));
    EXPECT_STREQ(tape.GetName(), "a-recording-with");
    ASSERT_EQ(tape.GetGroupCount(), 3);
    EXPECT_EQ(tape.GetSize(), 11);
    // Sums of the lengths before each block: 0, then 6 for "HEADER", then 4 more for "BODY".
    const uint32_t offsets[] = {0, 6, 10};
    // The last block's 300 is not kept and comes out as 1200.
    const int bauds[] = {1200, 600, 1200};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(tape.GetGroup(i).id, i);
        EXPECT_EQ(tape.GetGroup(i).blocks[0].offset, offsets[i]);
        EXPECT_EQ(tape.GetGroup(i).baud, bauds[i]);
    }
    // The file stores times in 16 bits without a sign, so 70000 is held at 65535 and -5 at 0.
    EXPECT_EQ(tape.GetGroup(2).blocks[0].silence_ms, 65535);
    EXPECT_EQ(tape.GetGroup(2).blocks[0].pilot_ms, 0);
    EXPECT_EQ(Play(tape, 6), (Trace{150, 200, Bytes("HEADER")}));
    EXPECT_EQ(Play(tape, 4), (Trace{30, 70, Bytes("BODY")}));

    // Written as a P6T file and read again, the image is the same.
    testutil::TempDir dir;
    ASSERT_TRUE(tape.WriteP6T(dir / "r.p6t"));
    // No temporary file may be left beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(dir / "r.p6t.tmp"));
    cP6T again;
    ASSERT_TRUE(again.Readf(dir / "r.p6t"));
    ASSERT_EQ(again.GetGroupCount(), 3);
    for (int i = 0; i < 3; i++) {
        const cP6T::Block& a = tape.GetGroup(i).blocks[0];
        const cP6T::Block& b = again.GetGroup(i).blocks[0];
        EXPECT_EQ(a.data, b.data);
        EXPECT_EQ(a.offset, b.offset);
        EXPECT_EQ(a.silence_ms, b.silence_ms);
        EXPECT_EQ(a.pilot_ms, b.pilot_ms);
        EXPECT_EQ(tape.GetGroup(i).baud, again.GetGroup(i).baud);
    }
    // Data, head, three entries and footer position: 11 + 11 + 99 + 4 = 125 bytes.
    EXPECT_EQ(ReadBytes(dir / "r.p6t").size(), 11u + 11 + 3 * 33 + 4);
}

TEST(P6TWrite, ARecordingWithoutDataIsRefused) {
    cP6T tape;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(tape.ReadBlocks({}, "x.wav"));
    // A block is present but holds no bytes, which has to count the same as having no blocks.
    EXPECT_FALSE(tape.ReadBlocks({{{}, 100, 100, 1200}}, "x.wav"));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(tape.GetReadError().empty());
}

TEST(P6TWrite, AnImageIsNotWrittenWhereNoFileCanBeCreated) {
    cP6T tape;
    ASSERT_TRUE(tape.ReadBlocks({{Bytes("X"), 0, 0, 1200}}, "x"));
    EXPECT_FALSE(tape.WriteP6T("/nonexistent-folder/x.p6t"));
}

}  // namespace
