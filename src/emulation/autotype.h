// Auto-typing: machine character codes typed into the emulated keyboard one per frame.
//
// Control bytes in the text: 0DH ends a line (9 frames' pause), 0AH ends a line and waits for
// the cassette relay to switch off before the next one, 17H N pauses N frames.
//
// The start operations run on the main thread while the emulation thread is stopped, or on
// the emulation thread itself; NextAutoTypeChar and HoldBack run on the emulation thread.
// IsActive may be read from any thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "base/types.h"

class cAutoType {
public:
    static constexpr int StartDelay = 60;  // frames before the first character
    static constexpr int LineDelay = 9;    // frames after CR and LF

    // Copies the bytes up to the first 00H (the rest of length stays 0); false (and off) when
    // memory runs out or length is negative.
    bool StartAutoType(const BYTE* bytes, int length);
    static constexpr size_t MaxFileSize = 1 << 20;  // bytes of a typed-text file
    // Reads a Shift-JIS text file and types it converted to machine codes; false (and off)
    // when memory runs out or the file cannot be read, is not a regular file or is larger
    // than MaxFileSize (these three with a line on stderr).
    bool StartAutoTypeFile(const std::string& path);
    void Stop();

    // The character for this frame, 0 for none. relay_on: the cassette relay's state.
    BYTE NextAutoTypeChar(bool relay_on);
    // The character just returned was not taken (the sub-CPU was busy): it is offered again on
    // the next call, as if this call had not happened.
    void HoldBack();

    bool IsActive() const { return remaining_.load() != 0; }

    // The typing still to come, for a save state: the characters not typed yet, the frames
    // of the pause in progress and whether it waits for the relay.
    struct Pending {
        std::vector<BYTE> text;
        int delay = 0;
        bool relay_wait = false;
    };
    Pending GetPending() const;
    // Goes on typing from a pending state (off when its text is empty).
    void Resume(const Pending& pending);

    // Shift-JIS text to machine codes, in one pass over the whole text: CR, LF and CR LF become
    // one CR, TAB is kept, other control bytes (00H included) are dropped, kana with a voiced
    // or semi-voiced mark become the base kana and DEH or DFH, graphic characters become 14H
    // and the code + 30H, characters without a machine code are dropped.
    static std::vector<BYTE> ConvertShiftJIS(const BYTE* data, size_t size);
    // The machine code of a Shift-JIS character (lowest code first), or -1.
    static int MachineCode(unsigned sjis);

private:
    struct Snapshot {
        int remaining, delay, position;
        bool relay_wait;
    };
    void Begin(std::vector<BYTE>&& text);

    std::vector<BYTE> text_;
    std::atomic<int> remaining_{0};
    int delay_ = 0;
    bool relay_wait_ = false;
    int position_ = 0;
    Snapshot before_{};
    bool can_hold_ = false;
};
