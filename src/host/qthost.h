// The desktop program's host: the emulation layer's host interface over the Qt window,
// SDL2 audio and timers.
#pragma once

#include <memory>

#include "core/hostif.h"
#include "host/joyhost.h"
#include "video/vsurface.h"

struct HostScreen;

// Joins the parts of the host into one object. The emulation draws on screen_, and FlipScreen
// shows the result through window_.
class QtHost : public IHost {
public:
    QtHost();
    ~QtHost() override;

    bool WaitEvent(HostEvent& event) override;
    bool PushEvent(int kind, int payload) override;
    void SetCaption(const std::string& text) override;
    int ShowMessage(const std::string& text, const std::string& title, int type) override;
    HostTimerId AddTimer(uint32_t interval_ms, HostTimerCallback callback, void* user) override;
    bool RemoveTimer(HostTimerId id) override;

    // The returned surface is a member: the caller must not delete it, and its address stays the
    // same across mode changes.
    VSurface* SetVideoMode(int width, int height, int bpp, bool fullscreen) override;
    bool SetScreenPalette(const PaletteEntry* colors, int count) override;
    void ClearScreen() override;
    void FlipScreen() override;
    void ShowMouseCursor(bool show) override;
    void SetWindowIcon(int model) override;

    IJoyHost* Joysticks() override { return &joysticks_; }
    void SetKeyRepeat(int interval_ms) override;

    std::string ChooseFile(int kind, const std::string& start) override;
    std::string TakeDroppedFile() override;
    // Returns the chosen command, or -1 if there is none.
    int PopupMenu(const MenuItem& root) override;
    // Returns 1 if the settings were accepted and written, 0 if cancelled, -1 if they could not be
    // read.
    int RunConfigDialog() override;
    void ShowAbout(int model) override;

    bool AudioOpen(void* user, HostAudioCallback callback, int rate, int samples) override;
    void AudioClose() override;
    void AudioStart() override;
    void AudioStop() override;

private:
    // Not owned: it points to the single global buffer, and is null until a mode is set.
    HostScreen* window_ = nullptr;  // the window's buffer
    VSurface screen_;               // what the emulation draws on
    HostJoyAdapter joysticks_;
};
