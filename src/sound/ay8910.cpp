#include "sound/ay8910.h"

#include <algorithm>
#include <climits>

namespace {

// With periods up to 2^30 and counters a few STEPs beyond, every sum stays in an int.
constexpr int64_t kMaxPeriod = cAY8910::MaxPeriod;
constexpr int kMinStep = 2;
constexpr int kMaxStep = 1 << 18;

enum : int {
    AY_AFINE = 0,
    AY_ACOARSE,
    AY_BFINE,
    AY_BCOARSE,
    AY_CFINE,
    AY_CCOARSE,
    AY_NOISEPER,
    AY_ENABLE,
    AY_AVOL,
    AY_BVOL,
    AY_CVOL,
    AY_EFINE,
    AY_ECOARSE,
    AY_ESHAPE,
    AY_PORTA,
    AY_PORTB,
};

int ClampPeriod(int64_t p) { return static_cast<int>(std::clamp<int64_t>(p, 1, kMaxPeriod)); }

// One tone channel's share of a sample period (the inner loop of Update1Sample).
inline void ToneStep(int& count, int period, BYTE& output, int64_t* vol, int next) {
    if (vol) {
        if (output) *vol += count;
        count -= next;
        // Two half periods leave the output as it was and add one half period of "1".
        // Leaving half way flips the output.
        while (count <= 0) {
            count += period;
            if (count > 0) {
                output ^= 1;
                if (output) *vol += period;
                break;
            }
            count += period;
            *vol += period;
        }
        if (output) *vol -= count;
    } else {
        count -= next;
        while (count <= 0) {
            count += period;
            if (count > 0) {
                output ^= 1;
                break;
            }
            count += period;
        }
    }
}

}  // namespace

cAY8910::cAY8910() = default;
cAY8910::~cAY8910() = default;

void cAY8910::BuildVolTable() {
    double x = MaxVolume;
    for (int i = 31; i > 0; i--) {
        VolTable[i] = static_cast<int>(x);
        x /= 1.188502227;  // 1.5 dB
    }
    VolTable[0] = 0;
}

void cAY8910::SetClock(int clock, int rate) {
    double step = clock >= 8 ? static_cast<double>(rate) * STEP / (clock / 8.0) : kMaxStep;
    if (!(step >= kMinStep)) step = kMinStep;
    if (step > kMaxStep) step = kMaxStep;
    const bool first = UpdateStep == 0;
    UpdateStep = static_cast<int>(step);
    BuildVolTable();
    if (!first) RescalePeriods();
}

int cAY8910::TonePeriod(int ch) const {
    const int n = Regs[ch * 2] | (Regs[ch * 2 + 1] << 8);
    return ClampPeriod(static_cast<int64_t>(UpdateStep) * (n ? n : 1));
}

int cAY8910::NoisePeriod() const {
    const int n = Regs[AY_NOISEPER] & 0x1F;
    return ClampPeriod(static_cast<int64_t>(UpdateStep) * (n ? n : 1));
}

int cAY8910::EnvelopePeriod() const {
    const int n = Regs[AY_EFINE] | (Regs[AY_ECOARSE] << 8);
    return ClampPeriod(n ? static_cast<int64_t>(UpdateStep) * n : UpdateStep / 2);
}

void cAY8910::SetPeriod(int& period, int& count, int new_period) {
    const int64_t c = static_cast<int64_t>(count) + new_period - period;
    period = new_period;
    count = static_cast<int>(std::clamp<int64_t>(c, 1, INT_MAX));
}

void cAY8910::RescalePeriods() {
    auto rescale = [](int& count, int& period, int now) {
        if (period > 0) {
            const int64_t c = static_cast<int64_t>(count) * now / period;
            count = static_cast<int>(std::clamp<int64_t>(c, 1, static_cast<int64_t>(now) + 2 * STEP));
        }
        period = now;
    };
    rescale(CountA, PeriodA, TonePeriod(0));
    rescale(CountB, PeriodB, TonePeriod(1));
    rescale(CountC, PeriodC, TonePeriod(2));
    rescale(CountN, PeriodN, NoisePeriod());
    rescale(CountE, PeriodE, EnvelopePeriod());
}

void cAY8910::UpdateEnvelopeVolumes() {
    VolE = VolTable[(CountEnv ^ Attack) & 31];
    if (EnvelopeA) VolA = VolE;
    if (EnvelopeB) VolB = VolE;
    if (EnvelopeC) VolC = VolE;
}

void cAY8910::Reset() {
    RegisterLatch = 0;
    RNG = 1;
    OutputA = OutputB = OutputC = 0;
    OutputN = 0xFF;
    LastEnable = -1;
    for (int r = 0; r <= AY_ESHAPE; r++) WriteReg(r, 0);
}

void cAY8910::WriteData(BYTE v) {
    const int r = RegisterLatch & 0x0F;
    if (r == AY_ESHAPE || v != Regs[r]) BeforeRegWrite();
    WriteReg(r, v);
}

BYTE cAY8910::ReadData() {
    const int r = RegisterLatch & 0x0F;
    if (r == AY_PORTA)
        Regs[AY_PORTA] = PortAread();
    else if (r == AY_PORTB)
        Regs[AY_PORTB] = PortBread();
    return Regs[r];
}

void cAY8910::WriteReg(int r, BYTE v) {
    r &= 0x0F;
    v &= RegMask(r);
    Regs[r] = v;
    switch (r) {
    case AY_AFINE:
    case AY_ACOARSE: SetPeriod(PeriodA, CountA, TonePeriod(0)); break;
    case AY_BFINE:
    case AY_BCOARSE: SetPeriod(PeriodB, CountB, TonePeriod(1)); break;
    case AY_CFINE:
    case AY_CCOARSE: SetPeriod(PeriodC, CountC, TonePeriod(2)); break;
    case AY_NOISEPER: SetPeriod(PeriodN, CountN, NoisePeriod()); break;
    case AY_ENABLE:
        if (LastEnable == -1 || ((LastEnable ^ v) & 0x40)) PortAwrite((v & 0x40) ? Regs[AY_PORTA] : 0xFF);
        if (LastEnable == -1 || ((LastEnable ^ v) & 0x80)) PortBwrite((v & 0x80) ? Regs[AY_PORTB] : 0xFF);
        LastEnable = v;
        break;
    case AY_AVOL:
    case AY_BVOL:
    case AY_CVOL: {
        const BYTE env = (v & 0x10) ? 1 : 0;
        const int vol = env ? VolE : VolTable[v ? v * 2 + 1 : 0];
        if (r == AY_AVOL) {
            EnvelopeA = env;
            VolA = vol;
        } else if (r == AY_BVOL) {
            EnvelopeB = env;
            VolB = vol;
        } else {
            EnvelopeC = env;
            VolC = vol;
        }
        break;
    }
    case AY_EFINE:
    case AY_ECOARSE: SetPeriod(PeriodE, CountE, EnvelopePeriod()); break;
    case AY_ESHAPE:
        Attack = (v & 0x04) ? 0x1F : 0x00;
        if ((v & 0x08) == 0) {
            // Without "continue" the shape holds; an attack then ends by dropping to 0.
            Hold = 1;
            Alternate = Attack;
        } else {
            Hold = v & 0x01;
            Alternate = v & 0x02;
        }
        CountE = PeriodE;
        CountEnv = 0x1F;
        Holding = 0;
        UpdateEnvelopeVolumes();
        break;
    case AY_PORTA:
        if (Regs[AY_ENABLE] & 0x40) PortAwrite(v);
        break;
    case AY_PORTB:
        if (Regs[AY_ENABLE] & 0x80) PortBwrite(v);
        break;
    }
}

// The generator works on blocks. The registers are fixed within a block, and the three
// tone channels, the noise and the envelope only meet in the final sum: a channel that no
// noise gates runs through the whole block on its own, one sample per STEP; the noise and
// the channels it gates run sample by sample, split at the noise events; the envelope and
// the sum come last. A channel's share of a sample period depends only on its own state
// (and the noise), so the order gives the same samples and the same state as the
// straightforward sample-by-sample walk.
namespace {

constexpr int kChunk = 256;
constexpr int STEP = cAY8910::STEP;

// Samples until a counter runs out: while count > STEP a sample leaves it above 0.
inline int QuietSamples(int count) { return count > STEP ? (count - 1) / STEP : 0; }

// A counter that is held (tone off or silent, or the noise with nothing listening): topped
// up by STEP whenever it would run out, then one STEP taken. It loses STEP per sample while
// above STEP and then stays.
inline int HeldCounter(int count, int n) { return count - std::min(n, QuietSamples(count)) * STEP; }

// One noise event: the output (a mask, 0 or -1) flips when bit 0 differs from bit 1, and the
// 17-bit generator shifts with its feedback.
inline void NoiseEvent(uint32_t& rng, int& mask) {
    mask ^= -static_cast<int>((rng ^ (rng >> 1)) & 1);
    rng = (rng >> 1) ^ ((0u - (rng & 1)) & 0x12000);
}

// An ungated tone channel's time at "1" in each of n samples.
void RunTone(int& count, int period, BYTE& output, int* h, int n) {
    int c = count;
    BYTE o = output;
    int i = 0;
    while (i < n) {
        const int run = std::min(n - i, QuietSamples(c));
        std::fill(h + i, h + i + run, o ? STEP : 0);
        c -= run * STEP;
        i += run;
        if (i == n) break;
        int64_t v = 0;
        ToneStep(c, period, o, &v, STEP);
        h[i++] = static_cast<int>(v);
    }
    count = c;
    output = o;
}

// out = the sum of every channel's time at "1" times its volume, in STEP units.
inline void Combine(int* out, const int* a, const int* b, const int* c, int n, int va, int vb, int vc) {
    const uint32_t ua = static_cast<uint32_t>(va), ub = static_cast<uint32_t>(vb), uc = static_cast<uint32_t>(vc);
    for (int i = 0; i < n; i++)
        out[i] =
            static_cast<int>(((static_cast<uint32_t>(a[i]) * ua) >> 15) + ((static_cast<uint32_t>(b[i]) * ub) >> 15) +
                             ((static_cast<uint32_t>(c[i]) * uc) >> 15));
}

}  // namespace

int cAY8910::Update1Sample() {
    int v = 0;
    Generate(&v, 1);
    return v;
}

void cAY8910::Generate(int* out, int n) {
    if (!out) return;
    while (n > 0) {
        const int k = std::min(n, kChunk);
        GenerateChunk(out, k);
        out += k;
        n -= k;
    }
}

void cAY8910::GenerateChunk(int* out, int n) {
    static_assert(STEP == 1 << 15, "Combine shifts by 15");
    const BYTE enable = Regs[AY_ENABLE];
    int h[3][kChunk];  // each channel's time at "1" (0..STEP) per sample

    int* const count[3] = {&CountA, &CountB, &CountC};
    const int period[3] = {PeriodA, PeriodB, PeriodC};
    BYTE* const output[3] = {&OutputA, &OutputB, &OutputC};
    bool gated_run[3] = {false, false, false};
    bool gated_high[3] = {false, false, false};  // held at 1 under the noise

    for (int ch = 0; ch < 3; ch++) {
        const bool tone_off = enable & (1 << ch);
        const bool gated = !(enable & (8 << ch));
        // A channel with its tone off holds its output at 1; a silent one keeps its counter
        // from running away, so that rapid volume changes do not disturb the phase.
        if (tone_off || Regs[AY_AVOL + ch] == 0) {
            *count[ch] = HeldCounter(*count[ch], n);
            if (tone_off) *output[ch] = 1;
            if (!gated)
                std::fill(h[ch], h[ch] + n, *output[ch] ? STEP : 0);
            else if (!*output[ch])
                std::fill(h[ch], h[ch] + n, 0);
            else
                gated_high[ch] = true;
        } else if (gated) {
            gated_run[ch] = true;
        } else {
            RunTone(*count[ch], period[ch], *output[ch], h[ch], n);
        }
    }

    if ((enable & 0x38) == 0x38) {
        CountN = HeldCounter(CountN, n);
    } else {
        // The noise on its own: its time at "1" in each sample and its state at the start of
        // each, for the samples in which a gated tone flips.
        int nh[kChunk], ncount[kChunk], nmask[kChunk];
        uint32_t nrng[kChunk];
        const int pn = PeriodN;
        int cn = CountN;
        int mask = OutputN ? -1 : 0;
        uint32_t rng = RNG;
        const int polarity = mask ^ -static_cast<int>(rng & 1);
        for (int i = 0; i < n; i++) {
            ncount[i] = cn;
            nmask[i] = mask;
            nrng[i] = rng;
            if (cn > STEP) {
                nh[i] = STEP & mask;
                cn -= STEP;
                continue;
            }
            // Events at cn, cn + pn, ... up to and including the end of the sample.
            int t = cn;
            int high = t & mask;
            do {
                // The output flips when bit 0 differs from bit 1 and bit 1 moves to bit 0: the
                // output stays the generator's bit 0 under a fixed polarity.
                rng = (rng >> 1) ^ ((0u - (rng & 1)) & 0x12000);
                mask = polarity ^ -static_cast<int>(rng & 1);
                const int nt = t + pn;
                high += ((nt < STEP ? nt : STEP) - t) & mask;
                t = nt;
            } while (t <= STEP);
            nh[i] = high;
            cn = t - STEP;
        }
        CountN = cn;
        OutputN = mask ? 0xFF : 0x00;
        RNG = rng;

        for (int ch = 0; ch < 3; ch++) {
            if (gated_high[ch]) std::copy(nh, nh + n, h[ch]);
            if (!gated_run[ch]) continue;
            int c = *count[ch];
            BYTE o = *output[ch];
            const int p = period[ch];
            int* const hc = h[ch];
            int i = 0;
            while (i < n) {
                const int quiet = std::min(n - i, QuietSamples(c));
                if (o)
                    std::copy(nh + i, nh + i + quiet, hc + i);
                else
                    std::fill(hc + i, hc + i + quiet, 0);
                c -= quiet * STEP;
                i += quiet;
                if (i == n) break;
                // The tone flips in this sample: walk it again piece by piece between the
                // noise events.
                int ncn = ncount[i], nm = nmask[i];
                uint32_t nr = nrng[i];
                int64_t acc = 0;
                int left = STEP;
                do {
                    const int next = std::min(left, ncn);
                    ToneStep(c, p, o, nm ? &acc : nullptr, next);
                    ncn -= next;
                    if (ncn <= 0) {
                        NoiseEvent(nr, nm);
                        ncn += pn;
                    }
                    left -= next;
                } while (left > 0);
                hc[i++] = static_cast<int>(acc);
            }
            *count[ch] = c;
            *output[ch] = o;
        }
    }

    // The envelope, and the sum with the volumes as they stand after each sample's envelope
    // step.
    int va = VolA, vb = VolB, vc = VolC, ve = VolE;
    int ce = CountE, cenv = CountEnv;
    BYTE attack = Attack, holding = Holding;
    const int pe = PeriodE;
    int i = 0;
    while (i < n) {
        int quiet = n - i;
        if (!holding) {
            quiet = std::min(quiet, QuietSamples(ce));
            ce -= quiet * STEP;
        }
        Combine(out + i, h[0] + i, h[1] + i, h[2] + i, quiet, va, vb, vc);
        i += quiet;
        if (i == n) break;
        ce -= STEP;
        do {
            cenv--;
            ce += pe;
        } while (ce <= 0);
        if (cenv < 0) {
            if (Hold) {
                if (Alternate) attack ^= 0x1F;
                holding = 1;
                cenv = 0;
            } else {
                // An odd number of wraps (normally one) turns the ramp round.
                if (Alternate && (cenv & 0x20)) attack ^= 0x1F;
                cenv &= 0x1F;
            }
        }
        ve = VolTable[(cenv ^ attack) & 31];
        if (EnvelopeA) va = ve;
        if (EnvelopeB) vb = ve;
        if (EnvelopeC) vc = ve;
        Combine(out + i, h[0] + i, h[1] + i, h[2] + i, 1, va, vb, vc);
        i++;
    }
    VolA = va;
    VolB = vb;
    VolC = vc;
    VolE = ve;
    CountE = ce;
    CountEnv = cenv;
    Attack = attack;
    Holding = holding;
}
