/*
 * Paces the emulation against a steady millisecond clock and measures how fast it runs. The
 * thread's loop sleeps to each deadline and calls Service, which wakes a waiter in WaitTick and
 * counts a frame for TakeTick. The emulating side feeds CountClocks, and once a second Service
 * moves the sum to ClockLast for GetRatio.
 */
#include "core/sch6.h"

#include <chrono>
#include <thread>

namespace {

class SteadyTickSource : public ITickSource {
public:
    uint64_t NowMs() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void Yield() override { std::this_thread::yield(); }
    // NowMs truncates the same clock, so waking at the time point means NowMs() >= ms.
    void SleepUntilMs(uint64_t ms) override {
        using namespace std::chrono;
        std::this_thread::sleep_until(steady_clock::time_point(duration_cast<steady_clock::duration>(milliseconds(ms))));
    }
};

}  // namespace

void ITickSource::SleepUntilMs(uint64_t ms) {
    const uint64_t now = NowMs();
    if (ms > now) SleepMs(static_cast<int>(ms - now));
}

ITickSource& DefaultTickSource() {
    static SteadyTickSource source;
    return source;
}

SCH6::SCH6(int64_t mclock, ITickSource* source) : Source(source ? source : &DefaultTickSource()), MasterClock(mclock) {}

SCH6::~SCH6() { Stop(); }

bool SCH6::Start() { return StartThread(this); }

void SCH6::Stop() {
    RequestCancel();
    JoinThread();
    // Cleared after the join, so the thread can no longer roll a count into ClockLast.
    ClockLast.store(0);
    ClockNow.store(0);
}

void SCH6::WaitTick() {
    if (WaitEnable.load()) Wait();
}

bool SCH6::TakeTick() {
    int n = FrameTicks.load();
    while (n > 0) {
        // A failed exchange reloads n, so the loop retries with the current count and never takes
        // it below zero.
        if (FrameTicks.compare_exchange_weak(n, n - 1)) return true;
    }
    return false;
}

int SCH6::GetRatio() const {
    if (MasterClock <= 0) return 0;
    const double r = static_cast<double>(ClockLast.load()) * 100.0 / static_cast<double>(MasterClock);
    return static_cast<int>(r + 0.5);
}

void SCH6::Begin(uint64_t now) {
    FrameTicks.store(0);
    StartMs = now;
    NextMs = now + FrameInterval(0);
    // Interval 0 is used up by the first deadline, so Service goes on with 1.
    Index = 1;
}

int64_t SCH6::Service(uint64_t now) {
    int64_t wait = 0;
    if (now < NextMs) {
        wait = static_cast<int64_t>(NextMs - now);
    } else {
        if (Value() == 0) Post();  // at most one post waits
        FrameTicks.fetch_add(1);
        // Advancing from the old deadline, not from now, makes up lateness: a tick due at 17 but
        // served at 40 sets the next deadline to 34, already past, so the next call ticks again at
        // once.
        NextMs += FrameInterval(Index);
        Index = (Index + 1) % FramesPerSecond;
    }
    if (now >= StartMs + 1000) {
        ClockLast.store(ClockNow.exchange(0));
        StartMs += 1000;
    }
    return wait;
}

// Sleeps to each tick's deadline on the monotonic clock: no polling, the processor stays idle
// between ticks.
void SCH6::Run(void*) {
    Begin(Source->NowMs());
    while (!IsCancelRequested()) {
        const uint64_t now = Source->NowMs();
        const int64_t wait = Service(now);
        if (wait > 0) Source->SleepUntilMs(now + static_cast<uint64_t>(wait));
    }
}
