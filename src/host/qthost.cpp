/*
 * Forwards the host interface to the global functions of the same names and ties the emulation's
 * drawing surface to the window's buffer. SetVideoMode has to succeed first: until then palette
 * changes fail and flips do nothing.
 */
#include "host/qthost.h"

#include "host/host.h"


QtHost::QtHost() = default;
QtHost::~QtHost() = default;

// The leading :: is essential in these forwarders; without it the method would call itself.
bool QtHost::WaitEvent(HostEvent& event) { return ::WaitEvent(event); }
bool QtHost::PushEvent(int kind, int payload) { return ::PushEvent(kind, payload); }
void QtHost::SetCaption(const std::string& text) { ::SetCaption(window_, text.c_str()); }
int QtHost::ShowMessage(const std::string& text, const std::string& title, int type) {
    return ::ShowMessage(text, title, type);
}
HostTimerId QtHost::AddTimer(uint32_t interval_ms, HostTimerCallback callback, void* user) {
    return ::AddTimer(interval_ms, callback, user);
}
bool QtHost::RemoveTimer(HostTimerId id) { return ::RemoveTimer(id); }

VSurface* QtHost::SetVideoMode(int width, int height, int bpp, bool fullscreen) {
    window_ = ::SetVideoMode(width, height, bpp, fullscreen);
    if (!window_ || !screen_.InitSurface(width, height, bpp)) return nullptr;
    return &screen_;
}

bool QtHost::SetScreenPalette(const PaletteEntry* colors, int count) {
    if (!window_ || !screen_.SetPalette(colors, count)) return false;
    // The entries are passed as raw bytes and read four at a time, with red, green and blue first,
    // so PaletteEntry must have that layout.
    HostPalette pal{count, reinterpret_cast<const uint8_t*>(colors)};
    return ::SetScreenPalette(window_, pal);
}

void QtHost::ClearScreen() {
    screen_.Fill(0, nullptr);
    if (window_) ::ClearScreen(window_);
}

// The window's buffer has the screen's size, depth and pitch: the frame is taken straight
// from the screen surface, without a copy into the window's buffer first.
void QtHost::FlipScreen() {
    // The flip walks the surface's memory with the window's measures, so a mismatch could read
    // past its end. The window's pitch is rounded up to 4 bytes: 321 pixels at 8 bits take 324.
    if (!window_ || window_->width != screen_.Width() || window_->height != screen_.Height() ||
        window_->bpp != screen_.Bpp() || window_->pitch != screen_.Pitch())
        return;
    // Copies the size and palette; only the pixel pointer is replaced. A local is enough because
    // the rows are converted before the call returns.
    HostScreen view = *window_;
    view.pixels = screen_.Pixels();
    ::FlipScreen(&view);
}

void QtHost::SetKeyRepeat(int interval_ms) { ::SetKeyRepeat(interval_ms); }
void QtHost::ShowMouseCursor(bool show) { ::ShowMouseCursor(show); }
void QtHost::SetWindowIcon(int model) { ::SetWindowIcon(model); }

bool QtHost::AudioOpen(void* user, HostAudioCallback callback, int rate, int samples) {
    return ::AudioOpen(user, callback, rate, samples);
}
void QtHost::AudioClose() { ::AudioClose(); }
void QtHost::AudioStart() { ::AudioStart(); }
void QtHost::AudioStop() { ::AudioStop(); }
