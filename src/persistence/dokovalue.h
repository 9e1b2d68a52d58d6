// Single save-state values, under which the device sections of dokosection.h are built: the
// number and hex-run texts and the key of a scheduler event record.
#pragma once

#include <cstddef>
#include <string>

#include "base/types.h"

class cIni;

namespace doko {

// "%d" or "0x%X" text (a leading 0 reads as octal) into out when it is a number in [lo, hi]
// and nothing else; out is untouched otherwise.
bool ParseRanged(const std::string& text, long long& out, long long lo, long long hi);

// "%02X" per byte.
std::string ToHex(const BYTE* data, size_t size);
// Exactly size * 2 hexadecimal digits into data; false (data untouched) otherwise.
bool FromHex(const std::string& text, BYTE* data, size_t size);

// The entry as ToHex text.
bool PutHex(cIni* ini, const char* section, const char* key, const BYTE* data, size_t size);

// The key cSche's event records are saved under: "Event%08X".
std::string EventKey(int id);

}  // namespace doko
