// The z80cpm runner: our CP/M programs pass, the final report line, and the
// errors for a missing or oversized program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/run_command.h"

namespace {

using Outcome = testutil::CommandResult;

// Runs z80cpm with args; with_tool false runs args as the whole command.
Outcome RunTool(const std::string& args, bool with_tool = true) {
    return testutil::RunCommand(with_tool ? std::string("timeout 60 ") + Z80CPM_EXE + " " + args : args);
}

const std::string kCpmDir = std::string(HARUNOKI_TEST_BINARY_DIR) + "/cpm/";
const std::regex kReport("\nz80cpm: [0-9]+ T-states in [0-9]+\\.[0-9]{2} s = [0-9]+\\.[0-9]{2} MHz\n$");

TEST(Z80Cpm, SelfTestPassesAndReportsLast) {
    const Outcome r = RunTool(kCpmDir + "selftest.com");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("CRC 275D\r\nPASS\r\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, kReport)) << r.out;
}

TEST(Z80Cpm, BenchWorkloadPasses) {
    const Outcome r = RunTool(kCpmDir + "bench.com");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("PASS"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, kReport)) << r.out;
}

TEST(Z80Cpm, TinyProgramsEndOnWarmBootOrReturn) {
    // LD DE,msg; LD C,9; CALL 5; RET (returns to the 0000 on the stack); msg "hi$"
    const unsigned char prog[] = {0x11, 0x09, 0x01, 0x0E, 0x09, 0xCD, 0x05, 0x00, 0xC9, 'h', 'i', '$'};
    const std::string path = std::string(HARUNOKI_TEST_BINARY_DIR) + "/tiny.com";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(prog, 1, sizeof prog, f);
    std::fclose(f);
    const Outcome r = RunTool(path);
    EXPECT_EQ(r.status, 0);
    // "hi" has no line end, so the report starts on a line of its own.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("hi\nz80cpm: 64 T-states in .*\n"))) << r.out;
}

TEST(Z80Cpm, MissingOrOversizedFileFails) {
    Outcome r = RunTool(std::string(HARUNOKI_TEST_BINARY_DIR) + "/no-such-file.com");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("cannot open"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("T-states"), std::string::npos);

    const std::string big = std::string(HARUNOKI_TEST_BINARY_DIR) + "/big.com";
    FILE* f = std::fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string zeros(0xFE00 - 0x100 + 1, '\0');
    std::fwrite(zeros.data(), 1, zeros.size(), f);
    std::fclose(f);
    r = RunTool(big);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("too large"), std::string::npos) << r.out;

    r = RunTool("");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("usage"), std::string::npos) << r.out;
}

}  // namespace

namespace {

std::string WriteProgram(const std::string& name, const std::string& bytes) {
    const std::string path = std::string(HARUNOKI_TEST_BINARY_DIR) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

}  // namespace

// Programs that never end: each stops with a message and a failure status, within a
// time limit (the old runner looped forever on all of them).
TEST(Z80Cpm, ProgramsThatNeverEndAreStopped) {
    const struct {
        const char* name;
        std::string code;
        const char* options;
        const char* message;
    } cases[] = {
        {"JR $ with a limit", std::string("\x18\xFE", 2), "--max-tstates 1000",
         "stopped: the program had not ended after 1000 T-states (--max-tstates)"},
        {"a loop printing, limit", std::string("\x1E*\x0E\x02\xCD\x05\x00\x18\xF7", 9), "--max-tstates 5000",
         "had not ended after 5000 T-states"},
        {"DI; HALT", std::string("\xF3\x76", 2), "", "stopped: HALT at 0101H with interrupts disabled;"},
        {"DI; HALT beats a limit", std::string("\xF3\x76", 2), "--max-tstates 100000000000",
         "HALT at 0101H with interrupts disabled"},
        {"EI; HALT (nothing interrupts)", std::string("\xFB\x00\x76", 3), "", "stopped: HALT at 0102H;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteProgram("never.com", c.code);
        const Outcome r = RunTool(std::string("timeout 20 ") + Z80CPM_EXE + " " + c.options + " " + path, false);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" T-states in "), std::string::npos) << r.out;
    }
    // The limit leaves a program that ends in time alone.
    const Outcome r = RunTool("--max-tstates 100000000000 " + kCpmDir + "selftest.com");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("PASS"), std::string::npos) << r.out;
}

TEST(Z80Cpm, BadMaxTstatesIsRefused) {
    const std::string path = WriteProgram("never.com", std::string("\x18\xFE", 2));
    for (const char* value : {"0", "-5", "abc", "12x", ""}) {
        SCOPED_TRACE(value);
        const Outcome r = RunTool(std::string("--max-tstates '") + value + "' " + path);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("usage"), std::string::npos) << r.out;
    }
    const Outcome r = RunTool(path + " --max-tstates");
    EXPECT_EQ(r.status, 2) << r.out;
}
