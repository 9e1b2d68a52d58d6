// What the status bar reads from the machine on every refresh.
#pragma once

class IStatusSource {
public:
    virtual ~IStatusSource() = default;
    // Bits 0-1: kana mode (0 off, 1 hiragana, 2 katakana); bit 2: CAPS.
    virtual int KeyboardState() const = 0;
    // The tape reader's position in data bytes.
    virtual int TapePosition() const = 0;
    // The sub-CPU is in a cassette load.
    virtual bool TapeLoading() const = 0;
    // Disk drives of the machine, 0 to 2.
    virtual int DriveCount() const = 0;
    // The drive's lamp: it is reading or writing. drive 0 or 1.
    virtual bool DriveBusy(int drive) const = 0;
};
