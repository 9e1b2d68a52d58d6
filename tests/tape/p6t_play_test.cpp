// Playing a tape image back: the silence and carrier before each block, the order of blocks
// and groups, the loop back to the start, the counter and positioning it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "p6t_fixture.h"
#include "tape/p6t.h"

namespace {

using tapetest::Build;
using tapetest::Bytes;
using tapetest::Image;
using tapetest::Play;
using tapetest::Trace;

// Three groups: "AB" (200 ms / 100 ms), then "CDE" (50 / 30) with a second block "F" (0 / 20)
// in the same group, then "GH" (10 / 0).
cP6T ThreeGroups() {
    Image img;
    img.data = Bytes("ABCDEFGH");
    img.entries = {{0, "ONE", 1200, 200, 100, 0, 2},
                   {1, "TWO", 1200, 50, 30, 2, 3},
                   {1, "", 1200, 0, 20, 5, 1},
                   {0, "THREE", 1200, 10, 0, 6, 2}};
    cP6T tape;
    EXPECT_TRUE(tape.ReadfBytes(Build(img), "three.p6t"));
    return tape;
}

TEST(P6TPlay, BlocksPlayInFileOrderEachAfterItsSilenceAndCarrier) {
    cP6T tape = ThreeGroups();
    EXPECT_EQ(Play(tape, 2), (Trace{20, 10, Bytes("AB")}));
    EXPECT_EQ(Play(tape, 3), (Trace{5, 3, Bytes("CDE")}));
    EXPECT_EQ(Play(tape, 1), (Trace{0, 2, Bytes("F")}));
    EXPECT_EQ(Play(tape, 2), (Trace{1, 0, Bytes("GH")}));
}

TEST(P6TPlay, AfterTheLastByteTheTapeLoopsToTheFirstBlockWithItsSilenceAndCarrier) {
    cP6T tape = ThreeGroups();
    Play(tape, 8);
    EXPECT_EQ(tape.GetCurrentGroup(), 0);
    EXPECT_EQ(tape.GetCurrentBlock(), 0);
    EXPECT_EQ(tape.GetCount(), 0);
    EXPECT_EQ(Play(tape, 2), (Trace{20, 10, Bytes("AB")}));
}

TEST(P6TPlay, TheCountdownsAreScaledByTheBoostFactorWhenReloaded) {
    cP6T tape = ThreeGroups();
    tape.SetBoost(8);
    // The first block's countdowns were loaded before the factor changed.
    EXPECT_EQ(Play(tape, 2), (Trace{20, 10, Bytes("AB")}));
    EXPECT_EQ(Play(tape, 3), (Trace{40, 24, Bytes("CDE")}));
    tape.Rewind();
    EXPECT_EQ(Play(tape, 1), (Trace{160, 80, Bytes("A")}));
    // A factor below 1 counts as 1.
    tape.SetBoost(0);
    tape.Rewind();
    EXPECT_EQ(tape.GetSilenceWait(), 20);
}

TEST(P6TPlay, TheTicksCountDownToZeroAndStayThere) {
    cP6T tape = ThreeGroups();
    int silence = 0;
    while (tape.TickSilence()) silence++;
    EXPECT_EQ(silence, 20);
    EXPECT_FALSE(tape.TickSilence());
    EXPECT_EQ(tape.GetSilenceWait(), 0);
    EXPECT_EQ(tape.GetPilotWait(), 10) << "the pilot is counted on its own";
}

TEST(P6TPlay, TheCounterIsTheBlocksFileOffsetPlusTheNextByte) {
    cP6T tape = ThreeGroups();
    EXPECT_EQ(tape.GetSize(), 8);
    const int expected[] = {1, 2, 3, 4, 5, 6, 7, 0};
    for (int want : expected) {
        tape.NextByte();
        EXPECT_EQ(tape.GetCount(), want);
    }
}

TEST(P6TPlay, RewindGoesBackToTheFirstBlockAndReloadsItsCountdowns) {
    cP6T tape = ThreeGroups();
    Play(tape, 4);
    tape.Rewind();
    EXPECT_EQ(tape.GetCount(), 0);
    EXPECT_EQ(tape.GetSilenceWait(), 20);
    EXPECT_EQ(tape.GetPilotWait(), 10);
}

// SetCount from a position after "AB" has been played (in block "CDE", countdowns 5 / 3).
TEST(P6TPlay, SetCountPositionsInTheBlockHoldingThatByteAndKeepsTheCountdowns) {
    struct Case {
        int n;
        int group, block, count;
        char next;
    } cases[] = {
        {0, 0, 0, 0, 'A'},
        {1, 0, 0, 1, 'B'},
        {2, 1, 0, 2, 'C'},
        {4, 1, 0, 4, 'E'},
        {5, 1, 1, 5, 'F'},
        {7, 2, 0, 7, 'H'},
        // At or beyond the size, or negative: nothing moves.
        {8, 1, 0, 2, 'C'},
        {1000, 1, 0, 2, 'C'},
        {-1, 1, 0, 2, 'C'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        cP6T tape = ThreeGroups();
        Play(tape, 2);
        ASSERT_EQ(tape.GetSilenceWait(), 5);
        tape.SetCount(c.n);
        EXPECT_EQ(tape.GetCurrentGroup(), c.group);
        EXPECT_EQ(tape.GetCurrentBlock(), c.block);
        EXPECT_EQ(tape.GetCount(), c.count);
        EXPECT_EQ(tape.GetSilenceWait(), 5);
        EXPECT_EQ(tape.GetPilotWait(), 3);
        while (tape.TickSilence() || tape.TickPilot()) {
        }
        EXPECT_EQ(tape.NextByte(), static_cast<uint8_t>(c.next));
    }
}

// Blocks whose file offsets are not where the walk over the sizes puts them: the position
// stays inside the block.
TEST(P6TPlay, SetCountStaysInsideABlockWhoseOffsetTheCountMisses) {
    Image img;
    img.data = Bytes("..........XYZ");
    img.entries = {{0, "", 1200, 0, 0, 10, 3}};
    cP6T tape;
    ASSERT_TRUE(tape.ReadfBytes(Build(img), "far.p6t"));
    EXPECT_EQ(tape.GetCount(), 10);
    tape.SetCount(1);
    EXPECT_EQ(tape.NextByte(), 'Y');
    EXPECT_EQ(tape.NextByte(), 'Z');
    EXPECT_EQ(tape.NextByte(), 'X');
}

TEST(P6TPlay, AnImageWithNothingReadPlaysNothing) {
    cP6T tape;
    EXPECT_FALSE(tape.TickSilence());
    EXPECT_FALSE(tape.TickPilot());
    EXPECT_EQ(tape.NextByte(), 0);
    EXPECT_EQ(tape.GetCount(), 0);
    EXPECT_EQ(tape.GetSize(), 0);
    tape.SetCount(0);
    tape.Rewind();
    EXPECT_EQ(tape.GetCount(), 0);
}

}  // namespace
