// The CP/M test machine of tools/z80cpm on libz80ex: the same memory layout
// and BDOS handling, for comparing program output, T-states and speed.
#pragma once

#include <z80ex/z80ex.h>

#include <array>
#include <cstdint>
#include <string>

// Runs one CP/M program on the z80ex core over 64K of flat RAM and collects its console text in
// output. Load comes first and sets memory, PC and SP; Run then steps the core and acts on BDOS
// calls when PC reaches 0005. The core's callbacks get this as their user pointer, so the object
// must stay where it is.
class Z80exCpm {
public:
    std::array<uint8_t, 0x10000> mem{};
    std::string output;

    Z80exCpm() {
        cpu_ = z80ex_create(&MemRead, this, &MemWrite, this, &PortRead, this, &PortWrite, this, &IntRead, this);
    }
    ~Z80exCpm() { z80ex_destroy(cpu_); }
    Z80exCpm(const Z80exCpm&) = delete;
    Z80exCpm& operator=(const Z80exCpm&) = delete;

    // Same layout as CpmMachine::Setup: JP FE00 at 0005, RET at FE00, 0000 on the stack.
    void Load(const uint8_t* data, size_t size) {
        z80ex_reset(cpu_);
        mem.fill(0);
        mem[0x0000] = 0x76;
        mem[0x0005] = 0xC3;
        mem[0x0006] = 0x00;
        mem[0x0007] = 0xFE;
        mem[0xFE00] = 0xC9;
        // Bytes that would land at FE00 or above are dropped, which keeps the RET there intact.
        for (size_t i = 0; i < size && 0x100 + i < 0xFE00; i++) mem[0x100 + i] = data[i];
        z80ex_set_reg(cpu_, regPC, 0x0100);
        z80ex_set_reg(cpu_, regSP, 0xFDFE);
        output.clear();
    }

    // Returns the T-states used. The JP and RET behind 0005 run on the core and count too: LD DE,
    // LD C, CALL, JP, RET, RET gives 10+7+17+10+10+10 = 64.
    uint64_t Run(uint64_t maxTstates = 0) {
        uint64_t t = 0;
        for (;;) {
            const uint16_t pc = z80ex_get_reg(cpu_, regPC);
            if (pc == 0x0000) break;
            if (pc == 0x0005) {
                const uint16_t bc = z80ex_get_reg(cpu_, regBC);
                uint16_t de = z80ex_get_reg(cpu_, regDE);
                if ((bc & 0xFF) == 0) break;
                if ((bc & 0xFF) == 2) output.push_back(static_cast<char>(de & 0xFF));
                // The count i ends the loop after 64K characters if memory holds no '$'.
                if ((bc & 0xFF) == 9)
                    for (int i = 0; i < 0x10000 && mem[de] != '$'; i++, de++)
                        output.push_back(static_cast<char>(mem[de]));
            }
            // The core takes a prefix byte as a step of its own, so this goes on until the whole
            // instruction is done.
            do {
                t += static_cast<uint64_t>(z80ex_step(cpu_));
            } while (z80ex_last_op_type(cpu_) != 0);
            // Checked between instructions, so the result can pass the limit a little; 0 means no
            // limit.
            if (maxTstates && t >= maxTstates) break;
        }
        return t;
    }

private:
    Z80EX_CONTEXT* cpu_;

    static Z80EX_BYTE MemRead(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* self) {
        return static_cast<Z80exCpm*>(self)->mem[addr];
    }
    static void MemWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE v, void* self) {
        static_cast<Z80exCpm*>(self)->mem[addr] = v;
    }
    static Z80EX_BYTE PortRead(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
    static void PortWrite(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
    static Z80EX_BYTE IntRead(Z80EX_CONTEXT*, void*) { return 0xFF; }
};
