// Files dropped on the window.
#include <string>

#include "base/error.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "disk/dsk6.h"
#include "emulation/el6.h"
#include "emulation/mediafile.h"
#include "machine/vm6.h"
#include "memory/mem6.h"

// The caption is taken afresh from the config each time, so a new note replaces the one before it
// instead of piling up behind it.
void EL6::Notify(const std::string& text) {
    note_ = text;
    note_updates_ = 3;
    host_->SetCaption(cfg_->GetCaption() + "  " + text);
}

// ClassifyDroppedFile alone picks the branch. A tape or disk joins its recent list only once it
// has mounted.
void EL6::OpenDroppedFile(const std::string& path) {
    const MediaFile media = ClassifyDroppedFile(path);
    const std::string name = FileNamePart(path);
    switch (media.kind) {
    case MediaKind::Tape:
        if (MountTape(path)) {  // a failure sets the tape error, reported by the event loop
            cfg_->AddRecentFile(CFG6::Recent::Tape, path);
            Notify("TAPE: " + name);
        }
        break;
    case MediaKind::Disk: {
        const DSK6* disk = vm_->disk;
        // Takes the lowest empty drive: with drive 0 mounted and drive 1 empty the loop stops at
        // 1, and the note says DISK2. When all drives are full, or there are none, drive ends
        // equal to GetDrives().
        int drive = 0;
        while (drive < disk->GetDrives() && disk->IsMounted(drive)) ++drive;
        if (drive >= disk->GetDrives()) {
            host_->ShowMessage(disk->GetDrives() == 0 ? "ディスクドライブがありません: " + name
                                                      : "空いているドライブがありません: " + name,
                               "ファイル", MsgIconWarning | MsgOk);
        } else if (MountDisk(drive, path)) {  // a failure sets the disk error
            cfg_->AddRecentFile(CFG6::Recent::Disk, path);
            Notify("DISK" + std::to_string(drive + 1) + ": " + name);
        }
        break;
    }
    case MediaKind::State:  // loaded after the restart, as the menu's load does
        RequestDokoLoad(path);
        break;
    // Refused with ErrReplayPlay unless the status is Idle.
    case MediaKind::Replay: RequestReplayPlay(path); break;
    case MediaKind::ExtRom:
        host_->ShowMessage("拡張ROMを挿入してリセットします。", "リセット確認", MsgIconInformation | MsgOk);
        if (vm_->mem->MountExtRom(path)) {
            // Raised only after the mount succeeded, so a ROM that is not taken causes no reset.
            reset_requested_ = true;
            Notify("拡張ROM: " + name);
        } else {
            Error::SetError(Error::ErrExtRomMount);
        }
        break;
    case MediaKind::Text:
        if (StartAutoTypeFile(path))
            Notify("打込み代行: " + name);
        else
            Error::SetError(Error::ErrUnknown);
        break;
    case MediaKind::Refused: host_->ShowMessage(media.message, "ファイル", MsgIconWarning | MsgOk); break;
    }
}
