// The debug windows' view of a running machine.
#pragma once

#include "debugwin/machineview.h"

class VM6;

class VmView : public IMachineView {
public:
    explicit VmView(const VM6* vm) : vm_(vm) {}
    cZ80::Register Registers() const override;
    BYTE Peek(WORD addr) const override;
    std::string ReadBankName(int block) const override;
    std::string WriteBankName(int block) const override;

private:
    const VM6* vm_;
};
