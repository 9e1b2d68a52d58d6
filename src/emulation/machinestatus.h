// The status bar's view of the machine: keyboard indicators, tape counter and load, and the
// disk drives (none until the machine has disk devices).
#pragma once

#include "video/statussource.h"

class VM6;

class MachineStatus : public IStatusSource {
public:
    explicit MachineStatus(const VM6* vm) : vm_(vm) {}
    int KeyboardState() const override;
    int TapePosition() const override;
    bool TapeLoading() const override;
    int DriveCount() const override { return 0; }
    bool DriveBusy(int) const override { return false; }

private:
    const VM6* vm_;
};
