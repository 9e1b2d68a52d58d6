// Strict parsing of save-state values for the memory device.
#pragma once

#include <cstddef>
#include <string>

#include "core/types.h"

class cIni;

namespace memdoko {

inline constexpr const char* Section = "MEMORY";

// Reads an integer key ("%d" or "0x%X") into out when present and within [lo, hi]; false
// when present but malformed or out of range. A missing key leaves out unchanged.
bool GetRangedInt(const cIni* ini, const char* key, int& out, int lo, int hi);

// "%02X" pairs of the bytes.
std::string ToHex(const BYTE* data, size_t size);
// Exactly size * 2 hexadecimal digits into data; false (data untouched) otherwise.
bool FromHex(const std::string& text, BYTE* data, size_t size);

}  // namespace memdoko
