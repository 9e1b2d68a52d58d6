// Video capture through the emulation layer: every frame with its sound at the screen
// output's size and depth, the frame rate of the frame skip, F6 and F7 handed to the machine
// while capturing, and the event loop telling the user why a capture stopped by itself.
#include <gtest/gtest.h>

#include <vector>

#include "base/keycodes.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "emulation/scr6.h"
#include "sound/snd6.h"
#include "support/avi_reader.h"
#include "support/romset_fixture.h"
#include "support/scratch_app.h"
#include "support/test_util.h"

namespace {

// Drives EL6 through a video capture on a headless host, then parses the finished AVI file and
// compares its headers, chunk counts and index with what ran. The usual path is configure cfg,
// Init, StartVideoCapture, run frames, StopVideoCapture and ReadCapture. Settings go into cfg
// before Init, as the picture size, depth and rate expected in the file follow from them. Most
// frames are run by hand, so their number is exact; one test starts the emulation thread and
// therefore checks no count.
class EL6CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        testutil::PrepareScratchApp(dir, cfg);
    }

    // Each test calls this after its capture has ended. Parse problems come back in the result's
    // error field, so callers assert that it is empty before they index into headers or streams.
    avitest::AviFile ReadCapture() {
        const std::string data = testutil::ReadFile(path);
        return avitest::ReadAvi(std::vector<uint8_t>(data.begin(), data.end()));
    }

    // Runs frames headless, taking the mixer's samples as the host would; their number.
    int RunFrames(EL6& el, int frames) {
        // The mixer is emptied after every frame, and Count is taken before Read so that the sum
        // is what a host would have fetched. The sink holds 8192 samples, which one frame's sound
        // must not exceed.
        int samples = 0;
        std::vector<int16_t> sink(8192);
        for (int i = 0; i < frames; ++i) {
            el.RunFrame(false);
            const int n = el.Mixer()->Count();
            el.Mixer()->Read(sink.data(), n);
            samples += n;
        }
        return samples;
    }

    testutil::TempDir dir;
    std::string path = dir / "run.avi";
    CFG6 cfg;
    HeadlessHost host;
};

TEST_F(EL6CaptureTest, EveryFrameWithItsSoundAtTheScreenSize) {
    struct Case {
        int bpp;
        bool scanline, ntsc;
        // Scan lines double both sides and the NTSC display gives 270 rows instead of 230: 360x230
        // becomes 360x270 with NTSC alone and 720x540 with both.
        int width, height;
    } cases[] = {{8, false, false, 360, 230}, {16, true, true, 720, 540}, {24, false, true, 360, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits " << c.width << "x" << c.height);
        cfg.SetScrBpp(c.bpp);
        cfg.SetScanLine(c.scanline);
        cfg.SetDispNTSC(c.ntsc);
        EL6 el(&host);
        ASSERT_TRUE(el.Init(&cfg));
        ASSERT_TRUE(el.StartVideoCapture(path));
        EXPECT_TRUE(el.IsCapturing());
        const int samples = RunFrames(el, 6);
        EXPECT_GT(samples, 0);
        EXPECT_EQ(el.CapturedFrames(), 6u);
        EXPECT_EQ(el.CapturedSamples(), uint32_t(samples));  // the capture hears what the host hears
        el.StopVideoCapture();
        EXPECT_FALSE(el.IsCapturing());
        const avitest::AviFile a = ReadCapture();
        ASSERT_EQ(a.error, "");
        // Fields 8, 9 and 4 of the AVI main header are width, height and total frames; byte 14 of
        // the video format is its bits per pixel.
        EXPECT_EQ(a.avih[8], uint32_t(c.width));
        EXPECT_EQ(a.avih[9], uint32_t(c.height));
        EXPECT_EQ(a.avih[4], 6u);
        EXPECT_EQ(a.streams[0].strf[14], c.bpp);
        EXPECT_EQ(a.CountChunks("01wb") > 0, true);
        EXPECT_EQ(avitest::IndexFaults(a), "");
    }
}

// A skip of 2 draws one tick in three, so 9 ticks leave 3 pictures at 60 / 3 = 20 per second,
// while the sound of all 9 is kept.
TEST_F(EL6CaptureTest, FrameSkipSetsTheRateAndCapturesDrawnFramesOnly) {
    cfg.SetFrameSkip(2);
    cfg.SetScrBpp(8);
    cfg.SetAviRle(false);
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    ASSERT_TRUE(el.StartVideoCapture(path));
    const int samples = RunFrames(el, 9);
    el.StopVideoCapture();
    const avitest::AviFile a = ReadCapture();
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.avih[4], 3u);
    EXPECT_EQ(a.streams[0].strh[6], 200000u);  // 20 frames per second
    EXPECT_EQ(a.streams[0].Handler(), "DIB ");  // "AviRle" off
    EXPECT_EQ(a.streams[1].strh[8], uint32_t(samples));  // no sample lost between drawn frames
}

TEST_F(EL6CaptureTest, F6AndF7GoToTheMachineWhileCapturing) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    const bool scan = cfg.GetScanLine(), ntsc = cfg.GetDispNTSC(), full = cfg.GetFullScreen();
    ASSERT_TRUE(el.StartVideoCapture(path));
    // False means the key was not consumed and is left for the machine. Both the plain and the Alt
    // forms are tried, since each toggles a different setting.
    for (bool alt : {false, true}) {
        EXPECT_FALSE(el.HandleFunctionKey(K_F6, alt, false));
        EXPECT_FALSE(el.HandleFunctionKey(K_F7, alt, false));
    }
    EXPECT_FALSE(cfg.IsMonitorMode());
    EXPECT_EQ(cfg.GetScanLine(), scan);
    EXPECT_EQ(cfg.GetDispNTSC(), ntsc);
    EXPECT_EQ(cfg.GetFullScreen(), full);
    EXPECT_TRUE(el.HandleFunctionKey(K_F10, false, false));  // the other keys act as ever
    el.StopVideoCapture();
    EXPECT_TRUE(el.HandleFunctionKey(K_F7, false, false));
    EXPECT_EQ(cfg.GetScanLine(), !scan);
}

// Starting and stopping a capture must leave the emulation thread running. How many frames were
// captured depends on timing, so only the file's structure is checked.
TEST_F(EL6CaptureTest, StartAndStopAroundARunningThread) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    ASSERT_TRUE(el.Start());
    ASSERT_TRUE(el.StartVideoCapture(path));
    EXPECT_TRUE(el.IsRunning());
    el.StopVideoCapture();
    EXPECT_TRUE(el.IsRunning());
    el.Stop();
    const avitest::AviFile a = ReadCapture();
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(avitest::IndexFaults(a), "");
    // A file that cannot be created, here in a folder that does not exist, is reported by the
    // return value.
    EXPECT_FALSE(el.StartVideoCapture(dir / "no/such/folder.avi"));
}

TEST_F(EL6CaptureTest, EventLoopShowsWhyACaptureStopped) {
    cfg.SetScrBpp(8);
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    // The limit is too small for even one picture, so the capture ends by itself during the frames
    // and the file stays readable with a frame count of 0.
    el.SetCaptureSizeLimit(3000);
    ASSERT_TRUE(el.StartVideoCapture(path));
    RunFrames(el, 2);
    EXPECT_FALSE(el.IsCapturing());
    // The notice is shown from the event loop, not from the frame that hit the limit, so the loop
    // needs an event to handle before the quit.
    host.PushEvent(EventFpsUpdate, 0);
    host.PushEvent(EventQuit, 1);
    EXPECT_EQ(el.RunEventLoop(), 0);
    const std::vector<std::string> shown = host.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("上限"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find(path), std::string::npos) << shown[0];
    const avitest::AviFile a = ReadCapture();
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.avih[4], 0u);
}

}  // namespace
