/*
 * Turns the bytes at an address into one listing line. The first byte picks an entry of the main
 * table; a prefix byte leads on to a second table, and DD CB or FD CB to a third. The entry's type
 * tells which operand bytes to read and how long the instruction is, and its format becomes the
 * mnemonic. DumpBytes needs that length, so it runs last and the mnemonic is appended after it.
 */
#include "debugger/disasm.h"

#include <cstdarg>
#include <cstdio>

#include "debugger/symbols.h"
#include "debugger/z80tables.h"

namespace {

// Formats one of the tables' own formats (never outside text).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer results are cut to 95 characters. Symbol names do not pass through here.
    char buf[96];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string FormatEntry(const std::string& format, int a) { return Format(format.c_str(), a); }
std::string FormatEntry(const std::string& format, int a, int b) { return Format(format.c_str(), a, b); }
std::string FormatEntry(const std::string& format, int a, int b, int c, int d) {
    return Format(format.c_str(), a, b, c, d);
}
#pragma GCC diagnostic pop

bool NamesTarget(const std::string& format, bool relative) {
    // A word that is neither in parentheses nor a jump or call target stays a number, even if a
    // symbol has that value.
    return relative || format.find("JP") != std::string::npos || format.find("CALL") != std::string::npos ||
           format.find("(%04XH)") != std::string::npos;
}

}  // namespace

std::string Z80Disassembler::WithWord(const std::string& format, uint16_t value, bool relative) const {
    if (symbols_ && NamesTarget(format, relative)) {
        if (const std::string* name = symbols_->NameOf(value)) {
            std::string f = format;
            const size_t at = f.find("%04XH");
            // The name replaces the five characters of the placeholder and the result is not
            // formatted again, so a '%' in a name does no harm.
            if (at != std::string::npos) return f.replace(at, 5, *name);
        }
    }
    return FormatEntry(format, value);
}

void Z80Disassembler::DumpBytes(std::string* text, uint16_t address, int count) const {
    *text = Format("%04X ", address);
    if (count < 1 || count > 4) {
        *text += "Internal Error -";
        return;
    }
    for (int i = 0; i < count; ++i) *text += Format("%02X", At(address, i));
    // Bytes and padding together fill 9 columns after the 5 of the address: 4 bytes take 8 and
    // leave one space.
    text->append(static_cast<size_t>(9 - 2 * count), ' ');
}

int Z80Disassembler::Disasm(std::string* text, uint16_t address) const {
    using namespace z80dis;
    const Tables& t = GetTables();
    const uint8_t b0 = At(address, 0);
    const Entry& main = t.main[b0];
    std::string mnemonic;
    int length = 0;
    switch (main.type) {
    case kNone: mnemonic = main.format, length = 1; break;
    case kByte: mnemonic = FormatEntry(main.format, At(address, 1)), length = 2; break;
    case kWord: mnemonic = WithWord(main.format, At(address, 1) | (At(address, 2) << 8), false), length = 3; break;
    case kRelative: {
        // The displacement counts from the next instruction: FE (-2) at 8000H gives 8000H + 2 - 2
        // = 8000H. The cast wraps at 64K.
        const uint16_t target = static_cast<uint16_t>(address + 2 + static_cast<int8_t>(At(address, 1)));
        mnemonic = WithWord(main.format, target, true);
        length = 2;
        break;
    }
    default: {
        const Table* table = b0 == 0xCB ? &t.cb : b0 == 0xDD ? &t.dd : b0 == 0xED ? &t.ed : b0 == 0xFD ? &t.fd : nullptr;
        if (!table) {
            DumpBytes(text, address, 2);
            *text += " - Internal Error ! - ";
            return 2;
        }
        const uint8_t b1 = At(address, 1);
        const Entry& e = (*table)[b1];
        const int disp = static_cast<int8_t>(At(address, 2));
        switch (e.type) {
        case kP_None: mnemonic = e.format, length = 2; break;
        case kP_Byte: mnemonic = FormatEntry(e.format, At(address, 2)), length = 3; break;
        case kP_Word: mnemonic = WithWord(e.format, At(address, 2) | (At(address, 3) << 8), false), length = 4; break;
        case kP_Indexed: mnemonic = FormatEntry(e.format, disp), length = 3; break;
        case kP_IndexedByte: mnemonic = FormatEntry(e.format, disp, At(address, 3)), length = 4; break;
        case kP_Data2: mnemonic = FormatEntry(e.format, b0, b1), length = 2; break;
        // Length 1 consumes the prefix alone, so the next line starts at the byte after it.
        case kP_Data1: mnemonic = FormatEntry(e.format, b0), length = 1; break;
        case kP_IndexCB: {
            // The displacement comes before the final opcode here, so the fourth byte is the table
            // index.
            const Entry& x = (b0 == 0xDD ? t.ddcb : t.fdcb)[At(address, 3)];
            if (x.type == kP_Indexed) mnemonic = FormatEntry(x.format, disp);
            else if (x.type == kP_Data2) mnemonic = FormatEntry(x.format, b0, b1, At(address, 2), At(address, 3));
            else mnemonic = " - Internal Error - ";
            length = 4;
            break;
        }
        default:
            DumpBytes(text, address, 1);
            *text += " - Internal Error - ";
            return 1;
        }
        break;
    }
    }
    DumpBytes(text, address, length);
    *text += mnemonic;
    return length;
}
