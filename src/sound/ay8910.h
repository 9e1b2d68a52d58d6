// AY-3-8910 programmable sound generator core: register file, register side effects and a
// generator that produces one sample per call at the output rate, averaging the three square
// waves (and the noise) over the sample period.
//
// Periods and counters are kept in units where one output sample is STEP.
#pragma once

#include <cstdint>

#include "base/types.h"

class cAY8910 {
public:
    static constexpr int STEP = 0x8000;
    static constexpr int VolumeLevel = 60;                       // percent of full scale at the loudest level
    static constexpr int MaxVolume = VolumeLevel * 32767 / 100;  // VolTable[31]
    static constexpr int MaxPeriod = 1 << 30;

    // The bits a register keeps of a written value.
    static constexpr BYTE RegMask(int r) {
        constexpr BYTE masks[16] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                    0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};
        return masks[r & 0x0F];
    }

    cAY8910();

    // I/O ports; the base reads 0xFF and ignores writes.
    virtual BYTE PortAread() { return 0xFF; }
    virtual BYTE PortBread() { return 0xFF; }
    virtual void PortAwrite(BYTE) {}
    virtual void PortBwrite(BYTE) {}
    // Called before a register write changes the sound: bring the output up to date.
    virtual void BeforeRegWrite() = 0;

    virtual ~cAY8910();

    // Derives the step from the chip clock and the output rate and builds the volume table.
    // The periods are re-derived from the registers, the counters keep their phase.
    void SetClock(int clock, int rate);
    // Latch 0, noise and outputs reset, every register 0..13 set to 0 (14 and 15 kept).
    void Reset();

    void SetRegisterLatch(BYTE v) { RegisterLatch = v & 0x0F; }
    BYTE GetRegisterLatch() const { return RegisterLatch; }
    // Writes v to the latched register (BeforeRegWrite first when the sound may change).
    void WriteData(BYTE v);
    // Reads the latched register (14 and 15 read their ports).
    BYTE ReadData();
    BYTE GetReg(int r) const { return Regs[r & 0x0F]; }

    // One output sample, 0 up to 3 * VolTable[31].
    int Update1Sample();
    // n output samples, the same as n calls of Update1Sample. The registers must not change
    // meanwhile (a writer brings the output up to date first, see BeforeRegWrite).
    void Generate(int* out, int n);

    int GetUpdateStep() const { return UpdateStep; }
    int GetVolTable(int i) const { return VolTable[i & 31]; }

protected:
    // Stores the masked value and applies its side effects (no BeforeRegWrite).
    void WriteReg(int r, BYTE v);
    // The period a register pair or the noise register asks for at the current step.
    int TonePeriod(int ch) const;
    int NoisePeriod() const;
    int EnvelopePeriod() const;
    // Re-derives every period from the registers; each counter keeps its share of its period.
    void RescalePeriods();
    // A new period for a counter: the remaining time moves with the change.
    static void SetPeriod(int& period, int& count, int new_period);

    BYTE RegisterLatch = 0;
    BYTE Regs[16] = {};
    int LastEnable = -1;
    int UpdateStep = 0;
    int PeriodA = 0, PeriodB = 0, PeriodC = 0, PeriodN = 0, PeriodE = 0;
    int CountA = 0, CountB = 0, CountC = 0, CountN = 0, CountE = 0;
    int VolA = 0, VolB = 0, VolC = 0, VolE = 0;
    BYTE EnvelopeA = 0, EnvelopeB = 0, EnvelopeC = 0;
    BYTE OutputA = 0, OutputB = 0, OutputC = 0, OutputN = 0xFF;
    int CountEnv = 0;  // envelope position 31..0
    BYTE Hold = 0, Alternate = 0, Attack = 0, Holding = 0;
    uint32_t RNG = 1;
    int VolTable[32] = {};

private:
    void GenerateChunk(int* out, int n);
    void BuildVolTable();
    void UpdateEnvelopeVolumes();
};
