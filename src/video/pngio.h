// PNG reading and writing over libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An image of 8-bit pixels (palette indices or gray levels), as the fonts are stored.
struct Image8 {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;    // width x height, row by row
    std::vector<uint32_t> palette;  // 0x00RRGGBB entries, empty for gray images
};

class VSurface;
struct VRect;

// Writes the surface (or the part of it inside rect) as a PNG file: 8-bit surfaces as a
// palette image with their 256 colours, 16- and 24-bit surfaces as 8-bit RGB; compression
// level 9, every filter. False when the file cannot be written (nothing is left behind).
bool SavePng(const std::string& path, const VSurface& surface, const VRect* rect = nullptr);

// Reads an 8-bit (gray or palette) PNG file; false when the file is missing, not a
// PNG, damaged or of another depth.
bool LoadPng8(const std::string& path, Image8& out);
