// Small console fonts for the tests: blank images of the real layout with a few marked
// glyphs, written as PNG files and loaded as the shared fonts.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/test_util.h"
#include "video/jfont.h"
#include "video/pngio.h"
#include "video/vsurface.h"

namespace console_fonts {

// The dot (x, y) of a glyph cell that the fonts mark as ink.
constexpr int kDotX = 1, kDotY = 2;

// Half-width 6 x 12 cells with the ink dot in the glyphs of 'A' and C1H; full-width 12 x 12
// cells with the dot in JIS 217CH (Shift-JIS 819CH) and the dot plus 6 dots to the right
// (the glyph's right half) in the same cell.
inline void Load(const testutil::TempDir& dir) {
    VSurface half, full;
    ASSERT_TRUE(half.InitSurface(192 * 6, 2 * 12, 8));
    ASSERT_TRUE(full.InitSurface(96 * 12, 96 * 12, 8));
    half.Fill(0);
    full.Fill(0);
    half.PSet(('A' & 0x7F) * 6 + kDotX, 0 * 12 + kDotY, 1);
    half.PSet((0xC1 & 0x7F) * 6 + kDotX, 1 * 12 + kDotY, 1);
    full.PSet(0x5C * 12 + kDotX, 0x01 * 12 + kDotY, 1);
    full.PSet(0x5C * 12 + kDotX + 6, 0x01 * 12 + kDotY, 1);
    const std::string h = dir.path() + "fonth12.png", z = dir.path() + "fontz12.png";
    ASSERT_TRUE(SavePng(h, half));
    ASSERT_TRUE(SavePng(z, full));
    ASSERT_TRUE(JFont::OpenFont(z, h));
    ASSERT_EQ(JFont::HalfCellWidth(), 6);
    ASSERT_EQ(JFont::CellHeight(), 12);
}

}  // namespace console_fonts
