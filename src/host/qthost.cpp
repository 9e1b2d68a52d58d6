#include "host/qthost.h"

#include "host/host.h"

QtHost::QtHost() = default;
QtHost::~QtHost() = default;

bool QtHost::WaitEvent(HostEvent& event) { return ::WaitEvent(event); }
bool QtHost::PushEvent(int kind, int payload) { return ::PushEvent(kind, payload); }
void QtHost::SetCaption(const std::string& text) { ::SetCaption(screen_, text.c_str()); }
int QtHost::ShowMessage(const std::string& text, const std::string& title, int type) {
    return ::ShowMessage(text, title, type);
}
HostTimerId QtHost::AddTimer(uint32_t interval_ms, HostTimerCallback callback, void* user) {
    return ::AddTimer(interval_ms, callback, user);
}
bool QtHost::RemoveTimer(HostTimerId id) { return ::RemoveTimer(id); }

VSurface* QtHost::SetVideoMode(int width, int height, int bpp, bool fullscreen) {
    screen_ = ::SetVideoMode(width, height, bpp, fullscreen);
    return nullptr;
}
bool QtHost::SetScreenPalette(const PaletteEntry* colors, int count) {
    if (!screen_) return false;
    HostPalette pal{count, reinterpret_cast<const uint8_t*>(colors)};
    return ::SetScreenPalette(screen_, pal);
}
void QtHost::ClearScreen() {
    if (screen_) ::ClearScreen(screen_);
}
void QtHost::FlipScreen() {
    if (screen_) ::FlipScreen(screen_);
}
void QtHost::ShowMouseCursor(bool show) { ::ShowMouseCursor(show); }
void QtHost::SetWindowIcon(int model) { ::SetWindowIcon(model); }

bool QtHost::AudioOpen(void* user, HostAudioCallback callback, int rate, int samples) {
    return ::AudioOpen(user, callback, rate, samples);
}
void QtHost::AudioClose() { ::AudioClose(); }
void QtHost::AudioStart() { ::AudioStart(); }
void QtHost::AudioStop() { ::AudioStop(); }
