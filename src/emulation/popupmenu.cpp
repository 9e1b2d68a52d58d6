/*
 * Builds the whole pop-up menu afresh from a MenuState, so labels, check marks and disabled items
 * follow from that snapshot alone. BuildPopupMenu puts the submenus in order and leaves the larger
 * ones to helpers. Items in a numbered group get consecutive ids counted from the group's first
 * constant, so the caps on the loops also keep the ids inside their blocks.
 */
#include "emulation/popupmenu.h"

#include <algorithm>

namespace {

using M = MenuItem;

// Takes the item by value and hands back the changed copy, so it can wrap an item inside an
// initializer list.
MenuItem Disabled(MenuItem item, bool disabled) {
    item.enabled = !disabled;
    return item;
}

MenuItem SystemMenu(const MenuState& s) {
    // Monitor mode or any breakpoint disables both replay items, including the one that would stop
    // a running replay or recording.
    bool locked = s.monitor_mode || s.any_breakpoint;
    bool playing = s.replay == REPLAY::Playing, recording = s.replay == REPLAY::Recording;
    return M::Sub(
        "システム",
        {
            M::Command("リセット", MenuReset),
            M::Command("再起動", MenuRestart),
            M::Line(),
            M::Sub("どこでも", {M::Command("LOAD...", MenuDokoLoad), M::Command("SAVE...", MenuDokoSave)}),
            M::Line(),
            M::Sub("リプレイ",
                   {
                       Disabled(M::Command(playing ? "再生停止" : "再生...", MenuReplayPlay), locked || recording),
                       Disabled(M::Command(recording ? "記録停止" : "記録...", MenuReplayRecord), locked || playing),
                   }),
            M::Line(),
            M::Command(s.capturing ? "ビデオキャプチャ停止" : "ビデオキャプチャ...", MenuAviCapture),
            M::Line(),
            M::Command("打込み代行...", MenuAutoType),
            M::Line(),
            M::Command("終了", MenuQuit),
        });
}

// Each port has its own block of ids and its own "none" id, so a command tells both the port and
// the joystick.
MenuItem JoystickPort(const MenuState& s, int port) {
    int first = port == 0 ? MenuJoy1First : MenuJoy2First;
    int none = port == 0 ? MenuJoy1None : MenuJoy2None;
    MenuItem sub = M::Sub(port == 0 ? "1" : "2");
    sub.exclusive = true;
    // At most five joysticks are listed, using the ids first to first + 4.
    int count = std::min<int>(int(s.joystick_names.size()), 5);
    for (int i = 0; i < count; ++i)
        sub.items.push_back(M::Command(s.joystick_names[i], first + i, true, s.joystick_port_id[port] == i));
    // Any negative id counts as no joystick and checks this item.
    sub.items.push_back(M::Command("なし", none, true, s.joystick_port_id[port] < 0));
    return sub;
}

// The recent files after a line, shown by name.
void AddRecent(MenuItem& sub, const std::vector<std::string>& files, int first_id) {
    // Without recent files the separator is left out too.
    if (files.empty()) return;
    sub.items.push_back(M::Line());
    // Stops at five, the distance between the two drives' id blocks in the disk menu.
    for (size_t i = 0; i < files.size() && i < 5; ++i) {
        // Only the label is shortened: "/tapes/a.p6" in first place shows as "1 a.p6". The id
        // carries the index, from which the full path can be found in the same list.
        size_t slash = files[i].find_last_of('/');
        std::string name = slash == std::string::npos ? files[i] : files[i].substr(slash + 1);
        sub.items.push_back(M::Command(std::to_string(i + 1) + " " + name, first_id + int(i)));
    }
}

MenuItem SettingsMenu(const MenuState& s) {
    // The position in each table is the setting's value and the offset of its id, so reordering
    // the labels would change what they select.
    static const char* const kMode4[] = {"モノクロ", "赤/青", "青/赤", "桃/緑", "緑/桃"};
    static const char* const kSkip[] = {"0 (60fps)", "1 (30fps)", "2 (20fps)", "3 (15fps)", "4 (12fps)", "5 (10fps)"};
    static const char* const kRates[] = {"44100Hz", "22050Hz", "11025Hz"};
    MenuItem mode4 = M::Sub("MODE4 カラー");
    for (int i = 0; i < 5; ++i)
        mode4.items.push_back(M::Command(kMode4[i], MenuMode4First + i, true, s.mode4_color == i));
    MenuItem skip = M::Sub("フレームスキップ");
    for (int i = 0; i < 6; ++i)
        skip.items.push_back(M::Command(kSkip[i], MenuFrameSkipFirst + i, true, s.frame_skip == i));
    MenuItem rates = M::Sub("サンプリングレート");
    // Turns the rate into an index of kRates by integer division: 44100 gives 2 - 4 / 2 = 0, 22050
    // gives 2 - 2 / 2 = 1, and 11025 gives 2 - 1 / 2 = 2.
    int checked_rate = 2 - (s.sample_rate / 11025) / 2;
    for (int i = 0; i < 3; ++i)
        rates.items.push_back(M::Command(kRates[i], MenuRate44100 + i, true, checked_rate == i));
    return M::Sub("設定", {
                              M::Command("ステータスバー", MenuDispStatus, true, s.disp_status),
                              M::Command("4:3表示", MenuDispNTSC, true, s.disp_ntsc),
                              M::Command("スキャンライン", MenuScanLine, true, s.scan_line),
                              mode4,
                              skip,
                              M::Line(),
                              rates,
                              M::Line(),
                              M::Command("ウェイト無効", MenuNoWait, true, s.no_wait),
                              M::Command("Turbo TAPE", MenuTurboTape, true, s.turbo_tape),
                              M::Command("Boost Up", MenuBoostUp, true, s.boost_up),
                              M::Command("環境設定...", MenuConfig),
                          });
}

}  // namespace

MenuItem BuildPopupMenu(const MenuState& s) {
    MenuItem root = M::Sub("");
    root.items.push_back(SystemMenu(s));
    root.items.push_back(M::Line());
    MenuItem tape = M::Sub("TAPE", {M::Command("挿入...", MenuTapeInsert),
                                    Disabled(M::Command("取出", MenuTapeEject), s.tape_path.empty())});
    AddRecent(tape, s.recent_tapes, MenuRecentTapeFirst);
    root.items.push_back(tape);
    // A machine without drives gets no DISK submenu at all.
    if (!s.drive_paths.empty()) {
        MenuItem disk = M::Sub("DISK");
        for (size_t i = 0; i < s.drive_paths.size() && i < 2; ++i) {
            // Insert and eject ids alternate by drive: the second drive inserts with
            // MenuDisk1Insert + 2 and ejects with the id after it.
            int insert = MenuDisk1Insert + 2 * int(i);
            const bool empty = s.drive_paths[i].empty();
            // The protection list may be shorter than the drive list; a drive beyond its end
            // counts as not protected.
            const bool locked = i < s.drive_protected.size() && s.drive_protected[i];
            // Eject and write protection need a disk in the drive, while insert and new stay
            // enabled for an empty one.
            MenuItem drive =
                M::Sub("Drive" + std::to_string(i + 1),
                       {M::Command("挿入...", insert), Disabled(M::Command("取出", insert + 1), empty),
                        M::Command("新規作成...", MenuDisk1New + int(i)),
                        Disabled(M::Command("書込み禁止", MenuDisk1Protect + int(i), true, locked), empty)});
            // Both drives show the same recent files, but with separate ids so that the command
            // also names the drive: the third file under Drive2 has MenuRecentDiskFirst + 5 + 2.
            AddRecent(drive, s.recent_disks, MenuRecentDiskFirst + 5 * int(i));
            disk.items.push_back(drive);
        }
        root.items.push_back(disk);
    }
    root.items.push_back(M::Sub("拡張ROM", {M::Command("挿入...", MenuExtRomInsert),
                                            Disabled(M::Command("取出", MenuExtRomEject), s.ext_rom.empty())}));
    root.items.push_back(M::Sub("ジョイスティック", {JoystickPort(s, 0), JoystickPort(s, 1)}));
    root.items.push_back(SettingsMenu(s));
    root.items.push_back(M::Sub("デバッグ", {M::Command("モニタモード", MenuMonitorMode, true, s.monitor_mode)}));
    root.items.push_back(M::Line());
    root.items.push_back(M::Sub("ヘルプ", {M::Command("バージョン情報...", MenuAbout)}));
    return root;
}
