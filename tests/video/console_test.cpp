// The text console: its geometry, the cursor, wrapping and scrolling, the glyphs it draws
// and the Shift-JIS conversions behind them.
#include <gtest/gtest.h>

#include <string>

#include "console_fonts.h"
#include "video/sjis.h"
#include "video/zcons.h"

namespace {

class ConsoleTest : public testing::Test {
protected:
    void SetUp() override { console_fonts::Load(dir_); }
    void TearDown() override { JFont::CloseFont(); }
    testutil::TempDir dir_;
};

std::string Padded(const std::string& text, int columns) { return text + std::string(columns - text.size(), ' '); }

TEST(ShiftJis, PairsBecomeTheJisCodeOfTheFontCell) {
    struct Case {
        unsigned lead, trail, jis;
    } cases[] = {
        {0x88, 0x9F, 0x3021},  // trail above 9EH
        {0x81, 0x9C, 0x217C},  // trail 80H..9EH: minus 32
        {0x81, 0x40, 0x2121},  // trail below 7FH: minus 31
        {0xE0, 0x40, 0x5F21},  // lead from E0H: 2a - 97
        {0xEA, 0xA4, 0x7426},  // lead from E0H, trail above 9EH: 2a - 96
        {0xA4, 0xA2, 0x2422},  // EUC: both lose bit 7
        {0x81, 0x7F, 0x817F},  // 7FH is no trail byte: unchanged
        {0x41, 0x42, 0x4142},  // no lead byte: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.lead << " " << c.trail);
        EXPECT_EQ(ShiftJisToJis(c.lead, c.trail), c.jis);
    }
}

TEST(ShiftJis, Utf8TextBecomesShiftJisBytes) {
    struct Case {
        const char* utf8;
        std::string sjis;
    } cases[] = {
        {"TAPE 01", "TAPE 01"},
        {"●", "\x81\x9C"},
        {"■", "\x81\xA1"},
        {"Aあ", "A\x82\xA0"},
        {"ﾁ", "\xC1"},                       // half-width katakana: one byte
        {"\xFF" "A", "\xFF" "A"},             // no UTF-8: kept as it is
        {"\xE3\x81", "\xE3\x81"},             // cut sequence: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToShiftJis(c.utf8), c.sjis);
    }
}

TEST_F(ConsoleTest, SizeAndCaptionGiveTheTextArea) {
    struct Case {
        int columns, rows;  // cells asked for (InitCells) or 0 for Init(360, 16)
        const char* caption;
        int width, height, text_columns, text_rows;
        std::string kept;
    } cases[] = {
        {0, 0, nullptr, 360, 16, 59, 1, ""},                // a status bar 360 dots wide
        {40, 8, "REGISTER", 244, 100, 38, 6, "REGISTER"},   // the register window
        {100, 30, "", 604, 364, 98, 28, ""},                // an empty caption frames too
        {10, 4, "ABCDEFGHIJKL", 64, 52, 8, 2, "ABCDEFGH"},  // the caption fits between the corners
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ZCons con;
        ASSERT_TRUE(c.columns ? con.InitCells(c.columns, c.rows, c.caption) : con.Init(360, 16));
        EXPECT_EQ(con.Width(), c.width);
        EXPECT_EQ(con.Height(), c.height);
        EXPECT_EQ(con.Bpp(), 8);
        EXPECT_EQ(con.Columns(), c.text_columns);
        EXPECT_EQ(con.Rows(), c.text_rows);
        EXPECT_EQ(con.Caption(), c.kept);
    }
}

TEST_F(ConsoleTest, FrameLinesRunAroundTheTextAreaUnderTheCaption) {
    ZCons con;
    ASSERT_TRUE(con.InitCells(10, 4, "AB", 0));
    // Lines: outer box (2, 6)-(61, 45) in the foreground, its inside cleared again.
    EXPECT_EQ(con.PGet(2, 20), 15u);   // left
    EXPECT_EQ(con.PGet(61, 20), 15u);  // right
    EXPECT_EQ(con.PGet(30, 45), 15u);  // bottom
    EXPECT_EQ(con.PGet(3, 20), 0u);
    EXPECT_EQ(con.PGet(30, 44), 0u);
    EXPECT_EQ(con.PGet(40, 6), 15u);  // top, right of " AB "
    EXPECT_EQ(con.PGet(10, 6), 0u);   // under the caption's cells (columns 1 to 4)
    // The caption's 'A' (cell column 2 of the frame row) draws its ink dot.
    EXPECT_EQ(con.PGet(2 + 2 * 6 + console_fonts::kDotX, 2 + console_fonts::kDotY), 15u);
    // Text starts one cell in.
    con.PutText("A");
    EXPECT_EQ(con.PGet(8 + console_fonts::kDotX, 14 + console_fonts::kDotY), 15u);
    EXPECT_EQ(con.RowText(0), Padded("A", 8));
}

TEST_F(ConsoleTest, LocateCountsFromTheEndAndIgnoresWhatLiesOutside) {
    struct Case {
        int x, y;
        int want_x, want_y;
    } cases[] = {
        {60, 0, 7, 0},    // beyond 59 columns: column unchanged
        {-5, 0, 54, 0},   // from the right
        {-60, 1, 7, 1},   // too far left: column unchanged
        {3, 3, 3, 1},     // row 3 of 3: row unchanged
        {-1, -1, 58, 2},  // last column, last row
        {0, -4, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        ZCons con;
        ASSERT_TRUE(con.Init(360, 40));
        ASSERT_EQ(con.Rows(), 3);
        con.Locate(7, 1);
        con.Locate(c.x, c.y);
        EXPECT_EQ(con.CursorX(), c.want_x);
        EXPECT_EQ(con.CursorY(), c.want_y);
    }
    ZCons con;
    ASSERT_TRUE(con.Init(360, 40));
    con.LocateRelative(100, -5);
    EXPECT_EQ(con.CursorX(), 59);
    EXPECT_EQ(con.CursorY(), 0);
}

TEST_F(ConsoleTest, LongTextWrapsAndTheLastRowScrolls) {
    ZCons con;
    ASSERT_TRUE(con.InitCells(10, 3));
    con.Print("%s", "0123456789AB");
    EXPECT_EQ(con.RowText(0), "0123456789");
    EXPECT_EQ(con.RowText(1), Padded("AB", 10));
    EXPECT_EQ(con.CursorX(), 2);
    EXPECT_EQ(con.CursorY(), 1);
    // 'A' starts row 1; one line feed too many moves everything up a row.
    const int dot_x = 2 + console_fonts::kDotX, dot_row1 = 2 + 12 + console_fonts::kDotY;
    EXPECT_EQ(con.PGet(dot_x, dot_row1), 15u);
    con.Print("\nx\ny");
    EXPECT_EQ(con.RowText(0), Padded("AB", 10));
    EXPECT_EQ(con.RowText(1), Padded("x", 10));
    EXPECT_EQ(con.RowText(2), Padded("y", 10));
    EXPECT_EQ(con.CursorY(), 2);
    EXPECT_EQ(con.PGet(dot_x, dot_row1 - 12), 15u);
    EXPECT_EQ(con.PGet(dot_x, dot_row1), 0u);
    // A line that fills the last row goes on to a fresh one.
    con.Print("\n0123456789");
    EXPECT_EQ(con.RowText(0), Padded("y", 10));
    EXPECT_EQ(con.RowText(1), "0123456789");
    EXPECT_EQ(con.RowText(2), Padded("", 10));
    EXPECT_EQ(con.CursorX(), 0);
    EXPECT_EQ(con.CursorY(), 2);
}

TEST_F(ConsoleTest, RightAlignedAndRawTextNeitherWrapsNorScrolls) {
    ZCons con;
    ASSERT_TRUE(con.Init(360, 28));  // 59 x 2
    con.PrintRight("%s", "abc");
    EXPECT_EQ(con.RowText(0).substr(56), "abc");
    EXPECT_EQ(con.CursorX(), 59);
    con.Locate(57, 1);
    con.PrintRaw("%s", "WX\nYZ");
    EXPECT_EQ(con.RowText(1).substr(55), "  WX");
    EXPECT_EQ(con.RowText(0).substr(56), "abc");  // no scroll
    EXPECT_EQ(con.CursorY(), 1);
}

TEST_F(ConsoleTest, GlyphsDrawInkInTheForegroundAndTheRestInTheBackground) {
    ZCons con;
    ASSERT_TRUE(con.InitCells(10, 2));
    con.SetColor(14, 4);
    con.PutCharH('A');
    con.Print("ﾁ");  // half-width C1H: the glyph on the font's second row
    con.Print("●");  // full-width: two columns
    EXPECT_EQ(con.CursorX(), 4);
    EXPECT_EQ(con.RowText(0).substr(0, 4), "A\xC1\x81\x9C");
    const int y = 2 + console_fonts::kDotY;
    struct Dot {
        int x, y;
        DWORD colour;
    } dots[] = {
        {2 + console_fonts::kDotX, y, 14},       {2 + console_fonts::kDotX, y + 1, 4},
        {8 + console_fonts::kDotX, y, 14},       {8 + console_fonts::kDotX + 1, y, 4},
        {14 + console_fonts::kDotX, y, 14},      {14 + console_fonts::kDotX + 6, y, 14},  // both halves
        {14 + console_fonts::kDotX + 3, y, 4},   {26, y, 0},  // the cell after: untouched background
    };
    for (const Dot& d : dots) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.y);
        EXPECT_EQ(con.PGet(d.x, d.y), d.colour);
    }
    EXPECT_EQ(con.CellForeground(2, 0), 14);
    EXPECT_EQ(con.CellBackground(3, 0), 4);
    // A glyph the font has no cell for (JIS row beyond the image) is all background.
    con.Locate(0, 1);
    con.PutCharZ(0xFCFC);
    EXPECT_EQ(con.PGet(2 + console_fonts::kDotX, 14 + console_fonts::kDotY), 4u);
}

TEST_F(ConsoleTest, ClsClearsTheTextAreaOnly) {
    ZCons con;
    ASSERT_TRUE(con.InitCells(10, 4, "AB", 0));
    con.Print("%s", "AAAA\nAAAA");
    con.SetColor(15, 3);
    con.Cls();
    EXPECT_EQ(con.RowText(0), Padded("", 8));
    EXPECT_EQ(con.RowText(1), Padded("", 8));
    EXPECT_EQ(con.PGet(8 + console_fonts::kDotX, 14 + console_fonts::kDotY), 3u);
    EXPECT_EQ(con.PGet(2, 20), 15u);  // the frame stays
    EXPECT_EQ(con.CursorX(), 0);
    EXPECT_EQ(con.CursorY(), 0);
}

}  // namespace
