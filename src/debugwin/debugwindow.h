// The common part of the debug windows: a device of the machine with a text console that
// reads the machine through a view.
#pragma once

#include <memory>

#include "core/device.h"
#include "debugwin/machineview.h"
#include "video/zcons.h"

class cWndBase : public P6DEVICE, public ZCons {
public:
    // view: what the window reads; null reads vm itself. Neither is owned.
    cWndBase(VM6* vm, DeviceID id, const IMachineView* view = nullptr);
    ~cWndBase() override;

protected:
    const IMachineView& View() const { return *view_; }
    // Sets up the console: columns x rows cells with the caption's frame, white on black.
    bool InitConsole(int columns, int rows, const char* caption);

private:
    std::unique_ptr<IMachineView> own_view_;
    const IMachineView* view_;
};
