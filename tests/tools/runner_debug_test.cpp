// harunoki-run's debugging options end to end: the breakpoint kit placed with --load and
// started with --exec, monitor scripts with --monitor (breakpoints, go, disassembly with the
// kit's symbols from --symbols), and the options' errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/test_util.h"

namespace {

using Result = testutil::CommandResult;

// Runs harunoki-run on a small Z80 program, the kit, loaded and started at D000H, and feeds its
// monitor a script of commands. Kit builds the options, Script writes the commands to a file in
// the fixture's folder, and the tests compare console text, saved files and exit status. One
// script breaks into the kit before it reaches its loop, another finds it already looping after
// the frames. The last tests cover bad options, the order of script and output files, and the help
// text.
Result RunTool(const std::string& args) { return testutil::RunCommand(std::string(HARUNOKI_RUN_EXE) + " " + args); }

// Part of an exact comparison of the whole output below, so a banner changed in the program must
// be changed here as well.
const std::string kBanner =
    "***********************************************\n"
    "* TANPOPO  - monitor mode -                   *\n"
    "*  help 又は ? と入力するとヘルプを表示します *\n"
    "***********************************************\n\n";

class RunnerDebug : public ::testing::Test {
protected:
    testutil::TempDir dir;
    // The symbol file lets scripts name RESULT (D01AH) or LOOP (D016H) instead of giving
    // addresses.
    std::string Kit(int model = 62, int frames = 3) {
        return "--model " + std::to_string(model) + " --rom-dir " HARUNOKI_DIAGROM " --no-crc --frames " +
               std::to_string(frames) + " --load " BPKIT_BIN "@D000 --exec 0xd000 --symbols " BPKIT_SYM;
    }
    std::string Script(const std::string& text) {
        const std::string path = dir.path() + "/script.txt";
        testutil::WriteFile(path, text);
        return path;
    }
};

// A write break is reported at the instruction after the write: LD (RESULT),A is three bytes at
// D00BH, so the kit stops at D00EH. The store is done by then, and the read gives 42H. The second
// g goes on from there to the output on port 1AH. The three models must print the same text.
TEST_F(RunnerDebug, ABreakpointScriptStopsTheKitAndTheRestRunsAtTheBreak) {
    const std::string script = Script(
        "b write RESULT #2\n"
        "g\n"
        "disasm RDAT #3\n"
        "read RESULT\n"
        "b out 0x1a #3\n"
        "g\n"
        "b\n");
    for (int model : {60, 62, 66}) {
        const Result r = RunTool(Kit(model) + " --monitor " + script);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, kBanner +
                             "TNP>b write RESULT #2\n"
                             "ブレークポイント #02 を設定します。[ WRITE : D01AH ]\n"
                             "TNP>g\n"
                             "TNP>\n << Break in D00EH >> Write Memory D01AH\n"
                             "TNP>disasm RDAT #3\n"
                             "D007 3A19D0    LD   A,(DATA)\n"
                             "D00A 3C        INC  A\n"
                             "D00B 321AD0    LD   (RESULT),A\n"
                             "TNP>read RESULT\n"
                             "READ memory [ D01AH ] -> 42  (= 66 | +66 | 01000010B )\n"
                             "TNP>b out 0x1a #3\n"
                             "ブレークポイント #03 を設定します。[ OUT : 1AH ]\n"
                             "TNP>g\n"
                             "TNP>\n << Break in D015H >> Write I/O Port 1AH\n"
                             "TNP>b\n"
                             "    #01  -- なし --\n"
                             "    #02  WRITE   to D01AH\n"
                             "    #03  OUTPUT  to 001AH\n"
                             "    #04  -- なし --\n"
                             "    #05  -- なし --\n"
                             "    #06  -- なし --\n"
                             "    #07  -- なし --\n"
                             "    #08  -- なし --\n"
                             "    #09  -- なし --\n"
                             "    #10  -- なし --\n"
                             "TNP>\n")
            << model;
    }
}

TEST_F(RunnerDebug, WithoutBreakpointsTheScriptRunsAfterTheFrames) {
    const std::string saved = dir.path() + "/result.bin";
    const std::string script = Script("reg hl 0\nt 4\nreg\nS\nsavemem " + saved + " RESULT #1\nb LOOP\ng\n");
    // the script from standard input
    const Result r =
        testutil::RunCommand("cat " + script + " | " + std::string(HARUNOKI_RUN_EXE) + " " + Kit() + " --monitor -");
    // The status of a pipe is that of its last command, so this is the program's and not cat's.
    EXPECT_EQ(r.status, 0) << r.out;
    // The kit ran into its loop during the frames; t 4 runs INC HL, JR, INC HL, JR.
    EXPECT_NE(r.out.find("TNP>t 4\nTNP>reg\nreg  <- 0000\nTNP>S\nD016 23        INC  HL\n"), std::string::npos)
        << r.out;
    // A plain breakpoint stops on the instruction itself, here LOOP at D016H, and the message
    // names no kind of access.
    EXPECT_NE(r.out.find("TNP>g\nTNP>\n << Break in D016H >>\nTNP>\n"), std::string::npos) << r.out;
    EXPECT_EQ(testutil::ReadFile(saved), "\x42");
    EXPECT_EQ(r.out.find("harunoki-run:"), std::string::npos) << "standard output is the console alone";
}

TEST_F(RunnerDebug, AGoWithoutAHitComesBackAfterTheFrames) {
    // The kit does not reach 1234H, so the first g has to end with the two frames; the second runs
    // with the breakpoint cleared. The read shows that the script goes on after both and that the
    // kit has stored its result.
    const Result r = RunTool(Kit(60, 2) + " --monitor " + Script("b 0x1234\ng\nb clear\ng\nread RESULT\n"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Break"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("READ memory [ D01AH ] -> 42"), std::string::npos) << r.out;
}

TEST_F(RunnerDebug, BadOptionsAndFilesFailWithAMessage) {
    const std::string base = "--model 62 --rom-dir " HARUNOKI_DIAGROM " --no-crc --frames 1";
    const std::string big = dir.path() + "/big.bin";
    // 32 bytes: at FFE0H they end at FFFFH and fit, at FFF0H they would end at 1000FH.
    testutil::WriteFile(big, std::string(0x20, 'x'));
    // Status 2 is for an option that is badly written, 1 for a well-formed one whose file or
    // placement fails.
    struct Case {
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {"--load " + big + "@G000", 2, "--load wants FILE@ADDR"},
        {"--load " + big, 2, "--load wants FILE@ADDR"},
        {"--load " + big + "@12345", 2, "--load wants FILE@ADDR"},
        {"--exec 10000", 2, "--exec wants an address in hexadecimal"},
        {"--exec -1", 2, "--exec wants an address in hexadecimal"},
        {"--load " + big + "@FFF0", 1, "32 bytes at FFF0H do not fit below 10000H"},
        {"--load " + dir.path() + "/none.bin@C000", 1, "cannot load"},
        {"--monitor " + dir.path() + "/none.txt", 1, "cannot read the monitor script"},
        {"--symbols " + big, 1, "no NAME EQU value line"},
    };
    for (const Case& c : cases) {
        const Result r = RunTool(base + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
    // A binary ending at FFFFH fits, and --exec takes 0x and bare forms.
    EXPECT_EQ(RunTool(base + " --load " + big + "@ffe0 --exec 0xFFE0").status, 0);
}

TEST_F(RunnerDebug, OutputsOfTheRunComeAfterTheScript) {
    const std::string base = "--model 62 --rom-dir " HARUNOKI_DIAGROM " --no-crc --frames 20";
    const std::string plain = dir.path() + "/plain.png", scripted = dir.path() + "/scripted.png";
    const std::string dump = dir.path() + "/dump.bin";
    ASSERT_EQ(RunTool(base + " --snapshot " + plain).status, 0);
    const Result r = RunTool(base + " --snapshot " + scripted + " --dump-memory " + dump + " --monitor " +
                             Script("write 0xf000 0x5a\n"));
    ASSERT_EQ(r.status, 0) << r.out;
    // The script's write to F000H must not show in the picture, and two runs must give the same
    // PNG byte for byte.
    EXPECT_EQ(testutil::ReadBinary(scripted), testutil::ReadBinary(plain));
    const std::vector<uint8_t> memory = testutil::ReadBinary(dump);
    // The dump is the whole 64 KB address space, so an index is an address; 5AH at F000H shows
    // that the dump is made after the script.
    ASSERT_EQ(memory.size(), 0x10000u);
    EXPECT_EQ(memory[0xF000], 0x5A);
}

TEST_F(RunnerDebug, HelpListsTheDebuggingOptions) {
    const Result help = RunTool("--help");
    // The options are looked for together with their operands, so a reworded help text needs the
    // same change here.
    for (const char* option : {"--load FILE@ADDR", "--exec ADDR", "--symbols FILE", "--monitor FILE|-"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
