// The monitor's command words and how each argument is classified.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class SymbolTable;

namespace monitor {

// Bits of an argument's class.
enum ArgClass {
    ARG_NONE = 0,
    ARG_BAD = 0x01,
    ARG_BYTE = 0x02,
    ARG_ADDRESS = 0x04,
    ARG_NONNEGATIVE = 0x08,
    ARG_NUMBER = 0x10,
    ARG_COUNT = 0x80,
    ARG_REGISTER = 0x400,
    ARG_ACTION = 0x800,
    ARG_STEP_OPTION = 0x4000,
};

// Keyword values beyond the registers (0-16, see MonitorRegister).
enum KeywordValue {
    KW_PC = 7,
    KW_READ = 17,
    KW_WRITE,
    KW_IN,
    KW_OUT,
    KW_CLEAR,
    KW_CALL,
    KW_JP,
    KW_REP,
    KW_ALL,
};

struct Argument {
    int cls = ARG_NONE;
    long long value = 0;
    std::string text;
};

constexpr int kMaxWords = 8;

// Splits at runs of spaces; words past the eighth are dropped.
std::vector<std::string> SplitWords(std::string_view line);

// A whole word as a number with automatic base (0x hexadecimal, leading 0 octal, else decimal).
bool ParseNumber(std::string_view word, long long* value);

// The class of a number by its range.
int NumberClass(long long value);

// Classifies one word: '#' and a positive number is a count, a number is classed by its range,
// a keyword by its groups, a symbol's name as its value; anything else is unusable.
Argument Classify(const std::string& word, const SymbolTable* symbols);

// The keyword's upper-case register name ("AF'", "IFF"), or "".
const char* RegisterName(int value);

}  // namespace monitor
