// Quick save slots and rewind: save states the user takes and goes back to with a key.
#include <sys/stat.h>

#include <string>

#include "base/error.h"
#include "base/keycodes.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "emulation/el6.h"
#include "emulation/scr6.h"
#include "persistence/ini.h"
#include "video/pngio.h"
#include "video/vsurface.h"

namespace {

constexpr int kRewindFrames = 60;  // one kept state per emulated second

}  // namespace

std::string EL6::SlotPath(int slot) const {
    return cfg_->GetDokoSavePath() + "slot" + std::to_string(slot) + ".dds";
}

// The picture on the screen at half its size, beside the slot's file.
bool EL6::SaveThumbnail(const std::string& path) const {
    const VSurface* screen = scr_ ? scr_->GetSubBuffer() : nullptr;
    if (!screen || screen->Width() < 2 || screen->Height() < 2) return false;
    VSurface small;
    if (!small.InitSurface(screen->Width() / 2, screen->Height() / 2, screen->Bpp())) return false;
    if (screen->GetPalette()) small.SetPalette(screen->GetPalette(), screen->PaletteCount());
    const int bytes = screen->Bpp() / 8;
    for (int y = 0; y < small.Height(); y++) {
        const BYTE* from = screen->Row(2 * y);
        BYTE* to = small.Row(y);
        for (int x = 0; x < small.Width(); x++)
            for (int b = 0; b < bytes; b++) to[x * bytes + b] = from[2 * x * bytes + b];
    }
    return SavePng(path, small);
}

bool EL6::SaveSlot(int slot) {
    if (slot < 1 || slot > 9) return false;
    const std::string folder = cfg_->GetDokoSavePath();
    ::mkdir(ToHostEncoding(folder).c_str(), 0777);  // an existing folder is fine
    const std::string path = SlotPath(slot);
    if (!DokoSave(path)) return false;
    // A missing thumbnail does not make the slot unusable.
    const std::string picture = path.substr(0, path.size() - 4) + ".png";
    if (!SaveThumbnail(picture)) std::fprintf(stderr, "doko: no thumbnail written for %s\n", path.c_str());
    return true;
}

bool EL6::LoadSlot(int slot) {
    if (slot < 1 || slot > 9) return false;
    const std::string path = SlotPath(slot);
    const int model = ReadStateModel(path);
    if (model == 0) return false;
    // The machine is built per model: start-up loads a slot of another one into the rebuilt one.
    if (model != cfg_->GetModel()) return RequestDokoLoad(path);
    return DokoLoad(path);
}

void EL6::SetRewindEnabled(bool on) {
    rewind_enabled_ = on;
    rewind_frames_ = 0;
    if (!on) rewind_.Clear();
}

// Called before each frame, so that a kept state lies between two frames.
void EL6::KeepRewindState() {
    if (!rewind_enabled_) return;
    if (rewind_frames_ >= kRewindFrames) {
        rewind_frames_ = 0;
        // On the emulation thread: the error state belongs to the main thread and stays as it is.
        cIni ini;
        ini.LoadText(std::string(), std::string());
        if (SaveStateInto(ini)) rewind_.Push(ini.ToText());
    }
    rewind_frames_++;
}

bool EL6::StepBack() {
    std::string state;
    // A state kept only a moment ago would hardly go back: the one before it is taken.
    if (rewind_frames_ < kRewindFrames / 2 && rewind_.Count() > 1) rewind_.Pop(state);
    if (!rewind_.Pop(state)) return false;
    return LoadStateText(state);
}

bool EL6::HandleStateKey(int key, int mod) {
    const bool ctrl = mod & (KeyModLCtrl | KeyModRCtrl);
    const bool alt = mod & (KeyModLAlt | KeyModRAlt);
    const bool shift = mod & (KeyModLShift | KeyModRShift);
    const bool any = ctrl || alt || shift || (mod & (KeyModLMeta | KeyModRMeta));
    // A recording or a playback goes on from the machine it has; nothing is loaded under it.
    const bool may_load = GetStatus() == Idle;
    if (key == K_F9 && !any && rewind_enabled_) {
        if (!may_load) return true;
        const bool running = IsRunning();
        Stop();
        StepBack();
        if (running) Start();
        return true;
    }
    if (key < K_1 || key > K_9 || !ctrl || alt == shift) return false;
    const int slot = key - K_1 + 1;
    if (!alt && !may_load) return true;
    const bool running = IsRunning();
    Stop();
    if (alt)
        SaveSlot(slot);
    else
        LoadSlot(slot);
    if (running) Start();
    return true;
}
