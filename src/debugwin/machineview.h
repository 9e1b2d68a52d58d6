// What the debug windows read from the machine: the main CPU's registers, memory as the CPU
// sees it now (no waits, no side effects) and the names of the banks mapped in.
#pragma once

#include <string>

#include "base/types.h"
#include "cpu/z80.h"

class IMachineView {
public:
    virtual ~IMachineView() = default;
    virtual cZ80::Register Registers() const = 0;
    virtual BYTE Peek(WORD addr) const = 0;
    // block: 8 KB block 0 to 7 of the address space.
    virtual std::string ReadBankName(int block) const = 0;
    virtual std::string WriteBankName(int block) const = 0;
};
