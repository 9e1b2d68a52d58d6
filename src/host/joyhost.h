// The joystick reader's view of the host joysticks, over the host layer.
#pragma once

#include "peripherals/joy6.h"

class HostJoyAdapter : public IJoyHost {
public:
    int Count() override;
    std::string Name(int index) override;
    bool IsOpen(int index) override;
    Handle Open(int index) override;
    void Close(Handle joy) override;
    int ButtonCount(Handle joy) override;
    int Axis(Handle joy, int axis) override;
    bool Button(Handle joy, int button) override;
};
