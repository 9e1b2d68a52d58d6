#include "sound/psg6.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "core/schedule.h"
#include "machine/vm6.h"
#include "sound/sounddefs.h"

const Device::InFuncPtr PSG6::indef[] = {InPort<&PSG6::InA2H>};
const Device::OutFuncPtr PSG6::outdef[] = {OutPort<&PSG6::OutA0H>, OutPort<&PSG6::OutA1H>, OutPort<&PSG6::OutA3H>};
const PortDescriptor PSG6::descriptor = {indef, outdef};

const IOBus::Connector PSG6::c_ports60[] = {
    {0xA0, IOBus::portout, 0}, {0xA1, IOBus::portout, 1}, {0xA2, IOBus::portin, 0}, {0xA3, IOBus::portout, 2},
    {0xA4, IOBus::portout, 0}, {0xA5, IOBus::portout, 1}, {0xA6, IOBus::portin, 0}, {0xA7, IOBus::portout, 2},
    {0xA8, IOBus::portout, 0}, {0xA9, IOBus::portout, 1}, {0xAA, IOBus::portin, 0}, {0xAB, IOBus::portout, 2},
    {0xAC, IOBus::portout, 0}, {0xAD, IOBus::portout, 1}, {0xAE, IOBus::portin, 0}, {0xAF, IOBus::portout, 2},
    {0, IOBus::portend, 0}};

const IOBus::Connector PSG6::c_ports62[] = {
    {0xA0, IOBus::portout, 0}, {0xA1, IOBus::portout, 1}, {0xA2, IOBus::portin, 0}, {0xA3, IOBus::portout, 2},
    {0, IOBus::portend, 0}};

void PSG6::SetPortWaits(PortBus6* bus, const IOBus::Connector* table, unsigned clocks) {
    if (!bus || !table) return;
    for (const IOBus::Connector* c = table; c->dir != IOBus::portend; c++) {
        if (c->dir == IOBus::portin) bus->SetInWait(c->port, clocks);
        else if (c->dir == IOBus::portout) bus->SetOutWait(c->port, clocks);
    }
}

PSG6::PSG6(VM6* vm, DeviceID id) : P6DEVICE(vm, id), Device(id) {}

// The stopwatch event goes with the machine's scheduler, which may be gone already.
PSG6::~PSG6() = default;

bool PSG6::Init(int clock, int rate) {
    if (clock <= 0) return false;
    std::lock_guard<cCritical> lock(SoundLock());
    rate = sound::SanitizeSampleRate(rate);
    Clock = clock;
    SetClock(clock, rate);
    cAY8910::Reset();
    SampleCarry = 0.5;
    if (!vm || !vm->sche || !vm->sche->Add(this, EID_STOPWATCH, 1000, cSche::EV_REPEAT | cSche::EV_MS)) return false;
    return SndDev::Init(rate);
}

bool PSG6::Init(int rate) { return Init(Clock, rate); }

void PSG6::Reset() {
    std::lock_guard<cCritical> lock(SoundLock());
    cAY8910::Reset();
}

void PSG6::EventCallback(int, int) {}

int PSG6::SoundUpdate(int count) {
    std::lock_guard<cCritical> lock(SoundLock());
    const int room = Free();
    if (count == 0) {
        double progress = 0.0;
        if (vm && vm->sche) {
            progress = vm->sche->GetProgress(this, EID_STOPWATCH);
            vm->sche->SetProgress(this, EID_STOPWATCH, 0.0);
        }
        // Rounding every interval on its own would lose or gain up to half a sample each
        // time (and register writes come many times a frame); the remainder is carried.
        const double total = progress * SampleRate + SampleCarry;
        const double whole = std::floor(total);
        SampleCarry = total - whole;
        count = whole < room ? static_cast<int>(whole) : room;
    } else if (count < 0 || count >= room) {
        count = room;
    }
    // v * Volume / 100 as (v * m) >> 31 with m = ceil(Volume * 2^31 / 100): the error it adds,
    // under v / 2^31, cannot carry a quotient across an integer for v up to 3 * VolTable[31].
    const uint64_t m = (static_cast<uint64_t>(Volume) * (uint64_t{1} << 31) + 99) / 100;
    int buf[512];
    for (int done = 0; done < count;) {
        const int k = std::min(count - done, static_cast<int>(sizeof(buf) / sizeof(buf[0])));
        Generate(buf, k);
        for (int i = 0; i < k; i++)
            buf[i] = static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(buf[i])) * m) >> 31);
        PutBlock(buf, k);
        done += k;
    }
    return count;
}

bool PSG6::SetSampleRate(int rate, int n) {
    std::lock_guard<cCritical> lock(SoundLock());
    rate = sound::SanitizeSampleRate(rate);
    if (rate == SampleRate) return false;
    SetClock(Clock, rate);
    return SndDev::SetSampleRate(rate, n);
}

void PSG6::OutA0H(int, BYTE data) {
    std::lock_guard<cCritical> lock(SoundLock());
    SetRegisterLatch(data);
}

void PSG6::OutA1H(int, BYTE data) {
    std::lock_guard<cCritical> lock(SoundLock());
    WriteData(data);
}

BYTE PSG6::InA2H(int) {
    std::lock_guard<cCritical> lock(SoundLock());
    return ReadData();
}

void PSG6::OutA3H(int, BYTE) {}

void PSG6::SetJoystickReader(JoyReader reader) {
    std::lock_guard<cCritical> lock(SoundLock());
    joy_ = std::move(reader);
}

BYTE PSG6::PortAread() { return joy_ ? joy_(JoySelect) : 0xFF; }

void PSG6::PortBwrite(BYTE data) { JoySelect = (data & 0x40) ? 0 : 1; }

void PSG6::BeforeRegWrite() { SoundUpdate(0); }
