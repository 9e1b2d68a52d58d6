/*
 * Keeps names and their 16-bit values in two maps, one for each direction of lookup. LoadFile
 * reads a file and gives its text to ParseListing, which tries ParseLine on each line and passes
 * the hits to Add. Add has to change both maps together, or Find and NameOf would disagree.
 */
#include "debugger/symbols.h"

#include <cctype>

#include "base/pathutil.h"
#include "base/regularfile.h"

namespace {

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@'; }
bool IsNameChar(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$' || c == '?'; }
// Counting '\r' as blank lets lines with CR LF endings parse, since ParseListing cuts at '\n'
// alone.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void SkipBlanks(std::string_view s, size_t& i) {
    while (i < s.size() && IsBlank(s[i])) ++i;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Digits in a base, the whole text; at most 16 bits.
bool ParseDigits(std::string_view digits, int base, uint16_t* value) {
    if (digits.empty()) return false;
    unsigned long v = 0;
    for (char c : digits) {
        const int d = DigitValue(c);
        if (d >= base) return false;
        v = v * base + d;
        // Checking after each digit keeps v small enough that the next multiplication cannot
        // overflow, however long the text is.
        if (v > 0xFFFF) return false;
    }
    *value = static_cast<uint16_t>(v);
    return true;
}

bool ParseValue(std::string_view s, uint16_t* value) {
    if (s.empty()) return false;
    if (s[0] == '$' || s[0] == '#') return ParseDigits(s.substr(1), 16, value);
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return ParseDigits(s.substr(2), 16, value);
    const char last = s.back();
    // The suffix is tested before decimal, so 10H is 16 and 0ABCDH is ABCDH; without it, 10 is
    // ten.
    if (last == 'h' || last == 'H') return ParseDigits(s.substr(0, s.size() - 1), 16, value);
    if (!std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return ParseDigits(s, 10, value);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool SymbolTable::ParseLine(std::string_view line, std::string* name, uint16_t* value) {
    size_t i = 0;
    SkipBlanks(line, i);
    const size_t name_start = i;
    if (i >= line.size() || !IsNameStart(line[i])) return false;
    while (i < line.size() && IsNameChar(line[i])) ++i;
    const std::string_view n = line.substr(name_start, i - name_start);
    if (n.size() > kMaxNameLength) return false;
    if (i < line.size() && line[i] == ':') ++i;
    if (i >= line.size() || !IsBlank(line[i])) return false;
    SkipBlanks(line, i);
    if (line.size() - i < 3 || !EqualsNoCase(line.substr(i, 3), "equ")) return false;
    i += 3;
    if (i >= line.size() || !IsBlank(line[i])) return false;
    SkipBlanks(line, i);
    const size_t value_start = i;
    while (i < line.size() && !IsBlank(line[i]) && line[i] != ';') ++i;
    uint16_t v = 0;
    if (!ParseValue(line.substr(value_start, i - value_start), &v)) return false;
    SkipBlanks(line, i);
    // Anything but a comment after the value rejects the line, so "X EQU 5 + 1" is skipped and not
    // read as 5. The outputs are written only past this point, so a failed parse leaves them
    // untouched.
    if (i < line.size() && line[i] != ';') return false;
    *name = std::string(n);
    *value = v;
    return true;
}

int SymbolTable::ParseListing(std::string_view text) {
    int added = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string name;
        uint16_t value = 0;
        if (ParseLine(text.substr(pos, end - pos), &name, &value)) {
            Add(name, value);
            ++added;
        }
        pos = end + 1;
    }
    return added;
}

bool SymbolTable::LoadFile(const std::string& path, std::string* error) {
    std::string text;
    const FileReadStatus status = ReadRegularFile(ToHostEncoding(path), kMaxFileSize, text);
    if (status != FileReadStatus::Ok) {
        *error = "cannot read the symbol file " + path + ": " + FileReadStatusText(status);
        return false;
    }
    SymbolTable loaded;
    if (loaded.ParseListing(text) == 0) {
        *error = "no NAME EQU value line in the symbol file " + path;
        return false;
    }
    // The file is merged into the table: names already known take the new value and the others
    // stay. Both failures return earlier, leaving the table as it was.
    for (const auto& [name, value] : loaded.by_name_) Add(name, value);
    return true;
}

void SymbolTable::Add(const std::string& name, uint16_t value) {
    auto it = by_name_.find(name);
    if (it != by_name_.end()) {
        // A redefined name must lose its old reverse entry. If FOO goes from 10H to 20H,
        // NameOf(10H) would otherwise still answer FOO. The loop has to stop after erase, which
        // invalidates v.
        auto range = by_value_.equal_range(it->second);
        for (auto v = range.first; v != range.second; ++v) {
            if (v->second == name) {
                by_value_.erase(v);
                break;
            }
        }
        it->second = value;
    } else {
        by_name_.emplace(name, value);
    }
    by_value_.emplace(value, name);
}

void SymbolTable::Clear() {
    by_name_.clear();
    by_value_.clear();
}

// The fallback scans the names in map order and takes the first match: with Foo and foo both
// defined, FOO finds Foo, as capitals sort first.
std::optional<uint16_t> SymbolTable::Find(std::string_view name) const {
    auto it = by_name_.find(std::string(name));
    if (it != by_name_.end()) return it->second;
    for (const auto& [n, v] : by_name_)
        if (EqualsNoCase(n, name)) return v;
    return std::nullopt;
}

// Names sharing a value are not sorted within by_value_, hence the search for the smallest. The
// pointer refers to the stored name, so it must not be used after that symbol is added again or
// the table is cleared.
const std::string* SymbolTable::NameOf(uint16_t value) const {
    auto range = by_value_.equal_range(value);
    const std::string* best = nullptr;
    for (auto it = range.first; it != range.second; ++it)
        if (!best || it->second < *best) best = &it->second;
    return best;
}
