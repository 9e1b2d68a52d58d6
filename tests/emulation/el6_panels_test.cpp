// The status bar and the debug windows in the emulation layer's window: the layouts they
// give, where they are placed, what they show of the machine, and monitor mode's keys.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "base/error.h"
#include "base/keycodes.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "cpu/cpu6.h"
#include "debugwin/wndmem.h"
#include "debugwin/wndmon.h"
#include "debugwin/wndreg.h"
#include "debugger/monitor.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "emulation/scr6.h"
#include "machine/vm6.h"
#include "support/romset_fixture.h"
#include "support/scratch_app.h"
#include "support/test_util.h"
#include "video/wndstat.h"

namespace {

class PanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testutil::PrepareScratchApp(dir, cfg);
        cfg.SetScrBpp(16);
        cfg.SetScanLine(false);
        cfg.SetDispNTSC(false);
    }

    // The screen's pixel in the palette's colour of index.
    static DWORD Colour(const EL6& el, int index) {
        const PaletteEntry& c = el.Palette()[index];
        return ToRGB565(c.r, c.g, c.b);
    }

    testutil::TempDir dir;
    CFG6 cfg;
    HeadlessHost host;
};

TEST_F(PanelsTest, TheWindowMakesRoomForTheStatusBarOrTheDebugWindows) {
    struct Case {
        bool scanline, status, ntsc, monitor;
        int width, height;
    } cases[] = {
        {false, true, false, false, 360, 230 + 16},  // no drives: one row of 12 dots + 4
        {false, false, false, false, 360, 230},
        {true, true, false, false, 720, 460 + 16},
        {false, true, true, false, 360, 270 + 16},
        // 360 + register window; max(230, 100 + 184) + monitor window
        {true, true, true, true, 604, 284 + 364},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scanline << c.status << c.ntsc << c.monitor);
        cfg.SetScanLine(c.scanline);
        cfg.SetDispStatus(c.status);
        cfg.SetDispNTSC(c.ntsc);
        cfg.SetMonitorMode(c.monitor);
        EL6 el(&host);
        ASSERT_TRUE(el.Init(&cfg));
        EXPECT_EQ(host.Screen().Width(), c.width);
        EXPECT_EQ(host.Screen().Height(), c.height);
        EXPECT_EQ(el.StatusBar()->Width(), c.scanline && !c.monitor ? 720 : 360);
        // The snapshot picture never holds the bar.
        el.RunFrame(true);
        if (c.monitor) continue;
        ASSERT_NE(el.Screen()->GetSubBuffer(), nullptr);
        EXPECT_EQ(el.Screen()->GetSubBuffer()->Height(), (c.ntsc ? 270 : 230) * (c.scanline ? 2 : 1));
    }
}

TEST_F(PanelsTest, FullScreenShowsNoBar) {
    cfg.SetFullScreen(true);
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    el.RunFrame(true);
    const VSurface& screen = host.Screen();
    ASSERT_EQ(screen.Width(), 640);
    ASSERT_EQ(screen.Height(), 480);
    // The doubled 360 x 230 picture is centred: rows 0-9 and 470-479 stay empty, the bar's
    // grey appears nowhere along the bottom.
    for (int x = 0; x < 640; x += 7) EXPECT_NE(screen.PGet(x, 475), Colour(el, 7)) << x;
}

TEST_F(PanelsTest, AltF8ShowsAndHidesTheBarBelowThePicture) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    ASSERT_TRUE(cfg.GetDispStatus());
    el.RunFrame(true);
    const VSurface& screen = host.Screen();
    ASSERT_EQ(screen.Height(), 246);
    EXPECT_EQ(screen.PGet(0, 230), Colour(el, 7));    // the bar's grey from its first row
    EXPECT_EQ(screen.PGet(359, 245), Colour(el, 7));  // to the window's corner
    EXPECT_EQ(el.StatusBar()->RowText(0).substr(0, 6), "[TAPE]");

    el.HandleFunctionKey(K_F8, true, false);
    el.Stop();
    EXPECT_FALSE(cfg.GetDispStatus());
    EXPECT_EQ(host.Screen().Height(), 230);
    el.HandleFunctionKey(K_F8, true, false);
    el.Stop();
    EXPECT_EQ(host.Screen().Height(), 246);
    // Scan lines: the bar is laid out again for the doubled width.
    el.HandleFunctionKey(K_F7, false, false);
    el.Stop();
    EXPECT_EQ(host.Screen().Width(), 720);
    EXPECT_EQ(el.StatusBar()->Width(), 720);
    EXPECT_EQ(el.StatusBar()->Columns(), 119);
}

TEST_F(PanelsTest, TheBarShowsTheMountedTape) {
    const std::string path = dir.path() + "tape/GAME.cas";
    std::ofstream(path, std::ios::binary) << std::string(300, '\xD3');
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    ASSERT_TRUE(el.MountTape(path));
    el.RunFrame(true);
    EXPECT_EQ(el.StatusBar()->RowText(0).substr(0, 40), "[TAPE] GAME.cas" + std::string(25, ' '));
    EXPECT_EQ(el.StatusBar()->RowText(0).substr(40, 13), "[00000/00300]");
    EXPECT_FALSE(el.MountTape(dir.path() + "missing.cas"));
    Error::SetError(Error::ErrNone);
    el.RunFrame(true);
    EXPECT_EQ(el.StatusBar()->RowText(0).substr(0, 16), "[TAPE]          ");
}

TEST_F(PanelsTest, MonitorModeShowsTheWindowsWithTheMachineState) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    for (int i = 0; i < 3; ++i) el.RunFrame(false);
    el.HandleFunctionKey(K_F6, false, false);
    el.Stop();
    ASSERT_TRUE(cfg.IsMonitorMode());
    el.MemoryWindow()->SetAddress(0x8000);
    el.Machine()->mem->Write(0x8001, 0x5A);
    ASSERT_TRUE(el.DrawFrame());

    char pc[16];
    std::snprintf(pc, sizeof pc, "PC :%04X", el.Machine()->cpu->GetPC());
    EXPECT_EQ(el.RegisterWindow()->RowText(2).substr(20, 8), pc);
    EXPECT_EQ(el.MemoryWindow()->RowText(5).substr(0, 11), "8000:00 5A ");
    EXPECT_EQ(el.MemoryWindow()->RowText(0).substr(0, 2), "R ");

    // The frames of the three windows where the layout puts them: the register window's left
    // edge at x 362, the memory window's at 362 from y 100, the monitor's at x 2 from y 284.
    const VSurface& screen = host.Screen();
    const DWORD white = Colour(el, 15), black = Colour(el, 0);
    EXPECT_EQ(screen.PGet(362, 50), white);
    EXPECT_EQ(screen.PGet(363, 50), black);
    EXPECT_EQ(screen.PGet(362, 100 + 90), white);
    EXPECT_EQ(screen.PGet(2, 284 + 100), white);
    EXPECT_EQ(screen.PGet(3, 284 + 100), black);

    el.HandleFunctionKey(K_F6, false, false);
    el.Stop();
    EXPECT_FALSE(cfg.IsMonitorMode());
    EXPECT_EQ(host.Screen().Width(), 360);
    EXPECT_EQ(el.MemoryWindow()->GetAddress(), 0x8000);  // kept for the next visit
}

TEST_F(PanelsTest, MonitorModeKeysGoToTheMonitorAndF6Leaves) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    auto key = [](int code, int mod, uint16_t ch) {
        HostEvent e;
        e.type = EventKeyDown;
        e.key = code;
        e.mod = mod;
        e.unicode = ch;
        e.pressed = 1;
        return e;
    };
    host.InjectEvent(key(K_A, 0, 'a'));  // not in monitor mode: to the machine
    host.InjectEvent(key(K_F6, 0, 0));   // into monitor mode
    host.InjectEvent(key(K_B, KeyModRShift, 'B'));
    host.InjectEvent(key(K_F8, KeyModLAlt, 0));  // the monitor's key too, no display toggle
    host.PushEvent(EventQuit);
    const bool status = cfg.GetDispStatus();
    el.RunEventLoop();
    el.Stop();
    el.ServiceMonitor();  // what the monitor loop had not taken yet
    EXPECT_TRUE(cfg.IsMonitorMode());
    EXPECT_EQ(cfg.GetDispStatus(), status);
    EXPECT_EQ(el.Monitor()->Line(), "B");

    // The monitor's "go" asks the main thread to leave.
    el.MonitorKey(K_ENTER, false, '\r');  // "B" is no command: an error, a new prompt
    el.MonitorKey(K_G, false, 'g');
    el.MonitorKey(K_O, false, 'o');
    el.MonitorKey(K_ENTER, false, '\r');
    el.ServiceMonitor();
    host.PushEvent(EventQuit);
    el.RunEventLoop();
    el.Stop();
    EXPECT_FALSE(cfg.IsMonitorMode());
}

}  // namespace
