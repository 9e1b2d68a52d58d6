// harunoki-run with disks on our own diagnostic ROM set, on every model: the ROM's disk read
// (CTRL+D) takes track 0 of the image into its buffer byte for byte, its write (CTRL+W, typed
// as CTRL+V) changes that sector's data in the file and nothing else, a protected disk or a
// machine without one leaves the file alone and the ROM reports the failure, and the PC-6601
// boots from track 0 sector 1. New blank disks and refused mounts, too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../disk/d88_fixture.h"
#include "support/run_command.h"
#include "support/test_util.h"

namespace {

using Result = testutil::CommandResult;

Result RunTool(const std::string& args) { return testutil::RunCommand(std::string(HARUNOKI_RUN_EXE) + " " + args); }

int Word(const std::vector<uint8_t>& m, int addr) { return m[addr] | m[addr + 1] << 8; }

// The disk test's work area (roms/README.md), shared with the tape test.
constexpr int kBufferAddress = 0xF030, kState = 0xF032, kError = 0xF033, kCount = 0xF034, kKind = 0xF038;
constexpr int kDone = 2, kFailed = 3;
constexpr int kNoDisk = 5, kProtected = 7;

class RunnerDisk : public ::testing::TestWithParam<int> {
protected:
    std::string Base() const {
        return "--model " + std::to_string(GetParam()) + " --rom-dir " + HARUNOKI_DIAGROM + " --no-crc --frames 600";
    }
    std::vector<uint8_t> Run(const std::string& args) {
        const std::string dump = dir_ / "mem.bin";
        const Result r = RunTool(Base() + " " + args + " --dump-memory " + dump);
        EXPECT_EQ(r.status, 0) << r.out;
        return testutil::ReadBinary(dump);
    }
    testutil::TempDir dir_;
};

TEST_P(RunnerDisk, TheReadTestTakesTrackZeroByteForByte) {
    const std::vector<BYTE> image = d88fix::Standard(2, 16);
    testutil::WriteFile(dir_ / "d.d88", image);
    const std::vector<uint8_t> m = Run("--disk " + dir_ / "d.d88" + " --type '\\x04'");
    ASSERT_EQ(m.size(), 0x10000u);
    EXPECT_EQ(m[kState], kDone);
    EXPECT_EQ(m[kError], 0);
    EXPECT_EQ(m[kKind], 3);
    EXPECT_EQ(Word(m, kCount), 4096);
    const int buffer = Word(m, kBufferAddress);
    for (int r = 1; r <= 16; r++) {
        const std::vector<uint8_t> got(m.begin() + buffer + (r - 1) * 256, m.begin() + buffer + r * 256);
        ASSERT_EQ(got, d88fix::Pattern(256, r)) << "sector " << r;
    }
    EXPECT_EQ(testutil::ReadBinary(dir_ / "d.d88"), image);
}

TEST_P(RunnerDisk, TheWriteTestChangesOnlyItsSectorsData) {
    const std::vector<BYTE> image = d88fix::Standard(2, 16);
    testutil::WriteFile(dir_ / "w.d88", image);
    const std::vector<uint8_t> m = Run("--disk " + dir_ / "w.d88" + " --type '\\x12'");
    EXPECT_EQ(m[kState], kDone);
    EXPECT_EQ(m[kKind], 4);
    EXPECT_EQ(Word(m, kCount), 256);
    std::vector<BYTE> expected = image;
    const size_t at = d88fix::DataOffset(image, 2, 1);
    for (int i = 0; i < 256; i++) expected[at + static_cast<size_t>(i)] = static_cast<BYTE>(i ^ 0x5A);
    EXPECT_EQ(testutil::ReadBinary(dir_ / "w.d88"), expected);
}

struct Refusal {
    const char* name;
    BYTE header_protect;
    const char* option;
    int error;
};

TEST_P(RunnerDisk, AProtectedDiskKeepsItsFileAndTheRomReportsTheFailure) {
    for (const Refusal& c : {Refusal{"write-protected image", 0x10, "", kProtected},
                             Refusal{"--disk-readonly", 0, "--disk-readonly", kProtected}}) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> image = d88fix::Standard(2, 16, c.header_protect);
        testutil::WriteFile(dir_ / "p.d88", image);
        const std::vector<uint8_t> m = Run("--disk " + dir_ / "p.d88" + " " + c.option + " --type '\\x12'");
        EXPECT_EQ(m[kState], kFailed);
        EXPECT_EQ(m[kError], c.error);
        EXPECT_EQ(testutil::ReadBinary(dir_ / "p.d88"), image);
    }
}

TEST_P(RunnerDisk, WithoutADiskTheReadFails) {
    const std::vector<uint8_t> m = Run("--type '\\x04'");
    EXPECT_EQ(m[kState], kFailed);
    EXPECT_EQ(m[kError], kNoDisk);
}

// A new disk reads back as a formatted one: every byte FFH.
TEST_P(RunnerDisk, ANewDiskIsCreatedFormattedAndMounted) {
    const std::vector<uint8_t> m = Run("--new-disk " + dir_ / "new.d88" + " --type '\\x04'");
    EXPECT_EQ(m[kState], kDone);
    const int buffer = Word(m, kBufferAddress);
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + buffer, m.begin() + buffer + 4096), std::vector<uint8_t>(4096, 0xFF));
    EXPECT_EQ(std::filesystem::file_size(dir_ / "new.d88"), 0x2B0u + 40 * 16 * 272);
}

INSTANTIATE_TEST_SUITE_P(Models, RunnerDisk, testing::Values(60, 62, 66));

// The PC-6601's boot test loads track 0 sector 1 and runs it: here a sector that stores A5H
// at F0C0H and stays in a loop.
TEST(RunnerDiskBoot, ThePC6601RunsTheFirstSectorOfTrackZero) {
    testutil::TempDir dir;
    std::vector<BYTE> image = d88fix::Standard(1, 16);
    const std::vector<BYTE> code = {0x3E, 0xA5, 0x32, 0xC0, 0xF0, 0x18, 0xFE};
    std::copy(code.begin(), code.end(), image.begin() + static_cast<long>(d88fix::DataOffset(image, 0, 1)));
    testutil::WriteFile(dir / "boot.d88", image);
    const Result r = RunTool(std::string("--model 66 --rom-dir ") + HARUNOKI_DIAGROM + " --no-crc --frames 300 --disk " +
                             dir / "boot.d88" + " --type '\\x02' --dump-memory " + dir / "m.bin");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<uint8_t> m = testutil::ReadBinary(dir / "m.bin");
    EXPECT_EQ(m[0xF0C0], 0xA5);
    EXPECT_EQ(m[kKind], 5);
}

struct BadRun {
    const char* name;
    std::string args;
    const char* message;
};

// Refused mounts and new disks end the run with a message that says why.
TEST(RunnerDiskErrors, RefusedDisksEndTheRunWithAReason) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "short.d88", std::vector<uint8_t>(16, 0));
    testutil::WriteFile(dir / "ok.d88", d88fix::Standard(1, 1));
    testutil::WriteFile(dir / "taken.d88", std::string("mine"));
    const std::string base = std::string("--model 62 --rom-dir ") + HARUNOKI_DIAGROM + " --no-crc --frames 1 ";
    for (const BadRun& c : {
             BadRun{"not an image", "--disk " + dir / "short.d88", "too short"},
             BadRun{"missing", "--disk " + dir / "none.d88", "cannot"},
             BadRun{"the same file twice", "--disk " + dir / "ok.d88" + " --disk " + dir / "ok.d88", "already mounted in drive 1"},
             BadRun{"a new disk over a file", "--new-disk " + dir / "taken.d88", "exists already"},
             BadRun{"five disks", "--disk a --disk b --disk c --disk d --disk e", "at most 4"},
             BadRun{"an unknown format", "--new-disk " + dir / "x.d88" + " --disk-format 2hd", "bad argument: --disk-format"},
         }) {
        SCOPED_TRACE(c.name);
        const Result r = RunTool(base + c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    EXPECT_EQ(testutil::ReadFile(dir / "taken.d88"), "mine");
    EXPECT_FALSE(std::filesystem::exists(dir / "x.d88"));
}

}  // namespace
