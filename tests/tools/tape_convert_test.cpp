// harunoki-run's tape conversions end to end: a tape image recorded as a WAV and the
// recording decoded back give the same blocks, in a P6T whose footer says what they are.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/test_util.h"
#include "tape/p6t.h"

namespace {

using Result = testutil::CommandResult;

Result RunTool(const std::string& args) { return testutil::RunCommand(std::string(HARUNOKI_RUN_EXE) + " " + args); }

// Builds the value from the lowest byte up: 2C 01 gives 2CH + (01H << 8) = 300. It takes at most
// four bytes and checks no bounds, so the size of f must be asserted before calling it.
uint32_t LE(const std::vector<uint8_t>& f, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(f[at + static_cast<size_t>(i)]) << (8 * i);
    return v;
}

TEST(TapeConvert, ARawImageGoesThroughAWavIntoAP6TWithOneGroupPerBlock) {
    testutil::TempDir dir;
    std::vector<uint8_t> raw;
    // 37 is odd, so 256 bytes in a row all differ (5, 42, 79, ...) and a lost, doubled or shifted
    // byte shows in the comparison.
    for (int i = 0; i < 300; ++i) raw.push_back(static_cast<uint8_t>(i * 37 + 5));
    testutil::WriteFile(dir / "game.cas", raw);

    // "/" binds tighter than "+", so each path is joined to the folder before the arguments are
    // strung together.
    Result r = RunTool("--p6t-to-wav " + dir / "game.cas" + " " + dir / "game.wav");
    ASSERT_EQ(r.status, 0) << r.out;
    r = RunTool("--tape-to-p6t " + dir / "game.wav" + " " + dir / "game.p6t");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("1 block, 300 bytes, 0 doubtful"), std::string::npos) << r.out;

    // Data, then the footer: "P6", version 2, one entry, no automatic start, mode 1, 1 page.
    const std::vector<uint8_t> f = testutil::ReadBinary(dir / "game.p6t");
    // 300 data bytes, 11 of footer header, one 33-byte entry and a 4-byte trailer make 348. This
    // must stop the test on failure, as the fixed offsets below rely on it.
    ASSERT_EQ(f.size(), 300u + 11 + 33 + 4);
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 300), raw);
    // 300 is both the data's length and the offset where the footer starts.
    EXPECT_EQ(LE(f, f.size() - 4, 4), 300u);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 300, f.begin() + 311),
              (std::vector<uint8_t>{'P', '6', 2, 1, 0, 1, 1, 0, 0, 0, 0}));
    const size_t e = 311;
    EXPECT_EQ(f[e], 'T');
    EXPECT_EQ(f[e + 1], 'I');
    EXPECT_EQ(f[e + 2], 0);
    // The explicit 16 keeps the padding: "game" and 12 NULs. Without it the expected string would
    // end at the first NUL.
    EXPECT_EQ(std::string(f.begin() + e + 3, f.begin() + e + 19), std::string("game\0\0\0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(LE(f, e + 19, 2), 1200u);
    EXPECT_NEAR(LE(f, e + 21, 2), 3400, 10);  // a raw image's silence and carrier
    EXPECT_NEAR(LE(f, e + 23, 2), 6800, 10);
    EXPECT_EQ(LE(f, e + 25, 4), 0u);
    EXPECT_EQ(LE(f, e + 29, 4), 300u);
}

TEST(TapeConvert, BlocksKeepTheirTimesAndBaudThroughAWav) {
    testutil::TempDir dir;
    // Both rounds share one folder, so the 600 baud round writes over the 1200 baud files. A stale
    // out.p6t would fail the baud check.
    for (int baud : {1200, 600}) {
        const std::vector<TapeBlock> blocks = {
            {{1, 2, 3}, 250, 500, baud}, {{4, 5}, 0, 100, baud}, {{6}, 1000, 50, baud}};
        cP6T in;
        ASSERT_TRUE(in.ReadBlocks(blocks, "IN"));
        ASSERT_TRUE(in.WriteP6T(dir / "in.p6t"));
        Result r = RunTool("--p6t-to-wav " + dir / "in.p6t" + " " + dir / "in.wav");
        ASSERT_EQ(r.status, 0) << r.out;
        r = RunTool("--tape-to-p6t " + dir / "in.wav" + " " + dir / "out.p6t");
        ASSERT_EQ(r.status, 0) << r.out;
        cP6T back;
        ASSERT_TRUE(back.Readf(dir / "out.p6t")) << back.GetReadError();
        // The loop below indexes groups by block number, so a differing count has to end the test
        // here.
        ASSERT_EQ(static_cast<size_t>(back.GetGroupCount()), blocks.size()) << r.out;
        for (size_t b = 0; b < blocks.size(); ++b) {
            const cP6T::Group& g = back.GetGroup(static_cast<int>(b));
            EXPECT_EQ(g.baud, baud) << b;
            ASSERT_EQ(g.blocks.size(), 1u);
            EXPECT_EQ(g.blocks[0].data, blocks[b].data) << baud << " " << b;
            // Bytes and baud must match exactly, but times only within 10 ms: 250 passes as 240 to
            // 260.
            EXPECT_NEAR(g.blocks[0].silence_ms, blocks[b].silence_ms, 10) << baud << " " << b;
            EXPECT_NEAR(g.blocks[0].pilot_ms, blocks[b].pilot_ms, 10) << baud << " " << b;
        }
    }
}

TEST(TapeConvert, UnreadableInputFailsWithAMessageAndWritesNothing) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "text.wav", std::string("no recording"));
    testutil::WriteFile(dir / "empty.cas", std::string());
    const struct {
        std::string args, message;
    } cases[] = {
        {"--tape-to-p6t " + dir / "text.wav" + " " + dir / "out", "not a readable WAV file"},
        {"--tape-to-p6t " + dir / "missing.wav" + " " + dir / "out", "not a readable WAV file"},
        {"--p6t-to-wav " + dir / "empty.cas" + " " + dir / "out", "holds no tape data"},
        {"--p6t-to-wav " + dir / "missing.p6t" + " " + dir / "out", "cannot open"},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
        // The four cases share the name "out", so a file left by one also fails those after it.
        EXPECT_FALSE(std::filesystem::exists(dir / "out")) << c.args;
    }
    // With the output path left out the status is 2, not the 1 that this same unreadable input
    // gives above.
    EXPECT_EQ(RunTool("--tape-to-p6t " + dir / "text.wav").status, 2);
}

}  // namespace
