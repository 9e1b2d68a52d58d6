// Files that are no usable recording are refused with a message, never a crash; a file whose
// header promises more than it holds gives what it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_util.h"
#include "tape/fskencoder.h"
#include "tape/tapewav.h"
#include "tape/wavwriter.h"
#include "wav_test_util.h"

namespace {

void PutLE(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A PCM WAV header with every field given, then the data bytes as they are.
std::string Wav(uint32_t riff_size, int format, int channels, uint32_t rate, int bits, uint32_t data_size,
                const std::string& data) {
    std::string w = "RIFF";
    PutLE(w, riff_size, 4);
    w += "WAVEfmt ";
    PutLE(w, 16, 4);
    PutLE(w, static_cast<uint32_t>(format), 2);
    PutLE(w, static_cast<uint32_t>(channels), 2);
    PutLE(w, rate, 4);
    PutLE(w, rate * static_cast<uint32_t>(channels * bits / 8), 4);
    PutLE(w, static_cast<uint32_t>(channels * bits / 8), 2);
    PutLE(w, static_cast<uint32_t>(bits), 2);
    w += "data";
    PutLE(w, data_size, 4);
    return w + data;
}

// The 16-bit samples of a recording of the sample blocks.
std::string TapeSamples(int rate) {
    FskEncodeOptions o;
    o.rate = rate;
    std::string data;
    for (float s : EncodeFsk(wavtest::SampleBlocks(), o))
        PutLE(data, static_cast<uint32_t>(static_cast<int16_t>(s * 32767)), 2);
    return data;
}

std::string Silence(size_t samples) { return std::string(samples * 2, '\0'); }

struct Hostile {
    const char* name;
    std::string bytes;
    const char* message;  // a part of the error text
};

std::vector<Hostile> HostileFiles() {
    const std::string good = Wav(36 + 2000, 1, 1, 44100, 16, 2000, Silence(1000));
    return {
        {"empty", "", "not a readable WAV file"},
        {"text", "this is no recording at all, only some words", "not a readable WAV file"},
        {"truncated_header", good.substr(0, 30), "not a readable WAV file"},
        {"zero_rate", Wav(36 + 2000, 1, 1, 0, 16, 2000, Silence(1000)), "WAV"},
        {"absurd_rate", Wav(36 + 2000, 1, 1, 4000000, 16, 2000, Silence(1000)), "sample rate"},
        {"low_rate", Wav(36 + 2000, 1, 1, 4000, 16, 2000, Silence(1000)), "sample rate"},
        {"zero_channels", Wav(36 + 2000, 1, 0, 44100, 16, 2000, Silence(1000)), "WAV"},
        {"many_channels", Wav(36 + 2000, 1, 40, 44100, 16, 2000, Silence(1000)), "channels"},
        {"compressed", Wav(36 + 2000, 0x55, 1, 44100, 16, 2000, Silence(1000)), "WAV"},
        {"huge_sizes_silence", Wav(0xFFFFFFFFu, 1, 2, 96000, 16, 0xFFFFFFF0u, Silence(4000)), "no tape data"},
        {"only_silence", good, "no tape data"},
    };
}

class WavHostile : public ::testing::TestWithParam<size_t> {
protected:
    testutil::TempDir dir;
};

TEST_P(WavHostile, IsRefusedWithAMessage) {
    const Hostile h = HostileFiles()[GetParam()];
    SCOPED_TRACE(h.name);
    std::vector<TapeBlock> blocks(1);
    TapeDecodeReport report;
    EXPECT_FALSE(DecodeTapeWavMemory(reinterpret_cast<const uint8_t*>(h.bytes.data()), h.bytes.size(), blocks, report));
    EXPECT_NE(report.error.find(h.message), std::string::npos) << report.error;
    EXPECT_TRUE(blocks.empty());

    const std::string path = dir / "hostile.wav";
    testutil::WriteFile(path, h.bytes);
    TapeDecodeReport from_file;
    EXPECT_FALSE(DecodeTapeWav(path, blocks, from_file));
    EXPECT_NE(from_file.error.find(h.message), std::string::npos) << from_file.error;
    EXPECT_EQ(FormatTapeDecodeReport(from_file, blocks), from_file.error + "\n");
}

INSTANTIATE_TEST_SUITE_P(Files, WavHostile, ::testing::Range<size_t>(0, HostileFiles().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(HostileFiles()[info.param].name);
                         });

TEST(WavHostileFile, AMissingFileIsRefused) {
    std::vector<TapeBlock> blocks;
    TapeDecodeReport report;
    EXPECT_FALSE(DecodeTapeWav("/nonexistent/folder/tape.wav", blocks, report));
    EXPECT_NE(report.error.find("not a readable WAV file"), std::string::npos) << report.error;
}

// Sizes in the header far past the end of the file: the samples that are there are read.
TEST(WavHostileFile, DeclaredSizesPastTheEndReadWhatTheFileHolds) {
    const std::string bytes = Wav(0xFFFFFFFFu, 1, 1, 22050, 16, 0xFFFFFFF0u, TapeSamples(22050));
    std::vector<TapeBlock> blocks;
    TapeDecodeReport report;
    ASSERT_TRUE(DecodeTapeWavMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), blocks, report))
        << report.error;
    const std::vector<TapeBlock> original = wavtest::SampleBlocks();
    ASSERT_EQ(blocks.size(), original.size());
    for (size_t b = 0; b < blocks.size(); ++b) EXPECT_EQ(blocks[b].data, original[b].data) << b;
    EXPECT_EQ(report.doubtful, 0);
}

// A recording cut in the middle of a byte: the blocks up to there, the cut byte counted as
// doubtful and placed where it starts.
TEST(WavHostileFile, ARecordingCutShortGivesItsBeginningAndCountsTheCutByte) {
    const std::string samples = TapeSamples(44100);
    const std::vector<TapeBlock> original = wavtest::SampleBlocks();
    // Into the data block's 101st byte: silence, header, pilot, 100 bytes and a few bits, at 10 ms a byte.
    const double cut_s = 0.4 + 0.3 + 0.16 + 0.12 + 1.004;
    const size_t cut = static_cast<size_t>(cut_s * 44100) * 2;
    const std::string bytes =
        Wav(36 + uint32_t(samples.size()), 1, 1, 44100, 16, uint32_t(samples.size()), samples.substr(0, cut));
    std::vector<TapeBlock> blocks;
    TapeDecodeReport report;
    ASSERT_TRUE(DecodeTapeWavMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), blocks, report))
        << report.error;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].data, original[0].data);
    ASSERT_EQ(blocks[1].data.size(), 101u);
    EXPECT_TRUE(std::equal(blocks[1].data.begin(), blocks[1].data.begin() + 100, original[1].data.begin()));
    ASSERT_EQ(report.doubtful, 1);
    ASSERT_EQ(report.doubtful_at.size(), 1u);
    EXPECT_EQ(report.doubtful_at[0].block, 1);
    EXPECT_EQ(report.doubtful_at[0].index, 100u);
    EXPECT_NEAR(double(report.doubtful_at[0].sample) / 44100, 1.98, 0.005);
    EXPECT_NE(FormatTapeDecodeReport(report, blocks).find("doubtful: block 2 byte 100 at 1.98"), std::string::npos)
        << FormatTapeDecodeReport(report, blocks);
}

}  // namespace
