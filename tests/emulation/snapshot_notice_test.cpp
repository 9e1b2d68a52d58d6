// F12 snapshots tell the user what happened: a failure (no folder, every name taken, a file
// that cannot be written) in a message box, a success with the file's path in the caption
// and on stderr; the caption goes back to normal after a few refreshes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/error.h"
#include "base/keycodes.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "emulation/snapshotnotice.h"
#include "support/romset_fixture.h"
#include "support/scratch_app.h"
#include "support/test_util.h"

namespace {

namespace fs = std::filesystem;

class SnapshotNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testutil::PrepareScratchApp(dir, cfg);
    }

    // Presses F12, runs a frame (the snapshot is taken between frames) and lets the event
    // loop handle a caption refresh; returns what the host got.
    struct Outcome {
        std::vector<std::string> messages;
        std::string caption, err;
    };
    Outcome PressF12(const std::string& folder, int refreshes = 1) {
        cfg.SetImgPath(folder);
        HeadlessHost host;
        EL6 el(&host);
        if (!el.Init(&cfg)) return {};
        testing::internal::CaptureStderr();
        el.HandleFunctionKey(K_F12, false, false);
        el.RunFrame(false);
        for (int i = 0; i < refreshes; ++i) host.PushEvent(EventFpsUpdate, 60);
        host.PushEvent(EventQuit);
        el.RunEventLoop();
        return {host.Messages(), host.Caption(), testing::internal::GetCapturedStderr()};
    }

    testutil::TempDir dir;
    CFG6 cfg;
};

TEST_F(SnapshotNoticeTest, AFailedSnapshotIsShownInAMessageBox) {
    const std::string full = dir / "full", locked = dir / "locked", missing = dir / "missing";
    fs::create_directory(full);
    for (int n = 1; n <= 999; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "TNP%03d.png", n);
        std::ofstream(full + "/" + name).put('x');
    }
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string failed = "Error: スナップショットの保存に失敗しました\n";
    const struct {
        const char* name;
        std::string folder;
        std::string message;
    } cases[] = {
        {"no folder", missing, failed + "フォルダがありません: " + missing},
        {"every name taken", full, failed + "空いているファイル名がありません (TNP001.png - TNP999.png): " + full},
        {"folder not writable", locked, failed + "書き込めません: " + locked + "/TNP001.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder == locked && geteuid() == 0) continue;  // root writes anywhere
        const Outcome o = PressF12(c.folder);
        ASSERT_EQ(o.messages.size(), 1u);
        EXPECT_EQ(o.messages[0], c.message);
        EXPECT_EQ(o.caption.find("スナップショット"), std::string::npos) << o.caption;
    }
    fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(SnapshotNoticeTest, ASavedSnapshotNamesItsFileInTheCaption) {
    const std::string img = dir / "img";
    const Outcome o = PressF12(img);
    EXPECT_TRUE(o.messages.empty());
    ASSERT_TRUE(fs::exists(img + "/TNP001.png"));
    const std::string note = "  スナップショット: " + img + "/TNP001.png";
    ASSERT_GE(o.caption.size(), note.size());
    EXPECT_EQ(o.caption.substr(o.caption.size() - note.size()), note) << o.caption;
    EXPECT_EQ(o.caption.substr(0, o.caption.size() - note.size()).find("fps)"), o.caption.size() - note.size() - 4);
    EXPECT_NE(o.err.find("snapshot: saved " + img + "/TNP001.png\n"), std::string::npos) << o.err;
}

// The note stays for CaptionUpdates refreshes after the one that showed it, then the
// caption is the plain one again.
TEST_F(SnapshotNoticeTest, TheCaptionNoteFadesAfterAFewRefreshes) {
    const std::string img = dir / "img";
    for (int refreshes : {1 + SnapshotNotice::CaptionUpdates, 2 + SnapshotNotice::CaptionUpdates}) {
        SCOPED_TRACE(refreshes);
        fs::remove_all(img);
        fs::create_directory(img);
        const Outcome o = PressF12(img, refreshes);
        const bool noted = o.caption.find("スナップショット: ") != std::string::npos;
        EXPECT_EQ(noted, refreshes == 1 + SnapshotNotice::CaptionUpdates) << o.caption;
        if (!noted) {
            EXPECT_EQ(o.caption.substr(o.caption.size() - 4), "fps)") << o.caption;
        }
    }
}

}  // namespace
