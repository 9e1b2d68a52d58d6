// harunoki-run on our own diagnostic ROM set: every model boots, counts timer interrupts,
// echoes auto-typed keys into text memory and writes a snapshot; bad ROM folders fail with
// the error's text.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/test_util.h"

namespace {

using Result = testutil::CommandResult;

Result RunTool(const std::string& args) { return testutil::RunCommand(std::string(HARUNOKI_RUN_EXE) + " " + args); }

using testutil::ReadBinary;

int Word(const std::vector<uint8_t>& m, int addr) { return m[addr] | m[addr + 1] << 8; }

// The diagnostic ROM's work area (see roms/diag/diag.asm).
constexpr int kSignature = 0xF000, kModel = 0xF010, kTicks = 0xF012, kKeyCount = 0xF01C, kCursor = 0xF01E;

// The key codes echoed after the prompt.
std::vector<uint8_t> Echo(const std::vector<uint8_t>& m, int count) {
    const int at = Word(m, kCursor);
    return std::vector<uint8_t>(m.begin() + at, m.begin() + at + count);
}

class RunnerTest : public ::testing::Test {
protected:
    testutil::TempDir dir;
    std::string Args(int model, int frames) {
        return "--model " + std::to_string(model) + " --rom-dir " HARUNOKI_DIAGROM " --no-crc --frames " +
               std::to_string(frames);
    }
};

TEST_F(RunnerTest, EveryModelBootsCountsTimerTicksAndEchoesTypedKeys) {
    for (int model : {60, 62, 66}) {
        const std::string dump = dir / "mem.bin", png = dir / "snap.png";
        Result r = RunTool(Args(model, 240) + " --type 'HELLO\\r' --dump-memory " + dump + " --snapshot " + png);
        ASSERT_EQ(r.status, 0) << r.out;
        // The last line, exactly in its form.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m,
                                      std::regex("harunoki-run: 240 frames, 4\\.00 s emulated in [0-9]+\\.[0-9]{2} s = "
                                                 "[0-9]+\\.[0-9]{2}x real time\\n$")))
            << r.out;

        std::vector<uint8_t> mem = ReadBinary(dump);
        ASSERT_EQ(mem.size(), 0x10000u);
        EXPECT_EQ(std::string(mem.begin() + kSignature, mem.begin() + kSignature + 16), "HARUNOKI DIAGROM");
        EXPECT_EQ(mem[kModel], model);
        // 8192 clocks per tick: 4 s give 1950 ticks on the PC-6001 (3993600 Hz), 1953 on the others.
        EXPECT_NEAR(Word(mem, kTicks), model == 60 ? 1950 : 1953, 5) << model;
        EXPECT_EQ(mem[kKeyCount], 6) << model;
        EXPECT_EQ(Echo(mem, 6), (std::vector<uint8_t>{'H', 'E', 'L', 'L', 'O', 0x0D})) << model;
        std::ifstream snapshot(png, std::ios::binary);
        EXPECT_TRUE(snapshot.good()) << model;
    }
}

TEST_F(RunnerTest, ShiftJisFileTypesTheMachineCodes) {
    struct Case {
        std::string text;
        std::vector<uint8_t> codes;
    } cases[] = {
        // が: か and the voiced mark; ヴ: ウ and the mark; CR LF: one RETURN.
        {"\x82\xaa\x83\x94\r\n", {0x96, 0xDE, 0xB3, 0xDE, 0x0D}},
        // 月 is graphic character 01H: 14H, then 01H + 30H. TAB is kept.
        {"\x8c\x8e\t\r", {0x14, 0x31, 0x09, 0x0D}},
    };
    for (const Case& c : cases) {
        const std::string text = dir / "text.txt", dump = dir / "mem.bin";
        testutil::WriteFile(text, c.text);
        Result r = RunTool(Args(60, 240) + " --type-file " + text + " --dump-memory " + dump);
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<uint8_t> mem = ReadBinary(dump);
        ASSERT_EQ(mem.size(), 0x10000u);
        EXPECT_EQ(mem[kKeyCount], c.codes.size());
        EXPECT_EQ(Echo(mem, static_cast<int>(c.codes.size())), c.codes);
    }
}

TEST_F(RunnerTest, SnapshotIsAPaletteImageOfTheDefaultLayout) {
    const std::string png = dir / "snap.png";
    ASSERT_EQ(RunTool(Args(62, 30) + " --snapshot " + png).status, 0);
    if (std::system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
    FILE* p = popen(("identify -format '%w %h %[type]' " + png).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256] = {};
    fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    EXPECT_EQ(std::string(buf).substr(0, 7), "720 540");  // scan lines and 4:3, the defaults
}

TEST_F(RunnerTest, BadRomFoldersFailWithTheErrorText) {
    Result missing = RunTool("--model 60 --rom-dir " + dir.path() + " --frames 1");
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.out.find("ROMイメージが見つかりません"), std::string::npos) << missing.out;

    Result crc = RunTool("--model 60 --rom-dir " HARUNOKI_DIAGROM " --frames 1");  // not the real CRCs
    EXPECT_NE(crc.status, 0);
    EXPECT_NE(crc.out.find("ROMイメージのCRCが不正です"), std::string::npos) << crc.out;

    // A BASIC ROM that is too short.
    testutil::WriteFile(dir / "BASICROM.60", std::string(100, '\0'));
    testutil::WriteFile(dir / "CGROM60.60", std::string(4096, '\0'));
    Result size = RunTool("--model 60 --no-crc --rom-dir " + dir.path() + " --frames 1");
    EXPECT_NE(size.status, 0);
    EXPECT_NE(size.out.find("ROMイメージのサイズが不正です"), std::string::npos) << size.out;
    EXPECT_NE(size.out.find("ファイル: " + dir.path() + "BASICROM.60 (100 バイト、必要なサイズ 16384 バイト)"),
              std::string::npos)
        << size.out;

    EXPECT_NE(RunTool("--model 61 --rom-dir x --frames 1").status, 0);
    EXPECT_NE(RunTool("--model 60 --frames 1").status, 0);
}

// Frequency of the samples from the zero crossings: upward crossings per second.
double Frequency(const std::vector<int16_t>& s, size_t from, size_t to, int rate) {
    int crossings = 0;
    size_t first = 0, last = 0;
    // The PSG's square wave is unipolar: measure against its own mean.
    long long sum = 0;
    for (size_t i = from; i < to; ++i) sum += s[i];
    const double mean = double(sum) / double(to - from);
    for (size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < mean && s[i] >= mean) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return double(crossings - 1) * rate / double(last - first);
}

std::vector<int16_t> ReadWavSamples(const std::string& path, int& rate) {
    std::vector<uint8_t> f = ReadBinary(path);
    rate = 0;
    if (f.size() < 44 || std::string(f.begin(), f.begin() + 4) != "RIFF") return {};
    rate = f[24] | f[25] << 8 | f[26] << 16 | f[27] << 24;
    std::vector<int16_t> s((f.size() - 44) / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(f[44 + 2 * i] | f[45 + 2 * i] << 8);
    return s;
}

TEST_F(RunnerTest, ChimeToneHasThePsgFrequency) {
    // The chime's first note: channel A, period 284, for 244 timer ticks from the tick the
    // ROM records at F02BH. Frequency = PSG clock / (16 x 284).
    struct Case {
        int model;
        double cpu_clock, expected_hz;
    } cases[] = {{60, 3993600, 1996800.0 / (16 * 284)}, {62, 4000000, 2000000.0 / (16 * 284)}};
    for (const Case& c : cases) {
        const std::string dump = dir / "mem.bin", wav = dir / "sound.wav";
        Result r = RunTool(Args(c.model, 120) + " --wav " + wav + " --dump-memory " + dump);
        ASSERT_EQ(r.status, 0) << r.out;
        int rate = 0;
        std::vector<int16_t> samples = ReadWavSamples(wav, rate);
        ASSERT_EQ(rate, 44100);
        EXPECT_NEAR(double(samples.size()), 2.0 * rate, 1.0);  // 120 frames: two seconds
        std::vector<uint8_t> mem = ReadBinary(dump);
        const int t0 = Word(mem, 0xF02B);
        ASSERT_GT(t0, 0);
        const double start_s = t0 * 8192.0 / c.cpu_clock;
        const size_t from = static_cast<size_t>((start_s + 0.05) * rate),
                     to = static_cast<size_t>((start_s + 0.45) * rate);
        ASSERT_LT(to, samples.size());
        EXPECT_NEAR(Frequency(samples, from, to, rate), c.expected_hz, c.expected_hz * 0.005) << c.model;
        // Silence once the chime is over.
        const size_t quiet = static_cast<size_t>((start_s + 1.0) * rate);
        for (size_t i = quiet + 1; i < samples.size(); ++i) ASSERT_EQ(samples[i], samples[quiet]) << i;
    }
}

TEST_F(RunnerTest, CtrlPPrintsALineIntoThePrinterFile) {
    const std::string printer = dir / "printer.txt";
    testutil::WriteFile(printer, "kept\n");
    Result r = RunTool(Args(62, 180) + " --type '\\x10' --printer " + printer);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(testutil::ReadFile(printer), "kept\nHARUNOKI DIAGNOSTIC ROM PRINTER TEST\r\n");
}

// --help and --version print and end with 0 before anything else is looked at; the help
// lists every option the runner takes.
TEST_F(RunnerTest, HelpListsEveryOptionAndVersionPrints) {
    for (const char* args : {"--help", "-h", "--model 61 --help"}) {
        Result help = RunTool(args);
        EXPECT_EQ(help.status, 0) << args;
        for (const char* option : {"--model", "--rom-dir", "--no-crc", "--frames", "--snapshot", "--dump-memory",
                                   "--type", "--type-file", "--wav", "--printer", "--tape", "--save-tape", "--boost",
                                   "--wave-dir", "--tape-to-p6t", "--p6t-to-wav", "--disk", "--new-disk",
                                   "--disk-format", "--disk-readonly", "--help", "--version"})
            EXPECT_NE(help.out.find(option), std::string::npos) << args << " does not list " << option;
    }
    Result version = RunTool("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("harunoki-run ", 0), 0u) << version.out;
    EXPECT_NE(version.out.find_first_of("0123456789"), std::string::npos) << version.out;
    EXPECT_EQ(RunTool("--frames").status, 2);  // a usage error stays one
}

}  // namespace

namespace {

// Every output the runner cannot write ends it with status 1 and a line naming the file;
// a full disk (/dev/full) shows only when the data is flushed. Snapshots are written
// through a rename and never target a device here.
TEST_F(RunnerTest, AnOutputThatCannotBeWrittenFailsTheRun) {
    const std::string missing = dir / "no/such/folder";
    const struct {
        const char* options;
        std::string target;
        std::string message;
    } cases[] = {
        {"--wav", "/dev/full", "harunoki-run: cannot write /dev/full: No space left on device\n"},
        {"--wav", missing + "/a.wav", "harunoki-run: cannot write " + missing + "/a.wav: "},
        {"--dump-memory", "/dev/full", "harunoki-run: cannot write /dev/full: No space left on device\n"},
        {"--dump-memory", dir.folder(), "harunoki-run: cannot write " + dir.folder() + ": Is a directory\n"},
        {"--snapshot", missing + "/s.png", "harunoki-run: cannot write " + missing + "/s.png"},
        {"--type '\\x10' --printer", "/dev/full",
         "printer: cannot write /dev/full: No space left on device\nharunoki-run: printer output lost: /dev/full\n"},
        {"--type '\\x10' --printer", missing + "/p.txt",
         "printer: cannot open " + missing + "/p.txt: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + c.target);
        Result r = RunTool(Args(62, 180) + " " + c.options + " " + c.target);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

}  // namespace
