// Strict reading and writing of save-state values for the peripheral devices and the sub-CPU.
#pragma once

#include <cstddef>
#include <string>

#include "core/types.h"

class cIni;

namespace perdoko {

// Reads "%d" or "0x%X" text into out when the key is present and the value lies in [lo, hi];
// false when present but malformed or out of range. A missing key leaves out unchanged.
bool GetRanged(const cIni* ini, const char* section, const char* key, long long& out, long long lo, long long hi);

template <class T>
bool GetRangedAs(const cIni* ini, const char* section, const char* key, T& out, long long lo, long long hi) {
    long long v = static_cast<long long>(out);
    if (!GetRanged(ini, section, key, v, lo, hi)) return false;
    out = static_cast<T>(v);
    return true;
}

// "Yes"/"No" (GetFlag also takes the other spellings cIni::GetBool knows); a missing or
// unrecognised value leaves out unchanged.
bool PutFlag(cIni* ini, const char* section, const char* key, bool value);
void GetFlag(const cIni* ini, const char* section, const char* key, bool& out);

// "%02X" per byte.
std::string ToHex(const BYTE* data, size_t size);
// Exactly size * 2 hexadecimal digits into data; false (data untouched) otherwise.
bool FromHex(const std::string& text, BYTE* data, size_t size);

bool HasKey(const cIni* ini, const char* section, const char* key);

}  // namespace perdoko
