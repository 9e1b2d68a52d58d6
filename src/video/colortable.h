// The default colours of the palette's configurable range 0..80 and the names of 16..80.
#pragma once

#include <cstdint>

struct ColorRGB {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const ColorRGB&) const = default;
};

constexpr int kColorTableSize = 81;   // colours 0..80
constexpr int kFirstNamedColor = 16;  // 16..80 are the emulated screen's, stored in the INI
constexpr int kLastNamedColor = 80;

// Table colour n; black for n outside 0..80.
ColorRGB DefaultColor(int n);
// 0xRRGGBB of DefaultColor(n).
uint32_t DefaultColorValue(int n);
// The colour's name ("MODE1 Set1 緑" ...) for 16..80, null otherwise.
const char* ColorName(int n);
