// The disassembler's seven mnemonic tables: for every opcode byte an operand type and the
// printf format of its line (see Z80Disassembler for how each type takes its operands).
#pragma once

#include <array>
#include <string>

namespace z80dis {

struct Entry {
    int type = 0;
    std::string format;
};
using Table = std::array<Entry, 256>;

// Main table types.
enum MainType { kNone = 0, kByte = 1, kWord = 2, kRelative = 3, kPrefix = 4 };
// CB, DD, ED and FD table types; DD CB and FD CB use kIndexed and kData4.
enum PrefixedType {
    kP_None = 0,
    kP_Byte = 1,
    kP_Word = 2,
    kP_IndexCB = 4,
    kP_Indexed = 5,
    kP_IndexedByte = 6,
    kP_Data2 = 7,
    kP_Data1 = 8,
};

struct Tables {
    Table main, cb, dd, ed, fd, ddcb, fdcb;
};

const Tables& GetTables();

}  // namespace z80dis
