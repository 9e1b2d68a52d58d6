// The register window: the main CPU's registers, flags and the instruction at PC.
#pragma once

#include <functional>
#include <string>

#include "debugwin/debugwindow.h"

class cWndReg : public cWndBase {
public:
    static constexpr int CellColumns = 40, CellRows = 8;  // with the frame
    // The text of the instruction at addr, as the disassembler writes it.
    using Disassembler = std::function<std::string(const IMachineView& view, WORD addr)>;

    using cWndBase::cWndBase;
    bool Init();
    // Redraws everything from the machine's current state.
    void Update();

    // Until one is set the instruction line stays empty.
    void SetDisassembler(Disassembler disassembler) { disassembler_ = std::move(disassembler); }

    // The flag text of F: "SZ.H.PNC" with '.' for every clear bit (bits 5 and 3 always '.').
    static std::string FlagText(BYTE f);

private:
    Disassembler disassembler_;
};
