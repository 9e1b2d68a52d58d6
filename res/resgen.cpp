// Build-time generator of the built-in resources:
//   resgen fonts <half-width PCF.gz> <full-width PCF.gz> <fonth12.png> <fontz12.png>
//   resgen icons <output folder>
// The font images are laid out in fixed cells (half-width 6x12: column = code & 7F,
// row = code bit 7; full-width 12x12: column = JIS second byte - 20H, row = first byte - 20H).
// The icons are painted here and written as ICO files holding one 48x48 and one 32x32 image.
#include "pcf.h"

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
        {"PC-6001.ico",
         {QColor(226, 220, 200), QColor(110, 104, 90), QColor(70, 70, 76), QColor(200, 60, 50), false, true}},
        {"PC-6001mk2.ico",
         {QColor(60, 62, 70), QColor(20, 20, 24), QColor(210, 210, 214), QColor(230, 140, 40), false, true}},
        {"PC-6601.ico",
         {QColor(236, 236, 232), QColor(120, 120, 126), QColor(80, 84, 96), QColor(60, 120, 200), true, true}},
        {"PC-6001mk2SR.ico",
         {QColor(36, 36, 40), QColor(10, 10, 12), QColor(200, 200, 206), QColor(220, 60, 60), false, true}},
        {"PC-6601SR.ico",
         {QColor(40, 42, 48), QColor(12, 12, 16), QColor(190, 194, 204), QColor(220, 60, 60), true, true}},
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
