// The joystick reader: two P6 joystick slots, each mapped to a host joystick, read into the
// P6 joystick byte (active low: bit 0 up, 1 down, 2 left, 3 right, 4..7 buttons 1..4).
#pragma once

#include <string>

#include "base/types.h"

// The host joysticks as the reader sees them; the desktop program implements it over the
// host layer (host/joyhost.h), tests with a fake.
class IJoyHost {
public:
    using Handle = void*;
    virtual ~IJoyHost() = default;
    virtual int Count() = 0;
    virtual std::string Name(int) { return std::string(); }
    virtual bool IsOpen(int index) = 0;
    virtual Handle Open(int index) = 0;  // null on failure
    virtual void Close(Handle joy) = 0;
    virtual int ButtonCount(Handle joy) = 0;
    virtual int Axis(Handle joy, int axis) = 0;  // -32768..32767
    virtual bool Button(Handle joy, int button) = 0;
};

class JOY6 {
public:
    static constexpr int MaxHostJoysticks = 8;
    static constexpr int DeadZone = 16384;

    // host may be null: no joysticks.
    explicit JOY6(IJoyHost* host);
    ~JOY6();
    JOY6(const JOY6&) = delete;
    JOY6& operator=(const JOY6&) = delete;

    // Closes every open host joystick, then connects slot 0 to host joystick 0 and slot 1 to 1.
    void Init();
    // False for a slot other than 0 and 1, for a negative index (the slot is emptied), for an
    // index beyond the host's joysticks (nothing changes) and when it cannot be opened (the
    // slot is emptied).
    bool Connect(int slot, int index);
    int GetID(int slot) const { return slot == 0 || slot == 1 ? ID[slot] : -1; }
    // The joystick byte of a slot; FFH without a joystick.
    BYTE ReadHostJoy(int slot);

private:
    void CloseAll();

    IJoyHost* host_;
    int ID[2] = {-1, -1};
    IJoyHost::Handle handles_[MaxHostJoysticks] = {};
};
