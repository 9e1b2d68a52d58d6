// The emulation layer: one complete machine and everything that runs it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/hostif.h"
#include "core/thread.h"
#include "emulation/autotype.h"
#include "emulation/snapshotnotice.h"

class CFG6;
class VM6;
class SCH6;
class SCR6;
class SND6;
class JOY6;
class cRing;

class EL6 : public cThread {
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
    // After a machine reset: types the mounted tape's automatic start, if it has one, unless
    // a system disk is in drive 1 or 2.
    void StartTapeAutoStart();
    int RunToVsync();

    // Save states and replays; they land with the persistence of the whole machine.
    bool DokoLoad(const std::string& path);
    bool StartReplay(const std::string& path);

    VM6* Machine() const { return vm_; }
    CFG6* Config() const { return cfg_; }
    SCH6* Timing() const { return sch_; }
    SCR6* Screen() const { return scr_; }
    SND6* Mixer() const { return snd_; }
    IHost* Host() const { return host_; }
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

    IHost* host_;
    CFG6* cfg_ = nullptr;
    VM6* vm_ = nullptr;
    SCH6* sch_ = nullptr;
    SCR6* scr_ = nullptr;
    SND6* snd_ = nullptr;
    JOY6* joy_ = nullptr;
    bool audio_open_ = false;
    bool turbo_tape_ = false;  // "TurboTAPE", read at each start
    cAutoType autotype_;
    HostTimerId fps_timer_ = nullptr;
    std::array<PaletteEntry, 256> palette_{};
    std::atomic<int> frames_drawn_{0};
    int skip_counter_ = 0;
    bool frame_cut_short_ = false;  // a breakpoint stopped the current frame before VSYNC

    std::atomic<bool> reset_requested_{false};
    std::atomic<bool> snapshot_requested_{false};
    SnapshotNotice snapshot_notice_;  // the last F12 snapshot's outcome for the main thread
    std::atomic<int> mode4_cycles_requested_{0};
};
