// Build-time generator of the built-in resources:
//   resgen fonts <half-width PCF.gz> <full-width PCF.gz> <fonth12.png> <fontz12.png>
//   resgen icons <output folder>
// The font images are laid out in fixed cells (half-width 6x12: column = code & 7F,
// row = code bit 7; full-width 12x12: column = JIS second byte - 20H, row = first byte - 20H).
// The icons are painted here and written as ICO files holding one 48x48 and one 32x32 image.
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool ReadGzip(const char* path, std::vector<uint8_t>& out) {
    gzFile f = gzopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = n == 0;
    gzclose(f);
    return ok && !out.empty();
}

// Minimal reader of the PCF bitmap font format: metrics, bitmaps, encodings, accelerators.
class PcfFont {
public:
    struct Glyph {
        int left = 0, right = 0, width = 0, ascent = 0, descent = 0;
        uint32_t offset = 0;
    };

    bool Load(const std::vector<uint8_t>& data) {
        d_ = &data;
        if (data.size() < 8 || data[0] != 1 || data[1] != 'f' || data[2] != 'c' || data[3] != 'p')
            return false;
        uint32_t count = U32(4, false);
        size_t metrics = 0, bitmaps = 0, encodings = 0, accel = 0;
        for (uint32_t i = 0; i < count; ++i) {
            size_t e = 8 + i * 16;
            if (e + 16 > data.size()) return false;
            uint32_t type = U32(e, false), offset = U32(e + 12, false);
            if (type == (1u << 2)) metrics = offset;
            if (type == (1u << 3)) bitmaps = offset;
            if (type == (1u << 5)) encodings = offset;
            if (type == (1u << 8) || (type == (1u << 1) && !accel)) accel = offset;
        }
        if (!metrics || !bitmaps || !encodings) return false;
        return ReadMetrics(metrics) && ReadBitmaps(bitmaps) && ReadEncodings(encodings) &&
               ReadAccel(accel);
    }

    int Ascent() const { return ascent_; }

    // Index of the glyph for a code (byte1 << 8 | byte2), or -1 when the font has none.
    int GlyphIndex(int code) const {
        int b1 = code >> 8, b2 = code & 0xFF;
        if (b1 < min1_ || b1 > max1_ || b2 < min2_ || b2 > max2_) return -1;
        size_t i = size_t(b1 - min1_) * (max2_ - min2_ + 1) + (b2 - min2_);
        if (i >= index_.size() || index_[i] == 0xFFFF || index_[i] >= glyphs_.size()) return -1;
        return index_[i];
    }

    const Glyph& GetGlyph(int i) const { return glyphs_[i]; }

    // Ink test of one dot of a glyph, x from the glyph's left bearing, y from its top.
    bool Ink(const Glyph& g, int x, int y) const {
        int w = g.right - g.left;
        int stride = ((w + 7) / 8 + pad_ - 1) / pad_ * pad_;
        size_t base = bitmap_data_ + g.offset + size_t(y) * stride;
        int byte = x / 8;
        if (unit_ > 1 && msb_bytes_ != msb_bits_) byte = (byte / unit_) * unit_ + (unit_ - 1 - byte % unit_);
        size_t at = base + byte;
        if (at >= d_->size()) return false;
        uint8_t v = (*d_)[at];
        int bit = x % 8;
        return msb_bits_ ? (v >> (7 - bit)) & 1 : (v >> bit) & 1;
    }

private:
    uint32_t U32(size_t at, bool msb) const {
        if (at + 4 > d_->size()) return 0;
        const uint8_t* p = d_->data() + at;
        return msb ? (uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3])
                   : (uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]);
    }
    uint16_t U16(size_t at, bool msb) const {
        if (at + 2 > d_->size()) return 0;
        const uint8_t* p = d_->data() + at;
        return msb ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    }
    static bool Msb(uint32_t format) { return (format & 4) != 0; }

    bool ReadMetrics(size_t at) {
        uint32_t format = U32(at, false);
        bool msb = Msb(format);
        if (format & 0x100) {
            int n = U16(at + 4, msb);
            for (int i = 0; i < n; ++i) {
                size_t p = at + 6 + size_t(i) * 5;
                if (p + 5 > d_->size()) return false;
                const uint8_t* b = d_->data() + p;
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

    bool ReadBitmaps(size_t at) {
        uint32_t format = U32(at, false);
        bool msb = Msb(format);
        pad_ = 1 << (format & 3);
        unit_ = 1 << ((format >> 4) & 3);
        msb_bytes_ = msb;
        msb_bits_ = (format & 8) != 0;
        uint32_t n = U32(at + 4, msb);
        if (n != glyphs_.size()) return false;
        for (uint32_t i = 0; i < n; ++i) glyphs_[i].offset = U32(at + 8 + size_t(i) * 4, msb);
        bitmap_data_ = at + 8 + size_t(n) * 4 + 16;
        return bitmap_data_ <= d_->size();
    }

    bool ReadEncodings(size_t at) {
        uint32_t format = U32(at, false);
        bool msb = Msb(format);
        min2_ = U16(at + 4, msb);
        max2_ = U16(at + 6, msb);
        min1_ = U16(at + 8, msb);
        max1_ = U16(at + 10, msb);
        if (max2_ < min2_ || max1_ < min1_) return false;
        size_t n = size_t(max2_ - min2_ + 1) * (max1_ - min1_ + 1);
        for (size_t i = 0; i < n; ++i) index_.push_back(U16(at + 14 + i * 2, msb));
        return true;
    }

    bool ReadAccel(size_t at) {
        if (!at) {
            for (const Glyph& g : glyphs_) ascent_ = std::max(ascent_, g.ascent);
            return true;
        }
        uint32_t format = U32(at, false);
        ascent_ = int32_t(U32(at + 12, Msb(format)));
        return true;
    }

    const std::vector<uint8_t>* d_ = nullptr;
    std::vector<Glyph> glyphs_;
    std::vector<uint16_t> index_;
    int min1_ = 0, max1_ = 0, min2_ = 0, max2_ = 0;
    int pad_ = 1, unit_ = 1;
    bool msb_bytes_ = true, msb_bits_ = true;
    size_t bitmap_data_ = 0;
    int ascent_ = 0;
};

// Draws the glyph of `code` into the cell whose top-left dot is (cx, cy).
void PutGlyph(const PcfFont& font, int code, QImage& img, int cx, int cy, int cw, int ch, uchar ink) {
    int gi = font.GlyphIndex(code);
    if (gi < 0) return;
    const PcfFont::Glyph& g = font.GetGlyph(gi);
    int top = font.Ascent() - g.ascent;
    for (int y = 0; y < g.ascent + g.descent; ++y) {
        int py = top + y;
        if (py < 0 || py >= ch) continue;
        for (int x = 0; x < g.right - g.left; ++x) {
            int px = g.left + x;
            if (px < 0 || px >= cw) continue;
            if (font.Ink(g, x, y)) img.scanLine(cy + py)[cx + px] = ink;
        }
    }
}

int MakeFonts(const char* half_pcf, const char* full_pcf, const char* half_png, const char* full_png) {
    std::vector<uint8_t> hd, fd;
    PcfFont half, full;
    if (!ReadGzip(half_pcf, hd) || !half.Load(hd)) {
        std::fprintf(stderr, "resgen: cannot read the font %s\n", half_pcf);
        return 1;
    }
    if (!ReadGzip(full_pcf, fd) || !full.Load(fd)) {
        std::fprintf(stderr, "resgen: cannot read the font %s\n", full_pcf);
        return 1;
    }

    QImage himg(192 * 6, 2 * 12, QImage::Format_Grayscale8);
    himg.fill(0);
    for (int code = 0x21; code <= 0xFF; ++code)
        PutGlyph(half, code, himg, (code & 0x7F) * 6, (code >> 7) * 12, 6, 12, 0xFF);

    QImage zimg(96 * 12, 96 * 12, QImage::Format_Indexed8);
    zimg.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    zimg.fill(0);
    for (int b1 = 0x21; b1 <= 0x7E; ++b1)
        for (int b2 = 0x21; b2 <= 0x7E; ++b2)
            PutGlyph(full, b1 << 8 | b2, zimg, (b2 - 0x20) * 12, (b1 - 0x20) * 12, 12, 12, 1);

    if (!himg.save(half_png, "PNG") || !zimg.save(full_png, "PNG")) {
        std::fprintf(stderr, "resgen: cannot write the font images\n");
        return 1;
    }
    return 0;
}

struct IconStyle {
    QColor body, edge, keys, accent;
    bool floppy;     // a drive slot on the front
    bool cartridge;  // a cartridge slot on top
};

// A keyboard computer seen slightly from above, painted on a 48x48 grid and scaled.
QImage PaintIcon(const IconStyle& st, int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);

    // Body: a wedge, thin at the front.
    QPainterPath body;
    body.moveTo(3, 38);
    body.lineTo(45, 38);
    body.lineTo(42, 14);
    body.lineTo(6, 14);
    body.closeSubpath();
    p.setPen(QPen(st.edge, 1.2));
    p.setBrush(st.body);
    p.drawPath(body);
    p.setBrush(st.body.darker(130));
    p.drawRect(QRectF(3, 38, 42, 5));

    // Cartridge slot at the back.
    if (st.cartridge) {
        p.setPen(Qt::NoPen);
        p.setBrush(st.edge);
        p.drawRect(QRectF(27, 16, 12, 2.5));
    }
    // Key rows.
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 4; ++row) {
        double y = 20.5 + row * 4.2;
        double inset = 8.5 - row * 0.6;
        int keys = 10;
        double w = (48 - 2 * inset) / keys;
        for (int k = 0; k < keys; ++k) {
            p.setBrush((row == 0 && k < 5) ? st.accent : st.keys);
            p.drawRoundedRect(QRectF(inset + k * w + 0.4, y, w - 0.8, 3.2), 0.6, 0.6);
        }
    }
    // Space bar.
    p.setBrush(st.keys);
    p.drawRoundedRect(QRectF(15, 36.2 - 0.5, 18, 1.9), 0.5, 0.5);
    // Drive slot on the front edge.
    if (st.floppy) {
        p.setBrush(QColor(20, 20, 20));
        p.drawRect(QRectF(30, 39.5, 12, 1.6));
        p.setBrush(QColor(60, 200, 60));
        p.drawRect(QRectF(7, 39.7, 2, 1.2));
    }
    p.end();
    return img;
}

QByteArray PngData(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

void Put16(std::string& s, unsigned v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// ICO container whose entries are PNG images.
bool WriteIco(const std::string& path, const std::vector<QImage>& images) {
    std::string out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, unsigned(images.size()));
    std::vector<QByteArray> pngs;
    for (const QImage& img : images) pngs.push_back(PngData(img));
    uint32_t offset = 6 + 16 * uint32_t(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        out += char(images[i].width() & 0xFF);
        out += char(images[i].height() & 0xFF);
        out += char(0);  // no colour table
        out += char(0);
        Put16(out, 1);   // planes
        Put16(out, 32);  // bits per pixel
        Put32(out, uint32_t(pngs[i].size()));
        Put32(out, offset);
        offset += uint32_t(pngs[i].size());
    }
    for (const QByteArray& png : pngs) out.append(png.constData(), size_t(png.size()));
    std::ofstream f(path, std::ios::binary);
    f.write(out.data(), std::streamsize(out.size()));
    return bool(f);
}

int MakeIcons(const std::string& folder) {
    struct Item {
        const char* name;
        IconStyle style;
    } items[] = {
        {"PC-6001.ico", {QColor(226, 220, 200), QColor(110, 104, 90), QColor(70, 70, 76), QColor(200, 60, 50), false, true}},
        {"PC-6001mk2.ico", {QColor(60, 62, 70), QColor(20, 20, 24), QColor(210, 210, 214), QColor(230, 140, 40), false, true}},
        {"PC-6601.ico", {QColor(236, 236, 232), QColor(120, 120, 126), QColor(80, 84, 96), QColor(60, 120, 200), true, true}},
    };
    for (const Item& it : items) {
        if (!WriteIco(folder + "/" + it.name, {PaintIcon(it.style, 48), PaintIcon(it.style, 32)})) {
            std::fprintf(stderr, "resgen: cannot write %s\n", it.name);
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "fonts" && argc == 6) return MakeFonts(argv[2], argv[3], argv[4], argv[5]);
    if (mode == "icons" && argc == 3) return MakeIcons(argv[2]);
    std::fprintf(stderr,
                 "usage: resgen fonts <half.pcf.gz> <full.pcf.gz> <fonth12.png> <fontz12.png>\n"
                 "       resgen icons <folder>\n");
    return 2;
}
