// Reading and writing of single save-state values, under which the device sections of
// dokosection.h are built. Reads follow one rule: a missing key leaves the value unchanged and
// succeeds; a present key that is malformed or out of range fails and leaves the value
// unchanged (GetFlag alone ignores a spelling it does not know).
#pragma once

#include <cstddef>
#include <string>

#include "base/types.h"

class cIni;

namespace doko {

// "%d" or "0x%X" text (a leading 0 reads as octal) into out when it is a number in [lo, hi]
// and nothing else; out is untouched otherwise.
bool ParseRanged(const std::string& text, long long& out, long long lo, long long hi);

// Reads "%d" or "0x%X" text into out when the key is present and the value lies in [lo, hi].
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

// The entry as ToHex text, and back through FromHex when the key is present.
bool PutHex(cIni* ini, const char* section, const char* key, const BYTE* data, size_t size);
bool GetHex(const cIni* ini, const char* section, const char* key, BYTE* data, size_t size);

bool HasKey(const cIni* ini, const char* section, const char* key);

// The key cSche's event records are saved under: "Event%08X".
std::string EventKey(int id);
bool HasEventRecord(const cIni* ini, const char* section, int id);

}  // namespace doko
