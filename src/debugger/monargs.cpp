/*
 * Cuts a command line into words and gives each a set of class bits plus a value, which the
 * commands test to accept or refuse an argument. Classify tries a number first, then the keywords,
 * then the symbol table. A word that fits none of them keeps its text, so a command can still use
 * it as a file name or a search text.
 */
#include "debugger/monargs.h"

#include <cerrno>
#include <cstdlib>

#include "debugger/symbols.h"

namespace monitor {
namespace {

struct Keyword {
    const char* lower;
    const char* upper;
    int cls;
    int value;
};

// "pc" stands here twice, as a register and as an action. Both entries must keep the same value,
// 7, because Classify merges their classes but holds one value.
const Keyword kKeywords[] = {
    {"af", "AF", ARG_REGISTER, 0},           {"bc", "BC", ARG_REGISTER, 1},
    {"de", "DE", ARG_REGISTER, 2},           {"hl", "HL", ARG_REGISTER, 3},
    {"ix", "IX", ARG_REGISTER, 4},           {"iy", "IY", ARG_REGISTER, 5},
    {"sp", "SP", ARG_REGISTER, 6},           {"pc", "PC", ARG_REGISTER, 7},
    {"af'", "AF'", ARG_REGISTER, 8},         {"bc'", "BC'", ARG_REGISTER, 9},
    {"de'", "DE'", ARG_REGISTER, 10},        {"hl'", "HL'", ARG_REGISTER, 11},
    {"i", "I", ARG_REGISTER, 12},            {"r", "R", ARG_REGISTER, 13},
    {"iff", "IFF", ARG_REGISTER, 14},        {"im", "IM", ARG_REGISTER, 15},
    {"halt", "HALT", ARG_REGISTER, 16},      {"pc", "PC", ARG_ACTION, KW_PC},
    {"read", "READ", ARG_ACTION, KW_READ},   {"write", "WRITE", ARG_ACTION, KW_WRITE},
    {"in", "IN", ARG_ACTION, KW_IN},         {"out", "OUT", ARG_ACTION, KW_OUT},
    {"clear", "CLEAR", ARG_ACTION, KW_CLEAR}, {"call", "CALL", ARG_STEP_OPTION, KW_CALL},
    {"jp", "JP", ARG_STEP_OPTION, KW_JP},    {"rep", "REP", ARG_STEP_OPTION, KW_REP},
    {"all", "ALL", ARG_STEP_OPTION, KW_ALL},
};

}  // namespace

std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size() && words.size() < kMaxWords) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

bool ParseNumber(std::string_view word, long long* value) {
    if (word.empty() || word[0] == ' ' || word[0] == '\t') return false;
    const std::string text(word);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno == ERANGE || end == text.c_str() || *end != '\0') return false;
    // strtoll would take leading blanks and a lone "0x"; neither is a number here.
    if (text.find_first_of(" \t\n\v\f\r") != std::string::npos) return false;
    *value = v;
    return true;
}

int NumberClass(long long value) {
    // Negative numbers pass as bytes and addresses because the commands cut them to size: -1
    // becomes FFH or FFFFH.
    if (value < 0) return ARG_BYTE | ARG_ADDRESS | ARG_NUMBER;
    if (value <= 0xFF) return ARG_BYTE | ARG_ADDRESS | ARG_NONNEGATIVE | ARG_NUMBER;
    if (value <= 0xFFFF) return ARG_ADDRESS | ARG_NONNEGATIVE | ARG_NUMBER;
    return ARG_NONNEGATIVE | ARG_NUMBER;
}

Argument Classify(const std::string& word, const SymbolTable* symbols) {
    Argument a;
    a.text = word;
    const bool hash = !word.empty() && word[0] == '#';
    const std::string_view rest = std::string_view(word).substr(hash ? 1 : 0);
    long long v = 0;
    if (ParseNumber(rest, &v)) {
        a.value = v;
        // "#16" gets ARG_COUNT alone, without ARG_NUMBER or ARG_ADDRESS, so a count cannot be
        // taken for a value. "#0" is bad.
        if (hash) a.cls = v > 0 ? ARG_COUNT : ARG_BAD;
        else a.cls = NumberClass(v);
        return a;
    }
    if (hash) {
        a.cls = ARG_BAD;
        return a;
    }
    for (const Keyword& k : kKeywords) {
        // Just the two spellings match: "af" and "AF" are keywords, "Af" is not.
        if (rest == k.lower || rest == k.upper) {
            a.cls |= k.cls;
            a.value = k.value;
        }
    }
    // Keywords win over symbols, so a symbol named "hl" cannot be reached by name.
    if (a.cls) return a;
    if (symbols) {
        if (auto s = symbols->Find(rest)) {
            a.value = *s;
            // The symbol's value sets its class, so a symbol at 0041H is also accepted where a
            // byte is needed.
            a.cls = NumberClass(*s);
            return a;
        }
    }
    a.cls = ARG_BAD;
    return a;
}

const char* RegisterName(int value) {
    for (const Keyword& k : kKeywords)
        if (k.cls == ARG_REGISTER && k.value == value) return k.upper;
    return "";
}

}  // namespace monitor
