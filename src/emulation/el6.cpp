/*
 * Builds one emulated machine with its sound, picture, input and debugger panels, and runs it on
 * an emulation thread while the main thread handles host events. Init creates the objects, Start
 * launches the thread, and Run picks one of three loops that lasts until the next Stop. A frame
 * passes through EmulateFrame: pending actions, key scan, instructions up to VSYNC, sound, picture
 * and one auto-typed character, after which FrameWait holds it to real time. The threads meet in
 * atomic request flags, a locked queue for the monitor and events pushed to the host; changes such
 * as a new display mode or a dropped file are made between Stop and Start.
 */
#include "emulation/el6.h"
#include "debugger/disasm.h"
#include "debugwin/machineview.h"
#include "emulation/el6monitor.h"

#include <cstdio>
#include <new>

#include "base/error.h"
#include "base/keycodes.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "core/sch6.h"
#include "core/schedule.h"
#include "cpu/cpu6.h"
#include "cpu/sub6.h"
#include "debugger/breakpoints.h"
#include "debugwin/wndmem.h"
#include "debugwin/wndmon.h"
#include "debugwin/wndreg.h"
#include "disk/dsk6.h"
#include "emulation/errorreport.h"
#include "emulation/scr6.h"
#include "machine/models.h"
#include "machine/vm6.h"
#include "peripherals/joy6.h"
#include "peripherals/key6.h"
#include "sound/psg6.h"
#include "sound/snd6.h"
#include "sound/vce6.h"
#include "tape/autostart.h"
#include "tape/cmtl.h"
#include "tape/p6t.h"
#include "video/colortable.h"
#include "video/vdg6.h"
#include "video/wndstat.h"

// The other pointers stay null until Init sets them; Stop, Start and the destructor test for that,
// so an object whose Init failed or never ran can still be destroyed.
EL6::EL6(IHost* host) : host_(host) {}

int EL6::ScanLineBrightness() const {
    int brightness = cfg_->GetScanLineBr();
    // BuildPalette multiplies this percentage into 8-bit color parts, so more than 100 would not
    // fit: 255 * 150 / 100 = 382.
    return brightness < 0 ? 0 : brightness > 100 ? 100 : brightness;
}

int EL6::FrameSkip() const {
    // A hand-edited value outside 0..5 must not divide by zero or stop drawing.
    int skip = cfg_->GetFrameSkip();
    // The largest skip, 5, gives 60 / (5 + 1) = 10 drawn frames a second; -1, which would make
    // that divisor zero, becomes 0.
    return skip < 0 ? 0 : skip > 5 ? 5 : skip;
}

EL6::~EL6() {
    // The thread is joined before anything is deleted, because its loops use the machine, the
    // screen and the mixer.
    Stop();
    StopCapture();
    StopRecord();
    delete wmon_;
    delete wmem_;
    delete wreg_;
    if (fps_timer_) host_->RemoveTimer(fps_timer_);
    // The audio callback reads snd_ through this object, so the device is closed before the mixer
    // goes.
    if (audio_open_) host_->AudioClose();
    // The mixer's sources come from the machine; they are let go while both still exist.
    if (snd_) snd_->DisconnectAll();
    delete stat_;
    delete joy_;
    delete snd_;
    delete scr_;
    delete sch_;
    delete vm_;
}

// Entries 0..127 are the configured colors and 128..255 the same colors darkened by the scan line
// brightness. With brightness 60, a red of 200 in entry 5 becomes 200 * 60 / 100 = 120 in entry
// 133.
void EL6::BuildPalette() {
    for (int i = 0; i < 128; ++i) {
        const ColorRGB c = cfg_->GetColor(i);
        palette_[i] = {c.r, c.g, c.b, 0};
    }
    const int brightness = ScanLineBrightness();
    for (int i = 0; i < 128; ++i) {
        const PaletteEntry& c = palette_[i];
        palette_[128 + i] = {uint8_t(c.r * brightness / 100), uint8_t(c.g * brightness / 100),
                             uint8_t(c.b * brightness / 100), 0};
    }
}

bool EL6::Init(CFG6* cfg) {
    // Set first, so that a plain "return false" below already carries an error. What was built by
    // then stays in the members for the destructor to free.
    Error::SetError(Error::ErrInit);
    cfg_ = cfg;
    try {
        BuildPalette();
        vm_ = CreateMachine(cfg_->GetModel(), this);
        if (!vm_->Init(cfg_, palette_)) return false;

        sch_ = new SCH6(VM6::ScaledClock(vm_->GetClock(), cfg_->GetOverClock()));

        snd_ = new SND6();
        scr_ = new SCR6(host_, cfg_, vm_->vdg);
        joy_ = new JOY6(host_->Joysticks());
        status_source_ = MachineStatus(vm_);
        stat_ = new cWndStat(&status_source_);
        wreg_ = new cWndReg(vm_, MakeDeviceID("REGW"));
        wmem_ = new cWndMem(vm_, MakeDeviceID("MEMW"));
        wmon_ = new cWndMon(vm_, MakeDeviceID("MONW"));

        // The mixer is set up before the device is opened, because AudioOpen is given the rate and
        // the buffer size that the mixer reports back.
        if (!snd_->Init(this, &EL6::AudioCallback, cfg_->GetSampleRate(), cfg_->GetSoundBuffer())) return false;
        snd_->SetVolume(cfg_->GetMasterVolume());
        // A machine without a sound device still runs, silently.
        audio_open_ = host_->AudioOpen(snd_->GetCallbackUser(), snd_->GetCallback(), snd_->GetSampleRate(),
                                       snd_->GetHostSamples());

        scr_->SetIcon(cfg_->GetModel());
        // The panels come first: the window's size depends on theirs.
        if (!stat_->Init(scr_->OutputWidth(), status_source_.DriveCount())) return false;
        if (!wreg_->Init() || !wmem_->Init() || !wmon_->Init() || !InitMonitor()) return false;
        for (ZCons* panel : {static_cast<ZCons*>(stat_), static_cast<ZCons*>(wreg_), static_cast<ZCons*>(wmem_),
                             static_cast<ZCons*>(wmon_)})
            panel->SetPalette(palette_.data(), VSurface::PaletteSize);
        scr_->AttachPanels(stat_, wreg_, wmem_, wmon_);
        if (!scr_->Init(cfg_->GetScrBpp(), ScanLineBrightness(), palette_.data())) return false;
        joy_->Init();
        if (vm_->key->GetKeyRepeat() > 0) host_->SetKeyRepeat(vm_->key->GetKeyRepeat());

        fps_timer_ = host_->AddTimer(1000, &EL6::FpsTimerCallback, this);
        if (!fps_timer_) return false;

        if (!REPLAY::Init(vm_->key->GetMatrixSize())) return false;
        rewind_enabled_ = cfg_->GetRewind();
        vm_->Reset();
        if (!snd_->ConnectSource(vm_->psg)) return false;
        if (!snd_->ConnectSource(vm_->cmtl)) return false;
        // vce is null on a machine that has none, which is not an error; where it exists, both the
        // connection and its ring must succeed.
        if (vm_->vce && (!snd_->ConnectSource(vm_->vce) || !vm_->vce->FitRing())) return false;
    } catch (const std::bad_alloc&) {
        Error::SetError(Error::ErrMemory);
        return false;
    } catch (Error::Errno code) {
        Error::SetError(code);
        return false;
    }
    // Cleared before the mounts and not after them: a later clearing would wipe the ErrTapeMount
    // that MountTape may leave.
    Error::SetError(Error::ErrNone);
    // A tape that cannot be read leaves its error for the caller to report; the machine runs.
    const std::string tape = cfg_->GetTapeFile();
    const bool tape_mounted = !tape.empty() && MountTape(tape);
    // Likewise the disks; a disk that does not mount leaves its drive empty. A machine
    // without the drive does not ask for its disk.
    for (int drive = 1; drive <= 2 && drive <= vm_->disk->GetDrives(); drive++) {
        // Drives count from 1 in the configuration and from 0 in the machine, so the file of drive
        // 2 goes to MountDisk(1, ...).
        const std::string disk = cfg_->GetDiskFile(drive);
        if (!disk.empty()) MountDisk(drive - 1, disk);
    }
    // Put off until the disks are in, because the drives' contents decide whether a start command
    // is typed and are part of the request it is composed from.
    if (tape_mounted) StartTapeAutoStart();
    return true;
}

bool EL6::MountTape(const std::string& path) {
    std::string why;
    if (vm_->cmtl->Mount(path, &why)) {
        const CMTL* tape = vm_->cmtl;
        std::string name = tape->GetName();
        if (name.empty()) name = FileNamePart(path);
        stat_->SetTape(name, tape->IsAutoStart(), tape->GetSize());
        return true;
    }
    // The row is cleared on failure, so that the status bar does not go on showing an earlier
    // tape.
    stat_->ClearTape();
    std::fprintf(stderr, "tape: cannot mount %s: %s\n", path.c_str(), why.c_str());
    Error::SetError(Error::ErrTapeMount);
    return false;
}

bool EL6::MountDisk(int drive, const std::string& path, bool read_only) {
    std::string why;
    if (vm_->disk->Mount(drive, path, read_only, &why)) {
        ShowDiskStatus(drive);
        return true;
    }
    // Refreshed on failure too: the row is built from what the drive reports now, not from the
    // path that was asked for.
    ShowDiskStatus(drive);
    std::fprintf(stderr, "disk: cannot mount %s in drive %d: %s\n", path.c_str(), drive + 1, why.c_str());
    return false;
}

void EL6::UnmountDisk(int drive) {
    vm_->disk->Unmount(drive);
    ShowDiskStatus(drive);
}

void EL6::ShowDiskStatus(int drive) {
    const DSK6* disk = vm_->disk;
    if (disk->IsMounted(drive)) {
        // As for tapes: a disk without a name of its own shows its file's name.
        std::string name = disk->GetName(drive);
        if (name.empty()) name = FileNamePart(disk->GetPath(drive));
        stat_->SetDisk(drive, name, disk->IsSystemDisk(drive), disk->IsProtect(drive));
    } else
        stat_->ClearDisk(drive);
}

void EL6::ShowMediaStatus() {
    stat_->Init(-1, status_source_.DriveCount());
    const CMTL* tape = vm_->cmtl;
    if (tape->IsMounted()) {
        std::string name = tape->GetName();
        if (name.empty()) name = FileNamePart(tape->GetPath());
        stat_->SetTape(name, tape->IsAutoStart(), tape->GetSize());
    } else {
        stat_->ClearTape();
    }
    for (int drive = 0; drive < vm_->disk->GetDrives(); ++drive) ShowDiskStatus(drive);
}

void EL6::StartTapeAutoStart() {
    const CMTL* tape = vm_->cmtl;
    if (!tape->IsMounted() || !tape->IsAutoStart()) return;
    // A system disk in drive 1 or 2 starts itself.
    const DSK6* disk = vm_->disk;
    if (disk->IsSystemDisk(0) || disk->IsSystemDisk(1)) return;
    // The image is dereferenced only after the mounted check above has passed.
    const cP6T& image = *tape->Image();
    AutoStartRequest request;
    request.model = cfg_->GetModel();
    request.basic_mode = image.GetBASIC();
    request.pages = image.GetPage();
    request.command = image.GetStartCommand();
    request.has_drives = disk->GetDrives() > 0;
    request.drive1_loaded = disk->IsMounted(0);
    bool truncated = false;
    const std::vector<BYTE> text = ComposeAutoStart(request, &truncated);
    if (truncated) std::fprintf(stderr, "tape: the automatic start command was cut to %zu bytes\n", AutoStartCapacity);
    // This only queues the text; TypeNextCharacter hands it over during the following frames.
    StartAutoType(text.data(), static_cast<int>(text.size()));
}

uint32_t EL6::FpsTimerCallback(uint32_t interval, void* user) {
    EL6* self = static_cast<EL6*>(user);
    // The exchange reads and clears the counter in one step, so a frame drawn at the same moment
    // is counted in this report or in the next, but not lost. Returning the interval keeps the
    // timer running.
    self->host_->PushEvent(EventFpsUpdate, self->frames_drawn_.exchange(0));
    return interval;
}

bool EL6::Start() {
    // A refused second start must not change what the running thread reads in FrameWait.
    if (!vm_ || !sch_ || IsRunning()) return false;
    // Written before the thread exists, so that FrameWait reads a value that stays fixed for the
    // whole run.
    turbo_tape_ = cfg_->GetTurboTAPE();
    if (!StartThread(this)) return false;
    sch_->Start();
    if (audio_open_) host_->AudioStart();
    return true;
}

void EL6::Stop() {
    if (!sch_) return;
    RequestCancel();
    // The loops look at the cancel request between frames, so this waits for the current frame to
    // end. After it the caller may change the machine and the screen.
    JoinThread();
    if (audio_open_) host_->AudioStop();
    // Only after the join, since until then the thread may still be inside WaitTick.
    sch_->Stop();
}

void EL6::Run(void*) {
    // Chosen once for each start: entering monitor mode, or setting the first breakpoint, takes
    // effect only after a Stop and a Start.
    if (cfg_->IsMonitorMode())
        RunMonitorLoop();
    else if (vm_->bp->AnySet())
        RunBreakpointLoop();
    else
        RunMainLoop();
}

void EL6::RunBreakpointLoop() {
    while (!IsCancelRequested()) {
        const FrameResult frame = EmulateFrame<true>(FramePicture::OnTick);
        // After a stop in mid-frame there is no wait, as the rest of that frame is still to run.
        if (frame.completed) FrameWait();
        if (frame.break_hit) {
            // The thread ends its own loop here; the main thread answers the event by entering
            // monitor mode, which starts the thread again.
            RequestCancel();
            vm_->bp->ClearRequest();
            host_->PushEvent(EventDebugBreak, frame.break_pc);
        }
    }
}

void EL6::RunMonitorLoop() {
    while (!IsCancelRequested()) {
        ServiceMonitor();
        // No frame is emulated here, but the picture is still drawn on each tick so that the
        // register and memory windows follow the monitor's work.
        if (sch_->TakeTick()) DrawFrame();
        FrameWait();
    }
}

void EL6::RunMainLoop() {
    while (!IsCancelRequested()) {
        EmulateFrame<false>(FramePicture::OnTick);
        FrameWait();
    }
}

// A call may run a whole frame or only a part of one. If a breakpoint stops it halfway, this call
// returns before sound, picture and typing, and the next call skips the key scan, runs on to VSYNC
// and does them, so they happen once for the frame.
template <bool kCheckBreaks>
EL6::FrameResult EL6::EmulateFrame(FramePicture picture) {
    ApplyPendingActions();
    // The keys of a frame that a breakpoint cut short were scanned when it began; a state
    // for rewind is kept between two frames.
    if (!frame_cut_short_) {
        KeepRewindState();
        ScanKeys();
    }
    FrameResult frame;
    ExecuteToVsync<kCheckBreaks>(frame);
    // VSYNC decides, not the breakpoint: if the instruction that reached VSYNC also fired one, the
    // frame counts as complete and break_hit is set as well.
    frame_cut_short_ = !vm_->sche->IsVSYNC();
    if (frame_cut_short_) return frame;
    frame.completed = true;
    if (!kCheckBreaks && IsCapturing()) {
        FeedSound(0, CaptureRing());
        // A capture draws without looking at the tick, so its length follows emulated time and not
        // the speed of the host. Frames that DrawFrame skips are not written, which matches the
        // reduced rate given to StartCapture.
        if (DrawFrame()) AVI6::WriteFrame(scr_->GetSubBuffer());
        TypeNextCharacter();
        return frame;
    }
    FeedSound(0);
    switch (picture) {
    case FramePicture::OnTick:
        // When FrameWait does not wait, frames outrun the ticks and only those that find a tick
        // reach DrawFrame; its skip counter counts just these.
        if (sch_->TakeTick()) DrawFrame();
        break;
    case FramePicture::Draw: DrawFrame(); break;
    case FramePicture::RenderOnly:
        vm_->vdg->RenderFrame();
        frames_drawn_.fetch_add(1);
        break;
    }
    TypeNextCharacter();
    return frame;
}

// The checks are resolved at compile time: the run loop's instruction loop has none.
template <bool kCheckBreaks>
void EL6::ExecuteToVsync(FrameResult& frame) {
    cSche* sche = vm_->sche;
    [[maybe_unused]] BreakPoints* bp = vm_->bp;
    int total = 0;
    // The flag stays set until ResetVSYNC, which FrameWait, RunFrame and RunFrameWithBreaks call.
    // Without that call the next frame would end here before its first instruction.
    while (!sche->IsVSYNC()) {
        // While the video device holds the bus no instruction runs: the program counter has
        // not come anywhere, and a resume must not fire the breakpoint it stopped at.
        [[maybe_unused]] bool held = false;
        // Read before Exec, because it must describe the step about to run and Exec may change it.
        if constexpr (kCheckBreaks) held = vm_->vdg->IsDisp();
        const int clocks = vm_->Exec();
        sche->Update(clocks);
        total += clocks;
        if constexpr (kCheckBreaks) {
            const WORD pc = vm_->cpu->GetPC();
            // The check follows the instruction, so a breakpoint at 8000H fires when the program
            // counter arrives there, before the instruction at 8000H has run. Resuming executes
            // that instruction first and so gets past it. A break request stops the loop even
            // while the bus is held.
            if ((!held && bp->Check(BreakPoints::BP_PC, pc, 0, 0)) || bp->IsRequested()) {
                frame.break_hit = true;
                frame.break_pc = pc;
                break;
            }
        }
    }
    // Counted after a break too, so the parts of an interrupted frame add up to its full clocks.
    sch_->CountClocks(total);
    frame.clocks = total;
}

// Leaves the VSYNC flag set: a second call without ResetVSYNC in between executes nothing and
// returns 0.
int EL6::RunToVsync() {
    FrameResult frame;
    ExecuteToVsync<false>(frame);
    return frame.clocks;
}

int EL6::RunFrame(bool present) {
    const int clocks = EmulateFrame<false>(present ? FramePicture::Draw : FramePicture::RenderOnly).clocks;
    // Takes the place of FrameWait, which is not called here because there is no timing to wait
    // for.
    vm_->sche->ResetVSYNC();
    return clocks;
}

EL6::FrameResult EL6::RunFrameWithBreaks(bool present) {
    const FrameResult frame = EmulateFrame<true>(present ? FramePicture::Draw : FramePicture::RenderOnly);
    // A request left standing would end the next call after its first instruction.
    if (frame.break_hit) vm_->bp->ClearRequest();
    vm_->sche->ResetVSYNC();
    return frame;
}

void EL6::ScanKeys() {
    // A played frame's matrix is the one scanned in that same frame.
    if (GetStatus() == Playing) ReadFrame(vm_->key->GetLiveMatrix());
    const bool changed = vm_->key->ScanMatrix();
    // The class name is needed because AVI6, the other base class, has a WriteFrame too.
    if (GetStatus() == Recording) REPLAY::WriteFrame(vm_->key->GetScanCopy(), changed);
}

void EL6::TypeNextCharacter() {
    // A replay types what was auto-typed while it was recorded, in the same frames.
    for (const BYTE c : TypedInFrame()) vm_->sub->RequestKeyIntr(0, c);
    // Set again in every completed frame, so that key presses are let in once the typing or the
    // replay has ended.
    vm_->key->SetBlockPresses(autotype_.IsActive() || GetStatus() == Playing);
    if (!autotype_.IsActive()) return;
    const BYTE c = autotype_.NextAutoTypeChar(vm_->cmtl->IsRelayOn());
    if (!c) return;
    // Recorded before it is known whether the sub-CPU takes it. A refused character is offered and
    // recorded again in the next frame, and a replay repeats both attempts.
    if (GetStatus() == Recording) WriteTyped(c);
    if (!vm_->sub->RequestKeyIntr(0, c)) autotype_.HoldBack();
}

bool EL6::StartAutoType(const uint8_t* bytes, int length) {
    bool ok = autotype_.StartAutoType(bytes, length);
    // Blocks presses at once instead of from the end of the next frame. After a failed start
    // IsActive is false, so nothing is blocked. Before Init there is no keyboard to tell.
    if (vm_) vm_->key->SetBlockPresses(autotype_.IsActive());
    return ok;
}

bool EL6::StartAutoTypeFile(const std::string& path) {
    bool ok = autotype_.StartAutoTypeFile(path);
    if (vm_) vm_->key->SetBlockPresses(autotype_.IsActive());
    return ok;
}

void EL6::FrameWait() {
    // "TurboTAPE": no waiting while the sub-CPU is in a cassette transfer.
    if (!(turbo_tape_ && vm_->sub->GetCmtStatus())) sch_->WaitTick();
    vm_->sche->ResetVSYNC();
}

void EL6::ApplyPendingActions() {
    // Each request is taken by an exchange, so one that arrives while it is being carried out is
    // kept for the next frame.
    if (reset_requested_.exchange(false)) {
        vm_->Reset();
        StartTapeAutoStart();
    }
    // Counts key presses, so several between two frames are all honored: from color 3, three
    // requests step through 4 and 0 to 1.
    for (int n = mode4_cycles_requested_.exchange(0); n > 0; --n)
        vm_->vdg->SetMode4Color((vm_->vdg->GetMode4Color() + 1) % 5);
    if (snapshot_requested_.exchange(false)) snapshot_notice_.Take(*scr_, cfg_->GetImgPath());
}

bool EL6::StartVideoCapture(const std::string& path) {
    const bool running = IsRunning();
    if (running) Stop();
    // The picture of the current settings fixes the capture's size and depth.
    scr_->Draw();
    // With frame skip 2 the rate is 60 / (2 + 1) = 20 pictures a second, the spacing at which
    // DrawFrame then draws.
    const bool ok =
        StartCapture(path, scr_->GetSubBuffer(), 60 / (FrameSkip() + 1), snd_->GetSampleRate(), cfg_->GetAviRle());
    // Also done when the capture could not be opened; a layer that was stopped before the call
    // stays stopped.
    if (running) Start();
    return ok;
}

void EL6::StopVideoCapture() {
    const bool running = IsRunning();
    if (running) Stop();
    StopCapture();
    if (running) Start();
}

bool EL6::DrawFrame() {
    // With frame skip 2 the first two calls bring the counter to 1 and 2 and return false; the
    // third makes it 3, draws and sets it back to 0.
    if (++skip_counter_ <= FrameSkip()) return false;
    stat_->SetReplay(GetStatus() == Recording ? cWndStat::ReplayRecording
                     : GetStatus() == Playing ? cWndStat::ReplayPlaying
                                              : cWndStat::ReplayNone);
    vm_->vdg->RenderFrame();
    // The windows first, so that the frame shows them as they are now.
    if (cfg_->IsMonitorMode()) {
        wreg_->Update();
        wmem_->Update();
    }
    scr_->Update();
    frames_drawn_.fetch_add(1);
    skip_counter_ = 0;
    return true;
}

void EL6::FeedSound(int samples, cRing* capture) { snd_->Feed(samples, capture); }

void EL6::AudioCallback(void* user, int16_t* stream, int length_bytes) {
    EL6* self = static_cast<EL6*>(user);
    // The host counts bytes and the mixer 16-bit samples: 2048 bytes are 1024 samples.
    self->snd_->FillAudio(stream, length_bytes / 2, self->IsCapturing());
}

bool EL6::ToggleMonitorMode() {
    Stop();
    // Leaving: keys not yet handled are dropped, a running command is interrupted.
    if (cfg_->IsMonitorMode() && monitor_) {
        {
            std::lock_guard<std::mutex> hold(monitor_->lock);
            monitor_->keys.clear();
        }
        // The engine normally runs on the emulation thread; it can be called from here because
        // Stop has joined that thread.
        if (monitor_->engine.Busy()) monitor_->engine.KeyIn(K_F6, false, 0);
    }
    cfg_->SetMonitorMode(!cfg_->IsMonitorMode());
    vm_->bp->ClearHit();
    scr_->ResizeScreen();
    // Started without asking whether it ran before: after a breakpoint the thread has already
    // ended itself. Run then picks the loop for the new mode.
    Start();
    return cfg_->IsMonitorMode();
}

void EL6::FlipSetting(bool (CFG6::*get)() const, void (CFG6::*set)(bool)) {
    Stop();
    (cfg_->*set)(!(cfg_->*get)());
    // Done while the thread is stopped, because DrawFrame uses the same screen object from there.
    scr_->ResizeScreen();
    Start();
}

// Returning false passes the key on to the emulated keyboard. Display changes stop the thread,
// while reset, snapshot and the F8 color step only leave a request that ApplyPendingActions
// carries out between two frames.
bool EL6::HandleFunctionKey(int key, bool alt, bool) {
    // A capture keeps the picture's size: the display toggles go to the machine instead.
    if (IsCapturing() && (key == K_F6 || key == K_F7)) return false;
    switch (key) {
    case K_F6:
        if (alt)
            FlipSetting(&CFG6::GetFullScreen, &CFG6::SetFullScreen);
        else
            ToggleMonitorMode();
        return true;
    case K_F7:
        if (alt)
            FlipSetting(&CFG6::GetDispNTSC, &CFG6::SetDispNTSC);
        else
            FlipSetting(&CFG6::GetScanLine, &CFG6::SetScanLine);
        return true;
    case K_F8:
        if (alt)
            FlipSetting(&CFG6::GetDispStatus, &CFG6::SetDispStatus);
        else
            mode4_cycles_requested_.fetch_add(1);
        return true;
    case K_F10:
        // With Alt, F10 and F12 do nothing but still count as consumed, so the machine does not
        // see them.
        if (!alt) sch_->SetWaitEnable(!sch_->GetWaitEnable());
        return true;
    case K_F11:
        if (alt)
            host_->PushEvent(EventRestart);
        else
            reset_requested_ = true;
        return true;
    case K_F12:
        if (!alt) snapshot_requested_ = true;
        return true;
    default: return false;
    }
}

int EL6::RunEventLoop() {
    HostEvent event;
    for (;;) {
        if (!host_->WaitEvent(event)) return 0;
        switch (event.type) {
        case EventKeyDown:
            // In monitor mode keys belong to the monitor; F6 (and its "go") leave the mode.
            if (cfg_->IsMonitorMode()) {
                if (event.key == K_F6)
                    ToggleMonitorMode();
                else
                    MonitorKey(event.key, event.mod & (KeyModLShift | KeyModRShift), event.unicode);
                break;
            }
            // The keyboard device drops presses itself while auto-typing runs.
            if (HandleStateKey(event.key, event.mod)) break;
            // While a replay plays, its matrix alone drives the keyboard.
            if (!HandleFunctionKey(event.key, event.mod & (KeyModLAlt | KeyModRAlt),
                                   event.mod & (KeyModLMeta | KeyModRMeta)) &&
                GetStatus() != Playing)
                vm_->key->UpdateKey(event.key, true);
            break;
        case EventKeyUp:
            // Releases always reach the machine, so that no key stays held.
            vm_->key->UpdateKey(event.key, false);
            break;
        case EventJoyAxis:
        case EventJoyButtonDown:
        case EventJoyButtonUp:
            // While auto-typing the keyboard device takes only releases from the sticks.
            if (GetStatus() == Playing) break;
            vm_->key->SetJoyState(joy_->ReadHostJoy(0), joy_->ReadHostJoy(1));
            break;
        case EventQuit:
            // A quit from a signal (count 1) has nobody to answer the question.
            if (event.count == 0 && cfg_->GetCkQuit() &&
                host_->ShowMessage("終了してよろしいですか?", "終了確認", MsgIconQuestion | MsgYesNo) != MsgResultYes)
                break;
            return 0;
        case EventMouseUp:
            if (event.button == 3) {
                Stop();
                ShowPopupMenu(event.x, event.y);
                Start();
            }
            break;
        case EventFileDrop: {
            std::string path = host_->TakeDroppedFile();
            if (path.empty()) break;
            Stop();
            OpenDroppedFile(path);
            Start();
            break;
        }
        case EventRestart: return 1;
        case EventDokoRestart: return 2;
        case EventReplayRestart: return 3;
        case EventDebugBreak:
            // The mode is switched first if needed, which restarts the thread in the monitor loop;
            // the address left by MonitorBreak is then picked up there by ServiceMonitor.
            if (!cfg_->IsMonitorMode()) ToggleMonitorMode();
            MonitorBreak(event.pc);
            break;
        case EventMonitorLeave:
            if (cfg_->IsMonitorMode()) ToggleMonitorMode();
            break;
        case EventFpsUpdate: {
            char caption[256];
            // The size limit cuts a long configured caption to fit the buffer, ending zero
            // included.
            std::snprintf(caption, sizeof caption, "%s (%3d%%  %2d/%2d fps)", cfg_->GetCaption().c_str(),
                          sch_->GetRatio(), event.count, 60 / (FrameSkip() + 1));
            std::string text = snapshot_notice_.Decorate(caption);
            if (note_updates_ > 0) {
                // One step for each caption refresh, so a count of 3 keeps the note for about
                // three seconds.
                --note_updates_;
                text += "  " + note_;
            }
            host_->SetCaption(text);
            break;
        }
        default: break;
        }
        // Results left by a handler or by the emulation thread are shown after whichever event
        // comes next; the regular caption event makes sure that one comes soon.
        snapshot_notice_.Show(*host_);
        if (HasCaptureNotice()) host_->ShowMessage(TakeCaptureNotice(), "Error", MsgIconWarning);
        if (Error::GetError() != Error::ErrNone) ReportError(*host_, MsgIconCritical);
    }
}

// Monitor mode in the window: the monitor engine runs on the emulation thread, which then runs
// no frames of its own, fed with the keys and break reports the main thread receives.
bool EL6::InitMonitor() {
    monitor_ = std::make_unique<MonitorParts>(vm_, wmon_, wmem_, host_);
    wreg_->SetDisassembler([](const IMachineView& view, WORD address) {
        // A new disassembler is made for each call and reads memory through the view at that
        // moment. It holds the view by reference, which is sound because it does not outlive the
        // call.
        Z80Disassembler disassembler([&view](uint16_t a) { return view.Peek(a); });
        std::string line;
        disassembler.Disasm(&line, address);
        return line;
    });
    return monitor_->engine.Init();
}

void EL6::MonitorKey(int key, bool shift, int ch) {
    if (!monitor_) return;
    std::lock_guard<std::mutex> hold(monitor_->lock);
    monitor_->keys.push_back({key, shift, ch});
}

void EL6::MonitorBreak(uint16_t pc) {
    if (!monitor_) return;
    std::lock_guard<std::mutex> hold(monitor_->lock);
    // There is one slot, not a queue: a second hit before the monitor loop has looked replaces the
    // first.
    monitor_->break_pc = pc;
}

bool EL6::ServiceMonitor() {
    if (!monitor_) return false;
    std::vector<MonitorParts::Key> keys;
    // Wider than an address, so that -1 can mean "no break" while 0000H to FFFFH all remain valid.
    int break_pc;
    {
        std::lock_guard<std::mutex> hold(monitor_->lock);
        // Keys and break are taken out under the lock and handled after it is released, so that
        // the main thread can queue more while a command runs.
        keys.swap(monitor_->keys);
        break_pc = monitor_->break_pc;
        monitor_->break_pc = -1;
    }
    MonitorEngine& engine = monitor_->engine;
    // The break is reported before the keys are passed, so keys typed after a stop act on a
    // monitor that knows of it.
    if (break_pc >= 0) engine.BreakIn(static_cast<uint16_t>(break_pc));
    for (const auto& k : keys) engine.KeyIn(k.key, k.shift, k.ch);
    if (engine.Busy()) engine.Step();
    return engine.Busy();
}

// Null until InitMonitor has run, so callers must test the result.
MonitorEngine* EL6::Monitor() const { return monitor_ ? &monitor_->engine : nullptr; }
