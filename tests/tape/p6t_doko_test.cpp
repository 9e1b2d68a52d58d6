// The "P6T" save-state section: the playback position saved and restored, and a load with
// one bad value failing whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "p6t_fixture.h"
#include "persistence/dokosection.h"
#include "persistence/ini.h"
#include "support/test_util.h"
#include "tape/p6t.h"

namespace {

using tapetest::Build;
using tapetest::Bytes;
using tapetest::Image;
using tapetest::Play;

// Plays part of a small tape, turns its state into ini text and loads such text back. The fixture
// reads a two-block, eight-byte image into tape_, and each test first moves it off the start so
// that a change of position shows. Saved gives the state as text and serves as a snapshot to
// compare, while Parse goes the other way and makes an ini from text for DokoLoad.
class P6TDoko : public testing::Test {
protected:
    void SetUp() override {
        Image img;
        img.data = Bytes("ABCDEFGH");
        img.entries = {{0, "", 1200, 100, 50, 0, 3}, {1, "", 1200, 200, 80, 3, 5}};
        file_ = Build(img);
        ASSERT_TRUE(tape_.ReadfBytes(file_, "d.p6t"));
    }

    std::string Saved(cP6T& tape) {
        cIni ini;
        // Emptied on each call, so no key of an earlier save is left for the new text to pick up.
        testutil::WriteFile(dir_ / "s.dds", "");
        EXPECT_TRUE(ini.Read(dir_ / "s.dds"));
        EXPECT_TRUE(tape.DokoSave(&ini));
        return ini.ToText();
    }

    // The caller owns the result; in DokoLoad(Parse(text).get()) the temporary lives until the
    // whole call is over.
    std::unique_ptr<cIni> Parse(const std::string& text) {
        testutil::WriteFile(dir_ / "l.dds", text);
        auto ini = std::make_unique<cIni>();
        EXPECT_TRUE(ini->Read(dir_ / "l.dds"));
        return ini;
    }

    testutil::TempDir dir_;
    std::vector<uint8_t> file_;
    cP6T tape_;
};

TEST_F(P6TDoko, ThePositionAndCountdownsComeBackInAFreshImage) {
    Play(tape_, 3);                                   // the first block played
    for (int i = 0; i < 7; i++) tape_.TickSilence();  // partly through the second's silence
    const std::string text = Saved(tape_);
    EXPECT_NE(text.find("[P6T]"), std::string::npos);
    const auto saved = Parse(text);
    // The first block is used up, so the second's countdowns are loaded: 200 ms is 20 steps, less
    // 7 ticks leaves 13, and 80 ms is 8.
    for (auto [key, want] : {std::pair{"Counter", 3}, {"swait", 13}, {"pwait", 8}}) {
        int value = -1;
        EXPECT_TRUE(saved->GetInt(cP6T::SECTION, key, value, -1)) << key;
        EXPECT_EQ(value, want) << key;
    }

    cP6T fresh;
    ASSERT_TRUE(fresh.ReadfBytes(file_, "d.p6t"));
    ASSERT_TRUE(fresh.DokoLoad(Parse(text).get()));
    // Compared before the next line, because Play moves both tapes.
    EXPECT_EQ(Saved(fresh), text);
    EXPECT_EQ(Play(fresh, 5), Play(tape_, 5));
}

TEST_F(P6TDoko, MissingKeysRewindTheCounterAndKeepTheCountdowns) {
    Play(tape_, 3);
    ASSERT_TRUE(tape_.DokoLoad(Parse("[P6T]\n").get()));
    EXPECT_EQ(tape_.GetCount(), 0);
    EXPECT_EQ(tape_.GetSilenceWait(), 20);
    EXPECT_EQ(tape_.GetPilotWait(), 8);
}

TEST_F(P6TDoko, ACounterBeyondTheTapeLeavesThePositionAsItIs) {
    Play(tape_, 4);
    ASSERT_TRUE(tape_.DokoLoad(Parse("[P6T]\nCounter=8\n").get()));
    EXPECT_EQ(tape_.GetCount(), 4);
}

TEST_F(P6TDoko, ABadValueInAnyKeyFailsTheLoadAndChangesNothing) {
    Play(tape_, 2);
    const std::string before = Saved(tape_);
    // Each value differs from the state after two bytes, so a partly applied load would show in
    // the snapshot.
    const std::string other = "[P6T]\nCounter=6\nswait=1\npwait=2\n";
    int attacked = 0;
    for (const doko::KeyInfo& k : tape_.DokoSection().Keys()) {
        for (const std::string bad : {"-1", "12x", "", "0x", "2147483648", "- 1"}) {
            SCOPED_TRACE(k.key + " = \"" + bad + "\"");
            auto ini = Parse(other);
            ASSERT_TRUE(ini->PutValue(cP6T::SECTION, nullptr, k.key.c_str(), bad));
            EXPECT_FALSE(tape_.DokoLoad(ini.get()));
            EXPECT_EQ(Saved(tape_), before);
            attacked++;
        }
    }
    EXPECT_EQ(attacked, 3 * 6);
    ASSERT_TRUE(tape_.DokoLoad(Parse(other).get()));
    EXPECT_EQ(tape_.GetCount(), 6);
}

}  // namespace
