// The pop-up menu as plain data: the emulation layer describes it from the machine's state,
// the host shows it and answers the command chosen.
#pragma once

#include <string>
#include <vector>

// The commands of the pop-up menu (30 is not used).
enum MenuCommand : int {
    MenuTapeInsert = 0,
    MenuTapeEject = 1,
    MenuDisk1Insert = 2,
    MenuDisk1Eject = 3,
    MenuDisk2Insert = 4,
    MenuDisk2Eject = 5,
    MenuExtRomInsert = 6,
    MenuExtRomEject = 7,
    MenuJoy1First = 8,  // 8-12: host joystick 0-4 on port 1
    MenuJoy1None = 13,
    MenuJoy2First = 14,  // 14-18: host joystick 0-4 on port 2
    MenuJoy2None = 19,
    MenuConfig = 20,
    MenuReset = 21,
    MenuRestart = 22,
    MenuQuit = 23,
    MenuDokoSave = 24,
    MenuDokoLoad = 25,
    MenuReplayRecord = 26,
    MenuReplayPlay = 27,
    MenuAviCapture = 28,
    MenuAutoType = 29,
    MenuNoWait = 31,
    MenuTurboTape = 32,
    MenuBoostUp = 33,
    MenuScanLine = 34,
    MenuDispNTSC = 35,
    MenuDispStatus = 36,
    MenuMode4First = 37,      // 37-41: mode-4 colours 0-4
    MenuFrameSkipFirst = 42,  // 42-47: frame skip 0-5
    MenuRate44100 = 48,
    MenuRate22050 = 49,
    MenuRate11025 = 50,
    MenuMonitorMode = 51,
    MenuAbout = 52,
    // Beyond the menu's own table: the recently used images.
    MenuRecentTapeFirst = 60,  // 60-64
    MenuRecentDiskFirst = 70,  // 70-74 into drive 1, 75-79 into drive 2
    MenuDisk1New = 80,         // a new blank disk, mounted in drive 1 / 2
    MenuDisk2New = 81,
    MenuDisk1Protect = 82,  // write protection of the disk in drive 1 / 2 on and off
    MenuDisk2Protect = 83,
    MenuLastCommand = 83,
};

struct MenuItem {
    enum Kind { Action, Separator, Submenu };
    Kind kind = Action;
    std::string text;
    int id = -1;  // the command of an action
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    bool exclusive = false;       // a submenu whose checkable actions form one radio group
    std::vector<MenuItem> items;  // of a submenu

    static MenuItem Command(std::string text, int id, bool checkable = false, bool checked = false) {
        MenuItem m;
        m.text = std::move(text);
        m.id = id;
        m.checkable = checkable;
        m.checked = checked;
        return m;
    }
    static MenuItem Line() {
        MenuItem m;
        m.kind = Separator;
        return m;
    }
    static MenuItem Sub(std::string text, std::vector<MenuItem> items = {}) {
        MenuItem m;
        m.kind = Submenu;
        m.text = std::move(text);
        m.items = std::move(items);
        return m;
    }
};
