/*
 * Drives the AY8910 generator through its registers and judges the samples that come out: their
 * pitch, range, mean, envelope level or noise bits. TestAY sets clock and rate, resets the chip
 * and adds Write and Run on top of cAY8910. Where single envelope or noise events must be visible,
 * the clock is 8 * 44100, so that one sample spans one STEP. Envelope setups write register 13
 * last, because that write starts the shape again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sound/ay8910.h"
#include "support/sound_test_util.h"

namespace {

using soundtest::MeasureFrequency;

class TestAY : public cAY8910 {
public:
    TestAY(int clock, int rate) : rate(rate) {
        SetClock(clock, rate);
        Reset();
    }
    // Counts the calls the core makes before a register write, so a test can tell which writes it
    // skipped as unchanged.
    void BeforeRegWrite() override { before_writes++; }
    void Write(int r, int v) {
        SetRegisterLatch(static_cast<BYTE>(r));
        WriteData(static_cast<BYTE>(v));
    }
    std::vector<int> Run(int n) {
        std::vector<int> s(n);
        for (int& v : s) v = Update1Sample();
        return s;
    }
    // Tone A alone at full amplitude.
    void ToneA(int period) {
        // Mixer bits are active low: 0x3E clears bit 0 alone, leaving tone A on and the other
        // tones and all noise off.
        Write(7, 0x3E);
        Write(8, 15);
        // The 12-bit period is split over two registers: 0xFFF becomes 0xFF in register 0 and 0x0F
        // in register 1.
        Write(0, period & 0xFF);
        Write(1, period >> 8);
    }
    int rate;
    int before_writes = 0;
};

TEST(AY8910, VolumeTableIs1Point5DbSteps) {
    // One step of 1.5 dB multiplies by about 1.1885, so 16541 leads to 19660. Entry 0 is the
    // exception: it is true silence.
    const int want[32] = {0,    110,  131,  156,  185,  220,  262,   311,   370,   440,  523,
                          621,  738,  878,  1043, 1240, 1474, 1752,  2082,  2475,  2941, 3496,
                          4155, 4938, 5869, 6975, 8290, 9853, 11710, 13918, 16541, 19660};
    TestAY ay(2000000, 44100);
    for (int i = 0; i < 32; i++) EXPECT_EQ(ay.GetVolTable(i), want[i]) << i;
}

TEST(AY8910, StepFromClockAndRate) {
    // The step grows with the rate and shrinks with the clock: half the rate turns 5780 into 2890,
    // and the slightly slower clock raises it to 5789.
    EXPECT_EQ(TestAY(2000000, 44100).GetUpdateStep(), 5780);
    EXPECT_EQ(TestAY(1996800, 44100).GetUpdateStep(), 5789);
    EXPECT_EQ(TestAY(2000000, 22050).GetUpdateStep(), 2890);
}

TEST(AY8910, ToneFrequencyIsClockOver16N) {
    // N = 1 and 0 sound far above any output rate at the real clock; a slower clock puts
    // them where the samples can show them.
    struct Case {
        int clock, rate, n;
        double seconds;
    } cases[] = {
        {2000000, 44100, 0x20, 1},  {2000000, 44100, 0x100, 1}, {2000000, 44100, 0xFFF, 4}, {1996800, 44100, 0x20, 1},
        {1996800, 44100, 0xFFF, 4}, {1996800, 22050, 0x100, 1}, {1996800, 11025, 0x20, 1},  {125000, 44100, 1, 1},
        {125000, 44100, 0, 1},      {125000, 96000, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock << ", rate " << c.rate << ", N " << c.n);
        TestAY ay(c.clock, c.rate);
        ay.ToneA(c.n);
        // Period 0 counts as 1, so at 125000 Hz both expect 7812.5 Hz. N = 0xFFF at 2 MHz is only
        // about 30.5 Hz, hence the four-second runs for enough cycles.
        const double want = c.clock / (16.0 * std::max(c.n, 1));
        const double got = MeasureFrequency(ay.Run(static_cast<int>(c.rate * c.seconds)), c.rate);
        EXPECT_NEAR(got, want, want * 0.005);
    }
}

TEST(AY8910, PeriodZeroSoundsLikePeriodOne) {
    TestAY a(125000, 44100), b(125000, 44100);
    a.ToneA(0);
    b.ToneA(1);
    EXPECT_EQ(a.Run(2000), b.Run(2000));
}

TEST(AY8910, MixerEnableAndAmplitude) {
    // A channel with tone and noise both off gives its constant amplitude, and the channels add
    // up: three at 15 make 3 * 19660 = 58980. Amplitude v selects volume entry 2v + 1, so 1 gives
    // entry 3, 156. A square wave is high half the time, mean 9830; tone and noise together must
    // both be high, which leaves a quarter, 4915.
    struct Case {
        const char* what;
        int enable, vola, volb, volc;
        int want_min, want_max;  // range of the samples
        double want_mean;        // -1: not checked
    } cases[] = {
        {"all off, A at 15: a constant", 0x3F, 15, 0, 0, 19660, 19660, -1},
        {"all off, all at 15", 0x3F, 15, 15, 15, 58980, 58980, -1},
        {"all off, A at 1", 0x3F, 1, 0, 0, 156, 156, -1},
        {"all off, silent", 0x3F, 0, 0, 0, 0, 0, -1},
        {"tone A only", 0x3E, 15, 0, 0, 0, 19660, 9830},
        {"tone A on but silent", 0x3E, 0, 0, 0, 0, 0, -1},
        {"tone B on, A and C constant", 0x3D, 15, 15, 15, 39320, 58980, 49150},
        {"noise on A only", 0x37, 15, 0, 0, 0, 19660, 9830},
        {"tone and noise on C", 0x1B, 0, 0, 15, 0, 19660, 4915},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestAY ay(2000000, 44100);
        ay.Write(0, 0x40);
        ay.Write(2, 0x50);
        ay.Write(4, 0x60);
        ay.Write(6, 5);
        ay.Write(7, c.enable);
        ay.Write(8, c.vola);
        ay.Write(9, c.volb);
        ay.Write(10, c.volc);
        // One full second, so that the mean settles over many tone and noise periods.
        const std::vector<int> s = ay.Run(44100);
        EXPECT_EQ(*std::min_element(s.begin(), s.end()), c.want_min);
        EXPECT_EQ(*std::max_element(s.begin(), s.end()), c.want_max);
        if (c.want_mean >= 0) {
            double mean = 0;
            for (int v : s) mean += v;
            mean /= s.size();
            EXPECT_NEAR(mean, c.want_mean, c.want_mean * 0.03);
        }
    }
}

// The envelope level (0..31) of every envelope step, read from a channel that takes its
// amplitude from the envelope with tone and noise off. The clock makes one sample exactly
// one STEP, so with period 4 the envelope moves every 4 samples.
std::vector<int> EnvelopeLevels(int shape, int steps) {
    TestAY ay(8 * 44100, 44100);
    EXPECT_EQ(ay.GetUpdateStep(), cAY8910::STEP);
    ay.Write(7, 0x3F);
    // Bit 4 hands the amplitude of channel A to the envelope.
    ay.Write(8, 0x10);
    ay.Write(11, 4);
    ay.Write(12, 0);
    // Written after the period, so the ramp starts from its first step with period 4 already in
    // force.
    ay.Write(13, shape);
    const std::vector<int> s = ay.Run(4 * steps);
    std::vector<int> levels;
    for (int k = 0; k < steps; k++) {
        // Turns an amplitude back into its table index, which works because the 32 volumes differ.
        // Sample 4 * k + 1 lies inside step k, clear of the change on either side. A level of -1
        // means no entry matched.
        int level = -1;
        for (int i = 0; i < 32; i++)
            if (ay.GetVolTable(i) == s[4 * k + 1]) level = i;
        levels.push_back(level);
    }
    return levels;
}

TEST(AY8910, TheSixteenEnvelopeShapes) {
    enum Seg { Down, Up, Low, High };
    struct Case {
        int shape;
        Seg seg[3];  // three periods of 32 steps
    } cases[] = {
        {0, {Down, Low, Low}},   {1, {Down, Low, Low}},  {2, {Down, Low, Low}},  {3, {Down, Low, Low}},
        {4, {Up, Low, Low}},     {5, {Up, Low, Low}},    {6, {Up, Low, Low}},    {7, {Up, Low, Low}},
        {8, {Down, Down, Down}}, {9, {Down, Low, Low}},  {10, {Down, Up, Down}}, {11, {Down, High, High}},
        {12, {Up, Up, Up}},      {13, {Up, High, High}}, {14, {Up, Down, Up}},   {15, {Up, Low, Low}},
    };
    for (const Case& c : cases) {
        std::vector<int> want;
        // Expands the segments to 96 levels: shape 10 becomes 31 to 0, 0 to 31, then 31 to 0
        // again.
        for (Seg seg : c.seg)
            for (int k = 0; k < 32; k++) want.push_back(seg == Down ? 31 - k : seg == Up ? k : seg == Low ? 0 : 31);
        EXPECT_EQ(EnvelopeLevels(c.shape, 96), want) << "shape " << c.shape;
    }
}

TEST(AY8910, ShapeWriteAlwaysRestartsOtherRegistersOnlyOnChange) {
    TestAY ay(2000000, 44100);
    ay.Write(7, 0x3F);
    ay.Write(8, 0x10);
    ay.Write(11, 0xFF);  // slow
    ay.Write(13, 0x0C);  // ramps up
    // At period 255 this is about 111 envelope steps, three ramps and 15 steps more, so the level
    // is well away from 0 and a later 0 can come only from a restart.
    ay.Run(5000);
    const int before = ay.before_writes;
    ay.Write(8, 0x10);
    ay.Write(7, 0x3F);
    // Writing the values already held must not reach the hook, whereas register 13 below does so
    // even with the same shape.
    EXPECT_EQ(ay.before_writes, before);
    ay.Write(13, 0x0C);
    EXPECT_EQ(ay.before_writes, before + 1);
    EXPECT_EQ(ay.Run(1)[0], 0);  // back at the start of the ramp
    ay.Write(7, 0x3E);
    EXPECT_EQ(ay.before_writes, before + 2);
}

TEST(AY8910, RegistersKeepTheirBitsAndTheLatchFour) {
    TestAY ay(2000000, 44100);
    const BYTE want[16] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                           0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};
    for (int r = 0; r < 16; r++) {
        // For r = 13 the latch is given 0x1D and must keep 0x0D. The data 0xFF then shows which
        // bits the register stores.
        ay.Write(r + 0x10, 0xFF);  // the latch keeps 4 bits
        EXPECT_EQ(ay.GetRegisterLatch(), r);
        EXPECT_EQ(ay.GetReg(r), want[r]) << r;
    }
    // Ports without anything attached read 0xFF.
    ay.SetRegisterLatch(14);
    EXPECT_EQ(ay.ReadData(), 0xFF);
    // Reset clears 0..13 and keeps the ports.
    ay.Write(14, 0x12);
    ay.Write(15, 0x34);
    ay.Reset();
    for (int r = 0; r < 14; r++) EXPECT_EQ(ay.GetReg(r), 0) << r;
    EXPECT_EQ(ay.GetReg(14), 0x12);
    EXPECT_EQ(ay.GetReg(15), 0x34);
}

// With one noise event per sample the samples are the generator's output bits.
std::vector<int> NoiseSamples(int period, int n) {
    TestAY ay(8 * 44100, 44100);
    ay.Write(6, period);
    // 0x37 clears bit 3 alone, so noise gates channel A with no tone mixed in.
    ay.Write(7, 0x37);
    ay.Write(8, 15);
    return ay.Run(n);
}

TEST(AY8910, NoiseSequenceRepeatsEvery131071Events) {
    constexpr int kPeriod = (1 << 17) - 1;
    // Two whole periods, so each sample of the first can be compared with the one 131071 later.
    const std::vector<int> s = NoiseSamples(1, 2 * kPeriod + 100);
    int high = 0;
    for (int i = 0; i < kPeriod; i++) {
        ASSERT_TRUE(s[i] == 0 || s[i] == 19660) << i;
        ASSERT_EQ(s[i], s[i + kPeriod]) << i;
        high += s[i] != 0;
    }
    // 131071 is prime: any shorter period would make the sequence constant. Half of it is high.
    EXPECT_GT(high, kPeriod / 2 - 100);
    EXPECT_LT(high, kPeriod / 2 + 100);
    // The first output bits.
    std::vector<int> bits;
    // Both values must turn up early, which rules out a generator that starts out stuck.
    for (int i = 0; i < 24; i++) bits.push_back(s[i] != 0);
    EXPECT_NE(std::count(bits.begin(), bits.end(), 0), 0);
    EXPECT_NE(std::count(bits.begin(), bits.end(), 1), 0);
}

TEST(AY8910, NoisePeriodRegisterSetsTheEventRate) {
    const std::vector<int> fast = NoiseSamples(1, 20000);
    for (int period : {3, 31}) {
        SCOPED_TRACE(period);
        // Scaled by the period so that 20000 events are covered: with period 3, samples 0 to 2
        // equal fast[0] and samples 3 to 5 equal fast[1].
        const std::vector<int> s = NoiseSamples(period, 20000 * period);
        // The same sequence, each value held for `period` events.
        for (int i = 0; i < 20000; i++) {
            for (int j = 0; j < period; j++) ASSERT_EQ(s[i * period + j], fast[i]) << i;
        }
    }
}

TEST(AY8910, ChangingTheRateKeepsPitchAndPhase) {
    TestAY ay(2000000, 44100);
    ay.ToneA(0x100);
    ay.Run(1000);
    // No Reset and no new register writes follow, so the tone set up at the old rate has to carry
    // on. It stays at 2000000 / 4096, about 488.3 Hz, when measured at 22050.
    ay.SetClock(2000000, 22050);
    const double got = MeasureFrequency(ay.Run(22050), 22050);
    EXPECT_NEAR(got, 2000000 / (16.0 * 0x100), 2000000 / (16.0 * 0x100) * 0.005);
}

}  // namespace
