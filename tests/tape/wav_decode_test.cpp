// Recordings our encoder makes, at the rates, sample sizes, speeds and in the states a user's
// cassette recordings come in, each read back to the original blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "support/test_util.h"
#include "tape/fskencoder.h"
#include "tape/tapewav.h"
#include "tape/wavwriter.h"
#include "wav_test_util.h"

namespace {

// Encodes two known tape blocks to audio, writes them as a WAV file in a temporary folder and
// expects the decoder to give back the same bytes, times and recording properties. A table of
// cases drives the parameterised test: a case sets the encoder's options, the distortion of the
// samples, and the channels and sample format of the file. A separate test writes very short
// blocks at 1200 and 600 baud and expects the decoder to find the right one.
struct Case {
    const char* name;
    int rate;
    WavSampleFormat format;
    double speed = 1.0;
    wavtest::Distortion distortion = {};
    bool invert = false;
    int baud = 1200;
    int channels = 1;
    // Counted from 0 and must be below channels, or no channel gets the signal; with channels 2,
    // live 1 is the right channel.
    int live = 0;  // the channel that carries the signal
    double amplitude = 0.6;
};

// Rows are filled by position, so a row that sets a late field must spell out the ones before it:
// rate48000_8bit_quiet repeats the defaults from speed to live to reach amplitude 0.1. The inner
// braces hold noise, then dc, so {0, 0.3} is an offset without noise.
const Case kCases[] = {
    {"rate22050_16bit", 22050, WavSampleFormat::Pcm16},
    {"rate44100_16bit", 44100, WavSampleFormat::Pcm16},
    {"rate48000_16bit", 48000, WavSampleFormat::Pcm16},
    {"rate22050_8bit", 22050, WavSampleFormat::Pcm8},
    {"rate44100_8bit", 44100, WavSampleFormat::Pcm8},
    {"rate48000_8bit_quiet", 48000, WavSampleFormat::Pcm8, 1.0, {}, false, 1200, 1, 0, 0.1},
    {"rate96000_24bit", 96000, WavSampleFormat::Pcm24},
    {"rate11025_float", 11025, WavSampleFormat::Float},
    {"rate8000_16bit", 8000, WavSampleFormat::Pcm16},
    {"fast4percent", 44100, WavSampleFormat::Pcm16, 1.04},
    {"slow4percent", 44100, WavSampleFormat::Pcm16, 0.96},
    {"fast4percent_22050_8bit", 22050, WavSampleFormat::Pcm8, 1.04},
    {"slow4percent_48000_8bit", 48000, WavSampleFormat::Pcm8, 0.96},
    {"noise", 44100, WavSampleFormat::Pcm16, 1.0, {0.06, 0}},
    {"noise_22050_slow", 22050, WavSampleFormat::Pcm16, 0.96, {0.05, 0}},
    {"dc_offset", 44100, WavSampleFormat::Pcm16, 1.0, {0, 0.3}},
    {"inverted", 44100, WavSampleFormat::Pcm16, 1.0, {}, true},
    {"inverted_noisy_fast_8bit", 22050, WavSampleFormat::Pcm8, 1.04, {0.04, 0.1}, true},
    {"stereo_left_dead", 44100, WavSampleFormat::Pcm16, 1.0, {}, false, 1200, 2, 1},
    {"stereo_right_dead", 48000, WavSampleFormat::Pcm16, 1.0, {}, false, 1200, 2, 0},
    {"baud600", 44100, WavSampleFormat::Pcm16, 1.0, {}, false, 600},
    {"baud600_22050_8bit_slow", 22050, WavSampleFormat::Pcm8, 0.96, {}, false, 600},
    {"baud600_noisy_inverted", 48000, WavSampleFormat::Pcm16, 1.04, {0.05, 0}, true, 600},
};

class WavDecode : public ::testing::TestWithParam<Case> {
protected:
    testutil::TempDir dir;
};

TEST_P(WavDecode, ReadsBackTheRecordedBlocks) {
    const Case& c = GetParam();
    const std::vector<TapeBlock> original = wavtest::SampleBlocks();
    FskEncodeOptions o;
    o.rate = c.rate;
    o.baud = c.baud;
    o.speed = c.speed;
    o.invert = c.invert;
    o.amplitude = c.amplitude;
    std::vector<float> mono = EncodeFsk(original, o);
    // Distorted while still mono, before OnChannel spreads it: the dead channel of a stereo case
    // gets hiss alone, without this noise or offset.
    wavtest::Distort(mono, c.distortion);
    const std::string path = dir / "tape.wav";
    std::string error;
    ASSERT_TRUE(WriteWavFile(path, wavtest::OnChannel(mono, c.channels, c.live), c.channels, c.rate, c.format, error))
        << error;

    std::vector<TapeBlock> blocks;
    TapeDecodeReport report;
    ASSERT_TRUE(DecodeTapeWav(path, blocks, report)) << report.error;
    EXPECT_EQ(report.rate, c.rate);
    EXPECT_EQ(report.channels, c.channels);
    EXPECT_EQ(report.channel, c.live);
    EXPECT_EQ(report.baud, c.baud);
    // Holds for the noisy cases too: the right bytes are not enough, none may be marked doubtful.
    EXPECT_EQ(report.doubtful, 0) << FormatTapeDecodeReport(report, blocks);
    ASSERT_EQ(blocks.size(), original.size()) << FormatTapeDecodeReport(report, blocks);
    for (size_t b = 0; b < blocks.size(); ++b) {
        EXPECT_EQ(blocks[b].data, original[b].data) << "block " << b;
        // The times as the tape ran them, within a few milliseconds.
        const double silence = original[b].silence_ms / c.speed, pilot = original[b].pilot_ms / c.speed;
        // The slack is 8 ms plus 1%: the header's 400 ms of silence at speed 1.04 is expected as
        // 384.6 ms, give or take 11.8. The data block has no silence, so its slack is 8 ms.
        EXPECT_NEAR(blocks[b].silence_ms, silence, 8 + 0.01 * silence) << "block " << b;
        EXPECT_NEAR(blocks[b].pilot_ms, pilot, 8 + 0.01 * pilot) << "block " << b;
    }
}

// The case name becomes the end of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Recordings, WavDecode, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Short blocks whose bits pair up so that they read cleanly at either speed: the speed they
// were recorded at wins.
TEST(WavDecodeSpeed, ShortBlocksAreReadAtTheSpeedTheyWereRecordedAt) {
    const std::vector<std::vector<uint8_t>> datas = {{0x99, 0x66}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00}, {0x33}};
    testutil::TempDir dir;
    for (const auto& data : datas) {
        for (int baud : {1200, 600}) {
            FskEncodeOptions o;
            o.rate = 22050;
            o.baud = baud;
            std::string error;
            // 10 ms of silence and 40 ms of pilot, so there is little signal to tell the baud
            // from.
            ASSERT_TRUE(WriteTapeWav(dir / "short.wav", {{data, 10, 40}}, o, error)) << error;
            std::vector<TapeBlock> blocks;
            TapeDecodeReport report;
            ASSERT_TRUE(DecodeTapeWav(dir / "short.wav", blocks, report)) << report.error;
            EXPECT_EQ(report.baud, baud) << int(data[0]);
            ASSERT_EQ(blocks.size(), 1u) << int(data[0]) << " " << baud;
            EXPECT_EQ(blocks[0].data, data) << baud;
        }
    }
}

}  // namespace
