// harunoki-run with a tape on our own diagnostic ROM set: the ROM's load test (CTRL+L)
// takes raw, P6T and recorded images into its buffer byte for byte on every model, at
// normal speed and with BoostUp; its save test (CTRL+S) writes the P6T the writer promises,
// and a second save in the same run goes to a numbered file beside the first.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/test_util.h"
#include "tape/p6tfooter.h"

namespace {

using Result = testutil::CommandResult;

Result RunTool(const std::string& args) { return testutil::RunCommand(std::string(HARUNOKI_RUN_EXE) + " " + args); }

int Word(const std::vector<uint8_t>& m, int addr) { return m[addr] | m[addr + 1] << 8; }

// The tape test's work area (roms/README.md).
constexpr int kBufferAddress = 0xF030, kState = 0xF032, kError = 0xF033, kCount = 0xF034;
constexpr int kDone = 2;

// n bytes of data, different from one position to the next and between two lengths.
std::vector<uint8_t> Data(size_t n) {
    std::vector<uint8_t> d(n);
    for (size_t i = 0; i < n; i++) d[i] = static_cast<uint8_t>(i * 13 + n + (i >> 8));
    return d;
}

// What the ROM's load reads: the two-byte little-endian length, then the data.
std::vector<uint8_t> Tape(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> t = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8)};
    t.insert(t.end(), data.begin(), data.end());
    return t;
}

// The tape as a P6T of one group: the length and the data in blocks of their own, each
// after a short silence and carrier.
std::vector<uint8_t> P6TFile(const std::vector<uint8_t>& tape) {
    P6TFooter footer;
    for (DWORD offset : {0u, 2u}) {
        P6TFooterEntry e;
        e.silence_ms = 300;
        e.pilot_ms = 200;
        e.offset = offset;
        e.size = offset == 0 ? 2 : static_cast<DWORD>(tape.size() - 2);
        footer.entries.push_back(e);
    }
    std::vector<uint8_t> file = tape;
    const std::vector<BYTE> tail = EncodeP6TFooter(footer, static_cast<DWORD>(tape.size()));
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

class RunnerTape : public ::testing::Test {
protected:
    std::string Args(int model, int frames) {
        return "--model " + std::to_string(model) + " --rom-dir " HARUNOKI_DIAGROM " --no-crc --frames " +
               std::to_string(frames);
    }

    // Runs a load of the image and checks the work area and the buffer against data.
    void ExpectLoaded(int model, const std::string& image, int frames, const std::vector<uint8_t>& data,
                      const std::string& more = "") {
        SCOPED_TRACE(image + more + ", " + std::to_string(frames) + " frames");
        const std::string dump = dir / "mem.bin";
        std::filesystem::remove(dump);
        const Result r =
            RunTool(Args(model, frames) + " --tape " + image + " --type '\\x0c' --dump-memory " + dump + more);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<uint8_t> m = testutil::ReadBinary(dump);
        ASSERT_EQ(m.size(), 0x10000u);
        EXPECT_EQ(m[kState], kDone) << "failure code " << int(m[kError]);
        EXPECT_EQ(Word(m, kCount), static_cast<int>(data.size()));
        const int at = Word(m, kBufferAddress);
        ASSERT_GT(at, 0);
        ASSERT_LE(at + data.size(), m.size());
        EXPECT_EQ(std::vector<uint8_t>(m.begin() + at, m.begin() + at + static_cast<long>(data.size())), data);
    }

    testutil::TempDir dir;
};

// A raw image waits 3.4 s of silence and 6.8 s of carrier (612 frames) before its first
// byte, then a byte comes every 10 ms.
TEST_F(RunnerTape, RawAndP6TImagesLoadOnEveryModelAtNormalSpeedAndWithBoostUp) {
    const std::vector<uint8_t> data = Data(300);
    testutil::WriteFile(dir / "t.cas", Tape(data));
    testutil::WriteFile(dir / "t.p6t", P6TFile(Tape(data)));
    for (int model : {60, 62, 66}) {
        SCOPED_TRACE(model);
        ExpectLoaded(model, dir / "t.cas", 1000, data);
        ExpectLoaded(model, dir / "t.p6t", 450, data);
        // BoostUp: the same bytes, and long before the normal speed would have them.
        ExpectLoaded(model, dir / "t.cas", 720, data, " --boost");
        ExpectLoaded(model, dir / "t.p6t", 150, data, " --boost");
    }
}

// The image recorded as a WAV by our encoder (44100 Hz) loads like the image itself.
TEST_F(RunnerTape, ARecordingOfTheImageLoadsTheSameBytes) {
    const std::vector<uint8_t> data = Data(300);
    testutil::WriteFile(dir / "t.cas", Tape(data));
    testutil::WriteFile(dir / "t.p6t", P6TFile(Tape(data)));
    for (const char* image : {"t.cas", "t.p6t"}) {
        SCOPED_TRACE(image);
        const std::string wav = dir / (std::string(image) + ".wav");
        const Result r = RunTool("--p6t-to-wav " + dir / image + " " + wav);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_NE(r.out.find("44100 Hz"), std::string::npos) << r.out;
        ExpectLoaded(60, wav, 1000, data);
    }
}

// The command of the acceptance, as it stands, and the whole 4096-byte buffer: at
// 10 ms a byte after the raw image's 10.2 s lead that takes about 3150 frames.
TEST_F(RunnerTape, TheBufferFillsAtNormalSpeed) {
    const std::vector<uint8_t> most = Data(3000), full = Data(4096);
    testutil::WriteFile(dir / "T.cas", Tape(most));
    ExpectLoaded(60, dir / "T.cas", 3000, most);
    testutil::WriteFile(dir / "full.cas", Tape(full));
    ExpectLoaded(60, dir / "full.cas", 3300, full);
    ExpectLoaded(60, dir / "full.cas", 1200, full, " --boost");
    // ... and its recording.
    const Result r = RunTool("--p6t-to-wav " + dir / "T.cas" + " " + dir / "T.wav");
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectLoaded(60, dir / "T.wav", 3000, most);
}

// The save test writes the length 256 as the ROM sends it (00H 01H) and the bytes i XOR A5H;
// the file is those 258 bytes and a one-block P6T footer of 48 bytes. A second save in the
// same run goes to OUT-2.p6t and the first stays.
TEST_F(RunnerTape, TheKitsSaveWritesTheExpectedP6TAndASecondSaveItsOwnFile) {
    std::vector<uint8_t> expected = {0x00, 0x01};
    for (int i = 0; i < 256; i++) expected.push_back(static_cast<uint8_t>(i ^ 0xA5));
    for (int model : {60, 62, 66}) {
        SCOPED_TRACE(model);
        const std::string out = dir / ("OUT" + std::to_string(model) + ".p6t");
        const std::string second = dir / ("OUT" + std::to_string(model) + "-2.p6t");
        // 0AH waits for the relay to open again before the second request.
        const Result r = RunTool(Args(model, 400) + " --type '\\x13\\n\\x13' --save-tape " + out);
        ASSERT_EQ(r.status, 0) << r.out;
        for (const std::string& path : {out, second}) {
            SCOPED_TRACE(path);
            const std::vector<uint8_t> f = testutil::ReadBinary(path);
            ASSERT_EQ(f.size(), expected.size() + 48);
            EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 258), expected);
            const size_t footer = 258;
            EXPECT_EQ(f[footer], 'P');
            EXPECT_EQ(f[footer + 1], '6');
            EXPECT_EQ(f[footer + 3], 1);  // one block
            const size_t e = footer + 11;
            EXPECT_EQ(f[e], 'T');
            EXPECT_EQ(f[e + 1], 'I');
            EXPECT_EQ(f[e + 19] | f[e + 20] << 8, 1200);  // the ROM asks for 1200 baud
            EXPECT_EQ(Word(f, static_cast<int>(e + 25)), 0);
            EXPECT_EQ(Word(f, static_cast<int>(e + 29)), 258);
            EXPECT_EQ(Word(f, static_cast<int>(f.size() - 4)), 258);
        }
        EXPECT_FALSE(std::filesystem::exists(dir / ("OUT" + std::to_string(model) + "-3.p6t")));
    }
}

}  // namespace
