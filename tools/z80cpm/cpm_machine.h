// A flat 64 KB CP/M-style machine on the Z80 core: the .COM program at 0100H,
// console output through BDOS functions 2 and 9, warm boot (jump to 0000H)
// ends the run.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "flat_z80.h"

class CpmMachine : public FlatZ80 {
public:
    static constexpr WORD kTpa = 0x0100;
    static constexpr WORD kBdos = 0x0005;
    // Top of the TPA: 0005H jumps here, where a RET returns to the caller;
    // programs that set SP from (0006H) get their stack just below it.
    static constexpr WORD kBdosTop = 0xFE00;
    static constexpr size_t kMaxProgram = kBdosTop - kTpa;

    FILE* console = stdout;  // nullptr: collect into `output` instead
    std::string output;

    CpmMachine() { Setup(); }

    // Puts the system area in place and starts at 0100H with 0000H on the stack.
    void Setup() {
        Reset();
        mem.fill(0);
        mem[0x0000] = 0x76;  // never executed: reaching 0000H ends the run
        mem[0x0005] = 0xC3;  // JP kBdosTop
        mem[0x0006] = kBdosTop & 0xFF;
        mem[0x0007] = kBdosTop >> 8;
        mem[kBdosTop] = 0xC9;  // RET
        Register r;
        GetRegister(&r);
        r.PC = kTpa;
        r.SP = kBdosTop - 2;
        SetRegister(r);
        mem[kBdosTop - 2] = 0x00;
        mem[kBdosTop - 1] = 0x00;
    }

    // Copies a program image to 0100H; false (with a message) when it does not fit.
    bool LoadImage(const BYTE* data, size_t size, std::string* err) {
        if (size > kMaxProgram) {
            if (err)
                *err = "program too large (" + std::to_string(size) + " bytes, at most " + std::to_string(kMaxProgram) +
                       ")";
            return false;
        }
        for (size_t i = 0; i < size; i++) mem[kTpa + i] = data[i];
        return true;
    }

    bool LoadFile(const char* path, std::string* err) {
        FILE* fp = std::fopen(path, "rb");
        if (!fp) {
            if (err) *err = std::string("cannot open ") + path + ": " + std::strerror(errno);
            return false;
        }
        std::string data;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), fp)) > 0) {
            data.append(buf, n);
            if (data.size() > kMaxProgram) break;
        }
        const bool readError = std::ferror(fp) != 0;
        std::fclose(fp);
        if (readError) {
            if (err) *err = std::string("cannot read ") + path;
            return false;
        }
        if (data.size() > kMaxProgram) {
            if (err)
                *err = std::string(path) + ": program too large (more than " + std::to_string(kMaxProgram) + " bytes)";
            return false;
        }
        return LoadImage(reinterpret_cast<const BYTE*>(data.data()), data.size(), err);
    }

    // Why Run returned.
    enum class Stop { Finished, Limit, Halted };

    // Runs until the program jumps to 0000H (or calls BDOS function 0). Returns the
    // T-states spent; stops early when maxTstates (non-zero) is reached, and at a HALT:
    // nothing here interrupts, so a halted program would never go on.
    uint64_t Run(uint64_t maxTstates = 0) {
        uint64_t t = 0;
        stop_ = Stop::Finished;
        for (;;) {
            const WORD pc = GetPC();
            if (pc == 0x0000) break;
            if (pc == kBdos && !Bdos()) break;
            t += static_cast<uint64_t>(Exec());
            if (Halt) {
                stop_ = Stop::Halted;
                break;
            }
            if (maxTstates && t >= maxTstates) {
                stop_ = Stop::Limit;
                break;
            }
        }
        return t;
    }
    Stop LastStop() const { return stop_; }
    // Interrupts were enabled when the program halted.
    bool HaltedWithInterrupts() const { return IFF1 != 0; }

    // Last character written to the console ('\n' before any output).
    char LastChar() const { return last_; }

private:
    char last_ = '\n';
    Stop stop_ = Stop::Finished;

    void Put(char c) {
        last_ = c;
        if (console)
            std::fputc(c, console);
        else
            output.push_back(c);
    }

    // Returns false when the program asked to end.
    bool Bdos() {
        switch (BC.B.L) {
        case 0: return false;
        case 2: Put(static_cast<char>(DE.B.L)); break;
        case 9: {
            WORD a = DE.W;
            for (int i = 0; i < 0x10000 && mem[a] != '$'; i++, a++) Put(static_cast<char>(mem[a]));
            break;
        }
        default: break;
        }
        return true;
    }
};
