// The pop-up menu's commands on a real machine with a host that answers the dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

#include "base/error.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "core/sch6.h"
#include "disk/dsk6.h"
#include "disk/newdisk.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "machine/vm6.h"
#include "memory/mem6.h"
#include "sound/snd6.h"
#include "support/romset_fixture.h"
#include "support/scratch_app.h"
#include "support/test_util.h"
#include "tape/cmtl.h"
#include "video/vdg6.h"
#include "video/wndstat.h"

namespace {

// Answers file dialogs and the menu from queues and records where each file dialog opened.
class MenuHost : public HeadlessHost {
public:
    // The request is logged before the queue is looked at, so a cancelled dialog leaves an entry
    // too. An entry is the kind, a colon and the start path, such as "2:/some/folder". An empty
    // queue answers with an empty string, which the tests use as Cancel.
    std::string ChooseFile(int kind, const std::string& start) override {
        opened.push_back(std::to_string(kind) + ":" + start);
        if (files.empty()) return std::string();
        std::string f = files.front();
        files.pop_front();
        return f;
    }
    // Keeps its own copy of the tree, so a test can still look at the items after the call, and
    // returns whatever the test put into choice as the picked command.
    int PopupMenu(const MenuItem& root) override {
        shown = root;
        return choice;
    }
    int RunConfigDialog() override { return config_result; }
    void ShowAbout(int model) override { about_model = model; }
    // Hands out one path per call, oldest first, and an empty string once the queue has run dry.
    std::string TakeDroppedFile() override {
        if (dropped.empty()) return std::string();
        std::string f = dropped.front();
        dropped.pop_front();
        return f;
    }
    std::deque<std::string> dropped;

    std::deque<std::string> files;
    std::vector<std::string> opened;
    MenuItem shown;
    int choice = -1;
    int config_result = 0;
    int about_model = 0;
};

// Each test builds its EL6 as a local over the fixture's host and cfg, so the machine is destroyed
// before the members it points to. dir comes first among the members and therefore goes last.
class El6Menu : public ::testing::Test {
protected:
    void SetUp() override {
        testutil::PrepareScratchApp(dir, cfg);
        cfg.SetSaveQuit(false);
        // The current error is static state shared by the whole process. Without this, an error
        // left by an earlier test could make a check on GetError() pass or fail wrongly.
        Error::SetError(Error::ErrNone);
    }
    // A tape image of one data block the reader mounts.
    std::string WriteTape(const std::string& name) {
        std::string path = dir / name;
        // 86 bytes in all: sixteen of 0xD3, a six-letter name and 64 zeros.
        testutil::WriteFile(path, std::string(16, '\xD3') + "ABCDEF" + std::string(64, '\0'));
        return path;
    }

    testutil::TempDir dir;
    CFG6 cfg;
    MenuHost host;
};

// Three insert dialogs are opened in this test, and the start path recorded for each is compared
// at the end. The recent-tape commands must add no entry of their own.
TEST_F(El6Menu, TapeDialogOpensWhereTheLastTapeWas) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    std::filesystem::create_directory(dir / "elsewhere");
    std::string tape = WriteTape("elsewhere/game.cas");
    host.files = {tape};
    el.RunMenuCommand(MenuTapeInsert);
    EXPECT_EQ(el.Machine()->cmtl->GetPath(), tape);
    // An empty answer in the queue acts just like an empty queue.
    host.files = {""};
    el.RunMenuCommand(MenuTapeInsert);  // cancelled: the tape stays
    EXPECT_EQ(el.Machine()->cmtl->GetPath(), tape);
    // Ejecting empties the path but must keep the tape in the recent list, because the next
    // command mounts from there.
    el.RunMenuCommand(MenuTapeEject);
    EXPECT_EQ(el.Machine()->cmtl->GetPath(), "");
    EXPECT_EQ(cfg.GetRecentFiles(CFG6::Recent::Tape), std::vector<std::string>{tape});
    el.RunMenuCommand(MenuRecentTapeFirst);  // mounts it again
    EXPECT_EQ(el.Machine()->cmtl->GetPath(), tape);
    el.RunMenuCommand(MenuTapeEject);
    // The tape is ejected first and its file deleted afterwards, so the recent entry now points at
    // nothing and mounting it has to fail with ErrTapeMount.
    std::remove(tape.c_str());
    el.RunMenuCommand(MenuRecentTapeFirst);
    EXPECT_EQ(Error::GetError(), Error::ErrTapeMount);
    Error::SetError(Error::ErrNone);
    // The host has no answers left, so this counts as cancelled; only the start path it records
    // matters.
    el.RunMenuCommand(MenuTapeInsert);
    ASSERT_EQ(host.opened.size(), 3u);
    // The configured folder is read after all the mounts and still equals what the first dialog
    // got, so mounting a tape from elsewhere does not change it.
    EXPECT_EQ(host.opened[0], "0:" + cfg.GetTapePath());
    EXPECT_EQ(host.opened[1], "0:" + tape);
    EXPECT_EQ(host.opened[2], "0:" + cfg.GetTapePath());  // the file has gone
}

TEST_F(El6Menu, MenuShowsTheMachinesState) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    ASSERT_TRUE(el.MountTape(WriteTape("t.cas")));
    MenuState s = el.CurrentMenuState();
    EXPECT_EQ(s.tape_path, dir / "t.cas");
    EXPECT_EQ(s.sample_rate, cfg.GetSampleRate());
    EXPECT_FALSE(s.no_wait);
    // ShowPopupMenu runs the command whose id the host returns. This one switches the wait off, so
    // the timing's enable flag and the menu's no_wait flag read as opposites.
    host.choice = MenuNoWait;
    el.ShowPopupMenu(0, 0);
    EXPECT_FALSE(el.Timing()->GetWaitEnable());
    EXPECT_TRUE(el.CurrentMenuState().no_wait);
    ASSERT_FALSE(host.shown.items.empty());
    EXPECT_EQ(host.shown.items[0].text, "システム");
}

TEST_F(El6Menu, SettingsCommandsChangeTheRunningStoreAndDevices) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    // The starting values come from the configuration, so the toggles are checked against their
    // negation and not against fixed values.
    const bool status = cfg.GetDispStatus(), scan = cfg.GetScanLine(), turbo = cfg.GetTurboTAPE();
    // The boost setting lives both in the store and in the tape device. Each is read separately,
    // so the test does not rely on the two starting out equal.
    const bool boost_cfg = cfg.GetBoostUp(), boost_dev = el.Machine()->cmtl->IsBoostUp();
    el.RunMenuCommand(MenuDispStatus);
    el.RunMenuCommand(MenuScanLine);
    el.RunMenuCommand(MenuTurboTape);
    el.RunMenuCommand(MenuBoostUp);
    // For command ranges the offset from the first id is the value itself: +2 selects colour
    // setting 2, and +3 below selects a frame skip of 3.
    el.RunMenuCommand(MenuMode4First + 2);
    el.RunMenuCommand(MenuFrameSkipFirst + 3);
    el.RunMenuCommand(MenuRate22050);
    EXPECT_EQ(cfg.GetDispStatus(), !status);
    EXPECT_EQ(cfg.GetScanLine(), !scan);
    EXPECT_EQ(cfg.GetTurboTAPE(), !turbo);
    EXPECT_EQ(cfg.GetBoostUp(), !boost_cfg);
    EXPECT_EQ(el.Machine()->cmtl->IsBoostUp(), !boost_dev);
    EXPECT_EQ(cfg.GetMode4Color(), 2);
    EXPECT_EQ(el.Machine()->vdg->GetMode4Color(), 2);
    EXPECT_EQ(cfg.GetFrameSkip(), 3);
    EXPECT_EQ(cfg.GetSampleRate(), 22050);
    // Nothing is checked after these two calls; they only have to return.
    el.RunMenuCommand(99);  // no such command
    el.RunMenuCommand(30);
}

TEST_F(El6Menu, ExtensionRomMountsAndResetsOnlyOnSuccess) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    std::string rom = dir / "ext.rom";
    testutil::WriteFile(rom, std::string(0x2000, '\x55'));
    // This file was never written, so the mount fails while a real path was chosen, which is
    // different from a cancelled dialog.
    host.files = {dir / "missing.rom"};
    el.RunMenuCommand(MenuExtRomInsert);
    EXPECT_EQ(Error::GetError(), Error::ErrExtRomMount);
    EXPECT_FALSE(el.Machine()->mem->IsExtRomMounted());
    Error::SetError(Error::ErrNone);
    host.files = {rom};
    el.RunMenuCommand(MenuExtRomInsert);
    EXPECT_TRUE(el.Machine()->mem->IsExtRomMounted());
    el.RunMenuCommand(MenuExtRomEject);
    EXPECT_FALSE(el.Machine()->mem->IsExtRomMounted());
    auto messages = host.Messages();
    // One message for each of the three commands. No answers are scripted, yet the second insert
    // mounts, so the host's default reply lets the reset go ahead.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "リセット確認: 拡張ROMを挿入してリセットします。");
    EXPECT_EQ(messages[2], "リセット確認: 拡張ROMを排出してリセットします。");
}

TEST_F(El6Menu, ConfigurationAsksForTheRestartOnlyWhenAccepted) {
    // dialog is what RunConfigDialog returns and answer is the reply to the restart question. Only
    // a result of 1 leads to the question: 0 and -1 must ask nothing, even where Yes is scripted.
    struct Case {
        int dialog;
        int answer;
        bool restart;
        size_t questions;
    } cases[] = {
        {0, MsgResultYes, false, 0}, {1, MsgResultNo, false, 1}, {1, MsgResultYes, true, 1}, {-1, 0, false, 0}};
    for (const Case& c : cases) {
        // A fresh host and machine for each case, so neither the message count nor a requested
        // restart carries over into the next one.
        MenuHost h;
        EL6 el(&h);
        ASSERT_TRUE(el.Init(&cfg));
        h.config_result = c.dialog;
        h.ScriptAnswers({c.answer});
        el.RunMenuCommand(MenuConfig);
        EXPECT_EQ(h.Messages().size(), c.questions);
        // The queued quit ends the loop when no restart was asked for, giving 0. When one was, the
        // loop must return 1 in spite of the quit.
        h.PushEvent(EventQuit, 1);
        EXPECT_EQ(el.RunEventLoop(), c.restart ? 1 : 0) << c.dialog << " " << c.answer;
    }
    MenuHost h;
    EL6 el(&h);
    ASSERT_TRUE(el.Init(&cfg));
    el.RunMenuCommand(MenuAbout);
    EXPECT_EQ(h.about_model, cfg.GetModel());
}

TEST_F(El6Menu, CaptureStartsAndStopsFromTheMenu) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    host.files = {dir / "play.avi"};
    el.RunMenuCommand(MenuAviCapture);
    ASSERT_TRUE(el.IsCapturing());
    EXPECT_TRUE(el.CurrentMenuState().capturing);
    const bool scan = cfg.GetScanLine();
    el.RunMenuCommand(MenuScanLine);  // no effect while capturing
    EXPECT_EQ(cfg.GetScanLine(), scan);
    // One frame runs between start and stop, so the capture has something to go through before the
    // file is checked.
    el.RunFrame(true);
    el.RunMenuCommand(MenuAviCapture);
    EXPECT_FALSE(el.IsCapturing());
    EXPECT_EQ(host.opened.back(), "11:" + GetApplicationFolder());
    EXPECT_TRUE(FileExists(dir / "play.avi"));
}

TEST_F(El6Menu, DisksMountIntoTheirDriveAndFreeDrivesTakeDrops) {
    // The drive count must be set before Init for the machine to come up with two drives; the
    // check on drive_paths below guards the indexing that follows.
    cfg.SetFddNum(2);
    std::string a = dir / "a.d88", b = dir / "b.d88";
    std::string why;
    ASSERT_TRUE(CreateBlankDisk(a, *FindDiskFormat("1d"), &why)) << why;
    ASSERT_TRUE(CreateBlankDisk(b, *FindDiskFormat("1d"), &why)) << why;
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    ASSERT_EQ(el.CurrentMenuState().drive_paths.size(), 2u);
    host.files = {a};
    el.RunMenuCommand(MenuDisk2Insert);
    // Commands number the drives from 1 and the machine from 0, so Disk2 is index 1 here.
    EXPECT_EQ(el.Machine()->disk->GetPath(1), a);
    EXPECT_EQ(el.CurrentMenuState().drive_paths[1], a);
    // The status bar names the disk; a blank image has no name of its own: its file's.
    el.RunFrame(true);
    // rfind with position 0 can match only at the very start, so this is a prefix test and the
    // rest of the row is free.
    EXPECT_EQ(el.StatusBar()->RowText(2).rfind("[DRV2] a.d88", 0), 0u) << el.StatusBar()->RowText(2);
    EXPECT_EQ(host.opened.back(), "2:" + cfg.GetDiskPath());
    el.OpenDroppedFile(b);  // the first free drive: 1
    EXPECT_EQ(el.Machine()->disk->GetPath(0), b);
    EXPECT_EQ(el.LastNote(), "DISK1: b.d88");
    size_t boxes = host.Messages().size();
    el.OpenDroppedFile(b);  // no drive left
    EXPECT_EQ(host.Messages().size(), boxes + 1);
    el.RunMenuCommand(MenuDisk1Eject);
    EXPECT_FALSE(el.Machine()->disk->IsMounted(0));
    // Newest first: a was opened before b. The refused second drop of b has not added another
    // entry.
    EXPECT_EQ(cfg.GetRecentFiles(CFG6::Recent::Disk), (std::vector<std::string>{b, a}));
    el.RunMenuCommand(MenuRecentDiskFirst + 1);  // a is in drive 2: one file is never in two drives
    EXPECT_FALSE(el.Machine()->disk->IsMounted(0));
    EXPECT_EQ(Error::GetError(), Error::ErrDiskMount);
    Error::SetError(Error::ErrNone);
    el.RunMenuCommand(MenuRecentDiskFirst);  // b again, into drive 1
    EXPECT_EQ(el.Machine()->disk->GetPath(0), b);

    // Write protection on request, and a new blank disk.
    EXPECT_FALSE(el.CurrentMenuState().drive_protected[0]);
    el.RunMenuCommand(MenuDisk1Protect);
    EXPECT_TRUE(el.Machine()->disk->IsProtect(0));
    // Switching the protection must leave the same disk in the drive, so the path is checked
    // between the two toggles.
    EXPECT_EQ(el.Machine()->disk->GetPath(0), b);
    el.RunMenuCommand(MenuDisk1Protect);
    EXPECT_FALSE(el.Machine()->disk->IsProtect(0));
    const std::string fresh = dir / "fresh.d88";
    host.files = {fresh};
    el.RunMenuCommand(MenuDisk1New);
    // b has been mounted since, by a drop and from the recent list, but neither moves the dialog's
    // start, which is still a.
    EXPECT_EQ(host.opened.back(), "13:" + a);  // the disk dialogs share the file last chosen
    EXPECT_EQ(el.Machine()->disk->GetPath(0), fresh);
    // 688 bytes of disk header, then 40 tracks of 16 sectors, each with a 16-byte header and 256
    // data bytes: 688 + 174080 = 174768.
    EXPECT_EQ(testutil::ReadBinary(fresh).size(), 0x2B0u + 40u * 16u * (16u + 256u));
    host.files = {fresh};
    el.RunMenuCommand(MenuDisk2New);  // never over an existing file
    EXPECT_EQ(Error::GetError(), Error::ErrDiskMount);
    EXPECT_EQ(el.Machine()->disk->GetPath(1), a);
}

TEST_F(El6Menu, StatesAndReplaysFromTheMenu) {
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    const std::string state = dir / "s.dds", replay = dir / "r.ddr";
    host.files = {state};
    el.RunMenuCommand(MenuDokoSave);
    ASSERT_TRUE(FileExists(state));
    host.files = {replay};
    el.RunMenuCommand(MenuReplayRecord);
    EXPECT_EQ(el.CurrentMenuState().replay, REPLAY::Recording);
    // The status must stay Recording, so that the next record command is taken as the stop.
    el.RunMenuCommand(MenuReplayPlay);  // nothing while recording
    EXPECT_EQ(el.CurrentMenuState().replay, REPLAY::Recording);
    el.RunMenuCommand(MenuReplayRecord);
    EXPECT_EQ(el.CurrentMenuState().replay, REPLAY::Idle);

    // A load goes through the restart with the file's model; a file of no model keeps the
    // running one and reports error 17.
    host.files = {state};
    el.RunMenuCommand(MenuDokoLoad);
    EXPECT_EQ(cfg.GetDokoFile(), state);
    host.files = {replay};
    el.RunMenuCommand(MenuReplayPlay);
    const std::string junk = dir / "junk.dds";
    // The text names no model, so the load has to fail before the configured model is touched.
    testutil::WriteFile(junk, "not a state");
    const int model = cfg.GetModel();
    host.files = {junk};
    el.RunMenuCommand(MenuDokoLoad);
    EXPECT_EQ(Error::GetError(), Error::ErrDokoLoad);
    EXPECT_EQ(cfg.GetModel(), model);
    Error::SetError(Error::ErrNone);
    el.OpenDroppedFile(state);
    // A configuration restart makes the loop return 1 and a plain quit 0; a state load gives 2.
    // The replay and the dropped state requested later must not replace that first request.
    host.PushEvent(EventQuit, 1);
    EXPECT_EQ(el.RunEventLoop(), 2);  // the first restart asked for: the menu's state load
}

TEST_F(El6Menu, DroppedFilesOpenByTheirKind) {
    std::string tape = WriteTape("drop.cas");
    std::string rom = dir / "cart.rom";
    testutil::WriteFile(rom, std::string(0x2000, '\x3C'));
    std::string text = dir / "prog.txt";
    testutil::WriteFile(text, "10 PRINT 1\n");
    std::string other = dir / "notes.xyz";
    testutil::WriteFile(other, "hello");
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));

    el.OpenDroppedFile(tape);
    EXPECT_EQ(el.Machine()->cmtl->GetPath(), tape);
    EXPECT_EQ(el.LastNote(), "TAPE: drop.cas");
    EXPECT_EQ(cfg.GetRecentFiles(CFG6::Recent::Tape), std::vector<std::string>{tape});
    el.OpenDroppedFile(rom);
    EXPECT_TRUE(el.Machine()->mem->IsExtRomMounted());
    el.OpenDroppedFile(text);
    EXPECT_TRUE(el.IsAutoTyping());
    EXPECT_EQ(el.LastNote(), "打込み代行: prog.txt");
    size_t boxes = host.Messages().size();
    el.OpenDroppedFile(other);
    ASSERT_EQ(host.Messages().size(), boxes + 1);
    EXPECT_NE(host.Messages().back().find("notes.xyz"), std::string::npos);
    // No such file was written: the extension alone sends it to the tape mount, which then fails.
    // The tape dropped earlier is gone as well.
    el.OpenDroppedFile(dir / "gone.p6t");
    EXPECT_EQ(Error::GetError(), Error::ErrTapeMount);
    EXPECT_EQ(el.Machine()->cmtl->GetPath(), "");  // a failed mount leaves no tape
    Error::SetError(Error::ErrNone);

    // Through the event loop, as the window delivers it.
    host.dropped = {tape};
    HostEvent drop;
    drop.type = EventFileDrop;
    host.InjectEvent(drop);
    host.PushEvent(EventQuit, 1);
    // A result of 0 also shows that none of the earlier drops, the ROM included, left a restart
    // pending.
    EXPECT_EQ(el.RunEventLoop(), 0);
    EXPECT_EQ(el.Machine()->cmtl->GetPath(), tape);
}

}  // namespace
