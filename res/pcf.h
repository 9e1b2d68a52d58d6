// Minimal reader of the PCF bitmap font format (metrics, bitmaps, encodings, accelerators),
// as shipped gzip-compressed by the X11 misc font packages. Plain C++ and zlib, so that the
// build-time generators can share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads a whole gzip-compressed (or plain) file; false when it cannot be read or is empty.
bool ReadGzip(const char* path, std::vector<uint8_t>& out);

class PcfFont {
public:
    struct Glyph {
        int left = 0, right = 0, width = 0, ascent = 0, descent = 0;
        uint32_t offset = 0;
    };

    // Parses a font held in `data`; the vector must stay alive while the font is used.
    bool Load(const std::vector<uint8_t>& data);
    // Reads and parses a .pcf.gz file; the font keeps its own copy of the data.
    bool LoadFile(const char* path);

    int Ascent() const { return ascent_; }

    // Index of the glyph for a code (byte1 << 8 | byte2), or -1 when the font has none.
    int GlyphIndex(int code) const;

    const Glyph& GetGlyph(int i) const { return glyphs_[i]; }

    // Ink test of one dot of a glyph, x from the glyph's left bearing, y from its top.
    bool Ink(const Glyph& g, int x, int y) const;

private:
    uint32_t U32(size_t at, bool msb) const;
    uint16_t U16(size_t at, bool msb) const;
    static bool Msb(uint32_t format) { return (format & 4) != 0; }

    bool ReadMetrics(size_t at);
    bool ReadBitmaps(size_t at);
    bool ReadEncodings(size_t at);
    bool ReadAccel(size_t at);

    std::vector<uint8_t> own_;
    const std::vector<uint8_t>* d_ = nullptr;
    std::vector<Glyph> glyphs_;
    std::vector<uint16_t> index_;
    int min1_ = 0, max1_ = 0, min2_ = 0, max2_ = 0;
    int pad_ = 1, unit_ = 1;
    bool msb_bytes_ = true, msb_bits_ = true;
    size_t bitmap_data_ = 0;
    int ascent_ = 0;
};
