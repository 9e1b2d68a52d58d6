// The pop-up menu's items, texts, check marks and enabled states for given machine states.
#include <gtest/gtest.h>

#include <string>

#include "emulation/popupmenu.h"

namespace {

// Finds an item by its path of texts ("システム/リプレイ/再生..."); null when absent.
const MenuItem* Find(const MenuItem& root, const std::string& path) {
    // Goes down one level per part: "TAPE/取出" first finds TAPE under the root, then 取出 among its
    // items. The result points into the given tree, so it is valid only as long as that tree. With
    // a temporary from BuildPopupMenu it must be used within the same expression.
    const MenuItem* at = &root;
    size_t start = 0;
    // start may equal the size, so an empty path or a trailing slash is looked up as an empty
    // text, not skipped.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const MenuItem* next = nullptr;
        // The loop does not stop at a match, so of two items with the same text the last one wins.
        for (const MenuItem& item : at->items)
            if (item.kind != MenuItem::Separator && item.text == part) next = &item;
        if (!next) return nullptr;
        at = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return at;
}

// The root's layout: submenu texts and separators in order.
std::string TopLevel(const MenuItem& root) {
    // Each entry ends with a bar, and a separator shows as "-", so one string comparison covers
    // texts, order and separators together.
    std::string out;
    for (const MenuItem& item : root.items) out += (item.kind == MenuItem::Separator ? "-" : item.text) + "|";
    return out;
}

TEST(PopupMenu, TopLevelAndTheDiskSubmenu) {
    // A default state has no drives, and then the DISK submenu is left out altogether instead of
    // being disabled.
    MenuState s;
    EXPECT_EQ(TopLevel(BuildPopupMenu(s)), "システム|-|TAPE|拡張ROM|ジョイスティック|設定|デバッグ|-|ヘルプ|");
    // The number of paths is the number of drives, and an empty path is a drive without a disk. So
    // Drive1 can eject here and Drive2 cannot.
    s.drive_paths = {"/d/a.d88", ""};
    MenuItem m = BuildPopupMenu(s);
    EXPECT_EQ(TopLevel(m), "システム|-|TAPE|DISK|拡張ROM|ジョイスティック|設定|デバッグ|-|ヘルプ|");
    ASSERT_NE(Find(m, "DISK/Drive2/挿入..."), nullptr);
    EXPECT_EQ(Find(m, "DISK/Drive2/挿入...")->id, MenuDisk2Insert);
    EXPECT_TRUE(Find(m, "DISK/Drive1/取出")->enabled);
    EXPECT_FALSE(Find(m, "DISK/Drive2/取出")->enabled);
    EXPECT_FALSE(Find(m, "TAPE/取出")->enabled);
    EXPECT_FALSE(Find(m, "拡張ROM/取出")->enabled);
    s.tape_path = "/t/game.p6t";
    s.ext_rom = "/r/ext.rom";
    m = BuildPopupMenu(s);
    EXPECT_TRUE(Find(m, "TAPE/取出")->enabled);
    EXPECT_TRUE(Find(m, "拡張ROM/取出")->enabled);
}

TEST(PopupMenu, RecentImagesFollowTheirSubmenu) {
    MenuState s;
    s.recent_tapes = {"/t/one.p6t", "two.cas"};
    s.recent_disks = {"/d/a.d88"};
    s.drive_paths = {"", ""};
    MenuItem m = BuildPopupMenu(s);
    const MenuItem& tape = *Find(m, "TAPE");
    // Two commands, a separator and the two recent tapes. Their texts are a number from 1 and the
    // file name without its folder.
    ASSERT_EQ(tape.items.size(), 5u);
    EXPECT_EQ(tape.items[2].kind, MenuItem::Separator);
    EXPECT_EQ(tape.items[3].text, "1 one.p6t");
    EXPECT_EQ(tape.items[3].id, MenuRecentTapeFirst);
    EXPECT_EQ(tape.items[4].text, "2 two.cas");
    // The ids of Drive2's recent disks start 5 after those of Drive1, so the id alone tells both
    // the disk and the drive.
    EXPECT_EQ(Find(m, "DISK/Drive2/1 a.d88")->id, MenuRecentDiskFirst + 5);
    // Without recent tapes the separator goes too, leaving just the two commands.
    EXPECT_EQ(Find(BuildPopupMenu(MenuState{}), "TAPE")->items.size(), 2u);
}

TEST(PopupMenu, ReplayAndCaptureItems) {
    // While one of the two runs, its item turns into the stop command and the other is disabled.
    // Monitor mode or any breakpoint disables both when idle. The ids stay the same throughout, so
    // the command itself has to tell start from stop.
    struct Case {
        int replay;
        bool monitor, breakpoint;
        const char* play_text;
        bool play_enabled;
        const char* record_text;
        bool record_enabled;
    } cases[] = {
        {REPLAY::Idle, false, false, "再生...", true, "記録...", true},
        {REPLAY::Playing, false, false, "再生停止", true, "記録...", false},
        {REPLAY::Recording, false, false, "再生...", false, "記録停止", true},
        {REPLAY::Idle, true, false, "再生...", false, "記録...", false},
        {REPLAY::Idle, false, true, "再生...", false, "記録...", false},
    };
    for (const Case& c : cases) {
        MenuState s;
        s.replay = c.replay;
        s.monitor_mode = c.monitor;
        s.any_breakpoint = c.breakpoint;
        MenuItem m = BuildPopupMenu(s);
        const MenuItem& replay = *Find(m, "システム/リプレイ");
        ASSERT_EQ(replay.items.size(), 2u);
        EXPECT_EQ(replay.items[0].text, c.play_text);
        EXPECT_EQ(replay.items[0].id, MenuReplayPlay);
        EXPECT_EQ(replay.items[0].enabled, c.play_enabled) << c.play_text;
        EXPECT_EQ(replay.items[1].text, c.record_text);
        EXPECT_EQ(replay.items[1].id, MenuReplayRecord);
        EXPECT_EQ(replay.items[1].enabled, c.record_enabled) << c.record_text;
    }
    MenuState s;
    EXPECT_NE(Find(BuildPopupMenu(s), "システム/ビデオキャプチャ..."), nullptr);
    s.capturing = true;
    EXPECT_EQ(Find(BuildPopupMenu(s), "システム/ビデオキャプチャ停止")->id, MenuAviCapture);
}

TEST(PopupMenu, JoystickPortsListAtMostFiveHostJoysticks) {
    MenuState s;
    MenuItem m = BuildPopupMenu(s);
    ASSERT_EQ(Find(m, "ジョイスティック/1")->items.size(), 1u);
    EXPECT_TRUE(Find(m, "ジョイスティック/1/なし")->checked);
    EXPECT_EQ(Find(m, "ジョイスティック/2/なし")->id, MenuJoy2None);
    // Seven joysticks are offered but only J0 to J4 are listed; with the "なし" entry that makes six
    // items.
    s.joystick_names = {"J0", "J1", "J2", "J3", "J4", "J5", "J6"};
    // A port holds the index of its joystick, or -1 for none. Index 4 is the last that can be
    // listed, so its check mark tests the limit.
    s.joystick_port_id[0] = 4;
    s.joystick_port_id[1] = -1;
    m = BuildPopupMenu(s);
    const MenuItem& port1 = *Find(m, "ジョイスティック/1");
    EXPECT_TRUE(port1.exclusive);
    ASSERT_EQ(port1.items.size(), 6u);
    EXPECT_EQ(port1.items[4].text, "J4");
    EXPECT_EQ(port1.items[4].id, MenuJoy1First + 4);
    EXPECT_TRUE(port1.items[4].checked);
    EXPECT_FALSE(port1.items[5].checked);
    EXPECT_EQ(Find(m, "ジョイスティック/2/J0")->id, MenuJoy2First);
    EXPECT_TRUE(Find(m, "ジョイスティック/2/なし")->checked);
}

TEST(PopupMenu, SettingsChecks) {
    // A rate that is not in the menu checks the nearest listed rate below it: 48000 marks 44100Hz
    // and 32000 marks 22050Hz.
    struct Rate {
        int rate;
        const char* checked;
    } rates[] = {{44100, "44100Hz"}, {48000, "44100Hz"}, {22050, "22050Hz"}, {32000, "22050Hz"}, {11025, "11025Hz"}};
    for (const Rate& r : rates) {
        MenuState s;
        s.sample_rate = r.rate;
        MenuItem m = BuildPopupMenu(s);
        // All three items are compared, not only the expected one, so a second check mark would
        // fail as well.
        for (const char* name : {"44100Hz", "22050Hz", "11025Hz"})
            EXPECT_EQ(Find(m, std::string("設定/サンプリングレート/") + name)->checked, std::string(name) == r.checked)
                << r.rate << " " << name;
    }
    MenuState s;
    s.mode4_color = 3;
    s.frame_skip = 2;
    s.disp_status = true;
    s.no_wait = true;
    s.boost_up = true;
    MenuItem m = BuildPopupMenu(s);
    const MenuItem& mode4 = *Find(m, "設定/MODE4 カラー");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mode4.items[i].checked, i == 3);
        EXPECT_EQ(mode4.items[i].id, MenuMode4First + i);
    }
    // Only one colour is checked at a time, yet the submenu is not flagged as exclusive, unlike
    // the joystick ports.
    EXPECT_FALSE(mode4.exclusive);
    // The rate shown is 60 divided by the skip plus one: 60 / 3 = 20 for a skip of 2, and 60 / 6 =
    // 10 for a skip of 5.
    EXPECT_TRUE(Find(m, "設定/フレームスキップ/2 (20fps)")->checked);
    EXPECT_FALSE(Find(m, "設定/フレームスキップ/0 (60fps)")->checked);
    EXPECT_EQ(Find(m, "設定/フレームスキップ/5 (10fps)")->id, MenuFrameSkipFirst + 5);
    EXPECT_TRUE(Find(m, "設定/ステータスバー")->checked);
    EXPECT_FALSE(Find(m, "設定/4:3表示")->checked);
    EXPECT_TRUE(Find(m, "設定/ウェイト無効")->checked);
    EXPECT_TRUE(Find(m, "設定/Boost Up")->checked);
    EXPECT_FALSE(Find(m, "設定/Turbo TAPE")->checked);
    EXPECT_FALSE(Find(m, "設定/環境設定...")->checkable);
    EXPECT_EQ(Find(m, "ヘルプ/バージョン情報...")->id, MenuAbout);
    EXPECT_EQ(Find(m, "デバッグ/モニタモード")->id, MenuMonitorMode);
}

}  // namespace
