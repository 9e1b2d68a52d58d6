// The monitor engine on a bare Z80 core with flat memory, typing through its key input and
// collecting what it prints (colour changes shown as "[12]", "[14]", "[15]").
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/keycodes.h"
#include "cpu/z80.h"
#include "debugger/breakpoints.h"
#include "debugger/monitor.h"
#include "debugger/montarget.h"
#include "debugger/textsink.h"

// One object is both the monitor's target and the Z80 core it controls. The monitor's peeks and
// pokes and the core's own fetches, reads and writes meet in mem, so each side sees the other's
// stores at once. The counters and outs record what the monitor asked for.
class FlatTarget : public IMonitorTarget, public cZ80 {
public:
    std::array<uint8_t, 0x10000> mem{};
    std::vector<std::pair<int, int>> outs;  // port, data of every OutPort
    int executed = 0;
    int resets = 0;
    int leaves = 0;
    uint16_t window = 0;
    BreakPoints bp;

    uint8_t PeekMemory(uint16_t a) override { return mem[a]; }
    void PokeMemory(uint16_t a, uint8_t d) override { mem[a] = d; }
    void OutPort(uint16_t port, uint8_t d) override { outs.push_back({port, d}); }
    int GetRegister(MonitorRegister reg) override {
        Register r;
        cZ80::GetRegister(&r);
        // The list is indexed by the MonitorRegister value, so its order must follow that enum: PC
        // stands at index 7 because MR_PC is 7.
        const int values[MR_COUNT] = {r.AF, r.BC, r.DE, r.HL, r.IX, r.IY, r.SP, r.PC, r.AF1,
                                      r.BC1, r.DE1, r.HL1, r.I, r.R, r.IFF1, r.IM, r.Halt};
        return values[reg];
    }
    void SetRegister(MonitorRegister reg, int v) override {
        Register r;
        cZ80::GetRegister(&r);
        // The pointers lead into the local copy r, in the order of the first twelve entries in
        // GetRegister. The core changes only when the whole set is written back, so the other
        // registers keep the values just read.
        WORD* words[12] = {&r.AF, &r.BC, &r.DE, &r.HL, &r.IX, &r.IY, &r.SP, &r.PC, &r.AF1, &r.BC1, &r.DE1, &r.HL1};
        if (reg < 12) *words[reg] = static_cast<WORD>(v);
        else if (reg == MR_I) r.I = static_cast<BYTE>(v);
        else if (reg == MR_R) r.R = r.R_saved = static_cast<BYTE>(v);
        else if (reg == MR_IFF) r.IFF1 = r.IFF2 = static_cast<BYTE>(v);
        else if (reg == MR_IM) r.IM = static_cast<BYTE>(v);
        else r.Halt = static_cast<BYTE>(v);
        cZ80::SetRegister(r);
    }
    void ExecuteInstruction() override {
        Exec();
        ++executed;
    }
    void ResetMachine() override {
        Reset();
        ++resets;
    }
    void LeaveMonitor() override { ++leaves; }
    uint16_t GetMemoryWindowAddress() override { return window; }
    void SetMemoryWindowAddress(uint16_t a) override { window = a; }
    BreakPoints& Breaks() override { return bp; }

    void Place(uint16_t at, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) mem[static_cast<uint16_t>(at + i)] = bytes[i];
    }

protected:
    BYTE Fetch(WORD a, int*) override { return mem[a]; }
    BYTE ReadMemNW(WORD a) override { return mem[a]; }
    BYTE ReadMem(WORD a) override { return mem[a]; }
    void WriteMem(WORD a, BYTE d) override { mem[a] = d; }
    // A program reads FFH from any port and its port writes are dropped; outs holds only what the
    // monitor sends through OutPort.
    BYTE ReadIO(WORD) override { return 0xFF; }
    void WriteIO(WORD, BYTE) override {}
    int GetIntrVector() override { return -1; }
};

class TranscriptSink : public IMonitorTextSink {
public:
    std::string text;
    void Print(std::string_view t) override { text += t; }
    void NewLine() override { text += '\n'; }
    void Clear() override { text.clear(); }
    void SetColor(int c) override { text += "[" + std::to_string(c) + "]"; }
    // An erasure is appended as a character instead of shortening text, so a test sees both the
    // echo and its erasure.
    void EraseLeft() override { text += "\b"; }
};

// target and sink are declared before monitor because its initializer takes their addresses, and
// so they also outlive it.
struct MonitorBench {
    FlatTarget target;
    TranscriptSink sink;
    MonitorEngine monitor{&target, &sink};

    void Key(int key, bool shift = false) { monitor.KeyIn(key, shift, 0); }
    void TypeText(const std::string& text) {
        // unsigned char keeps bytes from 80H up as codes 128 to 255 instead of negative numbers.
        for (unsigned char c : text) monitor.KeyIn(K_UNKNOWN, false, c);
    }
    // Types the line and Enter and runs its job to the end; returns what was printed after the
    // echoed line, without the closing prompt (which must be there).
    std::string Run(const std::string& line) {
        sink.text.clear();
        TypeText(line);
        Key(K_ENTER);
        while (!monitor.Step()) {
        }
        std::string out = sink.text;
        const std::string echo = line + "\n";
        // The mismatch is returned as text, so the caller's comparison fails and shows the whole
        // transcript.
        if (out.compare(0, echo.size(), echo) != 0) return "no echo: " + out;
        out.erase(0, echo.size());
        // The size is tested first because out.size() - 4 is unsigned and would wrap for shorter
        // output.
        if (out.size() < 4 || out.compare(out.size() - 4, 4, "TNP>") != 0) return "no prompt: " + out;
        out.resize(out.size() - 4);
        return out;
    }
};
