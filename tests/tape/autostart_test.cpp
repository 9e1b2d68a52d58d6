// The automatic start text for each model and BASIC mode, and a start command too long for
// the buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tape/autostart.h"

namespace {

std::vector<BYTE> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(AutoStart, TheAnswersOfEachModelAndMode) {
    const std::vector<BYTE> run = Bytes("RUN\r");
    struct Case {
        int model, mode, pages;
        bool drives, drive1;
        std::string prefix;
    };
    const Case cases[] = {
        {60, 1, 2, false, false, "2\r"},
        {60, 5, 4, true, true, "4\r"},  // the PC-6001 asks only for the pages
        {62, 1, 1, false, false,
         "\x17\x32"
         "1\x17\x14"
         "1\r\x17\x0a"},
        {62, 2, 3, true, true,
         "\x17\x32"
         "2\x17\x14"
         "3\r\x17\x0a"},
        {62, 3, 2, false, false,
         "\x17\x32"
         "3\x17\x14"
         "2\r\x17\x6e"},
        {62, 4, 2, true, false,
         "\x17\x32"
         "4\x17\x14\r2\r\x17\x6e"},
        {66, 5, 1, true, false,
         "\x17\x32"
         "5\x17\x14"
         "1\r\x17\x6e"},  // drive 1 empty
        {66, 5, 1, false, true,
         "\x17\x32"
         "5\x17\x14\r1\r\x17\x6e"},
        {64, 3, 2, true, true, ""},
        {68, 1, 1, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " mode " << c.mode);
        const AutoStartRequest r{c.model, c.mode, c.pages, run, c.drives, c.drive1};
        bool cut = true;
        EXPECT_EQ(ComposeAutoStart(r, &cut), Bytes(c.prefix + "RUN\r"));
        EXPECT_FALSE(cut);
    }
}

TEST(AutoStart, TheTextEndsAtItsFirstZero) {
    const std::vector<BYTE> cmd = Bytes(std::string("CLOAD\0RUN", 9));
    EXPECT_EQ(ComposeAutoStart({60, 1, 1, cmd}), Bytes("1\rCLOAD"));
}

// The longest prefix and a command that fills the rest exactly fit; one byte more is cut, and
// a pause pair at the edge is cut whole.
TEST(AutoStart, ACommandTooLongIsCutAtAWholeCharacter) {
    const size_t room = AutoStartCapacity - 10;
    bool cut = false;
    std::vector<BYTE> fits(room, 'A');
    EXPECT_EQ(ComposeAutoStart({62, 3, 1, fits, true}, &cut).size(), AutoStartCapacity);
    EXPECT_FALSE(cut);

    std::vector<BYTE> longer(room + 50, 'A');
    EXPECT_EQ(ComposeAutoStart({62, 3, 1, longer, true}, &cut).size(), AutoStartCapacity);
    EXPECT_TRUE(cut);

    std::vector<BYTE> pause_at_edge(room - 1, 'A');
    pause_at_edge.push_back(0x17);
    pause_at_edge.push_back(0x30);
    const std::vector<BYTE> text = ComposeAutoStart({62, 3, 1, pause_at_edge, true}, &cut);
    EXPECT_TRUE(cut);
    EXPECT_EQ(text.size(), AutoStartCapacity - 1);
    EXPECT_EQ(text.back(), 'A');
}

}  // namespace
