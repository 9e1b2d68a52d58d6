/*
 * Keeps the tape, disk and replay state its setters are given and paints it as rows of console
 * text. The setters only store values, so a change shows at the next Refresh, which also polls the
 * source for the keyboard, tape position and drive activity. Init sizes the surface from the
 * number of drives and has to succeed before Refresh draws. It leaves the stored names alone, but
 * its surface starts blank, so a Refresh has to follow it.
 */
#include "video/wndstat.h"

#include <algorithm>

#include "video/statussource.h"

namespace {
constexpr int kWhite = 15, kYellow = 14, kMagenta = 13, kRed = 12, kGreen = 10, kGrey = 7, kDarkRed = 4;

// The kana indicator's two half-width characters of the console font.
constexpr int kHiragana[2] = {150, 229};
constexpr int kKatakana[2] = {182, 197};

std::string Clip(const std::string& name) { return name.substr(0, cWndStat::MaxName); }
}  // namespace

cWndStat::cWndStat(const IStatusSource* source) : source_(source) {}

bool cWndStat::Init(int width, int drives) {
    if (width < 0) width = Width();
    // Kept for later calls with drives -1. More than MaxDrives is cut, so 3 gives 2.
    if (drives >= 0) drives_ = std::min(drives, MaxDrives);
    SetColor(kWhite, kGrey);
    // The 4 dots are the console's 2-dot margins. Two drives with 12-dot cells make 3 * 12 + 4 =
    // 40 dots, which ZCons::Init turns back into 3 rows.
    return ZCons::Init(width, (drives_ + 1) * CellHeight() + 4, nullptr, kGrey);
}

void cWndStat::SetTape(const std::string& name, bool autostart, int size) {
    tape_name_ = Clip(name);
    tape_autostart_ = autostart;
    tape_size_ = size;
}

// An empty name is what Refresh takes for "no tape", so the counter disappears with it.
void cWndStat::ClearTape() {
    tape_name_.clear();
    tape_autostart_ = false;
    tape_size_ = 0;
}

void cWndStat::SetDisk(int drive, const std::string& name, bool system, bool protect) {
    // Checked against the array size, not drives_: a disk set in a drive that is not shown appears
    // once Init adds its row.
    if (drive < 0 || drive >= MaxDrives) return;
    disk_name_[drive] = Clip(name);
    disk_system_[drive] = system;
    disk_protect_[drive] = protect;
}

void cWndStat::ClearDisk(int drive) {
    if (drive < 0 || drive >= MaxDrives) return;
    disk_name_[drive].clear();
    disk_system_[drive] = disk_protect_[drive] = false;
}

void cWndStat::SetReplay(int state) { replay_ = state; }

void cWndStat::Refresh() {
    if (!Pixels()) return;
    if (source_) {
        keyboard_ = source_->KeyboardState();
        tape_position_ = source_->TapePosition();
        tape_loading_ = source_->TapeLoading();
    }

    // Cls fills with the current background, so grey has to be set first.
    SetColor(kWhite, kGrey);
    Cls();
    Locate(0, 0);
    PutText("[TAPE]");
    if (!tape_name_.empty()) {
        SetColor(tape_autostart_ ? kYellow : kWhite);
        Print(" %-16s", tape_name_.c_str());
        SetColor(kWhite);
        // The 13-character counter covers columns -19 to -7, which leaves one blank column before
        // the kana marks at -5.
        Locate(Columns() - 19, 0);
        if (tape_loading_) SetColor(kWhite, kMagenta);
        Print("[%05d/%05d]", tape_position_, tape_size_);
        SetColor(kWhite, kGrey);
    }

    for (int d = 0; d < drives_; ++d) {
        const bool busy = source_ && source_->DriveBusy(d);
        // Busy red marks the label only; the name below sets both of its colours again.
        SetColor(kWhite, busy ? kRed : kGrey);
        Locate(0, d + 1);
        Print("[DRV%d]", d + 1);
        if (!disk_name_[d].empty()) {
            SetColor(disk_system_[d] ? kYellow : kWhite, disk_protect_[d] ? kDarkRed : kGrey);
            Print(" %-16s", disk_name_[d].c_str());
        }
    }

    SetColor(kWhite, kGrey);
    Locate(-5, 0);
    // Bits 0 and 1 pick the kana marks, and 0 or 3 shows none. Bit 2 picks the capitals.
    const int kana = keyboard_ & 3;
    if (kana == 1 || kana == 2) {
        const int* marks = kana == 1 ? kHiragana : kKatakana;
        PutCharH(marks[0]);
        PutCharH(marks[1]);
    }
    PutTextRight(keyboard_ & 4 ? "ABC" : "abc");

    Locate(-2, 0);
    if (replay_ == ReplayRecording) {
        SetColor(kRed);
        PutTextRaw("●");
    } else if (replay_ == ReplayPlaying) {
        SetColor(kGreen);
        PutTextRaw("■");
    }
    SetColor(kWhite, kGrey);
}
