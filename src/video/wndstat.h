// The status bar under the picture: tape name and counter, one row per disk drive, the
// keyboard's kana and caps state and the replay mark.
#pragma once

#include <string>

#include "video/zcons.h"

class IStatusSource;

class cWndStat : public ZCons {
public:
    static constexpr int MaxDrives = 2;
    static constexpr size_t MaxName = 259;  // of a 260-byte path buffer
    enum Replay { ReplayNone = 0, ReplayRecording = 1, ReplayPlaying = 2 };

    // source is not owned; without one the bar shows no keyboard, tape position or drive
    // activity.
    explicit cWndStat(const IStatusSource* source);

    // width -1 keeps the current width, drives -1 the current number of drives. One text row
    // for the tape and one per drive, white on grey.
    bool Init(int width, int drives = -1);

    void SetTape(const std::string& name, bool autostart, int size);
    void ClearTape();
    // drive 0 or 1.
    void SetDisk(int drive, const std::string& name, bool system, bool protect);
    void ClearDisk(int drive);
    void SetReplay(int state);

    int Drives() const { return drives_; }
    // Redraws the whole bar from the machine's current state.
    void Refresh();

private:
    const IStatusSource* source_;
    std::string tape_name_;
    bool tape_autostart_ = false;
    bool tape_loading_ = false;
    int tape_size_ = 0;
    int tape_position_ = 0;
    int drives_ = 0;
    std::string disk_name_[MaxDrives];
    bool disk_system_[MaxDrives] = {false, false};
    bool disk_protect_[MaxDrives] = {false, false};
    int keyboard_ = 0;
    int replay_ = ReplayNone;
};
