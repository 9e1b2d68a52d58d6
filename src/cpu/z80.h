// Z80 instruction core.
//
// cZ80 executes one instruction per Exec() call and returns the clocks it
// took. Every memory and I/O access, the interrupt vector and the bus-request
// state come through the virtual operations below, which a subclass binds to
// its machine.
//
// Wait clocks: Fetch() adds the M1 wait of an opcode fetch to the counter it
// is given; ReadMem(), WriteMem(), ReadIO() and WriteIO() add their wait
// clocks to the pending clocks, either with AddWait(n) or directly to the
// protected member `mstate`. Exec() returns the instruction's clocks plus the
// pending clocks and clears them, so `mstate` is 0 between steps.
#pragma once

#include <bit>

#include "base/types.h"

class cZ80 {
public:
    // Register snapshot for the monitor, the debug windows and save states.
    struct Register {
        WORD AF, BC, DE, HL, IX, IY, PC, SP;
        WORD AF1, BC1, DE1, HL1;  // AF', BC', DE', HL'
        BYTE I, R, R_saved, IFF1, IFF2, IM, Halt;
    };

protected:
    static_assert(std::endian::native == std::endian::little, "register pairs assume a little-endian host");
    union Pair {
        WORD W;
        struct {
            BYTE L, H;
        } B;
    };

    Pair AF, BC, DE, HL, IX, IY;
    Pair PC;
    Pair SP;
    Pair AF1, BC1, DE1, HL1;  // AF', BC', DE', HL'
    BYTE I;
    BYTE R;        // refresh counter, counts as a whole byte
    BYTE R_saved;  // bit 7 is what reads of R return as their bit 7
    BYTE IFF1, IFF2;
    BYTE IM;
    BYTE Halt;
    int mstate;  // pending wait clocks of the current instruction

    // M1 opcode read; adds the M1 wait to *m1clocks.
    virtual BYTE Fetch(WORD addr, int* m1clocks) = 0;
    // Read without wait; used only for the undefined-instruction messages.
    virtual BYTE ReadMemNW(WORD addr) = 0;
    virtual BYTE ReadMem(WORD addr) = 0;
    virtual void WriteMem(WORD addr, BYTE data) = 0;
    virtual BYTE ReadIO(WORD port) = 0;
    virtual void WriteIO(WORD port, BYTE data) = 0;
    // Vector byte of a pending maskable interrupt, or -1 when none.
    virtual int GetIntrVector() = 0;

public:
    virtual ~cZ80();

protected:
    // True while another device holds the bus: Exec() then only spends 1 clock.
    virtual bool IsBUSREQ();
    // Called after a step that repeated a HALT without taking an interrupt, with that step's
    // clocks: how many more identical steps to take at once (0: none). Every one of them
    // counts as an instruction (R, clocks); an override must only allow as many as pass
    // before anything can change what the step sees (memory, waits, interrupt requests).
    virtual int HaltRepeats(int step_clocks);
    // The interrupt controller's request bits: while *line is zero, GetIntrVector() is not
    // called (it must then have nothing to deliver). Null: called whenever interrupts are on.
    void WatchIntrLine(const DWORD* line) { intr_line_ = line; }

    void AddWait(int clocks) { mstate += clocks; }

public:
    cZ80();

    void Reset();
    int Exec();
    // One instruction without the bus-request test, for callers that make it themselves.
    int ExecInstruction();

    WORD GetPC() const { return PC.W; }
    void GetRegister(Register* reg) const;
    void SetRegister(const Register& reg);

    // Pending clocks (save-state key "mstate").
    int GetMstate() const { return mstate; }
    void SetMstate(int clocks) { mstate = clocks; }

private:
    const DWORD* intr_line_ = nullptr;

    bool ExecOpcode(BYTE op, int& clk);
    void ExecCB(int& clk);
    void ExecED(int& clk);
    bool ExecIndex(Pair& xy, char prefix, int& clk);
    void ExecIndexCB(Pair& xy, int& clk);
    void AcceptInterrupt(int vector, int& clk);

    BYTE ReadArg() { return ReadMem(PC.W++); }
    WORD ReadArg16() {
        BYTE lo = ReadMem(PC.W++);
        return static_cast<WORD>(lo | (ReadMem(PC.W++) << 8));
    }
    WORD ReadMem16(WORD addr) {
        BYTE lo = ReadMem(addr);
        return static_cast<WORD>(lo | (ReadMem(static_cast<WORD>(addr + 1)) << 8));
    }
    void WriteMem16(WORD addr, WORD v) {
        WriteMem(addr, static_cast<BYTE>(v));
        WriteMem(static_cast<WORD>(addr + 1), static_cast<BYTE>(v >> 8));
    }
    void Push(WORD v) {
        WriteMem(--SP.W, static_cast<BYTE>(v >> 8));
        WriteMem(--SP.W, static_cast<BYTE>(v));
    }
    WORD Pop() {
        BYTE lo = ReadMem(SP.W++);
        return static_cast<WORD>(lo | (ReadMem(SP.W++) << 8));
    }
    WORD IndexAddr(const Pair& xy) { return static_cast<WORD>(xy.W + static_cast<int8_t>(ReadArg())); }

    BYTE GetReg8(int idx) const;
    void SetReg8(int idx, BYTE v);

    void Add8(BYTE v);
    void Adc8(BYTE v);
    void Sub8(BYTE v);
    void Sbc8(BYTE v);
    void And8(BYTE v);
    void Xor8(BYTE v);
    void Or8(BYTE v);
    void Cp8(BYTE v);
    BYTE Inc8(BYTE v);
    BYTE Dec8(BYTE v);
    WORD Add16(WORD a, WORD b);
    void Adc16(WORD v);
    void Sbc16(WORD v);
    BYTE Rotate(int kind, BYTE v);
    void Bit(int n, BYTE v);
};
