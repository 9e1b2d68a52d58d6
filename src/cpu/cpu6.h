// The main CPU: the Z80 core joined to the machine's memory, I/O bus, interrupt
// controller, bus request and breakpoints.
#pragma once

#include "core/device.h"
#include "cpu/z80.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"

// cZ80 comes first so that the core's calls of the memory and I/O operations below reach
// them without a this-adjusting thunk (they run several times per instruction).
class CPU6 : public cZ80, public P6DEVICE, public IDoko {
public:
    explicit CPU6(VM6* vm);
    ~CPU6() override;

    // Section "Z80".
    bool DokoSave(cIni* ini) override;
    bool DokoLoad(cIni* ini) override;
    doko::Section DokoSection();

protected:
    BYTE Fetch(WORD addr, int* m1clocks) override;
    BYTE ReadMemNW(WORD addr) override;
    BYTE ReadMem(WORD addr) override;
    void WriteMem(WORD addr, BYTE data) override;
    BYTE ReadIO(WORD port) override;
    void WriteIO(WORD port, BYTE data) override;
    int GetIntrVector() override;
    bool IsBUSREQ() override;
};
