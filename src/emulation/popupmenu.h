// The pop-up menu's items, built from a snapshot of what they show.
#pragma once

#include <string>
#include <vector>

#include "core/menutree.h"
#include "emulation/replay.h"

struct MenuState {
    int replay = REPLAY::Idle;  // REPLAY::Status
    bool capturing = false;
    bool monitor_mode = false;
    bool any_breakpoint = false;
    std::string tape_path;                    // of the tape reader; "" when none is mounted
    std::vector<std::string> drive_paths;     // one per drive of the disk device
    std::vector<bool> drive_protected;        // the disk in the drive refuses writes
    std::string ext_rom;                      // the extension ROM's file; "" when none
    std::vector<std::string> joystick_names;  // the host's joysticks
    int joystick_port_id[2] = {-1, -1};       // the host joystick on each port; -1 none
    bool disp_status = false, disp_ntsc = false, scan_line = false;
    int mode4_color = 0;
    int frame_skip = 0;
    int sample_rate = 44100;
    bool no_wait = false;
    bool turbo_tape = false;
    bool boost_up = false;                                // the tape reader's own flag
    std::vector<std::string> recent_tapes, recent_disks;  // newest first
};

MenuItem BuildPopupMenu(const MenuState& state);
