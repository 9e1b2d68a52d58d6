// The bare Z80 core on 64 KB of RAM: reads of ports give FFH, writes go nowhere, no
// interrupts.
#pragma once

#include <array>

#include "cpu/z80.h"

class FlatZ80 : public cZ80 {
public:
    std::array<BYTE, 0x10000> mem{};

protected:
    BYTE Fetch(WORD addr, int*) override { return mem[addr]; }
    BYTE ReadMemNW(WORD addr) override { return mem[addr]; }
    BYTE ReadMem(WORD addr) override { return mem[addr]; }
    void WriteMem(WORD addr, BYTE data) override { mem[addr] = data; }
    BYTE ReadIO(WORD) override { return 0xFF; }
    void WriteIO(WORD, BYTE) override {}
    int GetIntrVector() override { return -1; }
};
