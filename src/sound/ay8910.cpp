#include "sound/ay8910.h"

#include <algorithm>
#include <climits>

namespace {

// With periods up to 2^30 and counters a few STEPs beyond, every sum stays in an int.
constexpr int64_t kMaxPeriod = cAY8910::MaxPeriod;
constexpr int kMinStep = 2;
constexpr int kMaxStep = 1 << 18;

enum : int {
    AY_AFINE = 0, AY_ACOARSE, AY_BFINE, AY_BCOARSE, AY_CFINE, AY_CCOARSE,
    AY_NOISEPER, AY_ENABLE, AY_AVOL, AY_BVOL, AY_CVOL,
    AY_EFINE, AY_ECOARSE, AY_ESHAPE, AY_PORTA, AY_PORTB,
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
    double x = VolumeLevel * 32767 / 100;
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

int cAY8910::AdjustCounter(int count, int old_period, int new_period) {
    const int64_t c = static_cast<int64_t>(count) + new_period - old_period;
    return static_cast<int>(std::clamp<int64_t>(c, 1, INT_MAX));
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
    if (r == AY_PORTA) Regs[AY_PORTA] = PortAread();
    else if (r == AY_PORTB) Regs[AY_PORTB] = PortBread();
    return Regs[r];
}

void cAY8910::WriteReg(int r, BYTE v) {
    r &= 0x0F;
    v &= RegMask(r);
    Regs[r] = v;
    switch (r) {
    case AY_AFINE:
    case AY_ACOARSE: {
        const int old = PeriodA;
        PeriodA = TonePeriod(0);
        CountA = AdjustCounter(CountA, old, PeriodA);
        break;
    }
    case AY_BFINE:
    case AY_BCOARSE: {
        const int old = PeriodB;
        PeriodB = TonePeriod(1);
        CountB = AdjustCounter(CountB, old, PeriodB);
        break;
    }
    case AY_CFINE:
    case AY_CCOARSE: {
        const int old = PeriodC;
        PeriodC = TonePeriod(2);
        CountC = AdjustCounter(CountC, old, PeriodC);
        break;
    }
    case AY_NOISEPER: {
        const int old = PeriodN;
        PeriodN = NoisePeriod();
        CountN = AdjustCounter(CountN, old, PeriodN);
        break;
    }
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
    case AY_ECOARSE: {
        const int old = PeriodE;
        PeriodE = EnvelopePeriod();
        CountE = AdjustCounter(CountE, old, PeriodE);
        break;
    }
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

int cAY8910::Update1Sample() {
    const BYTE enable = Regs[AY_ENABLE];
    // A channel with its tone off holds its output at 1; a silent one keeps its counter from
    // running away, so that rapid volume changes do not disturb the phase.
    if (enable & 0x01) {
        if (CountA <= STEP) CountA += STEP;
        OutputA = 1;
    } else if (Regs[AY_AVOL] == 0) {
        if (CountA <= STEP) CountA += STEP;
    }
    if (enable & 0x02) {
        if (CountB <= STEP) CountB += STEP;
        OutputB = 1;
    } else if (Regs[AY_BVOL] == 0) {
        if (CountB <= STEP) CountB += STEP;
    }
    if (enable & 0x04) {
        if (CountC <= STEP) CountC += STEP;
        OutputC = 1;
    } else if (Regs[AY_CVOL] == 0) {
        if (CountC <= STEP) CountC += STEP;
    }
    if ((enable & 0x38) == 0x38 && CountN <= STEP) CountN += STEP;

    BYTE outn = OutputN | enable;
    int64_t vola = 0, volb = 0, volc = 0;
    int left = STEP;
    do {
        const int next = std::min(left, CountN);
        ToneStep(CountA, PeriodA, OutputA, (outn & 0x08) ? &vola : nullptr, next);
        ToneStep(CountB, PeriodB, OutputB, (outn & 0x10) ? &volb : nullptr, next);
        ToneStep(CountC, PeriodC, OutputC, (outn & 0x20) ? &volc : nullptr, next);

        CountN -= next;
        if (CountN <= 0) {
            if ((RNG + 1) & 2) {  // bit 0 differs from bit 1
                OutputN = ~OutputN;
                outn = OutputN | enable;
            }
            if (RNG & 1) RNG ^= 0x24000;
            RNG >>= 1;
            CountN += PeriodN;
        }
        left -= next;
    } while (left > 0);

    if (!Holding) {
        CountE -= STEP;
        if (CountE <= 0) {
            do {
                CountEnv--;
                CountE += PeriodE;
            } while (CountE <= 0);
            if (CountEnv < 0) {
                if (Hold) {
                    if (Alternate) Attack ^= 0x1F;
                    Holding = 1;
                    CountEnv = 0;
                } else {
                    // An odd number of wraps (normally one) turns the ramp round.
                    if (Alternate && (CountEnv & 0x20)) Attack ^= 0x1F;
                    CountEnv &= 0x1F;
                }
            }
            UpdateEnvelopeVolumes();
        }
    }

    return static_cast<int>(vola * VolA / STEP + volb * VolB / STEP + volc * VolC / STEP);
}
