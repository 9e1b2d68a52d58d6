// Timing thread: 60 frame ticks per second of wall-clock time and the speed measurement.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/thread.h"

// The millisecond clock and the waits the timing thread uses; tests inject their own.
class ITickSource {
public:
    virtual ~ITickSource() = default;
    virtual uint64_t NowMs() = 0;      // monotonic milliseconds
    virtual void SleepMs(int ms) = 0;  // sleep about ms milliseconds (ms > 0)
    virtual void Yield() = 0;          // give up the processor briefly
    // Sleeps until NowMs() has reached ms; returns at once when it already has.
    virtual void SleepUntilMs(uint64_t ms);
};

// steady_clock, sleep_for, sleep_until and yield.
ITickSource& DefaultTickSource();

class SCH6 : public cThread, public cSemaphore {
public:
    static constexpr int FramesPerSecond = 60;
    // Interval before tick i+1 of a second: 17, 17, 16 repeating; the 60 add up to 1000 ms.
    static constexpr int FrameInterval(int i) { return i % 3 == 2 ? 16 : 17; }

    // mclock: the master clock in Hz (clock x OverClock / 100). source: not owned; null takes
    // the default.
    explicit SCH6(int64_t mclock, ITickSource* source = nullptr);
    ~SCH6() override;

    bool Start();
    // Requests cancel, joins the thread and clears both clock counters.
    void Stop();

    bool GetWaitEnable() const { return WaitEnable.load(); }
    void SetWaitEnable(bool enable) { WaitEnable.store(enable); }

    // Waits for the next tick when wait is enabled; returns at once otherwise.
    void WaitTick();
    // Takes one pending frame tick: true when there was one.
    bool TakeTick();
    int PendingTicks() const { return FrameTicks.load(); }

    void CountClocks(int clocks) { ClockNow.fetch_add(static_cast<uint64_t>(clocks), std::memory_order_relaxed); }
    // Clocks of the last full second x 100 / master clock, rounded.
    int GetRatio() const;
    int64_t GetMasterClock() const { return MasterClock; }

    // The pacing steps of the thread body, usable without a thread. Begin starts a second at
    // now; Service handles one poll at now (posts at most one tick, rolls at most one second)
    // and returns the milliseconds until the next tick is due (0 after posting one).
    void Begin(uint64_t now);
    int64_t Service(uint64_t now);

protected:
    void Run(void* arg) override;

private:
    ITickSource* Source;
    std::atomic<bool> WaitEnable{true};
    std::atomic<int> FrameTicks{0};
    const int64_t MasterClock;
    std::atomic<uint64_t> ClockLast{0};  // clocks counted in the last full second
    std::atomic<uint64_t> ClockNow{0};   // clocks counted in the current second

    // Used by the timing thread only.
    uint64_t StartMs = 0;
    uint64_t NextMs = 0;
    int Index = 0;
};
