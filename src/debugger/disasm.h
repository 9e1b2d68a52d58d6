// The Z80 disassembler: one line of text per instruction, "AAAA BYTES     MNEMONIC".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class SymbolTable;

class Z80Disassembler {
public:
    // Reads a byte as the CPU would see it, with no wait, breakpoint or other side effect.
    using Peek = std::function<uint8_t(uint16_t)>;

    explicit Z80Disassembler(Peek peek) : peek_(std::move(peek)) {}

    // Jump and call targets and memory operands that name a symbol show the name instead.
    void SetSymbols(const SymbolTable* symbols) { symbols_ = symbols; }

    // Writes the line for the instruction at the address; returns its length (1-4).
    int Disasm(std::string* text, uint16_t address) const;
    // The address and byte columns of a line: "%04X " and the bytes, padded to 14 characters.
    void DumpBytes(std::string* text, uint16_t address, int count) const;

private:
    uint8_t At(uint16_t address, int offset) const { return peek_(static_cast<uint16_t>(address + offset)); }
    // The mnemonic with a word operand, or the symbol named by it.
    std::string WithWord(const std::string& format, uint16_t value, bool relative) const;

    Peek peek_;
    const SymbolTable* symbols_ = nullptr;
};
