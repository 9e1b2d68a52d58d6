// The register, memory and monitor windows: their text for a known machine state.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../video/console_fonts.h"
#include "debugwin/wndmem.h"
#include "debugwin/wndmon.h"
#include "debugwin/wndreg.h"

namespace {

// The windows read the machine through this view. A test changes its fields directly and calls
// Update to have them shown. The bank names stand for the eight 8 KB blocks of the address space,
// and the read and write names differ so that a mix-up shows.
struct FakeView : IMachineView {
    cZ80::Register reg{};
    std::array<BYTE, 0x10000> memory{};
    std::string read_names[8] = {"BASIC", "BASIC", "RAM", "RAM", "RAM", "RAM", "RAM", "RAM"};
    std::string write_names[8] = {"EMPTY", "EMPTY", "RAM", "RAM", "RAM", "RAM", "VRAM", "VRAM"};
    cZ80::Register Registers() const override { return reg; }
    BYTE Peek(WORD addr) const override { return memory[addr]; }
    std::string ReadBankName(int block) const override { return read_names[block & 7]; }
    std::string WriteBankName(int block) const override { return write_names[block & 7]; }
};

// RowText returns a row at its full width, so expected texts are filled with blanks. std::min
// keeps the unsigned subtraction from wrapping; a text longer than the row is returned uncut.
std::string Padded(const std::string& text, size_t columns = 38) {
    return text + std::string(columns - std::min(columns, text.size()), ' ');
}

// The fonts are loaded before a test creates its windows and closed after it. dir_ is a member so
// that the directory handed to the font loader exists for the whole test.
class WindowsTest : public testing::Test {
protected:
    void SetUp() override { console_fonts::Load(dir_); }
    void TearDown() override { JFont::CloseFont(); }
    testutil::TempDir dir_;
    FakeView view_;
};

TEST(FlagText, ShowsTheSetBitsByName) {
    struct Case {
        BYTE f;
        const char* text;
    } cases[] = {{0xFF, "SZ.H.PNC"}, {0x00, "........"}, {0x44, ".Z...P.."}, {0x81, "S......C"}, {0x28, "........"}};
    // Bits 5 and 3 are shown as dots even when set, so 28H looks like 00H, and 44H gives Z and P.
    // The cast to int makes a failure print the number and not a character.
    for (const Case& c : cases) EXPECT_EQ(cWndReg::FlagText(c.f), c.text) << int(c.f);
}

TEST_F(WindowsTest, ConsolesHaveTheirSizesAndCaptions) {
    cWndReg reg(nullptr, MakeDeviceID("REGW"), &view_);
    cWndMem mem(nullptr, MakeDeviceID("MEMW"), &view_);
    cWndMon mon(nullptr, MakeDeviceID("MONW"), &view_);
    ASSERT_TRUE(reg.Init());
    ASSERT_TRUE(mem.Init());
    ASSERT_TRUE(mon.Init());
    struct Case {
        // The table refers to the windows themselves, so they have to be created first and stay
        // alive during the loop.
        const ZCons& con;
        int width, height, columns, rows;
        const char* caption;
    } cases[] = {
        {reg, 244, 100, 38, 6, "REGISTER"},
        {mem, 244, 184, 38, 13, "MEMORY"},
        {mon, 604, 364, 98, 28, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The sizes agree with cells of 6 by 12 pixels plus 16 and 28 pixels around them: 38 * 6 +
        // 16 = 244 and 13 * 12 + 28 = 184.
        EXPECT_EQ(c.con.Width(), c.width);
        EXPECT_EQ(c.con.Height(), c.height);
        EXPECT_EQ(c.con.Columns(), c.columns);
        EXPECT_EQ(c.con.Rows(), c.rows);
        EXPECT_EQ(c.con.Caption(), c.caption);
        EXPECT_EQ(c.con.Foreground(), 15);
        EXPECT_EQ(c.con.Background(), 0);
    }
    EXPECT_EQ(reg.GetDevID(), MakeDeviceID("REGW"));
    EXPECT_EQ(mon.GetDevID(), MakeDeviceID("MONW"));
}

TEST_F(WindowsTest, RegisterWindowShowsEveryRegister) {
    // The values are assigned in the order in which cZ80::Register declares its fields, so
    // reordering that struct would change what this test feeds in. The low byte of AF, 44H, gives
    // the flags Z and P.
    view_.reg = cZ80::Register{0x1244, 0x2345, 0x3456, 0x4567, 0x5678, 0x6789, 0x0200, 0xF000,
                               0xAAFF, 0xBBBB, 0xCCCC, 0xDDDD, 0x3F, 0x12, 0x00, 1, 0, 2, 1};
    cWndReg reg(nullptr, MakeDeviceID("REGW"), &view_);
    ASSERT_TRUE(reg.Init());
    WORD asked = 0;
    // The callback records the address it is asked for, which must be the PC, and checks that it
    // receives the window's own view.
    reg.SetDisassembler([&](const IMachineView& v, WORD addr) {
        asked = addr;
        EXPECT_EQ(&v, &view_);
        return std::string("LD A,01H");
    });
    reg.Update();
    const std::vector<std::string> want = {
        "AF :1244  BC :2345  DE :3456  HL :4567",
        "AF':AAFF  BC':BBBB  DE':CCCC  HL':DDDD",
        "IX :5678  IY :6789  PC :0200  SP :F000",
        "FLAG:[.Z...P..] I:3F IFF:1 IM:2 HALT:1",
        "--------------------------------------",
        Padded(" LD A,01H"),
    };
    for (int r = 0; r < 6; ++r) EXPECT_EQ(reg.RowText(r), want[r]) << "row " << r;
    EXPECT_EQ(asked, 0x0200);

    // A longer instruction text is cut instead of scrolling the window; without a
    // disassembler the line is empty. Each update starts afresh.
    reg.SetDisassembler([](const IMachineView&, WORD) { return std::string(50, 'X'); });
    reg.Update();
    EXPECT_EQ(reg.RowText(0), want[0]);
    // One leading blank, 36 characters and a blank last column make up the 38 columns.
    EXPECT_EQ(reg.RowText(5), " " + std::string(36, 'X') + " ");
    reg.SetDisassembler(nullptr);
    view_.reg.AF = 0x00FF;
    reg.Update();
    EXPECT_EQ(reg.RowText(3), "FLAG:[SZ.H.PNC] I:3F IFF:1 IM:2 HALT:1");
    // Update has to blank the row; otherwise the X characters of the previous update would remain.
    EXPECT_EQ(reg.RowText(5), Padded(""));
}

TEST_F(WindowsTest, MemoryWindowShowsBanksAndEightRowsFromItsAddress) {
    for (int i = 0; i < 8; ++i) view_.memory[0xFFF8 + i] = static_cast<BYTE>(0x41 + i);
    for (int i = 0; i < 16; ++i) view_.memory[i] = static_cast<BYTE>(i * 0x11);
    cWndMem mem(nullptr, MakeDeviceID("MEMW"), &view_);
    ASSERT_TRUE(mem.Init());
    EXPECT_EQ(mem.GetAddress(), 0);
    // The first row ends at FFFFH, so the next one has to continue at 0000H.
    mem.SetAddress(0xFFF8);
    mem.Update();
    // The text column holds the raw bytes, 00H included. Those strings are therefore built with an
    // explicit length, as a plain literal would end at its first zero byte.
    const std::vector<std::string> want = {
        "R BASIC    BASIC    RAM      RAM     ",
        "  RAM      RAM      RAM      RAM     ",
        "W EMPTY    EMPTY    RAM      RAM     ",
        "  RAM      RAM      VRAM     VRAM    ",
        "",
        "FFF8:41 42 43 44 45 46 47 48 ABCDEFGH",
        "0000:00 11 22 33 44 55 66 77 " + std::string("\x00\x11\x22\x33\x44\x55\x66\x77", 8),
        "0008:88 99 AA BB CC DD EE FF " + std::string("\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 8),
        "0010:00 00 00 00 00 00 00 00 " + std::string(8, '\0'),
    };
    for (size_t r = 0; r < want.size(); ++r) EXPECT_EQ(mem.RowText(int(r)), Padded(want[r])) << "row " << r;
    // The eighth memory row starts at FFF8H + 7 * 8, which wraps to 0030H.
    EXPECT_EQ(mem.RowText(12), Padded("0030:00 00 00 00 00 00 00 00 " + std::string(8, '\0')));

    // Colours: each bank name and each address in the colour of its 8 KB block.
    struct Cell {
        // Bank names start at columns 2, 11, 20 and 29, four to a row, so block 4 is at column 2
        // of row 1. Row 5 starts at FFF8H in block 7 and row 6 at 0000H in block 0, so the address
        // colour changes between them, while the data stays in colour 15.
        int column, row, fg;
    } cells[] = {{0, 0, 15}, {2, 0, 7},  {11, 0, 9},  {20, 0, 10}, {29, 0, 11}, {2, 1, 12},
                 {29, 3, 15}, {0, 5, 15}, {0, 6, 7},   {5, 6, 15},  {37, 5, 15}};
    for (const Cell& c : cells) EXPECT_EQ(mem.CellForeground(c.column, c.row), c.fg) << c.column << "," << c.row;
    mem.SetAddress(0x4000);
    mem.Update();
    EXPECT_EQ(mem.RowText(5).substr(0, 5), "4000:");
    EXPECT_EQ(mem.CellForeground(0, 5), 10);
    // 5FFFH is the last address of block 2 and E000H the first of block 7, so both edges of a
    // block are tried.
    EXPECT_EQ(cWndMem::BankColor(0x5FFF), 10);
    EXPECT_EQ(cWndMem::BankColor(0xE000), 15);
    EXPECT_EQ(cWndMem::BankColor(0x0000), 7);
}

TEST_F(WindowsTest, MonitorConsolePrintsClearsAndScrolls) {
    cWndMon mon(nullptr, MakeDeviceID("MONW"), &view_);
    ASSERT_TRUE(mon.Init());
    mon.Print("TNP>");
    mon.Print("%s %d");  // taken as text, not as a format
    mon.NewLine();
    mon.SetTextColor(12);
    mon.Print("引数が無効です (arg 1)");
    EXPECT_EQ(mon.RowText(0), Padded("TNP>%s %d", 98));
    // The text goes in as UTF-8 and is kept in the row as Shift-JIS, where these two characters
    // take two bytes each.
    EXPECT_EQ(mon.RowText(1).substr(0, 4), "\x88\xf8\x90\x94");  // 引数 in Shift-JIS
    EXPECT_EQ(mon.CellForeground(0, 1), 12);
    EXPECT_EQ(mon.CursorY(), 1);
    // 98 columns wrap to the next row.
    mon.NewLine();
    mon.Print(std::string(100, 'a'));
    EXPECT_EQ(mon.RowText(2), std::string(98, 'a'));
    // 100 characters fill the 98 columns and leave two for the next row.
    EXPECT_EQ(mon.RowText(3), Padded("aa", 98));
    mon.Scroll();
    // Scroll moves the rows up by one, so the text of row 1 is now in row 0.
    EXPECT_EQ(mon.RowText(0).substr(0, 4), "\x88\xf8\x90\x94");
    EXPECT_EQ(mon.RowText(27), Padded("", 98));
    mon.Clear();
    for (int r = 0; r < mon.Rows(); ++r) ASSERT_EQ(mon.RowText(r), Padded("", 98));
    EXPECT_EQ(mon.CursorX(), 0);
    // Filling all 28 rows scrolls: the first line goes, the last row is empty for the next one.
    for (int i = 0; i < 28; ++i) {
        mon.Print("line " + std::to_string(i));
        mon.NewLine();
    }
    EXPECT_EQ(mon.RowText(0), Padded("line 1", 98));
    EXPECT_EQ(mon.RowText(26), Padded("line 27", 98));
    EXPECT_EQ(mon.RowText(27), Padded("", 98));
}

TEST_F(WindowsTest, MonitorKeysGoToItsHandler) {
    cWndMon mon(nullptr, MakeDeviceID("MONW"), &view_);
    ASSERT_TRUE(mon.Init());
    mon.KeyIn(1, false, 'a');  // no handler: dropped
    std::vector<std::array<int, 3>> keys;
    mon.SetKeyHandler([&](int key, bool shift, int ch) { keys.push_back({key, shift ? 1 : 0, ch}); });
    mon.KeyIn(10, true, 'A');
    mon.KeyIn(11, false, 0);
    // Two entries, not three: the key pressed before the handler was set is not kept for later
    // delivery.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], (std::array<int, 3>{10, 1, 'A'}));
    EXPECT_EQ(keys[1], (std::array<int, 3>{11, 0, 0}));
}

}  // namespace
