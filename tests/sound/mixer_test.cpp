/*
 * Tests the mixer SND6 with constant-valued sources, so that a sum read back shows which sources
 * took part. Sources are connected, filled by SoundUpdate or Put, and mixed into the mixer's own
 * ring, from which Read, Get or FillAudio takes the samples; a second ring may capture the same
 * mix. The ring sizes follow from the sample rate and the buffer count, so Init comes before
 * ConnectSource, which gives the source its ring. The later tests cover the host's audio fill and
 * a rate change with sources connected.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "sound/snd6.h"
#include "sound/snddev.h"

namespace {

// Produces a constant. As the first source, SoundUpdate(0) yields `per_frame` samples; any
// source asked for a positive count fills itself up to that count, like the tape and
// speech sources do.
class ConstSource : public SndDev {
public:
    // The device's own rate is set here; the ring gets its size when the mixer connects the
    // source.
    explicit ConstSource(int value, int per_frame = 0) : value(value), per_frame(per_frame) { Init(44100); }
    int SoundUpdate(int count) override {
        if (count == 0) count = per_frame;
        // A first source adds count samples to what it holds, another one only tops up: with 5
        // held and count 20 it puts 15.
        int n = count - (first ? 0 : Count());
        if (n > Free()) n = Free();
        for (int i = 0; i < n; i++) Put(value);
        calls++;
        // n is negative when more than count is already held; the loop then puts nothing and the
        // result is 0.
        return n < 0 ? 0 : n;
    }
    int value, per_frame;
    bool first = false;
    int calls = 0;
};

void DummyCallback(void*, int16_t*, int) {}

TEST(Mixer, InitSizesRingsAndHostBufferFromRateAndBuffer) {
    struct Case {
        // host is a sixtieth of a second, rate / 60 cut to an integer, and ring is 2 * buffer *
        // host: 11025 / 60 = 183, then 2 * 2 * 183 = 732. Rates and buffer counts out of range
        // fall back to 44100 and 1.
        int rate, buffer, want_rate, want_buffer, host, ring;
    } cases[] = {
        {44100, 1, 44100, 1, 735, 1470},       {22050, 1, 22050, 1, 367, 734},   {11025, 2, 11025, 2, 183, 732},
        {0, 1, 44100, 1, 735, 1470},           {-22050, 1, 44100, 1, 735, 1470}, {INT_MAX, 1, 44100, 1, 735, 1470},
        {44100, 0, 44100, 1, 735, 1470},       {22050, -4, 22050, 1, 367, 734},  {44100, 100000, 44100, 1, 735, 1470},
        {44100, INT_MIN, 44100, 1, 735, 1470},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, buffer " << c.buffer);
        SND6 snd;
        int user = 0;
        ASSERT_TRUE(snd.Init(&user, DummyCallback, c.rate, c.buffer));
        EXPECT_EQ(snd.GetSampleRate(), c.want_rate);
        EXPECT_EQ(snd.GetBufferSize(), c.want_buffer);
        EXPECT_EQ(snd.GetHostSamples(), c.host);
        EXPECT_EQ(snd.Size(), c.ring);
        EXPECT_EQ(snd.GetCallback(), &DummyCallback);
        EXPECT_EQ(snd.GetCallbackUser(), &user);
        ConstSource s(1);
        ASSERT_TRUE(snd.ConnectSource(&s));
        EXPECT_EQ(s.Size(), c.ring);
    }
}

TEST(Mixer, ThreeSlotsOnly) {
    SND6 snd;
    ASSERT_TRUE(snd.Init(nullptr, nullptr, 44100, 1));
    ConstSource a(1), b(2), c(3), d(4);
    EXPECT_FALSE(snd.ConnectSource(nullptr));
    EXPECT_TRUE(snd.ConnectSource(&a));
    EXPECT_FALSE(snd.ConnectSource(&a));  // twice would read it twice per sample
    EXPECT_TRUE(snd.ConnectStream(&b));
    EXPECT_TRUE(snd.ConnectSource(&c));
    EXPECT_FALSE(snd.ConnectSource(&d));
    EXPECT_EQ(snd.GetSource(0), &a);
    EXPECT_EQ(snd.GetSource(2), &c);
    EXPECT_EQ(snd.GetSource(3), nullptr);
    // Connected sources share the mixer's lock.
    EXPECT_EQ(&a.SoundLock(), &snd.SoundLock());
    // Disconnecting also gives a source its own lock back, which the next line sees as a different
    // address.
    snd.DisconnectAll();
    EXPECT_NE(&a.SoundLock(), &snd.SoundLock());
    EXPECT_EQ(snd.GetSource(0), nullptr);
}

TEST(Mixer, SumsScalesByMasterVolumeAndClips) {
    struct Case {
        int value, volume, want;
    } cases[] = {
        {32767, 100, 32767},  // 3 x full scale clips
        {-32768, 100, -32768}, {10000, 100, 30000},
        {10000, 70, 21000},    {-10001, 50, -15001},   // -30003 * 50 / 100, toward zero
        {10000, 150, 30000},                           // volume clamped to 100
        {10000, -5, 0},        {INT_MAX, 100, 32767},  // no overflow in the sum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.volume);
        SND6 snd;
        ASSERT_TRUE(snd.Init(nullptr, nullptr, 44100, 1));
        snd.SetVolume(c.volume);
        ConstSource a(c.value), b(c.value), s3(c.value);
        a.first = true;
        ASSERT_TRUE(snd.ConnectSource(&a) && snd.ConnectSource(&b) && snd.ConnectSource(&s3));
        a.SoundUpdate(10);
        b.SoundUpdate(10);
        s3.SoundUpdate(10);
        cRing capture;
        capture.InitBuffer(100);
        // The request for 100 is cut to the 10 samples the sources hold.
        EXPECT_EQ(snd.Mix(100, &capture), 10);
        EXPECT_EQ(snd.Count(), 10);
        EXPECT_EQ(capture.Count(), 10);
        int16_t out[10];
        snd.Read(out, 10);
        for (int16_t v : out) EXPECT_EQ(v, c.want);
        // The capture ring gets the finished value, after volume and clipping, as the host does.
        EXPECT_EQ(capture.Get(), c.want);
    }
}

TEST(Mixer, MixTakesTheFullestSourceAndEmptySourcesAddNothing) {
    SND6 snd;
    ASSERT_TRUE(snd.Init(nullptr, nullptr, 44100, 1));
    snd.SetVolume(100);
    ConstSource a(100), b(1000);
    ASSERT_TRUE(snd.ConnectSource(&a) && snd.ConnectSource(&b));
    for (int i = 0; i < 5; i++) a.Put(100);
    for (int i = 0; i < 3; i++) b.Put(1000);
    EXPECT_EQ(snd.Mix(4, nullptr), 4);  // at most count
    int16_t out[6];
    snd.Read(out, 6);  // 4 mixed, then 0 from the empty ring
    EXPECT_EQ(std::vector<int16_t>(out, out + 6), (std::vector<int16_t>{1100, 1100, 1100, 100, 0, 0}));
    // One sample is left: a held 5, and the first mix took 4.
    EXPECT_EQ(snd.Mix(10, nullptr), 1);
}

TEST(Mixer, FeedDrivesTheFirstSourceAndBringsTheOthersLevel) {
    SND6 snd;
    ASSERT_TRUE(snd.Init(nullptr, nullptr, 44100, 1));
    snd.SetVolume(100);
    ConstSource psg(10, 735), tape(1);
    psg.first = true;
    ASSERT_TRUE(snd.ConnectSource(&psg) && snd.ConnectSource(&tape));
    // Asked for 0, psg makes its own 735 samples; tape is then asked for as many as psg holds, so
    // both run level and are emptied by the mix.
    EXPECT_EQ(snd.Feed(0, nullptr), 735);
    EXPECT_EQ(tape.calls, 1);
    EXPECT_EQ(snd.Count(), 735);
    EXPECT_EQ(snd.Get(), 11);
    EXPECT_EQ(psg.Count(), 0);
    EXPECT_EQ(tape.Count(), 0);

    cRing capture;
    capture.InitBuffer(1000);
    // Drops the 734 samples still held after the Get above, so that the next feed starts from an
    // empty ring.
    snd.Clear();
    EXPECT_EQ(snd.Feed(20, &capture), 20);
    EXPECT_EQ(capture.Count(), 20);

    SND6 empty;
    ASSERT_TRUE(empty.Init(nullptr, nullptr, 44100, 1));
    EXPECT_EQ(empty.Feed(0, nullptr), 0);
}

TEST(Mixer, AudioFillProducesTheShortfallOrSilenceWhileCapturing) {
    struct Case {
        int held;
        bool capturing;
    } cases[] = {{0, false}, {300, false}, {735, false}, {1000, false}, {0, true}, {300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held << (c.capturing ? " capturing" : ""));
        SND6 snd;
        ASSERT_TRUE(snd.Init(nullptr, nullptr, 44100, 1));
        snd.SetVolume(100);
        // With per_frame 0, psg would make nothing if asked for 0 samples, so the value 8 (7 + 1)
        // proves that the fill asked for a positive count.
        ConstSource psg(7, 0), tape(1);
        psg.first = true;
        ASSERT_TRUE(snd.ConnectSource(&psg) && snd.ConnectSource(&tape));
        for (int i = 0; i < c.held; i++) snd.Put(1000);

        std::vector<int16_t> stream(735, 0x5555);  // whatever the host left there
        // The result counts the samples held beforehand, not those produced for the shortfall: 300
        // held gives 300 although all 735 places are written.
        EXPECT_EQ(snd.FillAudio(stream.data(), 735, c.capturing), std::min(c.held, 735));
        for (int i = 0; i < 735; i++) {
            const int want = i < c.held ? 1000 : c.capturing ? 0 : 8;
            ASSERT_EQ(stream[i], want) << i;
        }
        EXPECT_EQ(snd.Count(), std::max(0, c.held - 735));
        // A full ring needs no production, and capturing forbids it, since the source's samples
        // would otherwise be used up outside the capture.
        EXPECT_EQ(psg.calls, (c.held < 735 && !c.capturing) ? 1 : 0);
    }
}

TEST(Mixer, AudioFillWithTheLayersOwnShortfall) {
    SND6 snd;
    ASSERT_TRUE(snd.Init(nullptr, nullptr, 44100, 1));
    for (int i = 0; i < 5; i++) snd.Put(1);
    int asked = 0;
    int16_t stream[8] = {};
    // The callback gets 8 - 5 = 3 and puts its samples into the mixer's ring, from which the rest
    // of the stream is then read.
    snd.FillAudio(stream, 8, false, [&](int n) {
        asked = n;
        for (int i = 0; i < n; i++) snd.Put(2);
    });
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(std::vector<int16_t>(stream, stream + 8), (std::vector<int16_t>{1, 1, 1, 1, 1, 2, 2, 2}));
}

TEST(Mixer, SetSampleRateResizesRingsAndKeepsSourcesAlreadyThere) {
    SND6 snd;
    ASSERT_TRUE(snd.Init(nullptr, nullptr, 44100, 2));
    ConstSource a(1), b(2);
    ASSERT_TRUE(snd.ConnectSource(&a) && snd.ConnectSource(&b));
    // Brings b to the new rate beforehand while its ring stays, so the mixer's rate change finds
    // nothing to do for b and leaves its sample alone.
    b.Init(22050);
    b.Put(9);
    ASSERT_TRUE(snd.SetSampleRate(22050));
    EXPECT_EQ(snd.GetSampleRate(), 22050);
    EXPECT_EQ(snd.GetHostSamples(), 367);
    EXPECT_EQ(snd.Size(), 2 * 2 * 367);
    EXPECT_EQ(a.GetSampleRate(), 22050);
    EXPECT_EQ(a.Size(), 2 * 2 * 367);
    EXPECT_EQ(b.Size(), 2 * 2 * 735);  // kept its ring and its sample
    EXPECT_EQ(b.Count(), 1);
    ASSERT_TRUE(snd.SetSampleRate(0));
    EXPECT_EQ(snd.GetSampleRate(), 44100);
}

}  // namespace
