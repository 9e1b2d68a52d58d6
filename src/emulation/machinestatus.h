// The status bar's view of the machine: keyboard indicators, tape counter and load, and the
// disk drives.
#pragma once

#include "video/statussource.h"

class VM6;

class MachineStatus : public IStatusSource {
public:
    explicit MachineStatus(const VM6* vm) : vm_(vm) {}
    int KeyboardState() const override;
    int TapePosition() const override;
    bool TapeLoading() const override;
    int DriveCount() const override;
    bool DriveBusy(int drive) const override;

private:
    const VM6* vm_;
};
