// The emulation layer's save states: the whole machine into one INI file and back.
#include <cstdint>
#include <memory>
#include <new>

#include "base/error.h"
#include "base/pathutil.h"
#include "base/regularfile.h"
#include "config/config.h"
#include "core/hostif.h"
#include "core/schedule.h"
#include "emulation/el6.h"
#include "emulation/scr6.h"
#include "machine/models.h"
#include "machine/vm6.h"
#include "peripherals/key6.h"
#include "persistence/doko.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"
#include "video/vdg6.h"

namespace {

constexpr const char* kStateHeader = "; === TANPOPO どこでもSAVEファイル ===\n\n";

// A state file's text; false for a file that is missing, too large or not text.
bool ReadStateFile(const std::string& path, std::string& text) {
    if (ReadRegularFile(ToHostEncoding(path), EL6::kMaxStateFileBytes, text) != FileReadStatus::Ok) return false;
    return text.find('\0') == std::string::npos;
}

// Typing still to come belongs to the state, in a section after the machine's that other
// readers skip; a file without it types nothing.
constexpr const char* kAutoTypeSection = "AUTOTYPE";

bool SaveAutoType(cIni& ini, const cAutoType::Pending& p) {
    if (p.text.empty()) return true;
    return ini.PutValue(kAutoTypeSection, nullptr, "Text", doko::ToHex(p.text.data(), p.text.size())) &&
           ini.PutValue(kAutoTypeSection, nullptr, "Delay", std::to_string(p.delay)) &&
           ini.PutValue(kAutoTypeSection, nullptr, "RelayWait", p.relay_wait ? "Yes" : "No");
}

bool ReadAutoType(const cIni& ini, cAutoType::Pending& p) {
    p = cAutoType::Pending();
    std::string text, delay, wait;
    if (!ini.GetString(kAutoTypeSection, "Text", text, "")) return true;
    ini.GetString(kAutoTypeSection, "Delay", delay, "0");
    ini.GetString(kAutoTypeSection, "RelayWait", wait, "No");
    long long frames = 0;
    if (text.size() % 2 || text.size() / 2 > cAutoType::MaxFileSize * 2) return false;
    p.text.resize(text.size() / 2);
    if (!doko::FromHex(text, p.text.data(), p.text.size()) || !doko::ParseRanged(delay, frames, 0, 255) ||
        !cIni::ParseBool(wait, p.relay_wait))
        return false;
    p.delay = static_cast<int>(frames);
    return true;
}

bool IsKnownModel(int model) {
    return model == 60 || model == 62 || model == 64 || model == 66 || model == 68;
}

}  // namespace

bool EL6::SaveStateInto(cIni& ini) {
    if (!cfg_->DokoSave(ini)) return false;
    for (IDoko* device : vm_->DokoDevices())
        if (device && !device->DokoSave(&ini)) return false;
    return SaveAutoType(ini, autotype_.GetPending());
}

bool EL6::DokoSave(const std::string& path) {
    Error::SetError(Error::ErrDokoSave);
    try {
        cIni ini;
        ini.LoadText(path, kStateHeader);
        if (!SaveStateInto(ini)) return false;
        if (!ini.Write()) {
            Error::SetError(Error::ErrDokoSave);
            return false;
        }
    } catch (const std::bad_alloc&) {
        Error::SetError(Error::ErrMemory);
        return false;
    }
    Error::SetError(Error::ErrNone);
    return true;
}

bool EL6::SaveStateText(std::string& text) {
    Error::SetError(Error::ErrDokoSave);
    cIni ini;
    ini.LoadText(std::string(), kStateHeader);
    if (!SaveStateInto(ini)) return false;
    text = ini.ToText();
    Error::SetError(Error::ErrNone);
    return true;
}

// The frame event of the video device: the one that ends every frame.
static cSche::EventRecord FrameEvent(const VM6& vm) {
    cSche::EventRecord rec;
    rec.device = vm.vdg;
    rec.id = VDG6::EID_VSYNC;
    if (!vm.sche->GetEventRecord(rec)) rec.active = false;
    return rec;
}

// Every device section into a machine that has just been reset. With check_frames, a state
// whose frames would never end (the video device's frame event missing or stopped, as in a
// file without its "VDG" section, or far longer than any "OverClock" setting makes it) is
// refused: the frame loop would run forever on it.
static bool LoadDevices(VM6& vm, cIni& ini, bool check_frames) {
    vm.Reset();
    const cSche::EventRecord fresh = FrameEvent(vm);
    for (IDoko* device : vm.DokoDevices())
        if (device && !device->DokoLoad(&ini)) return false;
    if (!check_frames) return true;
    const cSche::EventRecord loaded = FrameEvent(vm);
    // "OverClock" runs from 1 to 1000 percent of the clock the frame event is counted in.
    const int64_t shortest = fresh.period / 100, longest = int64_t{fresh.period} * 10;
    return loaded.active && loaded.period > 0 && loaded.period >= shortest && loaded.period <= longest &&
           loaded.remaining >= 0 && loaded.remaining <= loaded.period;
}

bool EL6::LoadStateFrom(cIni& ini, bool refresh_screen) {
    const int running = cfg_->GetModel();
    if (!cfg_->DokoLoad(ini)) return false;  // error 19: a version this program does not read
    if (cfg_->GetModel() != running) {
        // The machine is built per model; a restart builds the file's one first.
        cfg_->SetModel(running);
        Error::SetError(Error::ErrDokoLoad);
        return false;
    }
    cAutoType::Pending typing;
    if (!ReadAutoType(ini, typing)) {
        Error::SetError(Error::ErrDokoLoad);
        return false;
    }
    try {
        // The file is tried on a machine of its own; only a file it takes reaches the
        // running one, which then takes it the same way.
        {
            std::unique_ptr<VM6> trial(CreateMachine(running, this));
            if (!trial->Init(cfg_, palette_)) {
                Error::SetError(Error::ErrDokoLoad);
                return false;
            }
            Error::SetError(Error::ErrDokoLoad);
            if (!LoadDevices(*trial, ini, true)) return false;
        }
        Error::SetError(Error::ErrDokoLoad);
        if (!LoadDevices(*vm_, ini, false)) return false;
    } catch (const std::bad_alloc&) {
        Error::SetError(Error::ErrMemory);
        return false;
    } catch (Error::Errno code) {
        Error::SetError(code);
        return false;
    }
    // Typing meant for the machine before the load (a tape's automatic start) gives way to
    // the typing the state had.
    autotype_.Resume(typing);
    vm_->key->SetBlockPresses(autotype_.IsActive() || GetStatus() == Playing);
    frame_cut_short_ = false;
    rewind_frames_ = 0;
    if (stat_) ShowMediaStatus();
    if (refresh_screen && scr_ && !scr_->ResizeScreen()) return false;
    return true;
}

bool EL6::LoadStateText(const std::string& text, const std::string& path) {
    Error::SetError(Error::ErrDokoLoad);
    cIni ini;
    ini.LoadText(path, text);
    if (!LoadStateFrom(ini, false)) return false;
    Error::SetError(Error::ErrNone);
    return true;
}

bool EL6::DokoLoad(const std::string& path) {
    Error::SetError(Error::ErrDokoLoad);
    std::string text;
    if (!ReadStateFile(path, text)) return false;
    cfg_->SetDokoFile(path);
    cIni ini;
    ini.LoadText(path, text);
    if (!LoadStateFrom(ini, true)) return false;
    cfg_->SetDokoFile("");
    Error::SetError(Error::ErrNone);
    return true;
}

int EL6::ReadStateModel(const std::string& path) {
    std::string text;
    int model = 0;
    if (ReadStateFile(path, text)) {
        cIni ini;
        ini.LoadText(path, text);
        ini.GetInt("GLOBAL", "P6Model", model, 0);
    }
    if (IsKnownModel(model)) return model;
    Error::SetError(Error::ErrDokoLoad);
    return 0;
}

bool EL6::StartRecording(const std::string& path) {
    if (GetStatus() != Idle) {
        Error::SetError(Error::ErrReplayRecord);
        return false;
    }
    return DokoSave(path) && StartRecord(path);
}

static bool RequestRestart(CFG6& cfg, IHost& host, const std::string& path, int event) {
    const int model = EL6::ReadStateModel(path);
    if (model == 0) return false;
    cfg.SetModel(model);
    cfg.SetDokoFile(path);
    host.PushEvent(event);
    return true;
}

bool EL6::RequestDokoLoad(const std::string& path) { return RequestRestart(*cfg_, *host_, path, EventDokoRestart); }

bool EL6::RequestReplayPlay(const std::string& path) {
    if (GetStatus() != Idle) {
        Error::SetError(Error::ErrReplayPlay);
        return false;
    }
    return RequestRestart(*cfg_, *host_, path, EventReplayRestart);
}
