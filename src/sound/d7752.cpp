/*
 * Turns seven-byte parameter frames into speech samples by feeding pitch pulses, noise or both
 * through five filters in series. Start sets the state for an utterance, and each Synth call
 * glides from where the previous frame ended to its own targets, so frames must be passed in
 * order. Start leaves the noise state alone, so the noise runs on from one utterance to the next.
 * Fixed-point values become table indexes by dropping their low 16 bits.
 */
#include "sound/d7752.h"

#include <algorithm>

namespace {

constexpr int kOne = 65536;
// F is only ever used modulo 128 and B modulo 64 (in their integer parts); both are brought
// back into that range after every frame so that a long utterance cannot overflow them.
constexpr int kFWrap = 128 * kOne;
constexpr int kBWrap = 64 * kOne;
// The pitch period is not periodic: it is held inside what an int can step through.
constexpr int kPitchLimit = 16384 * kOne;

int Signed5(int v) { return (v & 0x10) ? (v & 0x1F) - 32 : (v & 0x1F); }
int Signed3(int v) { return (v & 4) ? (v & 7) - 8 : (v & 7); }

// In C++ the result of % takes the sign of the dividend, so a negative one is lifted by one range:
// index -1 under 128 becomes 127, the same entry the & 0x7F mask in Synth picks.
int Wrap(int v, int range) {
    v %= range;
    return v < 0 ? v + range : v;
}

}  // namespace

const int cD7752::AmplitudeTable[16] = {0, 1, 1, 2, 3, 4, 5, 7, 9, 13, 17, 23, 31, 42, 56, 75};

const int cD7752::BandwidthTable[64] = {
    8192,  8105,  7989,  7844,  7670,  7424,  7158,  6803,  6370,  5860,  5252,  4579,  3824,
    3057,  2307,  1623,  8193,  8100,  7990,  7844,  7672,  7423,  7158,  6802,  6371,  5857,
    5253,  4576,  3825,  3057,  2309,  1617,  -6739, -6476, -6141, -5738, -5225, -4604, -3872,
    -2975, -1930, -706,  686,   2224,  3871,  5518,  6992,  8085,  -6746, -6481, -6140, -5738,
    -5228, -4602, -3873, -2972, -1931, -705,  685,   2228,  3870,  5516,  6993,  8084,
};

const int cD7752::FrequencyTable[128] = {
    11424,  11400,  11377,  11331,  11285,  11265,  11195,  11149,  11082,  11014,  10922,  10830,  10741,
    10629,  10491,  10332,  10172,  9992,   9788,   9560,   9311,   9037,   8721,   8377,   8016,   7631,
    7199,   6720,   6245,   5721,   5197,   4654,   -11245, -11200, -11131, -11064, -10995, -10905, -10813,
    -10700, -10585, -10447, -10291, -10108, -9924,  -9722,  -9470,  -9223,  -8928,  -8609,  -8247,  -7881,
    -7472,  -7019,  -6566,  -6068,  -5545,  -4999,  -4452,  -3902,  -3363,  -2844,  -2316,  -1864,  11585,
    11561,  11561,  11561,  11561,  11540,  11540,  11540,  11515,  11515,  11494,  11470,  11470,  11448,
    11424,  11400,  11377,  11356,  11307,  11285,  11241,  11195,  11149,  11082,  11014,  10943,  10874,
    10784,  10695,  10583,  10468,  10332,  10193,  10013,  9833,   9628,   9399,   9155,   8876,   8584,
    8218,   7857,   7445,   6970,   6472,   5925,   5314,   4654,   3948,   3178,   2312,   1429,   450,
    -543,   -1614,  -2729,  -3883,  -5066,  -6250,  -7404,  -8500,  -9497,  -10359, -11038,
};

const int cD7752::InitialF[5] = {126, 64, 121, 111, 96};
const int cD7752::InitialB[5] = {9, 4, 9, 9, 11};

int cD7752::FrameSizeOf(int mode) {
    static const int sizes[8] = {100, 120, 80, 100, 200, 240, 160, 200};
    return sizes[mode & 7];
}

// A chip that was never given a mode speaks as in mode 0.
cD7752::cD7752() : FrameSize(FrameSizeOf(0)) { Start(0); }

cD7752::~cD7752() = default;

void cD7752::Start(int mode) {
    FrameSize = FrameSizeOf(mode);
    for (auto& y : Y) y[0] = y[1] = 0;
    PitchCount = 0;
    for (int j = 0; j < 5; j++) {
        F[j] = InitialF[j] * kOne;
        B[j] = InitialB[j] * kOne;
    }
    A = 0;
    P = 30 * kOne;
}

bool cD7752::NoiseOdd() {
    // xorshift32: the same sequence in every run, after a load and in a replay.
    Noise ^= Noise << 13;
    Noise ^= Noise >> 17;
    Noise ^= Noise << 5;
    return (Noise & 1) != 0;
}

void cD7752::Synth(const BYTE (&param)[ParamBytes], int* out) {
    const int n = FrameSize;
    const int s = (param[0] >> 2) & 1;
    int tF[5], tB[5], dF[5], dB[5];
    for (int j = 0; j < 5; j++) {
        const int q = param[j + 1];
        // The upper five bits move the frequency and the lower three the bandwidth, both signed
        // and doubled when s is 1. A byte of 0xF9 takes the frequency down by 1 and the bandwidth
        // up by 1, or by 2 each with s set.
        tF[j] = F[j] + (Signed5(q >> 3) << s) * kOne;
        tB[j] = B[j] + (Signed3(q & 7) << s) * kOne;
        // The division drops a remainder: one index over 120 samples gives steps of 65536 / 120 =
        // 546, which end 16 units short. Storing the targets after the loop keeps that error from
        // adding up over frames.
        dF[j] = (tF[j] - F[j]) / n;
        dB[j] = (tB[j] - B[j]) / n;
    }
    const int q6 = param[6];
    const int tA = (q6 >> 4) * kOne;
    const int tP = std::clamp(P + Signed3(q6 & 7) * kOne, -kPitchLimit, kPitchLimit);
    const int dA = (tA - A) / n;
    const int dP = (tP - P) / n;

    const bool both = (q6 & 4) != 0;
    const bool impulse = both || (param[0] & 1);
    const bool noise = both || !(param[0] & 1);

    for (int i = 0; i < n; i++) {
        int period = P >> 16;
        // P can drift to zero or below, which gives no usable spacing, so 128 stands in.
        if (period < 1) period = 128;
        const int amp = AmplitudeTable[(A >> 16) & 15];
        int x;
        // The count restarts at 1 and must exceed the period, so a period of 30 puts pulses 31
        // samples apart.
        if (period < PitchCount) {
            x = impulse ? amp * 16 - 1 : 0;
            PitchCount = 1;
        } else {
            x = 0;
            PitchCount++;
        }
        // The short circuit advances the generator only in frames that use noise.
        if (noise && NoiseOdd()) x += amp * 4 - 1;
        for (int j = 0; j < 5; j++) {
            // Each filter's output is the next one's input. The masks wrap indexes that leave the
            // table within a frame, such as 131 to 3, and the clamp below bounds the stored
            // outputs so that these products fit an int.
            const int t1 = FrequencyTable[(F[j] >> 16) & 0x7F] * Y[j][0] / 8192;
            const int t2 = t1 * FrequencyTable[((B[j] >> 16) * 2 + 1) & 0x7F] / 8192;
            const int t3 = Y[j][1] * BandwidthTable[(B[j] >> 16) & 0x3F] / 8192;
            x = std::clamp(x + t2 - t3, -8192, 8191);
            Y[j][1] = Y[j][0];
            Y[j][0] = x;
        }
        out[i] = x;
        A += dA;
        P += dP;
        for (int j = 0; j < 5; j++) {
            F[j] += dF[j];
            B[j] += dB[j];
        }
    }
    for (int j = 0; j < 5; j++) {
        F[j] = Wrap(tF[j], kFWrap);
        B[j] = Wrap(tB[j], kBWrap);
    }
    A = tA;
    P = tP;
}
