/*
 * Builds the seven opcode tables that GetTables hands out, each giving for one opcode byte an
 * operand type and a printf format. Most builders split the byte into its bit fields and pick
 * names from the small arrays, while the DD, FD and ED tables start out filled with data-byte
 * lines that real instructions then replace. Line lays out the text, and its first column is a
 * mark: blank for a documented instruction, '+' for an undocumented one. The type and the
 * conversions in the format must agree, because the reader chooses its printf arguments by the
 * type.
 */
#include "debugger/z80tables.h"

#include <cstdio>

namespace z80dis {
namespace {

// Ordered by the three-bit register code in an opcode. Code 6 is the memory operand, not a
// register, so the index tables treat it apart from the rest.
const char* const kReg[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
const char* const kPair[4] = {"BC", "DE", "HL", "SP"};
// PUSH and POP use AF for pair code 3, where the other pair instructions use SP.
const char* const kPairAF[4] = {"BC", "DE", "HL", "AF"};
const char* const kCond[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
const char* const kAlu[8] = {"ADD", "ADC", "SUB", "SBC", "AND", "XOR", "OR", "CP"};
const char* const kRot[8] = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SLL", "SRL"};

// The mnemonic in a four-character field and a blank before the operands; SRL is set one
// column wider, as the listings always showed it.
std::string Line(bool documented, const std::string& mnemonic, const std::string& operands = "") {
    // The mark counts as part of the field width below.
    std::string s(1, documented ? ' ' : '+');
    s += mnemonic;
    // Without operands nothing is padded, so a bare mnemonic has no trailing blanks.
    if (operands.empty()) return s;
    // The width includes the mark: " LD" is filled to five characters and one more blank follows,
    // so operands start at column 6, or at column 7 for SRL.
    const size_t width = mnemonic == "SRL" ? 6 : 5;
    while (s.size() < width) s += ' ';
    return s + ' ' + operands;
}

Entry E(int type, std::string format) { return Entry{type, std::move(format)}; }

// Only ADD, ADC and SBC (y 0, 1 and 3) name the accumulator: 0x80 reads "ADD A,B" but 0x90 reads
// "SUB B".
std::string AluOperands(int y, const std::string& operand) {
    return (y == 0 || y == 1 || y == 3) ? "A," + operand : operand;
}

Table BuildMain() {
    Table t;
    for (int op = 0; op < 256; ++op) {
        // For example 0x3A is 00 111 010: x 0, y 7, z 2, p 3, q 1, which leads to "LD A,(%04XH)"
        // with a word operand. p and q are just y split again, for instructions that work on
        // register pairs.
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
        Entry& e = t[op];
        switch (x) {
        case 0:
            switch (z) {
            case 0:
                // The conditional JRs are y 4 to 7 and reach only the first four conditions, hence
                // y - 4 below: 0x28 has y 5 and becomes JR Z.
                if (y == 0) e = E(kNone, Line(true, "NOP"));
                else if (y == 1) e = E(kNone, Line(true, "EX", "AF,AF'"));
                else if (y == 2) e = E(kRelative, Line(true, "DJNZ", "%04XH"));
                else if (y == 3) e = E(kRelative, Line(true, "JR", "%04XH"));
                else e = E(kRelative, Line(true, "JR", std::string(kCond[y - 4]) + ",%04XH"));
                break;
            case 1:
                if (q == 0) e = E(kWord, Line(true, "LD", std::string(kPair[p]) + ",%04XH"));
                else e = E(kNone, Line(true, "ADD", std::string("HL,") + kPair[p]));
                break;
            case 2: {
                static const char* const store[4] = {"(BC),A", "(DE),A", "(%04XH),HL", "(%04XH),A"};
                static const char* const load[4] = {"A,(BC)", "A,(DE)", "HL,(%04XH)", "A,(%04XH)"};
                // Only the forms with p 2 and 3 hold an address conversion, so only they may be
                // kWord; the BC and DE forms take no operand.
                e = E(p >= 2 ? kWord : kNone, Line(true, "LD", q == 0 ? store[p] : load[p]));
                break;
            }
            case 3: e = E(kNone, Line(true, q == 0 ? "INC" : "DEC", kPair[p])); break;
            case 4: e = E(kNone, Line(true, "INC", kReg[y])); break;
            case 5: e = E(kNone, Line(true, "DEC", kReg[y])); break;
            case 6: e = E(kByte, Line(true, "LD", std::string(kReg[y]) + ",%02XH")); break;
            default: {
                static const char* const names[8] = {"RLCA", "RRCA", "RLA", "RRA", "DAA", "CPL", "SCF", "CCF"};
                e = E(kNone, Line(true, names[y]));
                break;
            }
            }
            break;
        case 1:
            // By the pattern of this block 0x76 would be LD (HL),(HL); the Z80 uses that code for
            // HALT, so it is tested first.
            if (op == 0x76) e = E(kNone, Line(true, "HALT"));
            else e = E(kNone, Line(true, "LD", std::string(kReg[y]) + "," + kReg[z]));
            break;
        case 2: e = E(kNone, Line(true, kAlu[y], AluOperands(y, kReg[z]))); break;
        default:
            switch (z) {
            case 0: e = E(kNone, Line(true, "RET", kCond[y])); break;
            case 1:
                if (q == 0) e = E(kNone, Line(true, "POP", kPairAF[p]));
                else if (p == 0) e = E(kNone, Line(true, "RET"));
                else if (p == 1) e = E(kNone, Line(true, "EXX"));
                else if (p == 2) e = E(kNone, Line(true, "JP", "(HL)"));
                else e = E(kNone, Line(true, "LD", "SP,HL"));
                break;
            case 2: e = E(kWord, Line(true, "JP", std::string(kCond[y]) + ",%04XH")); break;
            case 3:
                switch (y) {
                case 0: e = E(kWord, Line(true, "JP", "%04XH")); break;
                // 0xCB: a prefix has no text of its own, as the instruction is described by
                // another table.
                case 1: e = E(kPrefix, ""); break;
                case 2: e = E(kByte, Line(true, "OUT", "(%02XH),A")); break;
                case 3: e = E(kByte, Line(true, "IN", "A,(%02XH)")); break;
                case 4: e = E(kNone, Line(true, "EX", "HL,(SP)")); break;
                case 5: e = E(kNone, Line(true, "EX", "DE,HL")); break;
                case 6: e = E(kNone, Line(true, "DI")); break;
                default: e = E(kNone, Line(true, "EI")); break;
                }
                break;
            case 4: e = E(kWord, Line(true, "CALL", std::string(kCond[y]) + ",%04XH")); break;
            case 5:
                // With q 1, p 0 is the plain CALL, and p 1, 2 and 3 are the prefixes 0xDD, 0xED
                // and 0xFD.
                if (q == 0) e = E(kNone, Line(true, "PUSH", kPairAF[p]));
                else if (p == 0) e = E(kWord, Line(true, "CALL", "%04XH"));
                else e = E(kPrefix, "");
                break;
            case 6: e = E(kByte, Line(true, kAlu[y], AluOperands(y, "%02XH"))); break;
            default: {
                char vec[8];
                // The restart address is fixed by the opcode, so it goes into the text now and the
                // entry takes no operand: 0xFF has y 7 and gives "RST 38H".
                snprintf(vec, sizeof vec, "%02XH", y * 8);
                e = E(kNone, Line(true, "RST", vec));
                break;
            }
            }
            break;
        }
    }
    return t;
}

Table BuildCB() {
    Table t;
    for (int op = 0; op < 256; ++op) {
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        if (x == 0) {
            // Rotation 6, SLL, is the undocumented one, so 0x30 yields "+SLL  B".
            t[op] = E(kP_None, Line(y != 6, kRot[y], kReg[z]));
        } else {
            static const char* const names[4] = {"", "BIT", "RES", "SET"};
            // Here y is a bit number, not a register: 0x7E is x 1, y 7, z 6 and gives "BIT
            // 7,(HL)". The empty name for x 0 is not reached.
            t[op] = E(kP_None, Line(true, names[x], std::to_string(y) + "," + kReg[z]));
        }
    }
    return t;
}

// The IX or IY table: the documented index instructions, the undocumented register-half forms,
// and the prefix byte alone for every other code.
Table BuildIndex(const std::string& xy) {
    Table t;
    // %+d prints the displacement with its sign, as in (IX+5) or (IX-3), so it must be passed as a
    // signed int.
    const std::string ind = "(" + xy + "%+d)";
    const std::string hi = xy + "H", lo = xy + "L";
    // Turns register codes 4 and 5 into the index register's halves and leaves the others alone.
    // Callers keep code 6 away from it, since that would give (HL) instead of the indexed operand.
    auto half = [&](int r) -> std::string {
        if (r == 4) return hi;
        if (r == 5) return lo;
        return kReg[r];
    };
    // This fill has to come first: the assignments below overwrite the codes that the prefix
    // really changes, and the rest keep this line.
    for (int op = 0; op < 256; ++op) t[op] = E(kP_Data1, "+DB   %02XH");
    for (int p = 0; p < 4; ++p) {
        // The prefix replaces HL on both sides, so 0x29 is ADD IX,IX and not ADD IX,HL.
        const char* rr = p == 2 ? xy.c_str() : kPair[p];
        t[0x09 + 16 * p] = E(kP_None, Line(true, "ADD", xy + "," + rr));
    }
    t[0x21] = E(kP_Word, Line(true, "LD", xy + ",%04XH"));
    t[0x22] = E(kP_Word, Line(true, "LD", "(%04XH)," + xy));
    t[0x23] = E(kP_None, Line(true, "INC", xy));
    t[0x2A] = E(kP_Word, Line(true, "LD", xy + ",(%04XH)"));
    t[0x2B] = E(kP_None, Line(true, "DEC", xy));
    t[0x34] = E(kP_Indexed, Line(true, "INC", ind));
    t[0x35] = E(kP_Indexed, Line(true, "DEC", ind));
    // Two values are needed here, the displacement first and then the byte, in the order of the
    // conversions.
    t[0x36] = E(kP_IndexedByte, Line(true, "LD", ind + ",%02XH"));
    // Codes 4 and 5 give 0x24 to 0x26 for the high half and 0x2C to 0x2E for the low half.
    for (int r = 4; r <= 5; ++r) {
        t[0x04 + 8 * r] = E(kP_None, Line(false, "INC", half(r)));
        t[0x05 + 8 * r] = E(kP_None, Line(false, "DEC", half(r)));
        t[0x06 + 8 * r] = E(kP_Byte, Line(false, "LD", half(r) + ",%02XH"));
    }
    for (int y = 0; y < 8; ++y) {
        for (int z = 0; z < 8; ++z) {
            const int op = 0x40 | (y << 3) | z;
            // HALT does not involve HL, so it keeps the prefix-byte line.
            if (op == 0x76) continue;
            if (z == 6) {
                // Beside an indexed operand H and L stay the real registers, so kReg is used and
                // not half: DD 66 is LD H,(IX+d).
                t[op] = E(kP_Indexed, Line(true, "LD", std::string(kReg[y]) + "," + ind));
            } else if (y == 6) {
                t[op] = E(kP_Indexed, Line(true, "LD", ind + "," + kReg[z]));
            } else if (y == 4 || y == 5 || z == 4 || z == 5) {
                // Reached only when at least one side is a half. Pairs without one, such as LD
                // B,C, keep the prefix-byte line.
                t[op] = E(kP_None, Line(false, "LD", half(y) + "," + half(z)));
            }
        }
        t[0x86 + 8 * y] = E(kP_Indexed, Line(true, kAlu[y], AluOperands(y, ind)));
        t[0x84 + 8 * y] = E(kP_None, Line(false, kAlu[y], AluOperands(y, hi)));
        t[0x85 + 8 * y] = E(kP_None, Line(false, kAlu[y], AluOperands(y, lo)));
    }
    // No text here: DD CB and FD CB instructions have tables of their own, made by BuildIndexCB.
    t[0xCB] = E(kP_IndexCB, "");
    t[0xE1] = E(kP_None, Line(true, "POP", xy));
    t[0xE3] = E(kP_None, Line(true, "EX", xy + ",(SP)"));
    t[0xE5] = E(kP_None, Line(true, "PUSH", xy));
    t[0xE9] = E(kP_None, Line(true, "JP", "(" + xy + ")"));
    t[0xF9] = E(kP_None, Line(true, "LD", "SP," + xy));
    return t;
}

Table BuildED() {
    Table t;
    // Codes that the steps below do not replace are shown as two data bytes.
    for (int op = 0; op < 256; ++op) t[op] = E(kP_Data2, "+DB   %02XH,%02XH");
    for (int op = 0x40; op < 0x80; ++op) {
        const int y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
        switch (z) {
        case 0:
            t[op] = E(kP_None, y == 6 ? Line(false, "IN", "F,(C)") : Line(true, "IN", std::string(kReg[y]) + ",(C)"));
            break;
        case 1:
            // ED 71 puts 0 on the port, which is what the CPU core does as well.
            t[op] = E(kP_None, y == 6 ? Line(false, "OUT", "(C),0") : Line(true, "OUT", std::string("(C),") + kReg[y]));
            break;
        case 2: t[op] = E(kP_None, Line(true, q == 0 ? "SBC" : "ADC", std::string("HL,") + kPair[p])); break;
        case 3:
            // The HL forms, ED 63 and ED 6B, carry the '+' mark; the main table has shorter ones
            // at 0x22 and 0x2A.
            t[op] = E(kP_Word, q == 0 ? Line(p != 2, "LD", std::string("(%04XH),") + kPair[p])
                                      : Line(p != 2, "LD", std::string(kPair[p]) + ",(%04XH)"));
            break;
        case 4: t[op] = E(kP_None, Line(op == 0x44, "NEG")); break;
        // Odd y gives RETI and even y RETN. Only 0x45 and 0x4D are unmarked; the repeats, such as
        // 0x5D, get a '+'.
        case 5: t[op] = E(kP_None, Line(op == 0x45 || op == 0x4D, y & 1 ? "RETI" : "RETN")); break;
        case 6: {
            static const char* const mode[8] = {"0", "0", "1", "2", "0", "0", "1", "2"};
            // The mode repeats every four codes, so 0x4E is shown as "+IM   0" beside the
            // documented 0x46.
            t[op] = E(kP_None, Line(op == 0x46 || op == 0x56 || op == 0x5E, "IM", mode[y]));
            break;
        }
        default: {
            static const char* const names[8] = {"LD   I,A", "LD   R,A", "LD   A,I", "LD   A,R", "RRD", "RLD"};
            // These names come already spaced, so only the mark column is added. The test also
            // keeps the two null names, for 0x77 and 0x7F, from being used; those codes stay data
            // bytes.
            if (y < 6) t[op] = E(kP_None, std::string(" ") + names[y]);
            break;
        }
        }
    }
    static const char* const block[4][4] = {
        {"LDI", "CPI", "INI", "OUTI"},
        {"LDD", "CPD", "IND", "OUTD"},
        {"LDIR", "CPIR", "INIR", "OTIR"},
        {"LDDR", "CPDR", "INDR", "OTDR"},
    };
    // Rows are eight codes apart and use only the first four: row 2, column 3 is 0xB3, OTIR.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) t[0xA0 + row * 8 + col] = E(kP_None, Line(true, block[row][col]));
    return t;
}

Table BuildIndexCB(const std::string& xy) {
    Table t;
    const std::string ind = "(" + xy + "%+d)";
    for (int op = 0; op < 256; ++op) {
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        static const char* const names[4] = {"", "BIT", "RES", "SET"};
        // BIT is tested before the z check because all eight z values show the same memory
        // operand, with only z 6 unmarked. For the other groups, a z other than 6 gives a line of
        // data bytes.
        if (x == 1) t[op] = E(kP_Indexed, Line(z == 6, "BIT", std::to_string(y) + "," + ind));
        else if (z != 6) t[op] = E(kP_Data2, "+DB   %02XH,%02XH,%02XH,%02XH");
        else if (x == 0) t[op] = E(kP_Indexed, Line(y != 6, kRot[y], ind));
        else t[op] = E(kP_Indexed, Line(true, names[x], std::to_string(y) + "," + ind));
    }
    return t;
}

}  // namespace

const Tables& GetTables() {
    // The first call builds the tables, and other threads calling meanwhile wait for it.
    // Afterwards they are const, so references to entries can be kept while the program runs.
    static const Tables tables = [] {
        Tables t;
        t.main = BuildMain();
        t.cb = BuildCB();
        t.dd = BuildIndex("IX");
        t.fd = BuildIndex("IY");
        t.ed = BuildED();
        t.ddcb = BuildIndexCB("IX");
        t.fdcb = BuildIndexCB("IY");
        return t;
    }();
    return tables;
}

}  // namespace z80dis
