// The machine: every device of one model, the two I/O buses and the event scheduler.
#pragma once

#include <cstdint>

class EL6;
class CFG6;
class cSche;
class PortBus6;
class P6DEVICE;
class CPU6;
class FrameClock6;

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

    const int clock;
    EL6* const el;

    cSche* sche = nullptr;
    PortBus6* iobus = nullptr;
    PortBus6* subbus = nullptr;
    CPU6* cpu = nullptr;

protected:
    // The part of Init shared by every model.
    bool InitCommon(CFG6* cfg);

private:
    // Ends a frame 60 times per emulated second until the video device takes this over.
    FrameClock6* frame_clock_ = nullptr;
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
};

class VM66 : public VM6 {
public:
    explicit VM66(EL6* el) : VM6(el, 4000000) {}
    bool Init(CFG6* cfg) override;
};

// The machine class for a configured model code: 62 and 66 their own, anything else the PC-6001.
VM6* CreateMachine(int model, EL6* el);
