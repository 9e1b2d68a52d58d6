/*
 * Turns the bytes of a bitmap font into a glyph list, a code-to-glyph index and the layout of the
 * dot rows. Load finds the tables by their offsets and hands each to its own reader, and these
 * fill the members that GlyphIndex and Ink use later. The dots are not unpacked: Ink picks single
 * bits out of the loaded bytes through d_.
 */
#include "pcf.h"

#include <zlib.h>

#include <algorithm>

bool ReadGzip(const char* path, std::vector<uint8_t>& out) {
    gzFile f = gzopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    // gzread gives 0 at the end of the data and a negative number on an error, so a stream that
    // breaks off midway is refused, though `out` keeps what was read.
    bool ok = n == 0;
    gzclose(f);
    return ok && !out.empty();
}

bool PcfFont::Load(const std::vector<uint8_t>& data) {
    d_ = &data;
    glyphs_.clear();
    index_.clear();
    if (data.size() < 8 || data[0] != 1 || data[1] != 'f' || data[2] != 'c' || data[3] != 'p') return false;
    uint32_t count = U32(4, false);
    size_t metrics = 0, bitmaps = 0, encodings = 0, accel = 0;
    for (uint32_t i = 0; i < count; ++i) {
        size_t e = 8 + size_t(i) * 16;
        // Also ends the loop early when a damaged header claims a huge count.
        if (e + 16 > data.size()) return false;
        uint32_t type = U32(e, false), offset = U32(e + 12, false);
        if (type == (1u << 2)) metrics = offset;
        if (type == (1u << 3)) bitmaps = offset;
        if (type == (1u << 5)) encodings = offset;
        // Type bit 8 wins over bit 1 in whichever order the two entries come.
        if (type == (1u << 8) || (type == (1u << 1) && !accel)) accel = offset;
    }
    // Offset 0 is the file header itself, so it can stand for "no such table"; only the
    // accelerators may be absent.
    if (!metrics || !bitmaps || !encodings) return false;
    // The order matters: ReadBitmaps checks its count against the glyphs from ReadMetrics, and
    // ReadAccel may fall back on their ascents.
    return ReadMetrics(metrics) && ReadBitmaps(bitmaps) && ReadEncodings(encodings) && ReadAccel(accel);
}

bool PcfFont::LoadFile(const char* path) {
    // ReadGzip appends, so an earlier font's bytes must go first.
    own_.clear();
    return ReadGzip(path, own_) && Load(own_);
}

int PcfFont::GlyphIndex(int code) const {
    int b1 = code >> 8, b2 = code & 0xFF;
    if (b1 < min1_ || b1 > max1_ || b2 < min2_ || b2 > max2_) return -1;
    // Row by row: with both ranges 21H-7EH, code 3022H gives 15 * 94 + 1 = 1411.
    size_t i = size_t(b1 - min1_) * (max2_ - min2_ + 1) + (b2 - min2_);
    if (i >= index_.size() || index_[i] == 0xFFFF || index_[i] >= glyphs_.size()) return -1;
    return index_[i];
}

bool PcfFont::Ink(const Glyph& g, int x, int y) const {
    int w = g.right - g.left;
    // Rows are padded to pad_ bytes: 12 dots need 2 bytes, which pad_ = 4 makes 4.
    int stride = ((w + 7) / 8 + pad_ - 1) / pad_ * pad_;
    size_t base = bitmap_data_ + g.offset + size_t(y) * stride;
    int byte = x / 8;
    // Differing byte and bit orders mean each unit is stored reversed: with unit_ = 4, byte 1 is
    // found at 2.
    if (unit_ > 1 && msb_bytes_ != msb_bits_) byte = (byte / unit_) * unit_ + (unit_ - 1 - byte % unit_);
    size_t at = base + byte;
    if (at >= d_->size()) return false;
    uint8_t v = (*d_)[at];
    int bit = x % 8;
    return msb_bits_ ? (v >> (7 - bit)) & 1 : (v >> bit) & 1;
}

uint32_t PcfFont::U32(size_t at, bool msb) const {
    if (at + 4 > d_->size()) return 0;
    const uint8_t* p = d_->data() + at;
    return msb ? (uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3])
               : (uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]);
}

uint16_t PcfFont::U16(size_t at, bool msb) const {
    if (at + 2 > d_->size()) return 0;
    const uint8_t* p = d_->data() + at;
    return msb ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

bool PcfFont::ReadMetrics(size_t at) {
    uint32_t format = U32(at, false);
    bool msb = Msb(format);
    if (format & 0x100) {
        int n = U16(at + 4, msb);
        for (int i = 0; i < n; ++i) {
            size_t p = at + 6 + size_t(i) * 5;
            if (p + 5 > d_->size()) return false;
            const uint8_t* b = d_->data() + p;
            // Compressed metrics are unsigned bytes biased by 80H, so 86H means 6.
            glyphs_.push_back({b[0] - 0x80, b[1] - 0x80, b[2] - 0x80, b[3] - 0x80, b[4] - 0x80, 0});
        }
    } else {
        uint32_t n = U32(at + 4, msb);
        for (uint32_t i = 0; i < n; ++i) {
            size_t p = at + 8 + size_t(i) * 12;
            if (p + 12 > d_->size()) return false;
            glyphs_.push_back({int16_t(U16(p, msb)), int16_t(U16(p + 2, msb)), int16_t(U16(p + 4, msb)),
                               int16_t(U16(p + 6, msb)), int16_t(U16(p + 8, msb)), 0});
        }
    }
    return !glyphs_.empty();
}

bool PcfFont::ReadBitmaps(size_t at) {
    uint32_t format = U32(at, false);
    bool msb = Msb(format);
    pad_ = 1 << (format & 3);
    unit_ = 1 << ((format >> 4) & 3);
    msb_bytes_ = msb;
    msb_bits_ = (format & 8) != 0;
    uint32_t n = U32(at + 4, msb);
    if (n != glyphs_.size()) return false;
    for (uint32_t i = 0; i < n; ++i) glyphs_[i].offset = U32(at + 8 + size_t(i) * 4, msb);
    // The 16 bytes skipped are four bitmap sizes, one for each possible padding.
    bitmap_data_ = at + 8 + size_t(n) * 4 + 16;
    return bitmap_data_ <= d_->size();
}

bool PcfFont::ReadEncodings(size_t at) {
    uint32_t format = U32(at, false);
    bool msb = Msb(format);
    min2_ = U16(at + 4, msb);
    max2_ = U16(at + 6, msb);
    min1_ = U16(at + 8, msb);
    max1_ = U16(at + 10, msb);
    // Keeps both factors of n at 1 or more.
    if (max2_ < min2_ || max1_ < min1_) return false;
    size_t n = size_t(max2_ - min2_ + 1) * (max1_ - min1_ + 1);
    for (size_t i = 0; i < n; ++i) index_.push_back(U16(at + 14 + i * 2, msb));
    return true;
}

bool PcfFont::ReadAccel(size_t at) {
    if (!at) {
        // Without the table, the tallest glyph sets the ascent.
        for (const Glyph& g : glyphs_) ascent_ = std::max(ascent_, g.ascent);
        return true;
    }
    uint32_t format = U32(at, false);
    ascent_ = int32_t(U32(at + 12, Msb(format)));
    return true;
}
