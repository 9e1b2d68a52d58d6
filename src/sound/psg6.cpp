#include "sound/psg6.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

#include <utility>

#include "core/schedule.h"
#include "sound/sounddefs.h"

const std::array<PortInFunc, PSG6::kInCount> PSG6::indef = HandlerTable<PortInFunc>({{kInData, InPort<&PSG6::InA2H>}});
const std::array<PortOutFunc, PSG6::kOutCount> PSG6::outdef = HandlerTable<PortOutFunc>({
    {kOutRegister, OutPort<&PSG6::OutA0H>},
    {kOutData, OutPort<&PSG6::OutA1H>},
    {kOutIgnored, OutPort<&PSG6::OutA3H>},
});
const PortDescriptor PSG6::descriptor = {indef, outdef};

PSG6::PSG6(VM6* vm, DeviceID id, cSche* sche, JoyReader joy)
    : P6DEVICE(vm, id, sche), Device(id), joy_(std::move(joy)) {}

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
    if (!sche || !sche->Add(this, EID_STOPWATCH, 1000, cSche::EV_REPEAT | cSche::EV_MS)) return false;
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
        if (sche) {
            progress = sche->GetProgress(this, EID_STOPWATCH);
            sche->SetProgress(this, EID_STOPWATCH, 0.0);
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

BYTE PSG6::PortAread() { return joy_ ? joy_(JoySelect) : 0xFF; }

void PSG6::PortBwrite(BYTE data) { JoySelect = (data & 0x40) ? 0 : 1; }

void PSG6::BeforeRegWrite() { SoundUpdate(0); }
