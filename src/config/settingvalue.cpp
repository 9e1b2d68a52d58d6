/*
 * Converts a setting's text to an int, leaving the output untouched when the text is rejected.
 */
#include "config/settingvalue.h"

#include <climits>
#include <cstdlib>

bool ParseSettingNumber(const std::string& text, int& out) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') return false;
    char* end = nullptr;
    long long v = std::strtoll(begin, &end, 0);
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Rejects partial numbers: base 0 reads "080" as octal, stops after "0" and leaves "80".
    if (*end != '\0') return false;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    out = static_cast<int>(v);
    return true;
}
