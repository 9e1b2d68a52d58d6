// The pop-up menu's commands.
#include <string>

#include "base/error.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "core/sch6.h"
#include "debugger/breakpoints.h"
#include "disk/dsk6.h"
#include "disk/newdisk.h"
#include "emulation/el6.h"
#include "emulation/scr6.h"
#include "machine/vm6.h"
#include "memory/mem6.h"
#include "peripherals/joy6.h"
#include "sound/snd6.h"
#include "tape/cmtl.h"
#include "video/vdg6.h"

namespace {

// The host's file kinds the menu opens (kind 12 gives the generic open dialog).
enum : int {
    // These numbers go to ChooseFile as they are, so they have to agree with the host's own.
    KindTape = 0,
    KindDisk = 2,
    KindExtRom = 3,
    KindDokoLoad = 7,
    KindDokoSave = 8,
    KindReplayLoad = 9,
    KindReplaySave = 10,
    KindAviSave = 11,
    KindAnyFile = 12,
    KindDiskNew = 13
};

// Where the tape, disk and extension ROM dialogs opened last: kept for the whole run of the
// program, across rebuilds of the machine. The two drives share one.
struct RememberedFolders {
    std::string tape, disk, ext_rom;
};
// The static is built on the first call and outlives any EL6 object. A reference is returned
// because the dialogs write their last choice back into it.
RememberedFolders& Remembered() {
    static RememberedFolders folders;
    return folders;
}

// A display setting to the opposite of its value, the window resized for it.
void FlipAndResize(CFG6* cfg, SCR6* screen, bool (CFG6::*get)() const, void (CFG6::*set)(bool)) {
    (cfg->*set)(!(cfg->*get)());
    // ResizeScreen is given no argument, so the new value must already be in the config when it
    // runs.
    screen->ResizeScreen();
}

}  // namespace

// Collects by value what BuildPopupMenu needs, so building the menu does not have to reach into
// the machine. drive_paths and drive_protected run in parallel, indexed by drive, and both stay
// empty on a machine without drives.
MenuState EL6::CurrentMenuState() const {
    MenuState s;
    s.replay = GetStatus();
    for (int drive = 0; drive < vm_->disk->GetDrives(); ++drive) {
        s.drive_paths.push_back(vm_->disk->GetPath(drive));
        s.drive_protected.push_back(vm_->disk->IsProtect(drive));
    }
    s.monitor_mode = cfg_->IsMonitorMode();
    s.capturing = IsCapturing();
    s.any_breakpoint = vm_->bp->AnySet();
    s.tape_path = vm_->cmtl->GetPath();
    s.ext_rom = vm_->mem->GetExtRomPath();
    // A host without joystick support returns null here, which leaves the list of names empty.
    if (IJoyHost* joys = host_->Joysticks())
        for (int i = 0; i < joys->Count(); ++i) s.joystick_names.push_back(joys->Name(i));
    s.joystick_port_id[0] = joy_->GetID(0);
    s.joystick_port_id[1] = joy_->GetID(1);
    s.disp_status = cfg_->GetDispStatus();
    s.disp_ntsc = cfg_->GetDispNTSC();
    s.scan_line = cfg_->GetScanLine();
    s.mode4_color = vm_->vdg->GetMode4Color();
    s.frame_skip = cfg_->GetFrameSkip();
    s.sample_rate = cfg_->GetSampleRate();
    // The scheduler holds the opposite sense: waiting enabled means no_wait is false.
    s.no_wait = !sch_->GetWaitEnable();
    s.turbo_tape = cfg_->GetTurboTAPE();
    // Read from the tape device, unlike turbo_tape, which comes from the config.
    s.boost_up = vm_->cmtl->IsBoostUp();
    s.recent_tapes = cfg_->GetRecentFiles(CFG6::Recent::Tape);
    s.recent_disks = cfg_->GetRecentFiles(CFG6::Recent::Disk);
    return s;
}

void EL6::ShowPopupMenu(int, int) {
    // The menu opens at the pointer, wherever the event says the click was.
    int id = host_->PopupMenu(BuildPopupMenu(CurrentMenuState()));
    // A negative id means nothing was chosen; 0 is still a valid command.
    if (id >= 0) RunMenuCommand(id);
}

// Fixed commands have their own case, while ids that carry an index (recent files, joysticks,
// colors, frame skip) are decoded by range under default. Resets and restarts are only requested
// here, through reset_requested_ or a posted event, so the rest of a command still works on the
// present machine.
void EL6::RunMenuCommand(int id) {
    // A dialog that opened at the remembered file opens in the configured folder once that
    // file has gone.
    auto choose = [this](int kind, std::string* remembered, const std::string& folder) {
        // Without a remembered entry the dialog starts in the given folder every time, as for
        // states, replays, videos and typed text.
        std::string start = folder;
        if (remembered) {
            if (!FileExists(*remembered)) *remembered = folder;
            start = *remembered;
        }
        std::string chosen = host_->ChooseFile(kind, start);
        // A cancelled dialog returns an empty string and leaves the remembered file alone. A
        // chosen file is remembered even if mounting it fails later.
        if (remembered && !chosen.empty()) *remembered = chosen;
        return chosen;
    };
    RememberedFolders& folders = Remembered();

    switch (id) {
    case MenuTapeInsert: {
        std::string file = choose(KindTape, &folders.tape, cfg_->GetTapePath());
        // The recent list takes only files that did mount.
        if (!file.empty() && MountTape(file)) cfg_->AddRecentFile(CFG6::Recent::Tape, file);
        break;
    }
    case MenuTapeEject: vm_->cmtl->Unmount(); break;
    case MenuDisk1Insert:
    case MenuDisk2Insert: {
        const int drive = id == MenuDisk1Insert ? 0 : 1;
        std::string file = choose(KindDisk, &folders.disk, cfg_->GetDiskPath());
        if (!file.empty() && MountDisk(drive, file)) cfg_->AddRecentFile(CFG6::Recent::Disk, file);
        break;
    }
    case MenuDisk1Eject: UnmountDisk(0); break;
    case MenuDisk1New:
    case MenuDisk2New: {
        // Relies on MenuDisk2New being MenuDisk1New + 1, which gives drive 1; MenuDisk1New gives
        // 0.
        const int drive = id - MenuDisk1New;
        std::string file = choose(KindDiskNew, &folders.disk, cfg_->GetDiskPath());
        if (file.empty()) break;
        std::string why;
        // The image must exist before it can be mounted, and a failed creation skips the mount and
        // reports the reason left in why. "1d" has to be a format FindDiskFormat knows, since its
        // result is dereferenced at once.
        if (!CreateBlankDisk(file, *FindDiskFormat("1d"), &why))
            Error::SetError(Error::ErrDiskMount, file + ": " + why);
        else if (MountDisk(drive, file))
            cfg_->AddRecentFile(CFG6::Recent::Disk, file);
        break;
    }
    case MenuDisk1Protect:
    case MenuDisk2Protect: {
        // Mounted again with the other protection; a header that protects the disk stays.
        const int drive = id - MenuDisk1Protect;
        // An empty drive has no path to mount again, so the command does nothing there.
        if (!vm_->disk->IsMounted(drive)) break;
        // The path and the protection are both read before UnmountDisk, while the drive still has
        // its disk.
        const std::string path = vm_->disk->GetPath(drive);
        const bool protect = !vm_->disk->IsProtect(drive);
        UnmountDisk(drive);
        MountDisk(drive, path, protect);
        break;
    }
    case MenuDisk2Eject: UnmountDisk(1); break;
    case MenuDokoSave: {
        std::string file = choose(KindDokoSave, nullptr, GetApplicationFolder());
        // The result needs no check: on failure DokoSave leaves the error set.
        if (!file.empty()) DokoSave(file);
        break;
    }
    case MenuDokoLoad: {
        // The load happens after the restart; a file whose model cannot be read keeps the
        // running model (error 17).
        std::string file = choose(KindDokoLoad, nullptr, GetApplicationFolder());
        if (!file.empty()) RequestDokoLoad(file);
        break;
    }
    // One command both starts and stops: Recording stops, Idle asks for a file and starts, and
    // during playback nothing happens.
    case MenuReplayRecord:
        if (GetStatus() == Recording) {
            StopRecord();
        } else if (GetStatus() == Idle) {
            std::string file = choose(KindReplaySave, nullptr, GetApplicationFolder());
            // StartRecording first saves the machine's state to this file, and the recording
            // begins only if that save worked.
            if (!file.empty()) StartRecording(file);
        }
        break;
    case MenuReplayPlay:
        if (GetStatus() == Playing) {
            StopReplay();
        } else if (GetStatus() == Idle) {
            std::string file = choose(KindReplayLoad, nullptr, GetApplicationFolder());
            // Playback does not begin here: the file's model and path go into the config and a
            // restart event is posted.
            if (!file.empty()) RequestReplayPlay(file);
        }
        break;
    case MenuExtRomInsert: {
        std::string file = choose(KindExtRom, &folders.ext_rom, cfg_->GetExtRomPath());
        if (file.empty()) break;
        // Shown only once a file is chosen. It has just an OK button, so it announces the reset
        // and cannot call it off.
        host_->ShowMessage("拡張ROMを挿入してリセットします。", "リセット確認", MsgIconInformation | MsgOk);
        if (vm_->mem->MountExtRom(file))
            reset_requested_ = true;
        else
            Error::SetError(Error::ErrExtRomMount);
        break;
    }
    case MenuExtRomEject:
        host_->ShowMessage("拡張ROMを排出してリセットします。", "リセット確認", MsgIconInformation | MsgOk);
        vm_->mem->UnmountExtRom();
        // Only a request: the ROM is already unmounted when the reset comes.
        reset_requested_ = true;
        break;
    // Joysticks are numbered from 0, so -1 leaves the port with none.
    case MenuJoy1None: joy_->Connect(0, -1); break;
    case MenuJoy2None: joy_->Connect(1, -1); break;
    case MenuConfig:
        // The restart question appears only when the dialog returned 1, and only a Yes posts the
        // event.
        if (host_->RunConfigDialog() == 1 &&
            host_->ShowMessage("変更は再起動後に有効となります。\n今すぐ再起動しますか?", "再起動確認",
                               MsgIconQuestion | MsgYesNo) == MsgResultYes)
            host_->PushEvent(EventRestart);
        break;
    case MenuReset: reset_requested_ = true; break;
    case MenuRestart: host_->PushEvent(EventRestart); break;
    case MenuQuit: host_->PushEvent(EventQuit); break;
    case MenuAviCapture:
        if (IsCapturing()) {
            StopVideoCapture();
        } else {
            std::string file = choose(KindAviSave, nullptr, GetApplicationFolder());
            if (!file.empty()) StartVideoCapture(file);  // a failed start shows nothing
        }
        break;
    case MenuAutoType: {
        std::string file = choose(KindAnyFile, nullptr, GetApplicationFolder());
        // A cancelled dialog is no error; only a chosen file that could not be started sets one.
        if (!file.empty() && !StartAutoTypeFile(file)) Error::SetError(Error::ErrUnknown);
        break;
    }
    case MenuNoWait: sch_->SetWaitEnable(!sch_->GetWaitEnable()); break;
    case MenuTurboTape: cfg_->SetTurboTAPE(!cfg_->GetTurboTAPE()); break;
    case MenuBoostUp:
        cfg_->SetBoostUp(!cfg_->GetBoostUp());
        vm_->cmtl->SetBoostUp(!vm_->cmtl->IsBoostUp());
        break;
    case MenuScanLine:
        // Ignored during a capture, so this command cannot change the picture's form in the middle
        // of a video. NTSC display and frame skip follow the same rule.
        if (!IsCapturing()) FlipAndResize(cfg_, scr_, &CFG6::GetScanLine, &CFG6::SetScanLine);
        break;
    case MenuDispNTSC:
        if (!IsCapturing()) FlipAndResize(cfg_, scr_, &CFG6::GetDispNTSC, &CFG6::SetDispNTSC);
        break;
    case MenuDispStatus: FlipAndResize(cfg_, scr_, &CFG6::GetDispStatus, &CFG6::SetDispStatus); break;
    case MenuRate44100:
    case MenuRate22050:
    case MenuRate11025: {
        // The table's order must follow the menu ids, which must be consecutive: MenuRate22050 is
        // one past MenuRate44100 and picks entry 1, 22050.
        static const int kRates[] = {44100, 22050, 11025};
        int rate = kRates[id - MenuRate44100];
        cfg_->SetSampleRate(rate);
        snd_->SetSampleRate(rate);
        break;
    }
    case MenuMonitorMode: ToggleMonitorMode(); break;
    case MenuAbout: host_->ShowAbout(cfg_->GetModel()); break;
    default:
        // The ids form two blocks of kRecentFiles, one per drive. The quotient is the drive and
        // the remainder the entry, so an offset of exactly kRecentFiles means drive 1, entry 0.
        if (id >= MenuRecentDiskFirst && id < MenuRecentDiskFirst + 2 * CFG6::kRecentFiles) {
            std::vector<std::string> recent = cfg_->GetRecentFiles(CFG6::Recent::Disk);
            const int drive = (id - MenuRecentDiskFirst) / CFG6::kRecentFiles;
            const size_t i = size_t((id - MenuRecentDiskFirst) % CFG6::kRecentFiles);
            // The list can be shorter than its block of ids, and the machine may have fewer than
            // two drives, so both are checked before anything is mounted.
            if (i < recent.size() && drive < vm_->disk->GetDrives() && MountDisk(drive, recent[i]))
                cfg_->AddRecentFile(CFG6::Recent::Disk, recent[i]);
        } else if (id >= MenuRecentTapeFirst && id < MenuRecentTapeFirst + CFG6::kRecentFiles) {
            std::vector<std::string> recent = cfg_->GetRecentFiles(CFG6::Recent::Tape);
            size_t i = size_t(id - MenuRecentTapeFirst);
            if (i < recent.size() && MountTape(recent[i])) cfg_->AddRecentFile(CFG6::Recent::Tape, recent[i]);
        } else if (id >= MenuJoy1First && id < MenuJoy1None) {
            // The offset is the joystick's index in the host's order, the same order in which
            // CurrentMenuState lists the names.
            joy_->Connect(0, id - MenuJoy1First);
        } else if (id >= MenuJoy2First && id < MenuJoy2None) {
            joy_->Connect(1, id - MenuJoy2First);
        } else if (id >= MenuMode4First && id < MenuMode4First + 5) {
            // Offsets 0 to 4 are the setting itself; it goes to the config and also to the video
            // device, so it reaches the running machine.
            cfg_->SetMode4Color(id - MenuMode4First);
            vm_->vdg->SetMode4Color(id - MenuMode4First);
        } else if (id >= MenuFrameSkipFirst && id < MenuFrameSkipFirst + 6) {
            // Offsets 0 to 5 are stored directly as the frame skip.
            if (!IsCapturing()) cfg_->SetFrameSkip(id - MenuFrameSkipFirst);
        }
        // An id outside all the ranges does nothing.
        break;
    }
}
