/*
 * Holds the built-in colours as one constant table and answers lookups by colour number.
 * DefaultColor is the bounds-checked way to the RGB values, and DefaultColorValue packs its result
 * into one integer. ColorName reads the same table but within the narrower range of named colours.
 * Nothing here changes at run time, so the functions can be called in any order and from several
 * threads.
 */
#include "video/colortable.h"

namespace {

// An entry keeps value and name side by side, so the two cannot drift apart when one is edited.
// The name is null for colours 0 to 15.
struct ColorEntry {
    ColorRGB rgb;
    const char* name;
};

// The position in the table is the colour number; the trailing comments only repeat it. The screen
// renderer uses these numbers directly, for example 41 to 64 for the artifact colours and 65 to 80
// for the mkII, so entries must not be moved or inserted in between. Equal values under several
// numbers are intended to stay separate entries: 17, 21 and 29 are the same green with different
// names. An entry too many fails to compile, but a missing one silently leaves a black, nameless
// colour at the end.
const ColorEntry kColors[kColorTableSize] = {
    {{0x00, 0x00, 0x00}, nullptr},                   // 0
    {{0x00, 0x00, 0x80}, nullptr},                   // 1
    {{0x00, 0x80, 0x00}, nullptr},                   // 2
    {{0x00, 0x80, 0x80}, nullptr},                   // 3
    {{0x80, 0x00, 0x00}, nullptr},                   // 4
    {{0x80, 0x00, 0x80}, nullptr},                   // 5
    {{0x80, 0x80, 0x00}, nullptr},                   // 6
    {{0x80, 0x80, 0x80}, nullptr},                   // 7
    {{0xC0, 0xC0, 0xC0}, nullptr},                   // 8
    {{0x00, 0x00, 0xFF}, nullptr},                   // 9
    {{0x00, 0xFF, 0x00}, nullptr},                   // 10
    {{0x00, 0xFF, 0xFF}, nullptr},                   // 11
    {{0xFF, 0x00, 0x00}, nullptr},                   // 12
    {{0xFF, 0x00, 0xFF}, nullptr},                   // 13
    {{0xFF, 0xFF, 0x00}, nullptr},                   // 14
    {{0xFF, 0xFF, 0xFF}, nullptr},                   // 15
    {{0x1E, 0x1E, 0x1E}, "MODE1,2 黒(ボーダー)"},    // 16
    {{0x32, 0xEE, 0x0F}, "MODE1 Set1 緑"},           // 17
    {{0x04, 0x6A, 0x04}, "MODE1 Set1 深緑"},         // 18
    {{0xFC, 0x64, 0x23}, "MODE1 Set2 橙"},           // 19
    {{0xB4, 0x06, 0x04}, "MODE1 Set2 深橙"},         // 20
    {{0x32, 0xEE, 0x0F}, "MODE2 緑"},                // 21
    {{0xEA, 0xE0, 0x04}, "MODE2 黄"},                // 22
    {{0x44, 0x0A, 0xF4}, "MODE2 青"},                // 23
    {{0xE2, 0x06, 0x0C}, "MODE2 赤"},                // 24
    {{0xD6, 0xD0, 0xF6}, "MODE2 白"},                // 25
    {{0x34, 0xBA, 0xEC}, "MODE2 シアン"},            // 26
    {{0xF4, 0x0A, 0xF4}, "MODE2 マゼンタ"},          // 27
    {{0xFC, 0x5A, 0x04}, "MODE2 橙"},                // 28
    {{0x32, 0xEE, 0x0F}, "MODE3 Set1 緑"},           // 29
    {{0xEA, 0xE0, 0x04}, "MODE3 Set1 黄"},           // 30
    {{0x44, 0x0A, 0xF4}, "MODE3 Set1 青"},           // 31
    {{0xE2, 0x06, 0x0C}, "MODE3 Set1 赤"},           // 32
    {{0xD6, 0xD0, 0xF6}, "MODE3 Set2 白"},           // 33
    {{0x34, 0xBA, 0xEC}, "MODE3 Set2 シアン"},       // 34
    {{0xF4, 0x0A, 0xF4}, "MODE3 Set2 マゼンタ"},     // 35
    {{0xFC, 0x5A, 0x04}, "MODE3 Set2 橙"},           // 36
    {{0x04, 0x6A, 0x04}, "MODE4 Set1 深緑"},         // 37
    {{0x53, 0xF2, 0x37}, "MODE4 Set1 緑"},           // 38
    {{0x1E, 0x1E, 0x1E}, "MODE4 Set2 黒"},           // 39
    {{0xE0, 0xFF, 0xD0}, "MODE4 Set2 白"},           // 40
    {{0x92, 0x52, 0x0D}, "MODE4 Set1 にじみ 赤"},    // 41
    {{0x1C, 0xCA, 0x79}, "MODE4 Set1 にじみ 青"},    // 42
    {{0x78, 0x3C, 0x5F}, "MODE4 Set1 にじみ 桃"},    // 43
    {{0x50, 0xBE, 0x50}, "MODE4 Set1 にじみ 緑"},    // 44
    {{0x51, 0xC0, 0x0E}, "MODE4 Set1 にじみ 明赤"},  // 45
    {{0x45, 0x82, 0x09}, "MODE4 Set1 にじみ 暗赤"},  // 46
    {{0x15, 0xDD, 0x2F}, "MODE4 Set1 にじみ 明青"},  // 47
    {{0x0E, 0x9C, 0x32}, "MODE4 Set1 にじみ 暗青"},  // 48
    {{0x71, 0xD2, 0x0F}, "MODE4 Set1 にじみ 明桃"},  // 49
    {{0x34, 0x84, 0x26}, "MODE4 Set1 にじみ 暗桃"},  // 50
    {{0x46, 0xC8, 0x3C}, "MODE4 Set1 にじみ 明緑"},  // 51
    {{0x04, 0x91, 0x2F}, "MODE4 Set1 にじみ 暗緑"},  // 52
    {{0xFF, 0x30, 0x00}, "MODE4 Set2 にじみ 赤"},    // 53
    {{0x26, 0xC9, 0xFF}, "MODE4 Set2 にじみ 青"},    // 54
    {{0xFF, 0x00, 0xEC}, "MODE4 Set2 にじみ 桃"},    // 55
    {{0x26, 0xFF, 0x5C}, "MODE4 Set2 にじみ 緑"},    // 56
    {{0xFF, 0x8C, 0x40}, "MODE4 Set2 にじみ 明赤"},  // 57
    {{0x96, 0x2D, 0x00}, "MODE4 Set2 にじみ 暗赤"},  // 58
    {{0x77, 0xCF, 0xFF}, "MODE4 Set2 にじみ 明青"},  // 59
    {{0x1E, 0x50, 0x96}, "MODE4 Set2 にじみ 暗青"},  // 60
    {{0xFF, 0x40, 0x83}, "MODE4 Set2 にじみ 明桃"},  // 61
    {{0x97, 0x00, 0x69}, "MODE4 Set2 にじみ 暗桃"},  // 62
    {{0x77, 0xFF, 0xA7}, "MODE4 Set2 にじみ 明緑"},  // 63
    {{0x1E, 0x97, 0x64}, "MODE4 Set2 にじみ 暗緑"},  // 64
    {{0x14, 0x14, 0x14}, "mk2〜 透明(黒)"},          // 65
    {{0xFF, 0xAC, 0x00}, "mk2〜 橙"},                // 66
    {{0x00, 0xFF, 0xAC}, "mk2〜 青緑"},              // 67
    {{0xAC, 0xFF, 0x00}, "mk2〜 黄緑"},              // 68
    {{0xAC, 0x00, 0xFF}, "mk2〜 青紫"},              // 69
    {{0xFF, 0x00, 0xAC}, "mk2〜 赤紫"},              // 70
    {{0x00, 0xAC, 0xFF}, "mk2〜 空色"},              // 71
    {{0xAC, 0xAC, 0xAC}, "mk2〜 灰色"},              // 72
    {{0x14, 0x14, 0x14}, "mk2〜 黒"},                // 73
    {{0xFF, 0x00, 0x00}, "mk2〜 赤"},                // 74
    {{0x00, 0xFF, 0x00}, "mk2〜 緑"},                // 75
    {{0xFF, 0xFF, 0x00}, "mk2〜 黄"},                // 76
    {{0x00, 0x00, 0xFF}, "mk2〜 青"},                // 77
    {{0xFF, 0x00, 0xFF}, "mk2〜 マゼンタ"},          // 78
    {{0x00, 0xFF, 0xFF}, "mk2〜 シアン"},            // 79
    {{0xFF, 0xFF, 0xFF}, "mk2〜 白"},                // 80
};

}  // namespace

// Both bounds are tested before the table is touched, so a negative number is harmless. The black
// returned outside the range equals colour 0, so a caller cannot tell the two apart.
ColorRGB DefaultColor(int n) { return n >= 0 && n < kColorTableSize ? kColors[n].rgb : ColorRGB{}; }

uint32_t DefaultColorValue(int n) {
    ColorRGB c = DefaultColor(n);
    // Red lands in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, with the top byte zero.
    // Colour 19, stored as FC 64 23, becomes 0xFC6423. An out-of-range number gives 0.
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

// The test uses the named range, not the table size, so kLastNamedColor must stay below
// kColorTableSize. The pointer refers to a string literal: it stays valid for the whole run and
// must not be freed.
const char* ColorName(int n) { return n >= kFirstNamedColor && n <= kLastNamedColor ? kColors[n].name : nullptr; }
