// The block paths (ring block put/get, filtered block reads, block generation) against the
// one-sample-at-a-time forms they replace.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "core/schedule.h"
#include "sound/ay8910.h"
#include "sound/psg6.h"
#include "sound/ring.h"
#include "sound/snddev.h"
#include "support/sound_test_util.h"

namespace {

TEST(RingBlock, PutAndGetWrapTruncateAndMixWithSingleSamples) {
    cRing r;
    int v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int out[8] = {};
    EXPECT_EQ(r.PutBlock(v, 3), 0);  // no store yet
    EXPECT_EQ(r.GetBlock(out, 3), 0);
    ASSERT_TRUE(r.InitBuffer(3));  // 6 entries

    EXPECT_EQ(r.PutBlock(v, 4), 4);
    EXPECT_EQ(r.GetBlock(out, 3), 3);
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{1, 2, 3}));
    // The write index wraps inside the block; only what fits is stored.
    EXPECT_EQ(r.PutBlock(v + 4, 4), 4);
    EXPECT_EQ(r.PutBlock(v, 8), 1);
    EXPECT_EQ(r.Count(), 6);
    EXPECT_FALSE(r.Put(9));
    EXPECT_EQ(r.Get(), 4);
    EXPECT_TRUE(r.Put(9));
    // The read index wraps inside the block; a short ring gives what it holds.
    EXPECT_EQ(r.GetBlock(out, 8), 6);
    EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{5, 6, 7, 8, 1, 9}));
    EXPECT_EQ(r.Count(), 0);
    EXPECT_EQ(r.Get(), 0);

    for (int n : {0, -1, INT_MIN}) {
        EXPECT_EQ(r.PutBlock(v, n), 0);
        EXPECT_EQ(r.GetBlock(out, n), 0);
    }
    EXPECT_EQ(r.PutBlock(nullptr, 2), 0);
    EXPECT_EQ(r.Count(), 0);
}

class Source : public SndDev {
public:
    Source(int rate, int cutoff) {
        Init(rate);
        SetLPF(cutoff);
        InitBuffer(1000);
    }
};

TEST(SndDevBlock, FilteredBlockEqualsSingleGetsIncludingTheDecayWhenEmpty) {
    std::mt19937 g(7);
    for (int cutoff : {0, 300, 1540, 7000, 100000}) {
        SCOPED_TRACE(cutoff);
        Source a(44100, cutoff), b(44100, cutoff);
        for (int round = 0; round < 30; round++) {
            const int held = static_cast<int>(g() % 300);
            for (int i = 0; i < held; i++) {
                int v = static_cast<int>(g() % 120001) - 60000;
                if (g() % 50 == 0) v = (g() & 1) ? INT_MAX : INT_MIN;
                a.Put(v);
                b.Put(v);
            }
            const int n = static_cast<int>(g() % 400);  // often more than the ring holds
            std::vector<int> want(n), got(n + 1, 12345);
            for (int& w : want) w = a.Get();
            b.GetFiltered(got.data(), n);
            ASSERT_EQ(std::vector<int>(got.begin(), got.begin() + n), want) << round;
            EXPECT_EQ(got[n], 12345);
            EXPECT_EQ(b.Count(), a.Count());
        }
    }
}

// The generator walked one sample at a time, every channel split at every noise event: the
// model the block generator must match sample for sample and in its whole state.
class ReferenceAY : public cAY8910 {
public:
    void BeforeRegWrite() override {}

    int Step() {
        const BYTE enable = Regs[7];
        int* count[3] = {&CountA, &CountB, &CountC};
        BYTE* output[3] = {&OutputA, &OutputB, &OutputC};
        const int period[3] = {PeriodA, PeriodB, PeriodC};
        for (int ch = 0; ch < 3; ch++) {
            if (enable & (1 << ch)) {
                if (*count[ch] <= STEP) *count[ch] += STEP;
                *output[ch] = 1;
            } else if (Regs[8 + ch] == 0) {
                if (*count[ch] <= STEP) *count[ch] += STEP;
            }
        }
        if ((enable & 0x38) == 0x38 && CountN <= STEP) CountN += STEP;
        int64_t vol[3] = {0, 0, 0};
        int left = STEP;
        while (left > 0) {
            const int next = std::min(left, CountN);
            for (int ch = 0; ch < 3; ch++) {
                const bool on = (OutputN | enable) & (8 << ch);
                // The output is 1 from the start of the piece until the counter runs out,
                // then changes every half period.
                int c = *count[ch], t = 0;
                while (t < next) {
                    const int seg = std::min(c, next - t);
                    if (*output[ch] && on) vol[ch] += seg;
                    t += seg;
                    c -= seg;
                    if (c == 0) {
                        *output[ch] ^= 1;
                        c = period[ch];
                    }
                }
                *count[ch] = c;
            }
            CountN -= next;
            if (CountN == 0) {
                if ((RNG & 1) != ((RNG >> 1) & 1)) OutputN = static_cast<BYTE>(~OutputN);
                RNG = (RNG & 1) ? (RNG ^ 0x24000) >> 1 : RNG >> 1;
                CountN = PeriodN;
            }
            left -= next;
        }
        if (!Holding) {
            CountE -= STEP;
            if (CountE <= 0) {
                int steps = 0;
                for (; CountE <= 0; steps++) CountE += PeriodE;
                // Each step moves the level by one; at the end of a ramp the shape holds or
                // starts again, turned round when it alternates.
                for (; steps > 0; steps--) {
                    if (--CountEnv >= 0) continue;
                    if (Alternate) Attack ^= 0x1F;
                    if (Hold) {
                        Holding = 1;
                        CountEnv = 0;
                        break;
                    }
                    CountEnv = 31;
                }
                VolE = VolTable[(CountEnv ^ Attack) & 31];
                if (EnvelopeA) VolA = VolE;
                if (EnvelopeB) VolB = VolE;
                if (EnvelopeC) VolC = VolE;
            }
        }
        return static_cast<int>(vol[0] * VolA / STEP + vol[1] * VolB / STEP + vol[2] * VolC / STEP);
    }

    std::vector<int64_t> State() const {
        std::vector<int64_t> s(Regs, Regs + 16);
        for (int64_t v : {PeriodA, PeriodB, PeriodC, PeriodN, PeriodE, CountA, CountB, CountC, CountN, CountE, VolA,
                          VolB, VolC, VolE, CountEnv})
            s.push_back(v);
        for (int64_t v :
             {EnvelopeA, EnvelopeB, EnvelopeC, OutputA, OutputB, OutputC, OutputN, Hold, Alternate, Attack, Holding})
            s.push_back(v);
        s.push_back(RNG);
        return s;
    }
    void Write(int r, int v) {
        SetRegisterLatch(static_cast<BYTE>(r));
        WriteData(static_cast<BYTE>(v));
    }
};

// A register write biased toward the cases that matter: short periods, noise, silence,
// envelopes that hold or repeat.
void RandomWrite(std::mt19937& g, ReferenceAY& a, ReferenceAY& b) {
    static const int regs[] = {0, 0, 1, 2, 3, 4, 5, 6, 6, 7, 7, 7, 8, 8, 9, 9, 10, 10, 11, 12, 13, 13};
    const int r = regs[g() % std::size(regs)];
    int v = static_cast<int>(g() & 0xFF);
    if ((r == 1 || r == 3 || r == 5) && (g() & 1)) v = 0;
    if ((r == 0 || r == 6 || r == 11) && (g() & 1)) v &= 7;
    if (r == 12) v &= (g() & 1) ? 0xFF : 0x01;
    if (r >= 8 && r <= 10 && (g() & 3) == 0) v = 0;
    a.Write(r, v);
    b.Write(r, v);
}

TEST(AY8910Block, BlocksMatchTheSampleBySampleWalk) {
    struct Case {
        int clock, rate;
    } cases[] = {{1996800, 44100}, {2000000, 22050}, {125000, 44100}, {8 * 44100, 44100}, {4000000, 96000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " / " << c.rate);
        std::mt19937 g(c.clock ^ c.rate);
        ReferenceAY ref, ay;
        for (ReferenceAY* x : {&ref, &ay}) {
            x->SetClock(c.clock, c.rate);
            x->Reset();
        }
        std::vector<int> want, got;
        for (int step = 0; step < 1500; step++) {
            RandomWrite(g, ref, ay);
            int n = static_cast<int>(g() % 900);  // blocks longer than the generator's chunk too
            want.resize(n);
            got.assign(n, -1);
            for (int& w : want) w = ref.Step();
            // Split into blocks of random sizes, single samples included.
            for (int at = 0; at < n;) {
                const int k = std::min(n - at, (g() % 4 == 0) ? 1 : 1 + static_cast<int>(g() % 600));
                if (k == 1)
                    got[at] = ay.Update1Sample();
                else
                    ay.Generate(got.data() + at, k);
                at += k;
            }
            ASSERT_EQ(got, want) << "step " << step;
            ASSERT_EQ(ay.State(), ref.State()) << "step " << step;
        }
    }
}

TEST(PSG6Block, VolumeScalesEverySampleExactly) {
    // A busy program; every sample at volume v is the volume-100 sample * v / 100.
    const int regs[][2] = {{0, 0x13}, {2, 0x07}, {3, 0x01},  {4, 0x03},  {6, 0x01}, {7, 0x30},
                           {8, 0x0F}, {9, 0x0E}, {10, 0x10}, {11, 0x20}, {13, 0x0A}};
    std::vector<int> full;
    for (int volume : {100, 99, 71, 60, 33, 7, 1, 0}) {
        SCOPED_TRACE(volume);
        cSche sche(3993600);
        PSG6 psg(nullptr, MakeDeviceID("PSG1"), &sche);
        ASSERT_TRUE(psg.Init(1996800, 44100));
        psg.InitBuffer(20000);
        psg.SetVolume(volume);
        for (auto& r : regs) {
            psg.OutA0H(0xA0, static_cast<BYTE>(r[0]));
            psg.OutA1H(0xA1, static_cast<BYTE>(r[1]));
        }
        ASSERT_EQ(psg.SoundUpdate(40000), 40000);
        std::vector<int> s(40000);
        ASSERT_EQ(psg.GetBlock(s.data(), 40000), 40000);
        if (volume == 100) {
            full = s;
            EXPECT_GT(*std::max_element(s.begin(), s.end()), 2 * psg.GetVolTable(31));  // near full scale
            continue;
        }
        for (size_t i = 0; i < s.size(); i++) ASSERT_EQ(s[i], full[i] * volume / 100) << i;
    }
}

}  // namespace
