// The emulation layer: one complete machine and everything that runs it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "capture/avi6.h"
#include "core/hostif.h"
#include "core/thread.h"
#include "emulation/autotype.h"
#include "emulation/machinestatus.h"
#include "emulation/popupmenu.h"
#include "emulation/replay.h"
#include "emulation/rewind.h"
#include "emulation/snapshotnotice.h"

class CFG6;
class VM6;
class SCH6;
class SCR6;
class SND6;
class JOY6;
class cRing;
class cWndStat;
class cWndReg;
class cWndMem;
class cWndMon;
class MonitorEngine;
struct MonitorParts;
class cIni;

class EL6 : public cThread, public AVI6, public REPLAY {
public:
    explicit EL6(IHost* host);
    ~EL6() override;

    // Builds the machine of the configured model and everything around it.
    bool Init(CFG6* cfg);
    bool Start();
    void Stop();
    // Runs on the main thread until a restart code: 0 quit, 1 restart, 2 restart and
    // load the state, 3 restart and play the replay named in the configuration.
    int RunEventLoop();

    bool ToggleMonitorMode();
    // The pop-up menu (the emulation is stopped around it): builds it from the current
    // state, shows it through the host and carries out the command chosen.
    void ShowPopupMenu(int x, int y);
    MenuState CurrentMenuState() const;
    void RunMenuCommand(int id);
    // Mounts, loads or types a file dropped on the window by its kind; a file of no known
    // kind is refused with a message.
    void OpenDroppedFile(const std::string& path);
    // A short note for the user (what a drop did), shown for a few seconds.
    void Notify(const std::string& text);
    const std::string& LastNote() const { return note_; }
    // True when the key was consumed.
    bool HandleFunctionKey(int key, bool alt, bool meta);

    // What one call of the frame routine did.
    struct FrameResult {
        int clocks = 0;          // executed in this call
        bool completed = false;  // VSYNC came: the frame's sound, picture and auto-typing are done
        bool break_hit = false;  // a breakpoint fired after the last instruction
        uint16_t break_pc = 0;   // the program counter then
    };

    // One emulated frame without waiting for the timing thread, for headless runs while the
    // layer is not started: the video device renders every frame; with present the screen
    // output also converts and presents it. Returns the clocks executed.
    int RunFrame(bool present);
    // RunFrame with the breakpoint loop's checks after every instruction: a PC breakpoint or
    // a break request ends the call after the instruction that fired it (the request is then
    // cleared), and the next call goes on with the rest of that frame.
    FrameResult RunFrameWithBreaks(bool present);

    // Video capture of the screen output's picture with the mixed sound, at the configured
    // frame skip, sample rate and "AviRle". The emulation thread is stopped around the change
    // and started again when it ran. While a capture runs every frame is drawn and captured
    // (the breakpoint and monitor loops capture nothing), and F6 and F7 go to the machine.
    bool StartVideoCapture(const std::string& path);
    void StopVideoCapture();

    bool DrawFrame();
    void FeedSound(int samples, cRing* capture = nullptr);

    // Auto-typing of machine character codes, or of a Shift-JIS text file.
    bool StartAutoType(const uint8_t* bytes, int length);
    bool StartAutoTypeFile(const std::string& path);
    bool IsAutoTyping() const { return autotype_.IsActive(); }

    // Mounts a tape image into the reader; false, with error ErrTapeMount and nothing
    // mounted, when the file cannot be read as one.
    bool MountTape(const std::string& path);
    // Mounts a D88 image into drive (0-based); false, with error ErrDiskMount and the drive
    // left empty, when it cannot (the reason also goes to stderr).
    bool MountDisk(int drive, const std::string& path, bool read_only = false);
    void UnmountDisk(int drive);
    // The status bar's tape and drive rows from what is mounted now.
    void ShowMediaStatus();
    void ShowDiskStatus(int drive);
    // After a machine reset: types the mounted tape's automatic start, if it has one, unless
    // a system disk is in drive 1 or 2.
    void StartTapeAutoStart();
    int RunToVsync();

    // Save states. A save is written to a temporary file and renamed over path when
    // complete. A load is tried on a fresh machine first, so that a file it refuses leaves
    // the running machine as it was; the file must be of the running machine's model (start
    // the layer for ReadStateModel's model first). Errors 17, 18, 19 or the device's.
    bool DokoSave(const std::string& path);
    bool DokoLoad(const std::string& path);
    // The "P6Model" of a state file; 0 (and error 17) when it cannot be read or names no model.
    static int ReadStateModel(const std::string& path);
    // The whole state as the text of a file, and back, for states kept in memory.
    bool SaveStateText(std::string& text);
    bool LoadStateText(const std::string& text, const std::string& path = std::string());
    // The menu's load and play commands: the file's model becomes the configured one and a
    // restart (EventDokoRestart, EventReplayRestart) builds it and loads the file. False, with
    // error 17 and the configuration unchanged, when the file's model cannot be read.
    bool RequestDokoLoad(const std::string& path);
    bool RequestReplayPlay(const std::string& path);
    // A save state into the file, then recording into it (error 18 or 21).
    bool StartRecording(const std::string& path);
    // Quick slots 1 to 9: a state file and a thumbnail PNG beside it in the slot folder
    // ("DokoSavePath"). A slot of another model is loaded through the restart path.
    std::string SlotPath(int slot) const;
    bool SaveSlot(int slot);
    bool LoadSlot(int slot);
    // Rewind ("Rewind" in the settings): a state kept every second of emulated time for
    // the last minute; StepBack loads the newest and drops it. False when none is kept.
    bool IsRewindEnabled() const { return rewind_enabled_; }
    void SetRewindEnabled(bool on);
    bool StepBack();
    const RewindBuffer& Rewind() const { return rewind_; }
    // The state keys: Ctrl+Alt+1..9 saves a slot, Ctrl+Shift+1..9 loads one, F9 steps back.
    // True when the key was consumed; the machine is stopped around the action.
    bool HandleStateKey(int key, int mod);
    // The largest state or replay file a load reads.
    static constexpr size_t kMaxStateFileBytes = 64u << 20;

    VM6* Machine() const { return vm_; }
    CFG6* Config() const { return cfg_; }
    SCH6* Timing() const { return sch_; }
    SCR6* Screen() const { return scr_; }
    SND6* Mixer() const { return snd_; }
    IHost* Host() const { return host_; }
    cWndStat* StatusBar() const { return stat_; }
    cWndReg* RegisterWindow() const { return wreg_; }
    cWndMem* MemoryWindow() const { return wmem_; }
    cWndMon* MonitorWindow() const { return wmon_; }
    MonitorEngine* Monitor() const;
    // Main thread: a key for the monitor, and a breakpoint hit for it to report; the emulation
    // thread's monitor loop hands them to the monitor.
    void MonitorKey(int key, bool shift, int ch);
    void MonitorBreak(uint16_t pc);
    // Emulation thread (or a caller while it is stopped): reports a break, passes the keys,
    // does a slice of a running command; true while that command has work left.
    bool ServiceMonitor();
    const std::array<PaletteEntry, 256>& Palette() const { return palette_; }

    int FramesDrawnSinceReport() const { return frames_drawn_.load(); }

protected:
    void Run(void* arg) override;

private:
    // What a frame does with its picture: draw when the timing thread has ticked (the loops),
    // draw every frame, or only let the video device render it.
    enum class FramePicture { OnTick, Draw, RenderOnly };

    void RunMonitorLoop();
    void RunBreakpointLoop();
    void RunMainLoop();
    // One frame up to the frame wait: scan keys, run to VSYNC, sound, picture, auto-typing.
    // With kCheckBreaks a breakpoint ends it early; the next call resumes that frame.
    template <bool kCheckBreaks>
    FrameResult EmulateFrame(FramePicture picture);
    template <bool kCheckBreaks>
    void ExecuteToVsync(FrameResult& frame);
    void FrameWait();
    // Actions asked for by the main thread while the machine runs; applied between frames.
    void ApplyPendingActions();
    // Stops, sets a display setting to the opposite of its value, starts again.
    void FlipSetting(bool (CFG6::*get)() const, void (CFG6::*set)(bool));
    void BuildPalette();
    int FrameSkip() const;
    int ScanLineBrightness() const;
    static uint32_t FpsTimerCallback(uint32_t interval, void* user);
    static void AudioCallback(void* user, int16_t* stream, int length_bytes);
    // Hands the next auto-typed character to the sub-CPU; one that it cannot take yet is
    // offered again next frame.
    void TypeNextCharacter();
    // The replay's part of a frame, before and after the matrix scan.
    void ScanKeys();
    bool SaveStateInto(cIni& ini);
    bool LoadStateFrom(cIni& ini, bool refresh_screen);
    // After a completed frame: a state for rewind once a second.
    void KeepRewindState();
    bool SaveThumbnail(const std::string& path) const;

    IHost* host_;
    CFG6* cfg_ = nullptr;
    VM6* vm_ = nullptr;
    SCH6* sch_ = nullptr;
    SCR6* scr_ = nullptr;
    SND6* snd_ = nullptr;
    JOY6* joy_ = nullptr;
    cWndStat* stat_ = nullptr;
    cWndReg* wreg_ = nullptr;
    cWndMem* wmem_ = nullptr;
    cWndMon* wmon_ = nullptr;
    std::unique_ptr<MonitorParts> monitor_;
    bool InitMonitor();
    MachineStatus status_source_{nullptr};
    bool audio_open_ = false;
    bool turbo_tape_ = false;  // "TurboTAPE", read at each start
    cAutoType autotype_;
    HostTimerId fps_timer_ = nullptr;
    std::array<PaletteEntry, 256> palette_{};
    std::atomic<int> frames_drawn_{0};
    int skip_counter_ = 0;
    bool frame_cut_short_ = false;  // a breakpoint stopped the current frame before VSYNC
    RewindBuffer rewind_;
    bool rewind_enabled_ = false;
    int rewind_frames_ = 0;  // frames since the last kept state

    std::atomic<bool> reset_requested_{false};
    std::atomic<bool> snapshot_requested_{false};
    SnapshotNotice snapshot_notice_;  // the last F12 snapshot's outcome for the main thread
    std::atomic<int> mode4_cycles_requested_{0};
    std::string note_;    // the last Notify text
    int note_updates_ = 0;  // caption refreshes that still show it
};
