/*
 * Builds what the three machine models share and paces their frames. CreateMachine picks a class
 * by model code, and that class's Init goes through InitCommon, which makes the scheduler, both
 * buses and the frame clock. The scheduler then calls the clock back 60 times a second to set
 * VSYNC.
 */
#include "core/vm6.h"

#include <cstdint>
#include <new>

#include "core/device.h"
#include "core/iobus.h"
#include "core/schedule.h"
#include "persistence/config.h"
#include "persistence/error.h"

// Sets the scheduler's VSYNC flag once per emulated field, so that the frame loop runs
// while no video device does it.
class FrameClock6 : public P6DEVICE {
public:
    static constexpr int kFieldEvent = 1;
    explicit FrameClock6(VM6* vm) : P6DEVICE(vm, MakeDeviceID("FRMC")) {}
    bool Init() { return vm->sche->Add(this, kFieldEvent, 60, cSche::EV_REPEAT | cSche::EV_HZ); }
    void EventCallback(int id, int) override {
        if (id == kFieldEvent) vm->sche->SetVSYNC();
    }
};

VM6::VM6(EL6* el, int clock) : clock(clock), el(el) {}

VM6::~VM6() {
    delete frame_clock_;
    delete subbus;
    delete iobus;
    delete sche;
}

int VM6::ScaledClock(int clock, int overclock) {
    // The product needs 64 bits: 4000000 at 1000 percent passes through 4000000000 before becoming
    // 40000000. A result of zero or less becomes 1.
    int64_t scaled = int64_t(clock) * overclock / 100;
    if (scaled < 1) scaled = 1;
    if (scaled > INT32_MAX) scaled = INT32_MAX;
    return static_cast<int>(scaled);
}

VM6* CreateMachine(int model, EL6* el) {
    switch (model) {
    case 62:
        return new VM62(el);
    case 66:
        return new VM66(el);
    default:
        return new VM60(el);
    }
}

bool VM6::InitCommon(CFG6* cfg) {
    sche = new cSche(ScaledClock(clock, cfg->GetOverClock()));
    iobus = new PortBus6();
    subbus = new PortBus6();
    if (!iobus->Init(256) || !subbus->Init(10)) return false;

    // Comes after the scheduler, where its Init registers the event. On failure the objects stay
    // in their members for the destructor.
    frame_clock_ = new FrameClock6(this);
    if (!frame_clock_->Init()) return false;
    return true;
}

void VM6::Reset() {}

int VM6::Exec() {
    // No CPU yet: time passes as if NOPs ran.
    return 4;
}

bool VM60::Init(CFG6* cfg) { return InitCommon(cfg); }
bool VM62::Init(CFG6* cfg) { return InitCommon(cfg); }
bool VM66::Init(CFG6* cfg) { return InitCommon(cfg); }
