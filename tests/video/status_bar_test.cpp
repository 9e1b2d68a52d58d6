// The status bar: what it shows for a table of machine states.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console_fonts.h"
#include "video/statussource.h"
#include "video/wndstat.h"

namespace {

// Checks the text and colours that the status bar draws for given machine states. A test sets the
// fields of a fake machine and tells the bar about media or replay through its setters. It then
// calls Refresh, which reads the machine through IStatusSource, and compares rows of character
// cells with expected strings. Init must come before drawing, and a change of state is looked for
// only after the next Refresh. The fonts are loaded and closed around each test by the fixture.
struct FakeMachine : IStatusSource {
    int keyboard = 0;
    int position = 0;
    bool loading = false;
    bool busy[2] = {false, false};
    int KeyboardState() const override { return keyboard; }
    int TapePosition() const override { return position; }
    bool TapeLoading() const override { return loading; }
    int DriveCount() const override { return 2; }
    // The mask keeps the index inside the two-element array whatever drive number is asked for.
    bool DriveBusy(int d) const override { return busy[d & 1]; }
};

// A 59-column row with the given texts at their columns.
std::string Row(std::initializer_list<std::pair<int, std::string>> parts) {
    // Columns are counted in bytes, so a two-byte character takes two of the 59. A text must end
    // by column 58, as "abc" at 56 does, or replace would lengthen the row; a later part
    // overwrites an earlier one.
    std::string row(59, ' ');
    for (const auto& [column, text] : parts) row.replace(static_cast<size_t>(column), text.size(), text);
    return row;
}

struct Colour {
    int row, column, fg, bg;
};

class StatusBarTest : public testing::Test {
protected:
    // The fonts are reached through static calls, so they outlive a single bar. TearDown closes
    // them while the temporary folder still exists, because dir_ goes only with the fixture.
    void SetUp() override { console_fonts::Load(dir_); }
    void TearDown() override { JFont::CloseFont(); }
    testutil::TempDir dir_;
};

TEST_F(StatusBarTest, HasOneRowForTheTapeAndOnePerDrive) {
    FakeMachine m;
    cWndStat bar(&m);
    for (int drives : {0, 1, 2}) {
        ASSERT_TRUE(bar.Init(360, drives));
        EXPECT_EQ(bar.Width(), 360);
        // Each row takes 12 pixels and 4 are added once: two drives give 3 * 12 + 4 = 40.
        EXPECT_EQ(bar.Height(), (drives + 1) * 12 + 4);
        EXPECT_EQ(bar.Columns(), 59);
        EXPECT_EQ(bar.Rows(), drives + 1);
    }
    ASSERT_TRUE(bar.Init(720));  // the number of drives is kept
    EXPECT_EQ(bar.Rows(), 3);
    // Both widths fit cells 6 pixels wide with 6 pixels left over: 59 * 6 = 354 of 360 and 119 * 6
    // = 714 of 720.
    EXPECT_EQ(bar.Columns(), 119);
    ASSERT_TRUE(bar.Init(-1, 0));  // the width is kept
    EXPECT_EQ(bar.Width(), 720);
    EXPECT_EQ(bar.PGet(0, 0), 7u);  // grey
}

TEST_F(StatusBarTest, ShowsTheMachineState) {
    struct Case {
        const char* what;
        std::function<void(cWndStat&, FakeMachine&)> set;
        std::vector<std::string> rows;
        std::vector<Colour> colours;
    } cases[] = {
        {"nothing mounted", [](cWndStat&, FakeMachine&) {},
         {Row({{0, "[TAPE]"}, {56, "abc"}}), Row({{0, "[DRV1]"}}), Row({{0, "[DRV2]"}})},
         {{0, 0, 15, 7}, {0, 56, 15, 7}, {1, 0, 15, 7}}},
        {"a tape at its counter",
         [](cWndStat& b, FakeMachine& m) {
             b.SetTape("GAME", false, 1234);
             m.position = 56;
         },
         {Row({{0, "[TAPE] GAME"}, {40, "[00056/01234]"}, {56, "abc"}})},
         {{0, 7, 15, 7}, {0, 40, 15, 7}}},
        {"an automatic start, loading",
         [](cWndStat& b, FakeMachine& m) {
             // The automatic start gives the name colour 14. Loading turns the background of the
             // 13 counter cells, columns 40 to 52, to 13, so column 53 is grey again.
             b.SetTape("AUTO", true, 99999);
             m.position = 12;
             m.loading = true;
         },
         {Row({{0, "[TAPE] AUTO"}, {40, "[00012/99999]"}, {56, "abc"}})},
         {{0, 7, 14, 7}, {0, 40, 15, 13}, {0, 52, 15, 13}, {0, 53, 15, 7}}},
        {"a long tape name runs under the counter",
         [](cWndStat& b, FakeMachine&) { b.SetTape("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", false, 5); },
         {Row({{0, "[TAPE] ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"}, {40, "[00000/00005]"}, {56, "abc"}})},
         {}},
        {"caps and hiragana", [](cWndStat&, FakeMachine& m) { m.keyboard = 1 | 4; },
         {Row({{0, "[TAPE]"}, {54, "\x96\xE5" "ABC"}})}, {}},
        {"katakana", [](cWndStat&, FakeMachine& m) { m.keyboard = 2; },
         {Row({{0, "[TAPE]"}, {54, "\xB6\xC5" "abc"}})}, {}},
        {"recording a replay", [](cWndStat& b, FakeMachine&) { b.SetReplay(cWndStat::ReplayRecording); },
         {Row({{0, "[TAPE]"}, {56, "a\x81\x9C"}})},
         {{0, 57, 12, 7}, {0, 56, 15, 7}}},
        {"playing a replay", [](cWndStat& b, FakeMachine&) { b.SetReplay(cWndStat::ReplayPlaying); },
         {Row({{0, "[TAPE]"}, {56, "a\x81\xA1"}})},
         {{0, 57, 10, 7}}},
        {"disks: a system disk, a protected one, drive 2 busy",
         [](cWndStat& b, FakeMachine& m) {
             b.SetDisk(0, "SYSTEM", true, false);
             // The busy drive has background 12 under its label, columns 0 to 5, and 4 from column
             // 6 to 22; column 23 is back to 7.
             b.SetDisk(1, "DATA", false, true);
             m.busy[1] = true;
         },
         {Row({{0, "[TAPE]"}, {56, "abc"}}), Row({{0, "[DRV1] SYSTEM"}}), Row({{0, "[DRV2] DATA"}})},
         {{1, 0, 15, 7}, {1, 7, 14, 7}, {2, 0, 15, 12}, {2, 5, 15, 12}, {2, 6, 15, 4}, {2, 22, 15, 4}, {2, 23, 15, 7}}},
        {"ejected media leave their fields empty",
         [](cWndStat& b, FakeMachine&) {
             // Both media are set first, so the empty fields prove that clearing removes them.
             b.SetTape("GONE", true, 10);
             b.ClearTape();
             b.SetDisk(0, "GONE", true, true);
             b.ClearDisk(0);
         },
         {Row({{0, "[TAPE]"}, {56, "abc"}}), Row({{0, "[DRV1]"}})},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine and bar for each case, so no state is carried from one case to the next.
        FakeMachine m;
        cWndStat bar(&m);
        ASSERT_TRUE(bar.Init(360, 2));
        c.set(bar, m);
        bar.Refresh();
        // Only the rows a case lists are compared; the tape cases leave the drive rows out.
        for (size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(bar.RowText(static_cast<int>(r)), c.rows[r]) << "row " << r;
        for (const Colour& k : c.colours) {
            SCOPED_TRACE(testing::Message() << "cell " << k.row << "," << k.column);
            // The table holds row before column, while the cell getters take the column first.
            EXPECT_EQ(bar.CellForeground(k.column, k.row), k.fg);
            EXPECT_EQ(bar.CellBackground(k.column, k.row), k.bg);
        }
    }
}

TEST_F(StatusBarTest, RefreshRedrawsFromTheCurrentState) {
    FakeMachine m;
    cWndStat bar(&m);
    ASSERT_TRUE(bar.Init(360, 0));
    bar.SetTape("T", false, 100);
    m.position = 1;
    bar.Refresh();
    m.position = 2;
    // Bit value 4 alone gives the capitals; in the table above, 1 and 2 add the two-byte kana mark
    // in columns 54 and 55.
    m.keyboard = 4;
    bar.Refresh();
    EXPECT_EQ(bar.RowText(0), Row({{0, "[TAPE] T"}, {40, "[00002/00100]"}, {56, "ABC"}}));
    // Without a machine it still draws what it was told.
    cWndStat alone(nullptr);
    // With a null source the counter falls back to 0 and the letters to lower case, while the tape
    // name and length come from SetTape.
    ASSERT_TRUE(alone.Init(360, 0));
    alone.SetTape("T", false, 100);
    alone.Refresh();
    EXPECT_EQ(alone.RowText(0), Row({{0, "[TAPE] T"}, {40, "[00000/00100]"}, {56, "abc"}}));
}

}  // namespace
