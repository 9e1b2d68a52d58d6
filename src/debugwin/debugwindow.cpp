/*
 * Gives a debug window its view of the machine, creating and owning a VmView when the caller
 * passes none, and sets up its console.
 */
#include "debugwin/debugwindow.h"

#include "debugwin/vmview.h"

cWndBase::cWndBase(VM6* vm, DeviceID id, const IMachineView* view) : P6DEVICE(vm, id, nullptr), view_(view) {
    if (!view_) {
        own_view_ = std::make_unique<VmView>(vm);
        view_ = own_view_.get();
    }
}

cWndBase::~cWndBase() = default;

bool cWndBase::InitConsole(int columns, int rows, const char* caption) {
    if (!InitCells(columns, rows, caption, 0)) return false;
    SetColor(15, 0);
    return true;
}
