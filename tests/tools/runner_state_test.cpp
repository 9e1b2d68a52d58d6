// harunoki-run with save states and replays on our own diagnostic ROM set: a run saved after
// N frames and continued from the file for M frames ends where a straight run of N + M frames
// does, on every model; a recording plays back to the same machine, also when the recording
// program was killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/test_util.h"

namespace {

using Result = testutil::CommandResult;

Result RunTool(const std::string& args) {
    return testutil::RunCommand(std::string(HARUNOKI_RUN_EXE) + " --rom-dir " HARUNOKI_DIAGROM " --no-crc " + args);
}

// The samples of a WAV file the runner wrote (after its 44-byte header).
std::vector<uint8_t> Samples(const std::string& path) {
    std::vector<uint8_t> wav = testutil::ReadBinary(path);
    return wav.size() > 44 ? std::vector<uint8_t>(wav.begin() + 44, wav.end()) : std::vector<uint8_t>();
}

class RunnerState : public ::testing::TestWithParam<int> {
protected:
    std::string Model() const { return " --model " + std::to_string(GetParam()); }
    testutil::TempDir dir;
};

TEST_P(RunnerState, ContinuingFromASavedStateEqualsOneStraightRun) {
    const std::string typed = " --type 'PRINT 12\\r'";
    Result r = RunTool(Model() + typed + " --frames 75 --save-state " + (dir / "s.dds"));
    ASSERT_EQ(r.status, 0) << r.out;
    // No --model: the file's model is built.
    r = RunTool("--load-state " + (dir / "s.dds") + " --frames 125 --dump-memory " + (dir / "a.bin") + " --wav " +
                (dir / "a.wav") + " --snapshot " + (dir / "a.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    r = RunTool(Model() + typed + " --frames 200 --dump-memory " + (dir / "b.bin") + " --wav " + (dir / "b.wav") +
                " --snapshot " + (dir / "b.png"));
    ASSERT_EQ(r.status, 0) << r.out;

    EXPECT_TRUE(testutil::ReadBinary(dir / "a.bin") == testutil::ReadBinary(dir / "b.bin"));
    EXPECT_TRUE(testutil::ReadBinary(dir / "a.png") == testutil::ReadBinary(dir / "b.png"));
    const std::vector<uint8_t> resumed = Samples(dir / "a.wav"), straight = Samples(dir / "b.wav");
    ASSERT_FALSE(resumed.empty());
    ASSERT_GT(straight.size(), resumed.size());
    EXPECT_TRUE(std::vector<uint8_t>(straight.end() - static_cast<long>(resumed.size()), straight.end()) == resumed);
}

TEST_P(RunnerState, ARecordedRunPlaysBackToTheSameMachine) {
    Result r = RunTool(Model() + " --type 'PRINT 3\\r' --frames 160 --record-replay " + (dir / "r.ddr") +
                       " --dump-memory " + (dir / "a.bin"));
    ASSERT_EQ(r.status, 0) << r.out;
    r = RunTool("--play-replay " + (dir / "r.ddr") + " --frames 160 --dump-memory " + (dir / "b.bin"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(testutil::ReadBinary(dir / "a.bin") == testutil::ReadBinary(dir / "b.bin"));
    // Without the playback the typing is missing.
    r = RunTool("--load-state " + (dir / "r.ddr") + " --frames 160 --dump-memory " + (dir / "c.bin"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(testutil::ReadBinary(dir / "a.bin") == testutil::ReadBinary(dir / "c.bin"));
}

INSTANTIATE_TEST_SUITE_P(Models, RunnerState, ::testing::Values(60, 62, 66));

// The kit's vowel sweep (CTRL+V) runs from about frame 5 to 120: a state saved at frame 70
// continues the sentence sample for sample.
TEST(RunnerStateSpeech, AStateSavedMidSentenceContinuesIt) {
    testutil::TempDir dir;
    for (int model : {62, 66}) {
        SCOPED_TRACE(model);
        const std::string m = " --model " + std::to_string(model) + " --type '\\x16'";
        Result r = RunTool(m + " --frames 70 --save-state " + (dir / "s.dds"));
        ASSERT_EQ(r.status, 0) << r.out;
        r = RunTool("--load-state " + (dir / "s.dds") + " --frames 110 --dump-memory " + (dir / "a.bin") + " --wav " +
                    (dir / "a.wav"));
        ASSERT_EQ(r.status, 0) << r.out;
        r = RunTool(m + " --frames 180 --dump-memory " + (dir / "b.bin") + " --wav " + (dir / "b.wav"));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(testutil::ReadBinary(dir / "a.bin") == testutil::ReadBinary(dir / "b.bin"));
        const std::vector<uint8_t> resumed = Samples(dir / "a.wav"), straight = Samples(dir / "b.wav");
        ASSERT_GT(straight.size(), resumed.size());
        EXPECT_TRUE(std::vector<uint8_t>(straight.end() - static_cast<long>(resumed.size()), straight.end()) ==
                    resumed);
        int loudest = 0;  // the resumed part holds speech, not silence
        for (size_t i = 0; i + 1 < resumed.size(); i += 2)
            loudest = std::max(loudest, std::abs(int16_t(resumed[i] | resumed[i + 1] << 8)));
        EXPECT_GT(loudest, 1000);
    }
}

TEST(RunnerStateKill, ARecordingKilledMidWayKeepsWhatWasTypedAndPlaysBack) {
    testutil::TempDir dir;
    const std::string file = dir / "k.ddr";
    // Far more frames than two seconds run; the typing starts after one emulated second.
    const Result killed = testutil::RunCommand("timeout -s KILL 2 " HARUNOKI_RUN_EXE " --rom-dir " HARUNOKI_DIAGROM
                                               " --no-crc --frames 100000000 --type 'PRINT 3\\r' --record-replay " +
                                               file);
    EXPECT_NE(killed.status, 0);
    const std::string text = testutil::ReadFile(file);
    EXPECT_NE(text.find("[REPLAY]\n"), std::string::npos);
    EXPECT_NE(text.find("\nK00000"), std::string::npos) << "typed characters reached the file";
    EXPECT_EQ(text.find("EndFrm"), std::string::npos);
    const Result r = RunTool("--play-replay " + file + " --frames 200");
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(RunnerStateErrors, BadStateFilesAndOptionsAreRefused) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "old.dds", "[GLOBAL]\nVersion=1.00\nP6Model=60\n");
    ASSERT_EQ(RunTool("--frames 1 --save-state " + (dir / "plain.dds")).status, 0);
    const struct {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"--load-state " + (dir / "missing.dds") + " --frames 1", 1, "どこでもLOADに失敗しました"},
        {"--load-state " + (dir / "old.dds") + " --frames 1", 1, "バージョンが異なります"},
        {"--play-replay " + (dir / "plain.dds") + " --frames 1", 1, "リプレイデータがありません"},
        {"--load-state " + (dir / "plain.dds") + " --play-replay " + (dir / "plain.dds") + " --frames 1", 2, "both"},
        {"--frames 1 --save-state " + (dir / "no/such/s.dds"), 1, "どこでもSAVEに失敗しました"},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
}

}  // namespace
