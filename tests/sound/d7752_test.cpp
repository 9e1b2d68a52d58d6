// The speech core against a reference written straight from the chip's description: the
// targets of a frame, the steps towards them, the impulse train and the five filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound/d7752.h"

namespace {

using Frame = BYTE[cD7752::ParamBytes];

// The synthesis as described, without the core's code: plain ints, impulses only (the noise
// generator is the core's own and is tested elsewhere).
struct Reference {
    int F[5], B[5], A = 0, P = 30 << 16, Y[5][2] = {}, count = 0, size;

    explicit Reference(int frame_size) : size(frame_size) {
        const int f0[5] = {126, 64, 121, 111, 96}, b0[5] = {9, 4, 9, 9, 11};
        for (int j = 0; j < 5; j++) {
            F[j] = f0[j] << 16;
            B[j] = b0[j] << 16;
        }
    }

    static int S5(int v) { return (v & 0x1F) >= 16 ? (v & 0x1F) - 32 : (v & 0x1F); }
    static int S3(int v) { return (v & 7) >= 4 ? (v & 7) - 8 : (v & 7); }

    std::vector<int> Run(const Frame& p) {
        const int s = (p[0] >> 2) & 1;
        int tF[5], tB[5], sF[5], sB[5];
        for (int j = 0; j < 5; j++) {
            tF[j] = F[j] + (S5(p[j + 1] >> 3) << s) * 65536;
            tB[j] = B[j] + (S3(p[j + 1]) << s) * 65536;
            sF[j] = (tF[j] - F[j]) / size;
            sB[j] = (tB[j] - B[j]) / size;
        }
        const int tA = (p[6] >> 4) * 65536, sA = (tA - A) / size;
        const int tP = P + S3(p[6]) * 65536, sP = S3(p[6]) * 65536 / size;
        const bool impulse = (p[6] & 4) || (p[0] & 1);
        std::vector<int> out;
        for (int i = 0; i < size; i++) {
            int period = P >> 16;
            if (period < 1) period = 128;
            int x = 0;
            if (period < count) {
                x = impulse ? cD7752::AmplitudeTable[A >> 16] * 16 - 1 : 0;
                count = 1;
            } else {
                count++;
            }
            for (int j = 0; j < 5; j++) {
                const int t1 = cD7752::FrequencyTable[(F[j] >> 16) & 0x7F] * Y[j][0] / 8192;
                const int t2 = t1 * cD7752::FrequencyTable[((B[j] >> 16) * 2 + 1) & 0x7F] / 8192;
                const int t3 = Y[j][1] * cD7752::BandwidthTable[(B[j] >> 16) & 0x3F] / 8192;
                x = std::clamp(x + t2 - t3, -8192, 8191);
                Y[j][1] = Y[j][0];
                Y[j][0] = x;
            }
            out.push_back(x);
            A += sA;
            P += sP;
            for (int j = 0; j < 5; j++) {
                F[j] += sF[j];
                B[j] += sB[j];
            }
        }
        std::copy(tF, tF + 5, F);
        std::copy(tB, tB + 5, B);
        A = tA;
        P = tP;
        return out;
    }
};

struct Case {
    const char* name;
    int mode;
    std::vector<std::vector<BYTE>> frames;  // seven bytes each, synthesized in turn
};

const Case kCases[] = {
    // Formants up, amplitude rising, pitch slowing.
    {"rise", 0, {{0x09, 0x78, 0x38, 0x10, 0x08, 0x38, 0xA1}, {0x09, 0x40, 0x00, 0x00, 0x00, 0x00, 0xC3}}},
    // Doubled changes (bit 2 of the header), falling formants, bandwidths and pitch.
    {"shifted", 1, {{0x0D, 0x83, 0xF9, 0x86, 0xC5, 0x97, 0xF0}, {0x0D, 0x87, 0x81, 0x82, 0x83, 0x84, 0x73}}},
    // The loudest amplitude driving the filters into their limits, frame size 240.
    {"clipping", 5, {{0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF3}, {0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFB},
                     {0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFB}}},
};

class D7752Reference : public ::testing::TestWithParam<Case> {};

TEST_P(D7752Reference, FramesMatchSampleForSample) {
    const Case& c = GetParam();
    cD7752 core;
    core.Start(c.mode);
    ASSERT_EQ(core.GetFrameSize(), cD7752::FrameSizeOf(c.mode));
    Reference ref(core.GetFrameSize());
    for (size_t f = 0; f < c.frames.size(); f++) {
        Frame p;
        std::copy(c.frames[f].begin(), c.frames[f].end(), p);
        std::vector<int> got(core.GetFrameSize());
        core.Synth(p, got.data());
        EXPECT_EQ(got, ref.Run(p)) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, D7752Reference, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(D7752, FrameSizeFollowsTheModeBitsAndIsValidBeforeAnyMode) {
    const int sizes[8] = {100, 120, 80, 100, 200, 240, 160, 200};
    for (int m = 0; m < 16; m++) EXPECT_EQ(cD7752::FrameSizeOf(m), sizes[m & 7]) << m;
    cD7752 core;
    EXPECT_EQ(core.GetFrameSize(), 100);
}

TEST(D7752, NoiseIsTheSameInEveryRunAndStartsAgainWhenSeeded) {
    const Frame noise = {0x08, 0, 0, 0, 0, 0, 0xF0};
    auto run = [&](cD7752& core) {
        std::vector<int> s(core.GetFrameSize() * 3);
        for (int f = 0; f < 3; f++) core.Synth(noise, s.data() + f * core.GetFrameSize());
        return s;
    };
    cD7752 a, b;
    a.Start(0);
    b.Start(0);
    const std::vector<int> first = run(a);
    EXPECT_EQ(first, run(b));
    a.Start(0);
    EXPECT_NE(run(a), first) << "the generator goes on across utterances";
    a.SeedNoise();
    a.Start(0);
    EXPECT_EQ(run(a), first);
}

TEST(D7752, LongUtterancesDriftingOneWayStayDefined) {
    // Ten minutes of the largest upward changes: the indexes wrap as the tables do and the
    // pitch period stops at its limit (the sanitizer build would catch an overflow).
    cD7752 core;
    core.Start(2);
    const Frame up = {0x0D, 0x7F, 0x7B, 0x7B, 0x7B, 0x7B, 0xF3};
    std::vector<int> s(core.GetFrameSize());
    for (int f = 0; f < 75000; f++) core.Synth(up, s.data());
    for (int v : s) EXPECT_TRUE(v >= -8192 && v <= 8191);
}

}  // namespace
