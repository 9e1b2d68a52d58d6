// What the emulation layer needs from the host: events, caption, message boxes, timers
// and audio. The desktop program implements it over the toolkit and the media library;
// headless runners and tests implement it without either.
#pragma once

#include <cstdint>
#include <string>

enum HostEventType {
    EventNone = 0,
    EventKeyDown,
    EventKeyUp,
    EventMouseDown,
    EventMouseUp,
    EventJoyAxis,
    EventJoyButtonDown,
    EventJoyButtonUp,
    EventQuit,
    EventRestart,
    EventDokoRestart,
    EventReplayRestart,
    EventFpsUpdate,
    EventDebugBreak,
};

// Modifier bits of a key event.
enum KeyModifiers {
    KMOD_LSHIFT_BIT = 0x0001,
    KMOD_RSHIFT_BIT = 0x0002,
    KMOD_LCTRL_BIT = 0x0040,
    KMOD_RCTRL_BIT = 0x0080,
    KMOD_LALT_BIT = 0x0100,
    KMOD_RALT_BIT = 0x0200,
    KMOD_LMETA_BIT = 0x0400,
    KMOD_RMETA_BIT = 0x0800,
    KMOD_NUM_BIT = 0x1000,
    KMOD_CAPS_BIT = 0x2000,
    KMOD_MODE_BIT = 0x4000,
    KMOD_MASK = 0x7FC3,
};

struct HostEvent {
    int type = EventNone;
    uint8_t pressed = 0;
    int key = 0;        // K_* host key code
    int mod = 0;        // KeyModifiers bits
    uint16_t unicode = 0;
    int button = 0;     // 1 left, 2 middle, 3 right, 0 other
    int16_t x = 0, y = 0;
    uint8_t joy = 0;
    uint8_t axis = 0;   // axis or button number of a joystick event
    int16_t value = 0;  // axis position
    int count = 0;      // EventFpsUpdate
    uint16_t pc = 0;    // EventDebugBreak
};

// Message box type: low nibble buttons, high nibble icon.
enum MsgType {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNO = 0x02,
    MB_YESNOCANCEL = 0x03,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};

enum MsgResult {
    MBRET_OK = 0,
    MBRET_CANCEL = 1,
    MBRET_YES = 2,
    MBRET_NO = 3,
};

// One colour of a palette record: red, green, blue and a byte nothing reads.
struct PaletteEntry {
    uint8_t r, g, b, unused;
};

class VSurface;

using HostTimerCallback = uint32_t (*)(uint32_t interval, void* user);
using HostAudioCallback = void (*)(void* user, int16_t* stream, int length_bytes);
using HostTimerId = void*;

class IHost {
public:
    virtual ~IHost() = default;

    // Blocks until the next host event; false when waiting failed.
    virtual bool WaitEvent(HostEvent& event) = 0;
    // Posts one of the kinds 8 to 13 from any thread; any other kind posts nothing.
    virtual bool PushEvent(int kind, int payload = 0) = 0;

    virtual void SetCaption(const std::string& text) = 0;
    virtual int ShowMessage(const std::string& text, const std::string& title, int type) = 0;

    virtual HostTimerId AddTimer(uint32_t interval_ms, HostTimerCallback callback, void* user) = 0;
    virtual bool RemoveTimer(HostTimerId id) = 0;

    // The window's screen surface (owned by the host) of the given size and depth, full
    // screen when asked; null on failure. The previous surface becomes invalid.
    virtual VSurface* SetVideoMode(int width, int height, int bpp, bool fullscreen) = 0;
    // Colours of an 8-bit screen surface; true when every colour was set.
    virtual bool SetScreenPalette(const PaletteEntry* colors, int count) = 0;
    virtual void ClearScreen() = 0;
    // Presents the screen surface; may be called from the emulation thread.
    virtual void FlipScreen() = 0;
    virtual void ShowMouseCursor(bool show) = 0;
    virtual void SetWindowIcon(int model) = 0;

    virtual bool AudioOpen(void* user, HostAudioCallback callback, int rate, int samples) = 0;
    virtual void AudioClose() = 0;
    virtual void AudioStart() = 0;
    virtual void AudioStop() = 0;
};
