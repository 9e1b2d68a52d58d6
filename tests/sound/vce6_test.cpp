// The speech device: its ports, the parameter protocol and its status bits, the frames it
// appends at the output rate, the phrase files of every common format, and a saved state
// that goes on with the utterance.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/iobus.h"
#include "core/schedule.h"
#include "machine/portmap.h"
#include "machine/vm62.h"
#include "persistence/ini.h"
#include "sound/phrasefile.h"
#include "sound/snd6.h"
#include "sound/vce6.h"
#include "support/sound_test_util.h"

namespace {

// A multiple of the 10 kHz synthesis rate, so one synthesized sample takes exactly 400 clocks.
constexpr int kClock = 4000000;

struct Voice {
    // sche is declared before vce and so exists when vce takes its address.
    explicit Voice(int rate = 44100, const std::string& folder = "") : sche(kClock), vce(nullptr, MakeDeviceID("VOIC"), &sche) {
        EXPECT_TRUE(vce.Init(rate, folder));
        vce.Reset();
    }
    // Runs the scheduler for the time of n frames at 10 kHz samples.
    void Frames(int n) {
        // Follows the frame size of the mode in force: 100 samples in mode 0 make 40000 clocks,
        // run in 400 steps. With n = 0 no time passes.
        const int clocks = n * vce.GetFrameSize() * (kClock / cD7752::SynthRate);
        for (int done = 0; done < clocks; done += 100) sche.Update(100);
    }
    void Send(std::initializer_list<int> bytes) {
        for (int b : bytes) vce.WriteParam(static_cast<BYTE>(b));
    }
    std::vector<int> Take() {
        std::vector<int> s;
        while (vce.Count() > 0) s.push_back(vce.Get());
        return s;
    }
    // Reads an inner value by way of a saved state. A key that is missing gives an empty string,
    // which matches no expected value.
    std::string Key(const char* key) {
        soundtest::TempIni ini;
        EXPECT_TRUE(vce.DokoSave(&ini.ini));
        std::string v;
        ini.ini.GetString("VOICE", key, v, "");
        return v;
    }
    cSche sche;
    VCE6 vce;
};

TEST(VCE6, PortsAndMirrorsOnTheMk2Map) {
    Voice v;
    PortBus6 bus;
    ASSERT_TRUE(bus.Init(256));
    ASSERT_TRUE(ConnectPortMap(bus, VM62::MainPorts(), {.vce = &v.vce}));
    for (int base : {0xE0, 0xE4, 0xE8, 0xEC}) {
        SCOPED_TRACE(base);
        // Each mirror starts from the same state, so its results cannot come from the group
        // before.
        v.vce.Reset();
        EXPECT_EQ(bus.In(base + 2), 0);
        EXPECT_EQ(bus.In(base + 3), 0);
        bus.Out(base + 2, 0x05);  // mode 5: 240 samples a frame
        EXPECT_EQ(v.vce.GetFrameSize(), 240);
        bus.Out(base + 3, 0xFE);
        // Bit 7 is set while an utterance runs and bit 6 while parameter bytes are wanted.
        EXPECT_EQ(bus.In(base), 0xE0);
        // A header and six parameter bytes complete the frame, and bit 6 drops until the next
        // frame time.
        for (int i = 0; i < 7; i++) bus.Out(base, 0x09);
        EXPECT_EQ(bus.In(base), 0xA0);
        EXPECT_EQ(bus.In(base + 2), 0) << "E2H reads its stored byte, not the mode";
        EXPECT_EQ(bus.In(base + 3), 0);
    }
}

// One step of the protocol: bytes written (or frame times passed), then what is seen.
struct Step {
    const char* what;
    std::vector<int> bytes;
    int frames;  // frame times after the bytes
    int status;
    // Pnum and Fnum are compared as the text of the saved state, so they are strings here.
    const char* pnum;
    const char* fnum;
    const char* buf6;  // ParaBuf6
};

struct Protocol {
    const char* name;
    std::vector<Step> steps;
};

// The upper five bits of a header are the number of frames: 11H >> 3 = 2, 09H >> 3 = 1, and 07H >>
// 3 = 0 ends the utterance after its frame time. Fnum counts the frames still to come, falling
// from 2 to 1 with the six bytes and to 0 with the repeat's single byte. A frame time that finds
// the parameters incomplete stops the speech with status 10H, and later bytes do not revive it.
const Protocol kProtocols[] = {
    {"repeats",
     {{"header n=2", {0x11}, 0, 0xE0, "1", "2", "0x00"},
      {"six bytes", {0x10, 0x20, 0x30, 0x40, 0x50, 0xC1}, 0, 0xA0, "0", "1", "0xC1"},
      {"a byte before the request is ignored", {0x99}, 0, 0xA0, "0", "1", "0xC1"},
      {"frame time", {}, 1, 0xE0, "0", "1", "0xC1"},
      {"the repeat takes one byte", {0xB2}, 0, 0xA0, "0", "0", "0xB2"},
      {"frame time", {}, 1, 0xE0, "0", "0", "0xB2"},
      {"the next header", {0x09}, 0, 0xE0, "1", "1", "0xB2"}}},
    {"end by a small header",
     {{"a frame", {0x09, 0, 0, 0, 0, 0, 0xC0}, 1, 0xE0, "0", "0", "0xC0"},
      {"header 07H and six bytes", {0x07, 0, 0, 0, 0, 0, 0}, 0, 0xA0, "0", "0", "0x00"},
      {"frame time: stopped", {}, 1, 0x20, "0", "0", "0x00"},
      {"no more requests", {}, 3, 0x20, "0", "0", "0x00"}}},
    {"late frame",
     {{"a frame", {0x09, 0, 0, 0, 0, 0, 0xC0}, 1, 0xE0, "0", "0", "0xC0"},
      {"half the next", {0x09, 1, 2}, 1, 0x10, "0", "0", "0xC0"},
      {"stays stopped", {0x09}, 2, 0x10, "0", "0", "0xC0"}}},
    {"too late for the first", {{"nothing sent", {}, 1, 0x10, "0", "0", "0x00"}}},
};

class VCE6Protocol : public ::testing::TestWithParam<Protocol> {};

TEST_P(VCE6Protocol, StatusAndFramesStepByStep) {
    Voice v;
    v.vce.SetMode(0);
    EXPECT_EQ(v.vce.GetStatus(), 0);
    v.vce.Command(0xFE);
    EXPECT_EQ(v.vce.GetStatus(), 0xE0);
    for (const Step& s : GetParam().steps) {
        SCOPED_TRACE(s.what);
        for (int b : s.bytes) v.vce.WriteParam(static_cast<BYTE>(b));
        // Steps with 0 frames are checked straight after their bytes, before the device can take
        // the next frame.
        v.Frames(s.frames);
        EXPECT_EQ(v.vce.GetStatus(), s.status);
        EXPECT_EQ(v.Key("Pnum"), s.pnum);
        EXPECT_EQ(v.Key("Fnum"), s.fnum);
        EXPECT_EQ(v.Key("ParaBuf6"), s.buf6);
    }
}

// Test names may hold only letters, digits and underscores, so the spaces of the case names are
// replaced.
INSTANTIATE_TEST_SUITE_P(Cases, VCE6Protocol, ::testing::ValuesIn(kProtocols), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST(VCE6, RepeatedFramesKeepTheFormants) {
    // A repeat's formant bytes are 0: with a constant amplitude and pitch the synthesized
    // frame continues the same resonance, as when the full frame is sent with zeros.
    Voice a, b;
    for (Voice* v : {&a, &b}) {
        v->vce.SetMode(0);
        v->vce.Command(0xFE);
    }
    // a announces two frames and b one; the parameters are the same.
    a.Send({0x11, 0x38, 0x20, 0, 0, 0x18, 0xC0});
    b.Send({0x09, 0x38, 0x20, 0, 0, 0x18, 0xC0});
    a.Frames(1);
    b.Frames(1);
    // The repeat sends just its amplitude and pitch byte, while b sends a whole frame with zeros
    // for the other five.
    a.Send({0xC0});
    b.Send({0x09, 0, 0, 0, 0, 0, 0xC0});
    a.Frames(1);
    b.Frames(1);
    const std::vector<int> sa = a.Take();
    // 100 samples at 10 kHz last 10 ms, which is 441 samples at 44100 Hz.
    EXPECT_EQ(sa.size(), 2u * 441);
    EXPECT_EQ(sa, b.Take());
}

TEST(VCE6, OtherCommands) {
    Voice v;
    // Neither 05H nor FDH starts an utterance here; both leave 10H in the status.
    v.vce.Command(0x05);
    EXPECT_EQ(v.vce.GetStatus(), 0x10);
    v.vce.Command(0xFD);
    EXPECT_EQ(v.vce.GetStatus(), 0x10);
    v.vce.Command(0xFE);
    v.vce.Command(0xFF);  // stops
    EXPECT_EQ(v.vce.GetStatus() & 0x80, 0);
    // No frame may be added after the stop, even when its time comes.
    v.Frames(2);
    EXPECT_EQ(v.vce.Count(), 0);
    v.vce.SetMode(0);
    EXPECT_EQ(v.vce.GetStatus(), 0);
}

TEST(VCE6, FramesAtEveryRateAndFrameSizeFitTheRing) {
    // m = frame size * rate / 10000 samples a frame; at 96 kHz and 240 samples a frame that
    // is 2304, more than a video frame's 1600 the mixer sizes its sources for.
    struct Case {
        // per_frame is cut to an integer: 240 * 44100 / 10000 = 1058.4 gives 1058.
        int rate, mode, per_frame;
    } cases[] = {{44100, 0, 441}, {44100, 5, 1058}, {96000, 5, 2304}, {96000, 4, 1920}, {8000, 2, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, mode " << c.mode);
        Voice v(c.rate);
        SND6 mixer;
        ASSERT_TRUE(mixer.Init(nullptr, nullptr, c.rate, 1));
        ASSERT_TRUE(mixer.ConnectSource(&v.vce));
        // Must follow ConnectSource, which sizes the ring for the mixer. At 96 kHz that is 2 *
        // 1600 = 3200 samples, too few for the two frames of 2304 that stay unread below.
        ASSERT_TRUE(v.vce.FitRing());
        v.vce.SetMode(static_cast<BYTE>(c.mode));
        v.vce.Command(0xFE);
        v.Send({0x09, 0, 0, 0, 0, 0, 0xF0});
        v.Frames(1);
        v.Send({0x09, 0, 0, 0, 0, 0, 0xF0});
        v.Frames(1);
        EXPECT_EQ(v.vce.Count(), 2 * c.per_frame);
        // The mixer was declared after the device and is destroyed first, so the device gets its
        // own lock back while the mixer's still exists.
        mixer.DisconnectAll();
    }
}

TEST(VCE6, SoundUpdatePadsWithSilenceUpToTheCount) {
    Voice v;
    EXPECT_EQ(v.vce.SoundUpdate(300), 300);
    // 300 samples are already held, more than the 200 asked for, so nothing is added.
    EXPECT_EQ(v.vce.SoundUpdate(200), 0);
    EXPECT_EQ(v.vce.Count(), 300);
    for (int s : v.Take()) ASSERT_EQ(s, 0);
}

TEST(VCE6, VolumeScalesTheFrames) {
    Voice full, half;
    half.vce.SetVolume(50);
    for (Voice* v : {&full, &half}) {
        v->vce.Command(0xFE);
        v->Send({0x09, 0, 0, 0, 0, 0, 0xF0});
        v->Frames(1);
    }
    const std::vector<int> a = full.Take(), b = half.Take();
    ASSERT_EQ(a.size(), b.size());
    // Guards against two silent outputs, which would satisfy the comparison without testing the
    // volume.
    bool sound = false;
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i], b[i] * 2) << i;  // the frame times 8 resp. 4
        sound |= a[i] != 0;
    }
    EXPECT_TRUE(sound);
}

TEST(VCE6, ASavedStateGoesOnWithTheUtteranceSampleForSample) {
    // Unvoiced frames use the noise generator: it is part of the state too.
    const std::vector<std::vector<int>> frames = {
        {0x09, 0x38, 0x20, 0x10, 0x08, 0x18, 0xC1}, {0x0C, 0x40, 0x11, 0x00, 0x00, 0x00, 0xF0},
        {0x09, 0x87, 0x91, 0x00, 0x00, 0x80, 0xA2}, {0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0}};
    // The four headers all announce one frame (08H to 0CH, shifted right by 3, give 1), so seven
    // bytes are a complete frame and the next call starts with a header again.
    auto feed = [&](Voice& v, size_t f) {
        for (int b : frames[f % frames.size()]) v.vce.WriteParam(static_cast<BYTE>(b));
        v.Frames(1);
    };
    Voice a;
    a.vce.SetMode(1);
    a.vce.Command(0xFE);
    for (size_t f = 0; f < 5; f++) feed(a, f);
    a.sche.Update(1234);  // between two frame times
    soundtest::TempIni state;
    ASSERT_TRUE(a.vce.DokoSave(&state.ini));
    // Drops what a made before the save, so both lists begin with the first frame after it.
    a.Take();

    Voice b;
    ASSERT_TRUE(b.vce.DokoLoad(&state.ini));
    b.sche.Update(1234);
    EXPECT_EQ(b.vce.GetStatus(), a.vce.GetStatus());
    std::vector<int> sa, sb;
    for (size_t f = 5; f < 12; f++) {
        feed(a, f);
        feed(b, f);
        for (int x : a.Take()) sa.push_back(x);
        for (int x : b.Take()) sb.push_back(x);
    }
    // Frames 5 to 11 in mode 1: 120 samples at 10 kHz become 529 at 44100 Hz.
    EXPECT_EQ(sa.size(), 7u * 529);
    EXPECT_EQ(sb, sa);
}

TEST(VCE6, AnIdleStateStopsTheFrames) {
    Voice idle;
    soundtest::TempIni state;
    ASSERT_TRUE(idle.vce.DokoSave(&state.ini));
    Voice busy;
    busy.vce.Command(0xFE);
    // The load has to cancel the frame event that the command started. No parameters were sent, so
    // a frame time still pending would end in status 10H instead of 0.
    ASSERT_TRUE(busy.vce.DokoLoad(&state.ini));
    busy.Frames(3);
    EXPECT_EQ(busy.vce.GetStatus(), 0);
    EXPECT_EQ(busy.vce.Count(), 0);
}

// ---- phrase files ----

struct Format {
    const char* name;
    int sf_format, rate, channels;
};

// Covers integer widths from 8 to 32 bits, floating point, one and two channels, and rates below
// and above the output's 44100 Hz.
const Format kFormats[] = {
    {"pcm16_mono_22050", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1},
    {"pcm16_stereo_44100", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
    {"u8_mono_11025", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 1},
    {"pcm24_stereo_48000", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2},
    {"pcm32_mono_8000", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 8000, 1},
    {"float_mono_16000", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 16000, 1},
};

// A 440 Hz tone of frames samples at half scale, the same in every channel.
void WritePhrase(const std::string& path, const Format& f, int frames) {
    SF_INFO info = {};
    info.samplerate = f.rate;
    info.channels = f.channels;
    info.format = f.sf_format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<double> d;
    // Channels are interleaved, and the write below counts frames, each with one value per
    // channel.
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < f.channels; c++) d.push_back(0.5 * std::sin(2 * M_PI * 440 * i / f.rate));
    ASSERT_EQ(sf_writef_double(file, d.data(), frames), frames);
    sf_close(file);
}

class VCE6Phrase : public ::testing::TestWithParam<Format> {};

TEST_P(VCE6Phrase, PlaysAtTheLengthOfItsFrameSize) {
    const Format& f = GetParam();
    testutil::TempDir dir;
    const int frames = f.rate / 2;  // half a second
    WritePhrase(dir / "f42.wav", f, frames);
    // The folder without a separator at its end: the name is joined with one.
    std::string folder = dir / "";
    // Removes the separator that joining with an empty name left at the end.
    folder.pop_back();
    for (int mode : {6, 0}) {
        SCOPED_TRACE(mode);
        Voice v(44100, folder);
        v.vce.SetMode(static_cast<BYTE>(mode));
        // Command 2 plays f42.wav; the digit in the name follows the command.
        v.vce.Command(2);
        // Bit 6 stays clear, since a phrase from a file wants no parameter bytes.
        ASSERT_EQ(v.vce.GetStatus(), 0x80);
        std::vector<int> s;
        // The limit ends the loop if the busy bit never clears; the phrase itself takes about 32
        // frames in either mode.
        for (int i = 0; i < 200 && (v.vce.GetStatus() & 0x80); i++) {
            v.Frames(1);
            // Emptied after each frame, so that a full ring cannot cut samples from the length
            // checked below.
            for (int x : v.Take()) s.push_back(x);
        }
        EXPECT_EQ(v.vce.GetStatus(), 0);
        // Mode 6 (160 samples a frame) plays at the recorded speed, mode 0 (100) in 100/160
        // of the time.
        const size_t expected = static_cast<size_t>(double(frames) * 44100 / f.rate * v.vce.GetFrameSize() / 160);
        EXPECT_EQ(s.size(), expected);
        // Half scale of 16 bits, as 16-bit samples.
        int peak = 0;
        for (int x : s) peak = std::max(peak, std::abs(x));
        // The tolerance leaves room for the 8-bit file, where one step is worth 256.
        EXPECT_NEAR(peak, 16384, 300);
        // In mode 0 the shorter playing time raises the pitch by 160 / 100, to about 704 Hz, so
        // the tone is measured in mode 6 alone.
        if (mode == 6) {
            EXPECT_NEAR(soundtest::MeasureFrequency(s, 44100), 440.0, 3.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, VCE6Phrase, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VCE6, AMissingOrBadPhraseFileGivesNoSpeechAndNoError) {
    testutil::TempDir dir;
    // Command 1 meets this file, which holds no usable recording; for command 0 there is no file
    // at all.
    testutil::WriteFile(dir / "f41.wav", "RIFF\x10\0\0\0WAVEjunk");
    Voice v(44100, dir / "");
    for (int c : {0, 1}) {
        SCOPED_TRACE(c);
        v.vce.Command(static_cast<BYTE>(c));
        EXPECT_EQ(v.vce.GetStatus(), 0);
        v.Frames(2);
        EXPECT_EQ(v.vce.Count(), 0);
    }
}

TEST(PhraseFile, StretchTakesEveryNthSampleOfTheRecording) {
    PhraseRecording rec;
    rec.rate = 10000;
    // Each value is its index times 100, so the results show directly which samples were taken.
    for (int i = 0; i < 10; i++) rec.samples.push_back(i * 100);
    // N = 10 * 20000 / 10000 * 160 / 160 = 20: each sample twice.
    EXPECT_EQ(StretchPhrase(rec, 20000, 160),
              (std::vector<int>{0, 0, 100, 100, 200, 200, 300, 300, 400, 400, 500, 500, 600, 600, 700, 700, 800, 800,
                                900, 900}));
    // N = 10 * 10000 / 10000 * 80 / 160 = 5: every second one.
    EXPECT_EQ(StretchPhrase(rec, 10000, 80), (std::vector<int>{0, 200, 400, 600, 800}));
    EXPECT_TRUE(StretchPhrase(PhraseRecording{}, 44100, 160).empty());
}

}  // namespace
