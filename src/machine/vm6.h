// The machine: every device of one model, the two I/O buses and the event scheduler.
#pragma once

#include <cstdint>

class EL6;
class CFG6;
class cSche;
class PortBus6;
class CPU6;
class INT6;
class MEM6;
class BreakPoints;
class VDG6;
class PSG6;
class PIO6;
class SUB6;
class KEY6;

class VM6 {
public:
    VM6(EL6* el, int clock);
    virtual ~VM6();
    VM6(const VM6&) = delete;
    VM6& operator=(const VM6&) = delete;

    // Builds and wires every device from the configuration (read, never written).
    virtual bool Init(CFG6* cfg) = 0;
    void Reset();
    // One instruction of the main CPU (or one stalled clock); the clocks it took, waits included.
    int Exec();
    // The model's master clock before "OverClock" scaling.
    int GetClock() const { return clock; }
    // The scheduler's clock: clock x OverClock / 100, computed without overflow.
    static int ScaledClock(int clock, int overclock);
    // True while the video device holds the bus.
    bool IsBusRequest() const;

    const int clock;
    EL6* const el;

    cSche* sche = nullptr;
    PortBus6* iobus = nullptr;
    PortBus6* subbus = nullptr;
    INT6* intr = nullptr;
    CPU6* cpu = nullptr;
    MEM6* mem = nullptr;
    VDG6* vdg = nullptr;
    PSG6* psg = nullptr;
    PIO6* pio = nullptr;
    SUB6* sub = nullptr;
    KEY6* key = nullptr;
    BreakPoints* bp = nullptr;

protected:
    // The part of Init shared by every model; the model's own devices exist already.
    bool InitCommon(CFG6* cfg);
    // Steps after the common part: the sub-CPU's reset and the connections; is60 chooses the
    // PC-6001's port tables.
    bool ConnectDevices(CFG6* cfg, bool is60);
};

class VM60 : public VM6 {
public:
    explicit VM60(EL6* el) : VM6(el, 3993600) {}
    bool Init(CFG6* cfg) override;
};

class VM62 : public VM6 {
public:
    explicit VM62(EL6* el) : VM6(el, 4000000) {}
    bool Init(CFG6* cfg) override;

protected:
    // Builds a mkII-family machine: the PC-6601 differs only in its memory device.
    bool InitMk2(CFG6* cfg, bool is6601);
};

class VM66 : public VM62 {
public:
    explicit VM66(EL6* el) : VM62(el) {}
    bool Init(CFG6* cfg) override;
};

// The machine class for a configured model code: 62 and 66 their own, anything else the PC-6001.
VM6* CreateMachine(int model, EL6* el);
