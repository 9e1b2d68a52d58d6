// harunoki-run with the diagnostic ROM's speech tests on the mkII and the PC-6601: with
// CTRL+V the chip speaks to the end without error, the WAV holds about a second of speech
// with its energy in the voice band, and two runs write the same file; with CTRL+F it plays
// phrase 0 from the --wave-dir folder at its recorded length.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "sound/wavreader.h"
#include "support/run_command.h"
#include "support/test_util.h"

namespace {

// The speech test's work area (roms/README.md).
constexpr int kFrames = 0xF0FD, kResult = 0xF0FF;
constexpr int kFramesSent = 96;

testutil::CommandResult RunTool(const std::string& args) {
    return testutil::RunCommand(std::string(HARUNOKI_RUN_EXE) + " " + args);
}

std::vector<double> ReadMono(const std::string& path, int& rate) {
    WavReader r;
    EXPECT_TRUE(r.OpenFile(path)) << r.Error();
    rate = r.Rate();
    std::vector<double> s;
    std::vector<float> chunk;
    while (size_t n = r.Read(chunk, 4096))
        for (size_t i = 0; i < n; i++) s.push_back(chunk[i * static_cast<size_t>(r.Channels())]);
    return s;
}

void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> u = 1;
            for (size_t k = 0; k < len / 2; k++, u *= w) {
                const std::complex<double> x = a[i + k], y = a[i + k + len / 2] * u;
                a[i + k] = x + y;
                a[i + k + len / 2] = x - y;
            }
        }
    }
}

class RunnerSpeech : public ::testing::TestWithParam<int> {
protected:
    std::vector<uint8_t> Run(const std::string& wav) {
        const std::string dump = dir / "mem.bin";
        const testutil::CommandResult r =
            RunTool("--model " + std::to_string(GetParam()) + " --rom-dir " HARUNOKI_DIAGROM
                    " --no-crc --frames 200 --type '\\x16' --wav " + wav + " --dump-memory " + dump);
        EXPECT_EQ(r.status, 0) << r.out;
        return testutil::ReadBinary(dump);
    }
    testutil::TempDir dir;
};

TEST_P(RunnerSpeech, TheKitSpeaksInTheVoiceBandTheSameInEveryRun) {
    const std::vector<uint8_t> m = Run(dir / "a.wav");
    ASSERT_EQ(m.size(), 0x10000u);
    EXPECT_EQ(m[kResult], 0) << "the chip reported an error; frames sent: " << int(m[kFrames]);
    EXPECT_EQ(m[kFrames], kFramesSent);

    int rate = 0;
    const std::vector<double> s = ReadMono(dir / "a.wav", rate);
    ASSERT_GT(rate, 0);
    // The chime ends before the key comes; the speech (with the key's short beep before
    // it) is the last sound, after at least 30 ms of silence. Blocks of 10 ms.
    const size_t block = static_cast<size_t>(rate) / 100;
    std::vector<double> rms;
    for (size_t i = 0; i + block <= s.size(); i += block) {
        double e = 0;
        for (size_t k = 0; k < block; k++) e += s[i + k] * s[i + k];
        rms.push_back(std::sqrt(e / static_cast<double>(block)));
    }
    size_t last = rms.size();
    while (last > 0 && rms[last - 1] == 0) last--;
    ASSERT_GT(last, 0u) << "no sound at all";
    last--;
    size_t first = last;
    for (int quiet = 0; first > 0 && quiet < 3; first--) quiet = rms[first - 1] == 0 ? quiet + 1 : 0;
    first += 3;
    const double seconds = static_cast<double>(last + 1 - first) / 100;
    EXPECT_GT(seconds, 0.9);
    EXPECT_LT(seconds, 1.2);

    // Energy in 200 Hz to 3.5 kHz over the speech, in windows of 4096 samples.
    double band = 0, total = 0;
    const size_t n = 4096;
    for (size_t at = (first + 8) * block; at + n <= (last + 1) * block; at += n) {
        std::vector<std::complex<double>> a(s.begin() + static_cast<long>(at), s.begin() + static_cast<long>(at + n));
        Fft(a);
        for (size_t k = 1; k < n / 2; k++) {
            const double f = static_cast<double>(k) * rate / static_cast<double>(n), e = std::norm(a[k]);
            total += e;
            if (f >= 200 && f <= 3500) band += e;
        }
    }
    ASSERT_GT(total, 0);
    EXPECT_GT(band / total, 0.8);

    Run(dir / "b.wav");
    EXPECT_EQ(testutil::ReadBinary(dir / "a.wav"), testutil::ReadBinary(dir / "b.wav"));
}

TEST(RunnerSpeechPC6001, TheKeyDoesNothingWithoutASpeechDevice) {
    testutil::TempDir dir;
    const testutil::CommandResult r = RunTool("--model 60 --rom-dir " HARUNOKI_DIAGROM
                                              " --no-crc --frames 120 --type '\\x16' --dump-memory " + dir / "m.bin");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<uint8_t> m = testutil::ReadBinary(dir / "m.bin");
    ASSERT_EQ(m.size(), 0x10000u);
    EXPECT_EQ(m[kResult], 0) << "the PC-6001's work area has no speech result";
}

TEST(RunnerSpeechNotRun, TheResultReadsFFHUntilTheTestRuns) {
    testutil::TempDir dir;
    const testutil::CommandResult r =
        RunTool("--model 62 --rom-dir " HARUNOKI_DIAGROM " --no-crc --frames 60 --dump-memory " + dir / "m.bin");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<uint8_t> m = testutil::ReadBinary(dir / "m.bin");
    ASSERT_EQ(m.size(), 0x10000u);
    EXPECT_EQ(m[kResult], 0xFF);
}

// A 0.4 s tone of 500 Hz at half scale, 16-bit stereo at 32 kHz.
void WritePhrase(const std::string& path) {
    SF_INFO info = {};
    info.samplerate = 32000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<short> d;
    for (int i = 0; i < 12800; i++)
        for (int c = 0; c < 2; c++) d.push_back(static_cast<short>(16384 * std::sin(2 * M_PI * 500 * i / 32000)));
    ASSERT_EQ(sf_writef_short(f, d.data(), 12800), 12800);
    sf_close(f);
}

TEST_P(RunnerSpeech, APhraseFilePlaysAtItsLength) {
    // The folder named without a separator at its end.
    WritePhrase(dir / "f40.wav");
    std::string folder = dir / "";
    folder.pop_back();
    const std::string dump = dir / "mem.bin", wav = dir / "out.wav";
    testutil::CommandResult r = RunTool("--model " + std::to_string(GetParam()) + " --rom-dir " HARUNOKI_DIAGROM
                                        " --no-crc --frames 150 --type '\\x06' --wave-dir " + folder + " --wav " +
                                        wav + " --dump-memory " + dump);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<uint8_t> m = testutil::ReadBinary(dump);
    ASSERT_EQ(m.size(), 0x10000u);
    EXPECT_EQ(m[kResult], 0);
    int rate = 0;
    const std::vector<double> s = ReadMono(wav, rate);
    // The tone's samples: the phrase at half scale, louder than anything the ROM plays.
    size_t first = s.size(), last = 0;
    for (size_t i = 0; i < s.size(); i++) {
        if (std::abs(s[i]) < 0.3) continue;
        first = std::min(first, i);
        last = i;
    }
    ASSERT_LT(first, last);
    EXPECT_NEAR(static_cast<double>(last - first) / rate, 0.4, 0.01);

    // Without the file: no speech, the ROM sees a chip that did not start, a line says why.
    std::remove((dir / "f40.wav").c_str());
    r = RunTool("--model " + std::to_string(GetParam()) + " --rom-dir " HARUNOKI_DIAGROM
                " --no-crc --frames 150 --type '\\x06' --wave-dir " + folder + " --dump-memory " + dump);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("f40.wav"), std::string::npos) << r.out;
    m = testutil::ReadBinary(dump);
    ASSERT_EQ(m.size(), 0x10000u);
    EXPECT_EQ(m[kResult], 2);
}

INSTANTIATE_TEST_SUITE_P(Models, RunnerSpeech, ::testing::Values(62, 66));

}  // namespace
