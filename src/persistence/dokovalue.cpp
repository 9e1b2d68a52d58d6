/*
 * Converts numbers and byte blocks to and from entry text. Both parsers check the whole text
 * before writing their output, so the caller's old value survives a rejected one.
 */
#include "persistence/dokovalue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "persistence/ini.h"

namespace doko {

bool ParseRanged(const std::string& text, long long& out, long long lo, long long hi) {
    if (text.empty()) return false;
    const char* b = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would reject a good
    // number.
    errno = 0;
    const long long v = std::strtoll(b, &end, 0);
    // end == b means no number was found; a leftover character rejects text such as 12x.
    if (errno != 0 || end == b || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

std::string ToHex(const BYTE* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(size * 2);
    for (size_t i = 0; i < size; i++) {
        s.push_back(digits[data[i] >> 4]);
        s.push_back(digits[data[i] & 15]);
    }
    return s;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

bool FromHex(const std::string& text, BYTE* data, size_t size) {
    if (text.size() != size * 2) return false;
    for (char c : text)
        if (HexDigit(c) < 0) return false;
    // For example, 3F becomes 3 << 4 | 15 = 63.
    for (size_t i = 0; i < size; i++)
        data[i] = static_cast<BYTE>(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
    return true;
}

bool PutHex(cIni* ini, const char* section, const char* key, const BYTE* data, size_t size) {
    // Hex digits hold no ';' or quote, so PutEntry's parsing keeps the value whole.
    return PutEntry(ini, section, nullptr, key, "%s", ToHex(data, size).c_str());
}

std::string EventKey(int id) {
    char key[16];
    std::snprintf(key, sizeof(key), "Event%08X", static_cast<unsigned>(id));
    return key;
}

}  // namespace doko
