// Host OS layer: the emulator window and its screen buffer, the event queue, audio output,
// joysticks, timers, and the desktop services (dialogs, message boxes, folders, font files,
// single instance). Built on Qt (window, dialogs) and SDL2 (audio, joysticks, timers).
//
// A QApplication must exist before any window, event or dialog function is used.
// Paths and texts are UTF-8; paths use '/' separators.
#pragma once

#include <cstdint>
#include <string>

#include "base/keycodes.h"
#include "base/pathutil.h"
#include "core/hostif.h"

// ---------------------------------------------------------------------------------------------
// Events

// Blocks (running the GUI event loop) until a host event is queued and returns it.
// False when there is no application object to wait with.
bool WaitEvent(HostEvent& ev);
// Posts one of the kinds 8..13 from any thread; other kinds post nothing and return false.
// The payload is the count of EventFpsUpdate or the pc of EventDebugBreak.
bool PushEvent(int kind, int payload = 0);

// ---------------------------------------------------------------------------------------------
// Initialisation

bool HostInit();  // SDL timers, audio, joysticks and game controllers; the key table;
                  // registers the built-in resources (":/res/...")
// Deletes a left-over "harunoki.lock" in the application folder, then SDL_Quit.
void HostCleanup();
// Registers the built-in resources; for code that loads ":/res/..." before HostInit.
void HostInitResources();

// Key auto-repeat of the last held key: 500 ms delay, then every interval ms (0 turns it off).
void SetKeyRepeat(int interval_ms);

// ---------------------------------------------------------------------------------------------
// Joysticks (SDL joysticks; game controllers are joysticks too)

struct HostJoystick;  // opaque handle
int JoyCount();
std::string JoyName(int index);
bool JoyIsOpen(int index);
HostJoystick* JoyOpen(int index);  // null on failure
void JoyClose(HostJoystick* joy);
int JoyButtonCount(HostJoystick* joy);
int16_t JoyAxis(HostJoystick* joy, int axis);
bool JoyButton(HostJoystick* joy, int button);

// ---------------------------------------------------------------------------------------------
// Audio: signed 16-bit little-endian mono. The callback fills `len` bytes of `stream`,
// which holds silence when it is called. The device opens paused.

using AudioCallback = void (*)(void* userdata, int16_t* stream, int len);
bool AudioOpen(void* userdata, AudioCallback callback, int rate, int frames);
void AudioClose();
void AudioStart();
void AudioStop();
bool AudioIsPlaying();
// Holds the audio callback off while the data it reads is changed.
void AudioLock();
void AudioUnlock();

// Loads a WAV file; only signed 16-bit little-endian mono at 22050 Hz or more is accepted.
bool LoadWav(const std::string& path, uint8_t** buffer, uint32_t* length, int* rate);
void FreeWav(uint8_t* buffer);

// ---------------------------------------------------------------------------------------------
// Time

void Delay(unsigned ms);
unsigned GetTicks();                                                    // milliseconds since HostInit
using TimerCallback = unsigned (*)(unsigned interval, void* userdata);  // returns the next interval
using HostTimerId = void*;
HostTimerId AddTimer(unsigned interval_ms, TimerCallback callback, void* userdata);  // null on failure
bool RemoveTimer(HostTimerId id);

// ---------------------------------------------------------------------------------------------
// Window and screen

// Palette record: count entries of red, green, blue and an ignored fourth byte.
struct HostPalette {
    int count = 0;
    const uint8_t* entries = nullptr;
};

// The window's screen buffer: drawn on by the emulation thread, shown by FlipScreen.
struct HostScreen {
    int width = 0, height = 0, bpp = 0, pitch = 0;
    bool fullscreen = false;
    uint8_t* pixels = nullptr;   // pitch * height bytes
    uint32_t palette[256] = {};  // 0xRRGGBB, used at 8 bits per pixel
};

// Sets the window to width x height at 8, 16 or 24 bits per pixel (full screen when asked)
// and returns its screen buffer (the same object every time), or null on failure.
HostScreen* SetVideoMode(int width, int height, int bpp, bool fullscreen);
int SurfaceWidth(const HostScreen* s);
int SurfaceHeight(const HostScreen* s);
int SurfaceBpp(const HostScreen* s);
bool SetScreenPalette(HostScreen* s, const HostPalette& pal);
void ClearScreen(HostScreen* s);
void FlipScreen(HostScreen* s);  // presents the buffer; safe from the emulation thread

void SetCaption(HostScreen* s, const char* text);  // s is ignored; null text changes nothing
void ShowMouseCursor(bool show);
void SetWindowIcon(int model);  // 62 mk2, 66 6601, others the PC-6001 icon

// ---------------------------------------------------------------------------------------------
// Desktop services

enum FileKind : int {
    FileTapeLoad = 0,
    FileTapeSave = 1,
    FileDisk = 2,
    FileExtRom = 3,
    FilePrinter = 4,
    FileFontFull = 5,
    FileFontHalf = 6,
    FileDokoLoad = 7,
    FileDokoSave = 8,
    FileReplayLoad = 9,
    FileReplaySave = 10,
    FileAviSave = 11,
    FileDiskNew = 13,  // 12 is the generic open dialog
};
struct FileKindInfo {
    bool save;
    const char* title;
    const char* filter;
};
FileKindInfo GetFileKindInfo(int kind);  // kinds outside 0..11 give the generic open dialog

// Modal box without parent. `type` is a MsgType (buttons | icon); the result a MsgResult.
int ShowMessage(const std::string& text, const std::string& title, int type);
// Folder dialog starting in `start` (the current folder when empty); the chosen folder, or
// "" when cancelled.
std::string SelectFolder(const std::string& start = std::string());
// File dialog of a FileKind. Returns the chosen file's name part, or "" when cancelled (then
// both in/out strings are unchanged). `folder` (may be null) is where the dialog starts; a
// file path there opens its folder with the file selected. On success *fullpath and *folder
// receive the chosen path.
std::string SelectFile(int kind, std::string* fullpath, std::string* folder);

// Writes the built-in font images as PNG files (a null path skips that one).
bool CreateFontFiles(const char* half_path, const char* full_path);
// Writes "font/fonth12.png" and "font/fontz12.png" under the application folder when missing.
bool EnsureFontFiles();

// The executable's folder when it is writable, else the per-user data folder (created);
// with a trailing separator.
std::string FindApplicationFolder();
// Holds "harunoki.instance.lock" in the application folder for the rest of the process;
// false when another running process holds it or the lock file cannot be created.
bool AcquireSingleInstance();
enum class InstanceLock { Acquired, HeldByOther, Failed };
// The same, telling a running instance apart from a lock file that cannot be created (then
// *error, when given, receives the lock file's path).
InstanceLock LockSingleInstance(std::string* error);

// The channel from a later start to the running instance, named after the application
// folder. Listen: every later start that calls NotifyRunningInstance runs on_request on the
// GUI thread. Notify: false when no instance listens.
bool ListenForLaterStarts(void (*on_request)());
bool NotifyRunningInstance();
void StopListeningForLaterStarts();
// Shows the emulator window, raised and activated (nothing when there is none).
void RaiseMainWindow();

// From now on SIGINT and SIGTERM queue a quit that asks nothing (EventQuit with count 1)
// and cancel an open modal dialog; a second signal before that is handled kills at once.
bool QuitOnSignals();
bool QuitSignalReceived();  // a quit signal has come
