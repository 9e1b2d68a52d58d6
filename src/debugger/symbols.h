// Symbols from an assembler listing: the "NAME EQU value" lines that pasmo and z80asm write.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class SymbolTable {
public:
    static constexpr size_t kMaxFileSize = 16 * 1024 * 1024;
    static constexpr size_t kMaxNameLength = 63;

    // Adds every symbol line of the text; other lines are skipped. Returns the symbols added.
    int ParseListing(std::string_view text);
    // Reads and parses a file; false with a message when it cannot be read, is too large or
    // holds no symbol.
    bool LoadFile(const std::string& path, std::string* error);

    void Add(const std::string& name, uint16_t value);
    void Clear();
    bool Empty() const { return by_name_.empty(); }
    size_t Size() const { return by_name_.size(); }

    // Exact name, then the name without regard to ASCII case.
    std::optional<uint16_t> Find(std::string_view name) const;
    // The first name (alphabetically) with this value, or null.
    const std::string* NameOf(uint16_t value) const;

    // One line "NAME EQU value": the value written as 1234, 0ABCDH, $ABCD, 0xABCD or #ABCD, a
    // colon after the name allowed, the keyword in any case, a ';' comment after it.
    static bool ParseLine(std::string_view line, std::string* name, uint16_t* value);

private:
    std::map<std::string, uint16_t> by_name_;
    std::multimap<uint16_t, std::string> by_value_;
};
