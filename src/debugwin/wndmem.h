// The memory window: the banks mapped for reading and writing, and eight rows of eight bytes
// from its start address.
#pragma once

#include "debugwin/debugwindow.h"

class cWndMem : public cWndBase {
public:
    static constexpr int CellColumns = 40, CellRows = 15;  // with the frame

    using cWndBase::cWndBase;
    bool Init();
    void Update();

    // The monitor moves it with Page Up / Page Down; it survives leaving monitor mode.
    WORD GetAddress() const { return address_; }
    void SetAddress(WORD address) { address_ = address; }

    // Colour of the 8 KB block that holds addr.
    static int BankColor(WORD addr);

private:
    WORD address_ = 0;
};
