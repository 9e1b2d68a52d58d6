/*
 * Checks a thread wrapper's start, cancel, join and restart, a counting semaphore, and the pacing
 * of 60 ticks a second. The pacing tests call Begin and Service with times they choose, so results
 * are exact and no thread runs. The thread tests call Start instead, first on a clock that moves
 * only when the timing thread waits, then on the real one. PendingTicks counts each tick until
 * TakeTick removes it, while the semaphore stays at one post however many ticks pass unwaited.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/sch6.h"
#include "core/thread.h"

namespace {

using namespace std::chrono_literals;

// Polls cond for up to two seconds of real time.
template <class F>
bool Eventually(F cond) {
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return cond();
}

class SpinThread : public cThread {
public:
    // Run uses this class's members, so the thread has to end here, before they are destroyed. The
    // restart test leaves its thread running and relies on this.
    ~SpinThread() override {
        RequestCancel();
        JoinThread();
    }
    std::atomic<int> runs{0};
    std::atomic<void*> seen{nullptr};

protected:
    void Run(void* arg) override {
        // Stored before runs goes up, so a test that has seen the new count can read the matching
        // argument.
        seen = arg;
        runs++;
        while (!IsCancelRequested()) std::this_thread::sleep_for(100us);
    }
};

TEST(Thread, StartCancelJoinAndRestart) {
    SpinThread t;
    EXPECT_TRUE(t.JoinThread());  // none running
    int arg = 0;
    ASSERT_TRUE(t.StartThread(&arg));
    EXPECT_FALSE(t.StartThread(&arg));  // already running
    ASSERT_TRUE(Eventually([&] { return t.runs == 1; }));
    EXPECT_EQ(t.seen.load(), &arg);
    EXPECT_FALSE(t.IsCancelRequested());
    t.RequestCancel();
    EXPECT_TRUE(t.IsCancelRequested());
    EXPECT_TRUE(t.JoinThread());
    EXPECT_FALSE(t.IsRunning());
    // A new start clears the cancel request.
    ASSERT_TRUE(t.StartThread(nullptr));
    ASSERT_TRUE(Eventually([&] { return t.runs == 2; }));
    EXPECT_FALSE(t.IsCancelRequested());
}

TEST(Semaphore, CountsPostsNotYetTaken) {
    cSemaphore s;
    EXPECT_EQ(s.Value(), 0);
    EXPECT_EQ(s.Post(), 0);
    EXPECT_EQ(s.Post(), 0);
    EXPECT_EQ(s.Value(), 2);
    EXPECT_EQ(s.Wait(), 0);
    EXPECT_EQ(s.Value(), 1);

    std::atomic<bool> woke{false};
    // Takes the second post, leaving a count of 0, so the Wait in the new thread has to block.
    s.Wait();
    std::thread waiter([&] {
        s.Wait();
        woke = true;
    });
    // Gives the waiter time to block. If it is slower the test still passes, since the post below
    // is counted and not lost.
    std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(woke);
    s.Post();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(s.Value(), 0);
}

TEST(Semaphore, PostBeyondTheMaximumFails) {
    cSemaphore s;
    for (int i = 0; i < cSemaphore::MaxCount; i++) ASSERT_EQ(s.Post(), 0);
    EXPECT_EQ(s.Post(), -1);
    EXPECT_EQ(s.Value(), cSemaphore::MaxCount);
}

// ---- timing thread ----------------------------------------------------------------------

TEST(Sch6Pacing, TicksFollowThe17_17_16ScheduleAndPostOnce) {
    SCH6 sch(3993600);
    sch.Begin(1000);
    // Service returns the milliseconds left to the next tick, or 0 when it has just handled one.
    // The first tick is due at 1017, hence 17 here and 1 at 1016.
    EXPECT_EQ(sch.Service(1000), 17);
    EXPECT_EQ(sch.Service(1016), 1);
    std::vector<uint64_t> ticks;
    for (uint64_t now = 1000; now <= 3000; now++) {
        const int before = sch.PendingTicks();
        while (sch.Service(now) == 0) {
        }
        for (int i = before; i < sch.PendingTicks(); i++) ticks.push_back(now);
    }
    ASSERT_EQ(ticks.size(), 120u);
    for (size_t i = 0; i < ticks.size(); i++) {
        const uint64_t prev = i ? ticks[i - 1] : 1000;
        // Ticks are 16.67 ms apart, so three of them share 50 ms as 17, 17 and 16. No error builds
        // up: the 60th falls exactly on 2000.
        EXPECT_EQ(ticks[i] - prev, i % 3 == 2 ? 16u : 17u) << "tick " << i;
    }
    EXPECT_EQ(ticks[59], 2000u);
    EXPECT_EQ(ticks[119], 3000u);
    EXPECT_EQ(sch.Value(), 1);  // nobody waited: still one post

    EXPECT_EQ(sch.PendingTicks(), 120);
    EXPECT_TRUE(sch.TakeTick());
    EXPECT_EQ(sch.PendingTicks(), 119);
    while (sch.TakeTick()) {
    }
    EXPECT_EQ(sch.PendingTicks(), 0);
    EXPECT_FALSE(sch.TakeTick());
}

TEST(Sch6Pacing, LateServiceCatchesUpOneTickPerPoll) {
    SCH6 sch(3993600);
    sch.Begin(0);
    int posted = 0;
    while (sch.Service(100) == 0) posted++;
    EXPECT_EQ(posted, 6);  // due at 17, 34, 50, 67, 84, 100
    EXPECT_EQ(sch.Service(100), 17);
}

TEST(Sch6Pacing, WaitTickHonoursWaitEnable) {
    SCH6 sch(3993600);
    sch.Begin(0);
    sch.Service(17);
    ASSERT_EQ(sch.Value(), 1);
    sch.SetWaitEnable(false);
    EXPECT_FALSE(sch.GetWaitEnable());
    sch.WaitTick();  // returns at once and leaves the post
    EXPECT_EQ(sch.Value(), 1);
    sch.SetWaitEnable(true);
    sch.WaitTick();
    EXPECT_EQ(sch.Value(), 0);
    EXPECT_EQ(sch.PendingTicks(), 1);  // ticks still limit drawing
}

TEST(Sch6Pacing, SpeedRatioOfTheLastFullSecond) {
    struct Case {
        int64_t master;
        uint64_t clocks;
        int ratio;
    } const cases[] = {
        {3993600, 3993600, 100},        {3993600, 1996800, 50}, {3993600, 4928102, 123},  // 123.4
        {3993600, 4932096, 124},                                                          // 123.5 rounds up
        {40000000, 400000000ull, 1000},  // beyond 2^31 clocks in a second (summed)
    };
    for (const Case& c : cases) {
        SCH6 sch(c.master);
        sch.Begin(0);
        uint64_t left = c.clocks;
        // The clocks are passed as int in portions of at most 100,000,000, so the largest case
        // takes four calls that must add up.
        while (left) {
            const int n = left > 100000000 ? 100000000 : static_cast<int>(left);
            sch.CountClocks(n);
            left -= n;
        }
        EXPECT_EQ(sch.GetRatio(), 0);  // the second has not ended
        sch.Service(999);
        EXPECT_EQ(sch.GetRatio(), 0);
        sch.Service(1000);
        EXPECT_EQ(sch.GetRatio(), c.ratio) << c.clocks;
        // The count starts again at each full second, so the old clocks do not carry over into
        // this one.
        sch.Service(2000);  // a second without clocks
        EXPECT_EQ(sch.GetRatio(), 0);
    }
}

// Time moves only when the timing thread sleeps or yields, and stops at `limit`.
class FakeTicks : public ITickSource {
public:
    explicit FakeTicks(uint64_t limit) : limit(limit) {}
    uint64_t NowMs() override { return now.load(); }
    void SleepMs(int ms) override {
        sleeps++;
        Advance(static_cast<uint64_t>(ms));
    }
    void Yield() override {
        yields++;
        Advance(1);
    }
    std::atomic<uint64_t> now{5000};
    std::atomic<int> sleeps{0}, yields{0};

private:
    void Advance(uint64_t ms) {
        // The clock starts at 5000 and is held at 5000 + limit. From there each call sleeps for
        // real, which keeps the timing thread from spinning. Load and store are separate steps, so
        // only one thread may advance the clock.
        const uint64_t end = 5000 + limit;
        if (now.load() < end)
            now = std::min(now.load() + ms, end);
        else
            std::this_thread::sleep_for(200us);
    }
    uint64_t limit;
};

TEST(Sch6Thread, OneSecondOfFakeTimeGives60TicksMostlySleeping) {
    FakeTicks clock(1000);
    SCH6 sch(3993600, &clock);
    // Half of the 3993600 clocks of a second, counted before the thread starts, give the ratio 50
    // when the fake second ends.
    sch.CountClocks(1996800);
    ASSERT_TRUE(sch.Start());
    ASSERT_TRUE(Eventually([&] { return sch.PendingTicks() >= 60 && sch.GetRatio() == 50; }));
    // Leaves time for a surplus tick to show up; the clock stands at its limit, so the count must
    // stay at 60.
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(sch.PendingTicks(), 60);
    EXPECT_EQ(sch.Value(), 1);
    // Each interval: at least one sleep, at most one yield.
    EXPECT_LE(clock.yields.load(), 61);
    EXPECT_GE(clock.sleeps.load(), 60);
    sch.Stop();
    EXPECT_EQ(sch.GetRatio(), 0);
    EXPECT_FALSE(sch.IsRunning());
}

TEST(Sch6Thread, SleepsToEachDeadlineWithoutPolling) {
    FakeTicks clock(1000);
    SCH6 sch(3993600, &clock);
    ASSERT_TRUE(sch.Start());
    ASSERT_TRUE(Eventually([&] { return sch.PendingTicks() >= 60; }));
    sch.Stop();
    // Stricter than the test above: each wait is slept in full, with no yield just before the
    // deadline.
    EXPECT_EQ(clock.yields.load(), 0);
    EXPECT_GE(clock.sleeps.load(), 60);
}

TEST(Sch6Thread, RealClockReleasesAWaiterAndStopsPromptly) {
    SCH6 sch(4000000);
    ASSERT_TRUE(sch.Start());
    const auto t0 = std::chrono::steady_clock::now();
    sch.WaitTick();
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(waited, 500ms);
    sch.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    EXPECT_GE(sch.PendingTicks(), 1);
}

}  // namespace
