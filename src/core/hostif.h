// What the emulation layer needs from the host: events, caption, message boxes, timers
// and audio. The desktop program implements it over the toolkit and the media library;
// headless runners and tests implement it without either.
#pragma once

#include <cstdint>
#include <string>

enum HostEventType {
    EventNone = 0,
    EventKeyDown = 1,
    EventKeyUp = 2,
    EventMouseDown = 3,
    EventMouseUp = 4,
    EventJoyAxis = 5,
    EventJoyButtonDown = 6,
    EventJoyButtonUp = 7,
    EventQuit = 8,
    EventRestart = 9,
    EventDokoRestart = 10,
    EventReplayRestart = 11,
    EventFpsUpdate = 12,
    EventDebugBreak = 13,
    EventFileDrop = 14,      // a file was dropped on the window: IHost::TakeDroppedFile
    EventMonitorLeave = 15,  // the monitor's "go" or F6: leave monitor mode
};

// Modifier bits of a key event.
enum KeyModifiers : int {
    KeyModNone = 0x0000,
    KeyModLShift = 0x0001,
    KeyModRShift = 0x0002,
    KeyModLCtrl = 0x0040,
    KeyModRCtrl = 0x0080,
    KeyModLAlt = 0x0100,
    KeyModRAlt = 0x0200,
    KeyModLMeta = 0x0400,
    KeyModRMeta = 0x0800,
    KeyModNum = 0x1000,
    KeyModCaps = 0x2000,
    KeyModMode = 0x4000,
    KeyModMask = 0x7FC3,
};

struct HostEvent {
    int type = EventNone;
    uint8_t pressed = 0;   // key, mouse or joystick button: 1 pressed, 0 released
    int key = 0;           // K_* code of a key event
    int mod = 0;           // KeyModifiers bits of a key event
    uint16_t unicode = 0;  // character typed by the key, 0 when none
    int button = 0;        // mouse button: 1 left, 2 middle, 3 right, 0 other
    int16_t x = 0, y = 0;  // mouse position in screen pixels
    uint8_t joy = 0;       // joystick index
    uint8_t axis = 0;      // axis number of EventJoyAxis
    uint8_t jbutton = 0;   // button number of EventJoyButtonDown/Up
    int16_t value = 0;     // axis position of EventJoyAxis
    int count = 0;         // payload of EventFpsUpdate; EventQuit: 1 quits without asking
    uint16_t pc = 0;       // payload of EventDebugBreak
};

// Message box type: buttons in the low nibble, icon in the high nibble.
enum MsgType : int {
    MsgOk = 0x00,
    MsgOkCancel = 0x01,
    MsgYesNo = 0x02,
    MsgYesNoCancel = 0x03,
    MsgIconCritical = 0x10,
    MsgIconQuestion = 0x20,
    MsgIconWarning = 0x30,
    MsgIconInformation = 0x40,
};
enum MsgResult : int { MsgResultOk = 0, MsgResultCancel = 1, MsgResultYes = 2, MsgResultNo = 3 };

// One colour of a palette record: red, green, blue and a byte nothing reads.
struct PaletteEntry {
    uint8_t r, g, b, unused;
};

class VSurface;
class IJoyHost;
struct MenuItem;

using HostTimerCallback = uint32_t (*)(uint32_t interval, void* user);
using HostAudioCallback = void (*)(void* user, int16_t* stream, int length_bytes);
using HostTimerId = void*;  // null on failure

class IHost {
public:
    virtual ~IHost() = default;

    // Blocks until the next host event; false when waiting failed.
    virtual bool WaitEvent(HostEvent& event) = 0;
    // Posts one of the kinds 8 to 13 or 15 from any thread; any other kind posts nothing.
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

    // The host joysticks; null when the host has none.
    virtual IJoyHost* Joysticks() { return nullptr; }
    // Key auto-repeat of the host keyboard: 500 ms, then every interval ms.
    virtual void SetKeyRepeat(int) {}

    // The file dialog of a kind (the host's file kinds): the chosen file's path, or "" when
    // cancelled or the host has no dialogs. `start` is where it opens; a file there is selected.
    virtual std::string ChooseFile(int, const std::string&) { return std::string(); }
    // The oldest file dropped on the window and not yet taken; "" when none.
    virtual std::string TakeDroppedFile() { return std::string(); }
    // Shows the pop-up menu at the pointer and returns the command chosen, or -1 when it was
    // dismissed (or the host has no menus).
    virtual int PopupMenu(const MenuItem&) { return -1; }
    // The configuration dialog on a store of its own read from the settings file: -1 when
    // the file could not be read (error set), 0 cancelled, 1 accepted and the file written.
    virtual int RunConfigDialog() { return -1; }
    // The About box for a model code.
    virtual void ShowAbout(int) {}

    virtual bool AudioOpen(void* user, HostAudioCallback callback, int rate, int samples) = 0;
    virtual void AudioClose() = 0;
    virtual void AudioStart() = 0;
    virtual void AudioStop() = 0;
};
