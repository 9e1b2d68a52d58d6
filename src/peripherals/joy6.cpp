/*
 * Keeps open handles by host joystick index, apart from the two slots, which store only that
 * index, so both slots can share one joystick. A handle is opened when a slot first needs it and
 * stays open until everything is closed.
 */
#include "peripherals/joy6.h"

#include <algorithm>

JOY6::JOY6(IJoyHost* host) : host_(host) {}

JOY6::~JOY6() { CloseAll(); }

void JOY6::CloseAll() {
    for (auto& h : handles_) {
        if (h && host_) host_->Close(h);
        h = nullptr;
    }
    ID[0] = ID[1] = -1;
}

void JOY6::Init() {
    CloseAll();
    Connect(0, 0);
    Connect(1, 1);
}

bool JOY6::Connect(int slot, int index) {
    if (slot != 0 && slot != 1) return false;
    if (index < 0) {
        ID[slot] = -1;
        return false;
    }
    if (!host_ || index >= std::min(host_->Count(), MaxHostJoysticks)) return false;
    if (!handles_[index]) handles_[index] = host_->Open(index);
    if (handles_[index]) {
        ID[slot] = index;
        return true;
    }
    ID[slot] = -1;
    return false;
}

BYTE JOY6::ReadHostJoy(int slot) {
    if (slot < 0 || slot > 1 || ID[slot] < 0 || !host_) return 0xFF;
    IJoyHost::Handle joy = handles_[ID[slot]];
    if (!joy) return 0xFF;
    // Bits gather here as 1 for pressed and are inverted on return: up with button 1 makes 0x11,
    // which is returned as 0xEE.
    BYTE state = 0;
    const int x = host_->Axis(joy, 0);
    const int y = host_->Axis(joy, 1);
    if (x < -DeadZone) state |= 0x04;
    if (x > DeadZone - 1) state |= 0x08;
    if (y < -DeadZone) state |= 0x01;
    if (y > DeadZone - 1) state |= 0x02;
    const int buttons = std::min(host_->ButtonCount(joy), 4);
    for (int i = 0; i < buttons; i++)
        if (host_->Button(joy, i)) state |= static_cast<BYTE>(0x10 << i);
    return static_cast<BYTE>(~state);
}
