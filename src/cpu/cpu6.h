// The main CPU: the Z80 core joined to the machine's memory, I/O bus, interrupt
// controller, bus request and breakpoints.
#pragma once

#include <string>

#include "core/device.h"
#include "cpu/z80.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"

class BreakPoints;
class INT6;
class MEM6;
class PortBus6;

// cZ80 comes first so that the core's calls of the memory and I/O operations below reach
// them without a this-adjusting thunk (they run several times per instruction).
class CPU6 : public cZ80, public P6DEVICE, public IDoko {
public:
    // What the CPU reaches on every access; none is owned, all must outlive the CPU, and all
    // but the bus request must be given.
    struct Wiring {
        MEM6* mem = nullptr;
        PortBus6* bus = nullptr;    // the main I/O bus
        INT6* intr = nullptr;       // the interrupt controller's vector check
        BreakPoints* bp = nullptr;  // told of every access
        // The video device's display-fetch flag (VDG6::IsDisp), read before every instruction:
        // while it is true the CPU is held off the bus. Null: never held.
        const bool* bus_request = nullptr;
    };

    CPU6(VM6* vm, cSche* sche, const Wiring& wiring);
    ~CPU6() override;

    // Memory through the current banks as the CPU would reach it, but without waits or
    // breakpoint checks (for the debugger); a write to a read-only bank has no effect.
    BYTE PeekMemory(WORD addr) const;
    void PokeMemory(WORD addr, BYTE data);
    // The disassembly line of the instruction at addr, read as PeekMemory reads; its length.
    int Disasm(std::string* text, WORD addr) const;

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
    int HaltRepeats(int step_clocks) override;

private:
    MEM6* const mem_;
    PortBus6* const bus_;
    INT6* const intr_;
    BreakPoints* const bp_;
    const bool* const bus_request_;
};
