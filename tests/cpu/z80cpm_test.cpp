// The z80cpm runner: our CP/M programs pass, the final report line, and the
// errors for a missing or oversized program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

struct Outcome {
    int status;
    std::string out;  // stdout and stderr
};

Outcome RunTool(const std::string& args) {
    const std::string cmd = std::string(Z80CPM_EXE) + " " + args + " 2>&1";
    Outcome r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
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
