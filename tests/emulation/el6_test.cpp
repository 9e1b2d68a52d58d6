// The emulation layer with a headless host: the frame loop runs and is paced, host events
// end the event loop with the right restart codes, and the function keys act.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/error.h"
#include "base/keycodes.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "core/sch6.h"
#include "core/schedule.h"
#include "cpu/cpu6.h"
#include "debugger/breakpoints.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "machine/vm6.h"
#include "peripherals/key6.h"
#include "support/romset_fixture.h"
#include "support/scratch_app.h"
#include "support/test_util.h"

namespace {

// Exercises EL6 from building the machine to handling host events, with a headless host standing
// in for the window. Tests queue events on the host, call RunEventLoop on the test's own thread
// and then look at the settings, the machine and the host's messages or caption. An event that
// ends the loop has to be queued, or RunEventLoop would not return. Frames come either from the
// thread that Start launches or from calls to RunFrame and DrawFrame, and Stop comes before state
// shared with that thread is read. SetUp gives each test its own folder and settings, but the
// Error state is global, so a test that provokes an error clears it.
class EL6Test : public ::testing::Test {
protected:
    void SetUp() override {
        testutil::PrepareScratchApp(dir, cfg);
    }

    HostEvent Key(int type, int key, int mod = 0) {
        HostEvent e;
        e.type = type;
        e.key = key;
        e.mod = mod;
        // The pressed flag follows from the event type, so the two cannot disagree.
        e.pressed = type == EventKeyDown;
        return e;
    }

    testutil::TempDir dir;
    CFG6 cfg;
    HeadlessHost host;
};

TEST_F(EL6Test, BuildsTheMachineOfTheModel) {
    struct Case {
        int model;
        // Models 64, 68 and 99 get the same clock as 60, and Init succeeds for them without
        // leaving an error.
        int clock;
    } cases[] = {{60, 3993600}, {62, 4000000}, {66, 4000000}, {64, 3993600}, {68, 3993600}, {99, 3993600}};
    for (const Case& c : cases) {
        cfg.SetModel(c.model);
        EL6 el(&host);
        ASSERT_TRUE(el.Init(&cfg)) << c.model;
        EXPECT_EQ(el.Machine()->GetClock(), c.clock) << c.model;
        EXPECT_EQ(Error::GetError(), Error::ErrNone);
    }
}

TEST_F(EL6Test, RomImageErrorsFailInit) {
    cfg.SetCheckCRC(true);  // the test images are not the real ones
    EL6 crc(&host);
    EXPECT_FALSE(crc.Init(&cfg));
    EXPECT_EQ(Error::GetError(), Error::ErrRomCrc);

    // The CRC check is still on, so this also shows that absent images are reported as missing and
    // not as a checksum error.
    cfg.SetRomPath(dir.path() + "elsewhere");
    EL6 missing(&host);
    EXPECT_FALSE(missing.Init(&cfg));
    EXPECT_EQ(Error::GetError(), Error::ErrRomMissing);
    // The error is static and outlives this test; left set, it would show up in later tests that
    // expect ErrNone.
    Error::SetError(Error::ErrNone);
}

TEST_F(EL6Test, OverClockScalesTheSchedulerWithoutOverflow) {
    // The second argument is a percentage: 3993600 * 200 / 100 = 7987200. At 1000 percent the
    // product for 4000000 is 4e9, above the 32-bit signed maximum of 2147483647, so it needs a
    // wider type. Zero percent gives 1, which keeps the clock from being zero.
    EXPECT_EQ(VM6::ScaledClock(3993600, 200), 7987200);
    EXPECT_EQ(VM6::ScaledClock(4000000, 1000), 40000000);  // 4e9 in the product
    EXPECT_EQ(VM6::ScaledClock(3993600, 0), 1);
    cfg.SetOverClock(1000);
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    // The scheduler and the timing object must hold the same scaled clock, 3993600 * 10, or pacing
    // and machine time would drift apart.
    EXPECT_EQ(el.Machine()->sche->GetMasterClock(), 39936000);
    EXPECT_EQ(el.Timing()->GetMasterClock(), 39936000);
}

// Entry 128 + n is the shade of entry n, each channel multiplied by the brightness percentage and
// truncated: 200 * 75 / 100 = 150, and 51 * 75 / 100 = 38.25 gives 38.
TEST_F(EL6Test, PaletteHalvesAreTheColoursAndTheirScanLineShades) {
    cfg.SetColor(16, ColorRGB{200, 101, 51});
    cfg.SetScanLineBr(75);
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    const auto& pal = el.Palette();
    struct Case {
        int index;
        int r, g, b;
    } cases[] = {
        {16, 200, 101, 51},
        {128 + 16, 150, 75, 38},  // truncated: 101 * 75 / 100 = 75.75
        {90, 0, 0, 0},
        {128 + 90, 0, 0, 0},  // numbers above 80 are black
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(pal[c.index].r, c.r);
        EXPECT_EQ(pal[c.index].g, c.g);
        EXPECT_EQ(pal[c.index].b, c.b);
    }
    const ColorRGB fixed = cfg.GetColor(8);
    EXPECT_EQ(pal[8].r, fixed.r);
    EXPECT_EQ(pal[128 + 8].g, fixed.g * 75 / 100);
}

TEST_F(EL6Test, DrawFrameDrawsOneTickInFrameSkipPlusOne) {
    for (int skip : {0, 2, 5}) {
        SCOPED_TRACE(skip);
        cfg.SetFrameSkip(skip);
        EL6 el(&host);
        ASSERT_TRUE(el.Init(&cfg));
        std::string pattern;
        // Two full periods are run, to show that the count starts again after a drawn tick. With
        // skip 2 the six calls give "--D--D", and only the two drawn ones are counted.
        for (int i = 0; i < 2 * (skip + 1); ++i) pattern += el.DrawFrame() ? 'D' : '-';
        const std::string one = std::string(static_cast<size_t>(skip), '-') + "D";
        EXPECT_EQ(pattern, one + one);
        EXPECT_EQ(el.FramesDrawnSinceReport(), 2);
    }
}

TEST_F(EL6Test, RunsFramesPacedByTheTimingThread) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(el.Start());
    EXPECT_FALSE(el.Start());  // already running
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The thread is stopped before the clock is read, so the elapsed time covers every frame it
    // could have drawn and the counter no longer changes. For 500 ms the upper bound is 30 + 2 =
    // 32 frames.
    el.Stop();
    const double elapsed_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Frames run, but never more than the timing thread's 60 ticks a second allow (an unpaced
    // loop would draw hundreds); a slow machine may draw fewer.
    const int frames = el.FramesDrawnSinceReport();
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, elapsed_ms * 60 / 1000 + 2);
}

TEST_F(EL6Test, RunsWithoutWaitWhenF10IsPressed) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    EXPECT_TRUE(el.HandleFunctionKey(K_F10, false, false));
    EXPECT_FALSE(el.Timing()->GetWaitEnable());
    // Alt+F10 returns true although it changes nothing, so it does not reach the machine as a key;
    // only the plain key flips the wait.
    EXPECT_TRUE(el.HandleFunctionKey(K_F10, true, false));  // consumed, nothing happens
    EXPECT_FALSE(el.Timing()->GetWaitEnable());
    el.HandleFunctionKey(K_F10, false, false);
    EXPECT_TRUE(el.Timing()->GetWaitEnable());
}

// Each case builds a new EL6 on the same host, and its single event must end the loop with the
// code the caller uses to choose between quitting and the kinds of restart.
TEST_F(EL6Test, EventLoopReturnsRestartCodes) {
    struct Case {
        int kind;
        int code;
    } cases[] = {{EventQuit, 0}, {EventRestart, 1}, {EventDokoRestart, 2}, {EventReplayRestart, 3}};
    for (const Case& c : cases) {
        EL6 el(&host);
        ASSERT_TRUE(el.Init(&cfg));
        host.PushEvent(c.kind);
        EXPECT_EQ(el.RunEventLoop(), c.code) << c.kind;
    }
}

TEST_F(EL6Test, AltF11RestartsAndF11ResetsWhileRunning) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    ASSERT_TRUE(el.Start());
    // Events are handled in the order they were injected. The reset must not end the loop, so the
    // result 1 comes from the Alt+F11 behind it.
    host.InjectEvent(Key(EventKeyDown, K_F11));              // reset, between frames
    host.InjectEvent(Key(EventKeyDown, K_F11, KeyModLAlt));  // restart
    EXPECT_EQ(el.RunEventLoop(), 1);
    el.Stop();
}

TEST_F(EL6Test, DisplayTogglesFlipTheSettings) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    const bool scan = cfg.GetScanLine(), ntsc = cfg.GetDispNTSC(), full = cfg.GetFullScreen(),
               status = cfg.GetDispStatus();
    el.HandleFunctionKey(K_F7, false, false);
    el.HandleFunctionKey(K_F7, true, false);
    el.HandleFunctionKey(K_F6, true, false);
    el.HandleFunctionKey(K_F8, true, false);
    EXPECT_EQ(cfg.GetScanLine(), !scan);
    EXPECT_EQ(cfg.GetDispNTSC(), !ntsc);
    EXPECT_EQ(cfg.GetFullScreen(), !full);
    EXPECT_EQ(cfg.GetDispStatus(), !status);
    // Keys without a function here return false, which leaves them for the machine.
    EXPECT_FALSE(el.HandleFunctionKey(K_F5, false, false));
    EXPECT_FALSE(el.HandleFunctionKey(K_A, false, false));
}

TEST_F(EL6Test, F6TogglesMonitorMode) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    // The toggle is tried with the emulation thread running, so switching must work in both
    // directions without a prior Stop by the caller.
    ASSERT_TRUE(el.Start());
    EXPECT_TRUE(el.HandleFunctionKey(K_F6, false, false));
    EXPECT_TRUE(cfg.IsMonitorMode());
    el.HandleFunctionKey(K_F6, false, false);
    EXPECT_FALSE(cfg.IsMonitorMode());
    el.Stop();
}

// Queues a quit right behind the break report, so the event loop handles the break first
// however slowly the emulation thread gets there.
class QuitAfterBreakHost : public HeadlessHost {
public:
    // The qualified calls go straight to the base class, so the added quit does not come back
    // through this override. The result is that of the original event, not of the quit.
    bool PushEvent(int kind, int payload = 0) override {
        const bool ok = HeadlessHost::PushEvent(kind, payload);
        if (kind == EventDebugBreak) HeadlessHost::PushEvent(EventQuit);
        return ok;
    }
};

TEST_F(EL6Test, BreakpointStopsTheMachineAndEntersMonitorMode) {
    // Declared before el so that it outlives the emulation layer, which holds a pointer to it.
    QuitAfterBreakHost break_host;
    EL6 el(&break_host);
    ASSERT_TRUE(el.Init(&cfg));  // the ROM holds NOPs
    // Set before Start, so the thread cannot run past the address first. NOPs are one byte long,
    // so the program counter steps through each address up to 0010H.
    el.Machine()->bp->SetKind(0, BreakPoints::BP_PC);
    el.Machine()->bp->SetAddress(0, 0x0010);
    ASSERT_TRUE(el.Start());
    // Ends the loop should the break never come.
    std::atomic<bool> done{false};
    // Waits at most 3000 * 10 ms = 30 s, in short sleeps so that it notices done soon after the
    // loop returns. It must be joined before the test ends: it refers to locals, and destroying a
    // joinable std::thread terminates the program.
    std::thread deadline([&] {
        for (int i = 0; i < 3000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) break_host.PushEvent(EventQuit);
    });
    EXPECT_EQ(el.RunEventLoop(), 0);
    done = true;
    deadline.join();
    EXPECT_TRUE(cfg.IsMonitorMode());
    EXPECT_EQ(el.Machine()->cpu->GetPC(), 0x0010);  // stopped before the instruction there
    EXPECT_FALSE(el.Machine()->bp->IsRequested());
    el.Stop();
}

TEST_F(EL6Test, KeysReachTheMatrixButNotInMonitorMode) {
    // A row reads FFH when no key in it is down, since a held key clears its bit.
    auto matrix_is_idle = [](EL6& el) {
        const BYTE* m = el.Machine()->key->GetScanCopy();
        for (int row = 0; row < 12; ++row)
            if (m[row] != 0xFF) return false;
        return true;
    };
    {
        EL6 el(&host);
        ASSERT_TRUE(el.Init(&cfg));
        host.InjectEvent(Key(EventKeyDown, K_A));
        host.PushEvent(EventQuit);
        el.RunEventLoop();
        // The emulation thread was not started, so one frame is run by hand before the matrix copy
        // is examined.
        el.RunFrame(false);
        EXPECT_FALSE(matrix_is_idle(el));  // A is held
    }
    {
        EL6 el(&host);
        ASSERT_TRUE(el.Init(&cfg));
        host.InjectEvent(Key(EventKeyDown, K_F6));  // into monitor mode
        // No key-up is ever injected, so if this key had slipped through to the machine it would
        // still be held when the matrix is checked.
        host.InjectEvent(Key(EventKeyDown, K_A));   // the monitor's key
        host.InjectEvent(Key(EventKeyDown, K_F6));  // and out again
        host.PushEvent(EventQuit);
        el.RunEventLoop();
        // Stopped first, so that the frame below does not run alongside one of the emulation
        // thread.
        el.Stop();
        EXPECT_FALSE(cfg.IsMonitorMode());
        el.RunFrame(false);
        EXPECT_TRUE(matrix_is_idle(el));
    }
}

TEST_F(EL6Test, QuitAsksFirstWhenCkQuitIsSet) {
    cfg.SetCkQuit(true);
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    // The answers are used up in order, one per question. Two messages at the end prove that the
    // loop went on after the No and asked again.
    host.ScriptAnswers({MsgResultNo, MsgResultYes});
    host.PushEvent(EventQuit);  // answered No: ignored
    host.PushEvent(EventQuit);  // answered Yes
    EXPECT_EQ(el.RunEventLoop(), 0);
    auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "終了確認: 終了してよろしいですか?");
}

// A quit from SIGINT or SIGTERM (count 1) has nobody to answer: it ends the loop at once,
// CkQuit or not.
TEST_F(EL6Test, QuitFromASignalDoesNotAsk) {
    cfg.SetCkQuit(true);
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    // Were the question asked after all, this No would have the quit ignored, so the test cannot
    // pass by accident.
    host.ScriptAnswers({MsgResultNo});
    HostEvent quit;
    quit.type = EventQuit;
    quit.count = 1;
    host.InjectEvent(quit);
    EXPECT_EQ(el.RunEventLoop(), 0);
    EXPECT_TRUE(host.Messages().empty());
}

// The number after the slash is the target rate, 60 / (skip + 1): skip 5 gives 10, and the
// negative skip is treated as 0 and gives 60. The 42 is the event's payload, and the speed stays
// at 0% as no machine is started here.
TEST_F(EL6Test, CaptionShowsSpeedAndFrameRate) {
    struct Case {
        int model;
        int skip;
        const char* caption;
    } cases[] = {
        {60, 0, "HARUNOKI (PC-6001) Ver.1.01 (  0%  42/60 fps)"},
        {62, 5, "HARUNOKI (PC-6001mk2) Ver.1.01 (  0%  42/10 fps)"},
        {66, -3, "HARUNOKI (PC-6601) Ver.1.01 (  0%  42/60 fps)"},  // a broken value must not divide by zero
    };
    for (const Case& c : cases) {
        cfg.SetModel(c.model);
        cfg.SetFrameSkip(c.skip);
        EL6 el(&host);
        ASSERT_TRUE(el.Init(&cfg));
        host.PushEvent(EventFpsUpdate, 42);
        host.PushEvent(EventQuit);
        el.RunEventLoop();
        EXPECT_EQ(host.Caption(), c.caption);
    }
}

TEST_F(EL6Test, ErrorsLeftByAnEventAreShownAndCleared) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    // Set after Init and before the loop. Two events follow but only one message is expected,
    // because the error is cleared once it has been shown.
    Error::SetError(Error::ErrTapeMount);
    host.PushEvent(EventFpsUpdate, 1);
    host.PushEvent(EventQuit);
    el.RunEventLoop();
    auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error: TAPEイメージのマウントに失敗しました");
    EXPECT_EQ(Error::GetError(), Error::ErrNone);
}

}  // namespace
