/*
 * Tests the sample ring and what SndDev adds to it: a low-pass filter, a volume and a sample rate.
 * Samples go in by Put and come out by Get in the same order, and the filter works on the way out,
 * keeping its last output from one Get to the next. Its coefficient follows from the cutoff and
 * the rate, with 32768 standing for one. Settings out of range are clamped or replaced by a
 * default, while a bad ring size is refused.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "sound/ring.h"
#include "sound/snddev.h"

namespace {

TEST(Ring, FifoWithWrapAroundFullAndEmpty) {
    cRing r;
    EXPECT_EQ(r.Get(), 0);  // no store yet
    EXPECT_FALSE(r.Put(1));
    ASSERT_TRUE(r.InitBuffer(3));
    // The ring holds two samples for each frame asked for, and all 6 places can be used.
    EXPECT_EQ(r.Size(), 6);
    EXPECT_EQ(r.Count(), 0);
    EXPECT_EQ(r.Free(), 6);
    EXPECT_EQ(r.Get(), 0);

    // The values are serial numbers, so a lost or doubled sample shows at once. The first lap puts
    // 6 and takes 4; each later one finds 2 left and puts 4 more.
    int next_in = 1, next_out = 1;
    // Several laps, so that both indexes wrap.
    for (int lap = 0; lap < 4; lap++) {
        while (r.Put(next_in)) next_in++;
        EXPECT_EQ(r.Count(), 6);
        EXPECT_EQ(r.Free(), 0);
        for (int i = 0; i < 4; i++) EXPECT_EQ(r.Get(), next_out++);
        EXPECT_EQ(r.Count(), 2);
    }
    while (r.Count() > 0) EXPECT_EQ(r.Get(), next_out++);
    EXPECT_EQ(next_out, next_in);
    EXPECT_EQ(r.Get(), 0);  // empty again
    EXPECT_EQ(r.Count(), 0);
}

TEST(Ring, InitBufferEmptiesAndRejectsBadSizes) {
    cRing r;
    ASSERT_TRUE(r.InitBuffer(2));
    r.Put(5);
    r.Put(6);
    ASSERT_TRUE(r.InitBuffer(4));
    EXPECT_EQ(r.Count(), 0);
    EXPECT_EQ(r.Size(), 8);
    EXPECT_EQ(r.Get(), 0);

    r.Put(7);
    // Twice INT_MAX does not fit an int, so the size has to be checked before it is doubled.
    for (int bad : {0, -1, cRing::MaxFrames + 1, INT_MAX}) {
        EXPECT_FALSE(r.InitBuffer(bad)) << bad;
        EXPECT_EQ(r.Size(), 8);  // unchanged
        EXPECT_EQ(r.Count(), 1);
    }
    EXPECT_EQ(r.Get(), 7);
}

// A source whose ring is filled by the test.
class Source : public SndDev {
public:
    explicit Source(int rate = 44100, int cutoff = 0) {
        // The rate comes first, as the filter coefficient depends on it.
        Init(rate);
        SetLPF(cutoff);
        InitBuffer(4096);
    }
    // Passes one sample at a time, so the ring never fills; the filter's memory carries over to
    // the next call.
    std::vector<int> Filter(const std::vector<int>& in) {
        std::vector<int> out;
        for (int v : in) {
            Put(v);
            out.push_back(Get());
        }
        return out;
    }
};

TEST(SndDevFilter, CutoffZeroAndOutOfRangeCutoffsPassEverySampleUnchanged) {
    std::vector<int> in = {0, 1, -1, 32767, -32768, INT_MAX, INT_MIN, 12345, INT_MIN, INT_MAX, -7};
    std::srand(1);
    for (int i = 0; i < 1000; i++) in.push_back(std::rand() - RAND_MAX / 2);
    // Cutoffs too high for the rate switch the filter off: 7100 Hz at 44100 would give 33147,
    // above 32768.
    struct Case {
        int rate, cutoff;
    } cases[] = {{44100, 0}, {44100, -500}, {44100, 7100}, {44100, 1000000}, {11025, 2000}, {8000, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, cutoff " << c.cutoff);
        Source s(c.rate, c.cutoff);
        EXPECT_EQ(s.GetLPFCoefficient(), 32768);
        EXPECT_EQ(s.Filter(in), in);
    }
}

TEST(SndDevFilter, CoefficientFollowsCutoffAndRate) {
    EXPECT_EQ(Source(44100, 1540).GetLPFCoefficient(), 7189);  // 2*pi*1540*32768/44100
    EXPECT_EQ(Source(22050, 1540).GetLPFCoefficient(), 14379);
    EXPECT_EQ(Source(44100, 7000).GetLPFCoefficient(), 32680);
    Source s(44100, 1540);
    s.SetSampleRate(11025, 100);
    // A rate change recomputes the coefficient: a quarter of the rate gives four times the value.
    EXPECT_EQ(s.GetLPFCoefficient(), 28758);
}

TEST(SndDevFilter, StepResponseApproachesTheInputAndRoundsTowardZero) {
    for (int sign : {1, -1}) {
        SCOPED_TRACE(sign);
        Source s(44100, 1000);
        const int k = s.GetLPFCoefficient();  // 4668
        std::vector<int> out = s.Filter(std::vector<int>(400, sign * 10000));
        // First step: k * 10000 / 32768 truncated toward zero, the same size for both signs.
        EXPECT_EQ(out[0], sign * (k * 10000 / 32768));
        for (size_t i = 1; i < out.size(); i++) {
            EXPECT_GE(sign * out[i], sign * out[i - 1]);
            EXPECT_LE(sign * out[i], 10000);
        }
        // The end value stays a little short of 10000: with 7 to go, 4668 * 7 / 32768 truncates to
        // 0 and the output stops at 9993.
        EXPECT_GE(sign * out.back(), 9990);
    }
}

TEST(SndDevFilter, FullScaleSwingsNearTheLimitDoNotOverflow) {
    // k = 32680: k * (x - y) for steps of 120000 needs more than 31 bits.
    Source s(44100, 7000);
    std::vector<int> in;
    for (int i = 0; i < 200; i++) in.push_back(i % 2 ? -60000 : 60000);
    std::vector<int> out = s.Filter(in);
    // The first samples are left out while the output swings in from zero.
    for (size_t i = 10; i < out.size(); i++) {
        EXPECT_LE(std::abs(out[i]), 60000);
        EXPECT_GT(std::abs(out[i]), 59000);
        EXPECT_EQ(out[i] > 0, in[i] > 0);
    }
}

TEST(SndDevFilter, EmptyRingDecaysTowardZero) {
    Source s(44100, 1000);
    s.Filter(std::vector<int>(500, 20000));
    // An empty ring counts as input 0, so the filter runs on and fades instead of breaking off.
    int prev = s.Get();
    EXPECT_GT(prev, 0);
    for (int i = 0; i < 300; i++) {
        const int v = s.Get();
        EXPECT_LE(v, prev);
        EXPECT_GE(v, 0);
        prev = v;
    }
    EXPECT_LT(prev, 200);
}

TEST(SndDev, SettingsAreClampedAndBadRatesFallBack) {
    Source s;
    s.SetVolume(150);
    EXPECT_EQ(s.GetVolume(), 100);
    s.SetVolume(-3);
    EXPECT_EQ(s.GetVolume(), 0);
    for (int bad : {0, -44100, 7999, 96001, INT_MAX}) {
        // Sets another valid rate first, so that 44100 can come only from the fallback.
        s.Init(22050);
        s.Init(bad);
        EXPECT_EQ(s.GetSampleRate(), 44100) << bad;
    }
    // The same rate again changes nothing, the ring included.
    s.Put(3);
    EXPECT_FALSE(s.SetSampleRate(44100, 10));
    EXPECT_EQ(s.Count(), 1);
    EXPECT_TRUE(s.SetSampleRate(22050, 10));
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Size(), 20);
}

}  // namespace
