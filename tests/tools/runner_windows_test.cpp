// harunoki-run's window outputs on our diagnostic ROM set: the whole window with its status
// bar, and the debugger's layout with the register and memory windows printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/run_command.h"
#include "support/test_util.h"
#include "video/pngio.h"

namespace {

using Result = testutil::CommandResult;

Result RunTool(const std::string& args) {
    return testutil::RunCommand(std::string(HARUNOKI_RUN_EXE) + " --model 62 --rom-dir " HARUNOKI_DIAGROM
                                " --no-crc " + args);
}

class RunnerWindowsTest : public ::testing::Test {
protected:
    testutil::TempDir dir;
    const std::string fonts = " --font-dir " HARUNOKI_FONTS;
};

TEST_F(RunnerWindowsTest, HelpListsTheWindowOptions) {
    Result help = RunTool("--help");
    for (const char* option : {"--window-snapshot", "--debug-windows", "--no-status-bar", "--status-text", "--font-dir"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

TEST_F(RunnerWindowsTest, TheWindowHoldsThePictureAndTheStatusBar) {
    struct Case {
        const char* options;
        int width, height;
    } cases[] = {
        {"", 720, 540 + 16},               // scan lines and 4:3, the defaults, then the bar
        {" --no-status-bar", 720, 540},
        {" --debug-windows", 604, 648},    // 360 + 244 wide, 284 + 364 high
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string png = dir / "window.png", snap = dir / "snap.png";
        Result r = RunTool("--frames 30 --snapshot " + snap + " --window-snapshot " + png + c.options + fonts);
        ASSERT_EQ(r.status, 0) << r.out;
        Image8 window, picture;
        ASSERT_TRUE(LoadPng8(png, window));
        EXPECT_EQ(window.width, c.width);
        EXPECT_EQ(window.height, c.height);
        // The picture snapshot stays the picture alone.
        ASSERT_TRUE(LoadPng8(snap, picture));
        EXPECT_EQ(picture.width, 720);
        EXPECT_EQ(picture.height, 540);
        if (c.height == 556) {
            // The bar's last row is grey (palette index 7) and "[TAPE]" draws ink on it.
            int ink = 0;
            for (int x = 0; x < 720; ++x) EXPECT_EQ(window.pixels[555 * 720 + x], 7) << x;
            for (int y = 542; y < 554; ++y)
                for (int x = 2; x < 38; ++x) ink += window.pixels[y * 720 + x] == 15;
            EXPECT_GT(ink, 20);
        }
    }
}

TEST_F(RunnerWindowsTest, DebugWindowsPrintTheRegistersAndMemory) {
    Result r = RunTool("--frames 30 --debug-windows");
    ASSERT_EQ(r.status, 0) << r.out;
    const size_t reg = r.out.find("[REGISTER]\nAF :"), mem = r.out.find("[MEMORY]\nR ");
    ASSERT_NE(reg, std::string::npos) << r.out;
    ASSERT_NE(mem, std::string::npos) << r.out;
    EXPECT_LT(reg, mem);
    EXPECT_NE(r.out.find("\nFLAG:["), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n--------------------------------------\n"), std::string::npos) << r.out;
    // The memory rows from the window's first address, 0000H: the diagnostic ROM's first bytes.
    EXPECT_NE(r.out.find("\n0000:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n0038:"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\n0040:"), std::string::npos) << r.out;
    // A window snapshot needs a frame, unless it is the debugger's layout.
    const std::string png = dir / "w.png";
    EXPECT_EQ(RunTool("--frames 0 --window-snapshot " + png).status, 1);
    EXPECT_EQ(RunTool("--frames 0 --debug-windows --window-snapshot " + png).status, 0);
}

TEST_F(RunnerWindowsTest, StatusTextShowsTheMountedTape) {
    const std::string tape = dir / "GAME.cas";
    {
        std::FILE* f = std::fopen(tape.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 300; ++i) std::fputc(0xD3, f);
        std::fclose(f);
    }
    struct Case {
        std::string options, row;
    } cases[] = {
        // 119 columns in the default 720-dot window: the counter at column 100, "abc" at 116.
        {"", "[TAPE]" + std::string(110, ' ') + "abc"},
        {" --tape " + tape, "[TAPE] GAME.cas" + std::string(85, ' ') + "[00000/00300]   abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Result r = RunTool("--frames 10 --status-text" + c.options);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.rfind("[STATUS]\n" + c.row + "\nharunoki-run: 10 frames", 0), 0u) << r.out;
    }
}

}  // namespace
