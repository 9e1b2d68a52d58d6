// Keyboard replays: the entries a recording writes and what a playback puts into the live
// matrix frame by frame, with the edge cases of hand-made and interrupted files.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/error.h"
#include "emulation/replay.h"
#include "persistence/ini.h"
#include "support/test_util.h"

namespace {

constexpr int kSize = 32;
using Matrix = std::array<BYTE, kSize>;

Matrix Released() {
    Matrix m;
    m.fill(0xFF);
    return m;
}

// The matrix with one key (row, bit) down.
Matrix Pressed(int row, int bit) {
    Matrix m = Released();
    m[row] &= static_cast<BYTE>(~(1 << bit));
    return m;
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = dir_ / "r.ddr";
        testutil::WriteFile(file_, "; state\n\n[GLOBAL]\nVersion=1.01\nP6Model=60\n");
        ASSERT_TRUE(replay_.Init(kSize));
    }

    // Records the matrices, one per frame.
    void Record(const std::vector<Matrix>& frames) {
        ASSERT_TRUE(replay_.StartRecord(file_));
        for (const Matrix& m : frames) ASSERT_TRUE(replay_.WriteFrame(m.data(), false));
        replay_.StopRecord();
    }

    // Plays the file back from a released matrix: the live matrix after each frame.
    std::vector<Matrix> Play(size_t max_frames = 100) {
        std::vector<Matrix> seen;
        EXPECT_TRUE(replay_.StartReplay(file_)) << Error::GetErrorText();
        Matrix live = Released();
        while (replay_.GetStatus() == REPLAY::Playing && seen.size() < max_frames) {
            EXPECT_TRUE(replay_.ReadFrame(live.data()));
            seen.push_back(live);
        }
        return seen;
    }

    std::vector<std::string> ReplayKeys() {
        cIni ini;
        EXPECT_TRUE(ini.Read(file_));
        std::vector<std::string> keys;
        bool in = false;
        for (const cIni::Line& l : ini.Lines()) {
            if (l.kind == cIni::Kind::Section) in = l.name == "REPLAY";
            if (in && l.kind == cIni::Kind::Entry) keys.push_back(l.name + "=" + l.value);
        }
        return keys;
    }

    testutil::TempDir dir_;
    std::string file_;
    REPLAY replay_;
};

TEST_F(ReplayTest, AKeyDownInFramesFiveToEightGivesEntriesForFramesFiveAndNine) {
    std::vector<Matrix> frames(12, Released());
    for (int f = 5; f <= 8; f++) frames[f] = Pressed(3, 2);
    Record(frames);
    const std::string down = "FFFFFFFBFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
    const std::string up(64, 'F');
    EXPECT_EQ(ReplayKeys(),
              (std::vector<std::string>{"00000005=" + down, "00000009=" + up, "EndFrm=0x0000000C"}));
    // The file still loads as a save state: its other sections are untouched.
    cIni ini;
    ASSERT_TRUE(ini.Read(file_));
    std::string model;
    ini.GetString("GLOBAL", "P6Model", model, "");
    EXPECT_EQ(model, "60");

    const std::vector<Matrix> seen = Play();
    ASSERT_EQ(seen.size(), 12u);
    for (int f = 0; f < 12; f++) EXPECT_EQ(seen[f], frames[f]) << "frame " << f;
}

TEST_F(ReplayTest, ARecordingWithoutChangesHoldsEveryKeyReleased) {
    Record(std::vector<Matrix>(7, Released()));
    EXPECT_EQ(ReplayKeys(), (std::vector<std::string>{"EndFrm=0x00000007"}));
    const std::vector<Matrix> seen = Play();
    ASSERT_EQ(seen.size(), 7u);
    for (const Matrix& m : seen) EXPECT_EQ(m, Released());
}

struct HandMade {
    const char* name;
    const char* section;
    // The live matrix's first four bytes after each frame.
    std::vector<std::array<BYTE, 4>> seen;
};

const HandMade kHandMade[] = {
    // A short value updates only its leading bytes; the rest keep the buffer's values.
    {"ShortValueUpdatesLeadingBytes", "00000000=0102\n00000001=AA\nEndFrm=0x3\n",
     {{0x01, 0x02, 0xFF, 0xFF}, {0xAA, 0x02, 0xFF, 0xFF}, {0xAA, 0x02, 0xFF, 0xFF}}},
    // A long value is cut to the matrix; entries out of order and unknown keys are harmless.
    {"LongValueIsCut", "00000001=" "11223344" "00000000000000000000000000000000000000000000000000000000" "5566\n"
     "Comment=not a frame\n00000000=00\nEndFrm=2\n",
     {{0x00, 0xFF, 0xFF, 0xFF}, {0x11, 0x22, 0x33, 0x44}}},
    // A recording killed before StopRecord: played up to its last entry.
    {"MissingEndFrmPlaysToTheLastEntry", "00000000=10\n00000002=20\n",
     {{0x10, 0xFF, 0xFF, 0xFF}, {0x10, 0xFF, 0xFF, 0xFF}, {0x20, 0xFF, 0xFF, 0xFF}}},
    // Bad digits end a value.
    {"BadDigitsEndTheValue", "00000000=12G456\nEndFrm=1\n", {{0x12, 0xFF, 0xFF, 0xFF}}},
};

class ReplayHandMade : public ReplayTest, public ::testing::WithParamInterface<HandMade> {};

TEST_P(ReplayHandMade, PlaysAsWritten) {
    testutil::WriteFile(file_, std::string("[GLOBAL]\nVersion=1.01\n[REPLAY]\n") + GetParam().section);
    const std::vector<Matrix> seen = Play();
    ASSERT_EQ(seen.size(), GetParam().seen.size());
    for (size_t f = 0; f < seen.size(); f++)
        for (int i = 0; i < 4; i++) EXPECT_EQ(seen[f][i], GetParam().seen[f][i]) << "frame " << f << " byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Files, ReplayHandMade, ::testing::ValuesIn(kHandMade),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplayTest, RefusalsLeaveTheReplayIdleWithTheirErrors) {
    const struct {
        const char* text;  // null: no file
        Error::Errno error;
    } cases[] = {
        {nullptr, Error::ErrReplayPlay},
        {"[GLOBAL]\nVersion=1.01\n", Error::ErrReplayNoData},
        {"[REPLAY]\n00000000=00\nEndFrm=soon\n", Error::ErrReplayNoData},
        {"[REPLAY]\nEndFrm=0x100000000\n", Error::ErrReplayNoData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no file");
        const std::string path = c.text ? file_ : dir_ / "missing.ddr";
        if (c.text) testutil::WriteFile(file_, c.text);
        EXPECT_FALSE(replay_.StartReplay(path));
        EXPECT_EQ(Error::GetError(), c.error);
        EXPECT_EQ(replay_.GetStatus(), REPLAY::Idle);
    }
    EXPECT_FALSE(replay_.StartRecord(dir_ / "missing.ddr"));
    EXPECT_EQ(Error::GetError(), Error::ErrReplayRecord);
}

TEST_F(ReplayTest, ReplayOfNoFramesEndsAtOnce) {
    Record({});
    ASSERT_TRUE(replay_.StartReplay(file_));
    EXPECT_EQ(replay_.GetStatus(), REPLAY::Idle);
    Matrix live = Pressed(1, 1);
    EXPECT_FALSE(replay_.ReadFrame(live.data()));
    EXPECT_EQ(live, Pressed(1, 1));
}

TEST_F(ReplayTest, OneThingAtATime) {
    ASSERT_TRUE(replay_.StartRecord(file_));
    EXPECT_FALSE(replay_.StartReplay(file_));
    EXPECT_EQ(Error::GetError(), Error::ErrReplayPlay);
    EXPECT_FALSE(replay_.StartRecord(file_));
    EXPECT_EQ(Error::GetError(), Error::ErrReplayRecord);
    EXPECT_EQ(replay_.GetStatus(), REPLAY::Recording);
    // Nothing is read while recording, nothing written while idle.
    Matrix live = Released();
    EXPECT_FALSE(replay_.ReadFrame(live.data()));
    replay_.StopRecord();
    EXPECT_FALSE(replay_.WriteFrame(live.data(), true));
}

TEST_F(ReplayTest, EntriesReachTheFileAsTheyAreWrittenAndARecordingStartsAfresh) {
    // An old recording in the file is replaced, not continued.
    Record({Pressed(2, 0)});
    ASSERT_TRUE(replay_.StartRecord(file_));
    ASSERT_TRUE(replay_.WriteFrame(Released().data(), false));
    ASSERT_TRUE(replay_.WriteFrame(Pressed(4, 4).data(), false));
    replay_.WriteTyped(0x41);
    // Before StopRecord, as a killed program leaves it.
    EXPECT_EQ(ReplayKeys(), (std::vector<std::string>{
                                "00000001=FFFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "K00000001=41"}));
    replay_.StopRecord();
    EXPECT_EQ(ReplayKeys().back(), "EndFrm=0x00000002");

    ASSERT_TRUE(replay_.StartReplay(file_));
    Matrix live = Released();
    ASSERT_TRUE(replay_.ReadFrame(live.data()));
    EXPECT_TRUE(replay_.TypedInFrame().empty());
    ASSERT_TRUE(replay_.ReadFrame(live.data()));
    EXPECT_EQ(replay_.TypedInFrame(), std::vector<BYTE>{0x41});
    EXPECT_EQ(live, Pressed(4, 4));
    EXPECT_EQ(replay_.GetStatus(), REPLAY::Idle);
}

}  // namespace
