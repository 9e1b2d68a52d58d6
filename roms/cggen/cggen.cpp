// Build-time generator of the non-program images of the test ROM kit:
//
//   cggen <output folder> <half-width 6x12 PCF.gz> <full-width 12x12 PCF.gz>
//         <full-width 16x16 PCF.gz> [--preview <folder>]
//
// Writes our own character generator images, laid out like the machines' CG ROMs, and
// placeholder kanji and voice images, with the file names and sizes the memory device loads:
//
//   CGROM60.60   1000H  256 characters x 16 lines, N60 text (12 lines used per row)
//   CGROM60S.60   400H   64 characters x 16 lines, the VDG's internal set (@, A-Z, ..., ?)
//   CGROM60.62/.66  2000H  characters 0-255 as CGROM60.60, 256-511 semigraphic-6 patterns
//   CGROM60m.62, CGROM66.66  2000H  characters 0-255 for 10-line N66 text rows,
//                                     256-511 2x4 block patterns (attribute bit 7)
//   KANJIROM.62/.66  8000H  1024 JIS level-1 kanji from 3021H on, 16x16: the left 8 dots of
//                           character n at n*16 + line, the right 8 dots at 4000H + n*16 + line
//   VOICEROM.62/.66  4000H  a signature text, the rest 00H (no phrase data)
//
// Every character slot is 16 bytes, one byte per dot line, bit 7 the leftmost dot. The
// character codes follow the machines' set: 00H blank, 01H-1FH the graphic symbols
// (calendar kanji, pi, box drawing, multiplication sign, size kanji), 20H-7EH JIS roman,
// 80H-85H card suits and circles, 86H-9FH and E0H-FDH hiragana, A1H-DFH JIS katakana.
// Letters come from the public-domain Shinonome fonts; box drawing, card suits and block
// patterns are drawn here. With --preview a PNG of each CG image is written as well.
#include "pcf.h"

#include <iconv.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSlot = 16;  // bytes per character in every CG image

// A monochrome dot image, row-major.
struct Bitmap {
    int w = 0, h = 0;
    std::vector<uint8_t> dots;
    Bitmap(int width, int height) : w(width), h(height), dots(size_t(width) * height, 0) {}
    bool Get(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && dots[size_t(y) * w + x]; }
    void Set(int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h) dots[size_t(y) * w + x] = 1;
    }
    bool RowInk(int y) const {
        for (int x = 0; x < w; ++x)
            if (Get(x, y)) return true;
        return false;
    }
};

// The glyph of `code` in a font cell of cw x ch dots, placed as the font's ascent says.
Bitmap FromPcf(const PcfFont& font, int code, int cw, int ch) {
    Bitmap b(cw, ch);
    int gi = font.GlyphIndex(code);
    if (gi < 0) return b;
    const PcfFont::Glyph& g = font.GetGlyph(gi);
    int top = font.Ascent() - g.ascent;
    for (int y = 0; y < g.ascent + g.descent; ++y)
        for (int x = 0; x < g.right - g.left; ++x)
            if (font.Ink(g, x, y)) b.Set(g.left + x, top + y);
    return b;
}

// Shrinks the w x h area at (sx, sy) to tw x th dots; every inked source dot inks the target
// dot it falls on, so thin strokes never vanish.
Bitmap Shrink(const Bitmap& src, int sx, int sy, int w, int h, int tw, int th) {
    Bitmap out(tw, th);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (src.Get(sx + x, sy + y)) out.Set(x * tw / w, y * th / h);
    return out;
}

// Fits a 12-line half-width glyph into `lines` lines (10 for the N66 text rows): the glyph is
// taken from line 1 (line 0 when it only uses 0-9); a glyph that still does not fit loses
// repeated dot lines from its middle, so descenders stay below the baseline and tall
// katakana keep their top.
Bitmap FitLines(Bitmap b, int lines) {
    if (b.h <= lines) return b;
    auto fits = [&](const Bitmap& g, int from) {
        for (int y = 0; y < g.h; ++y)
            if (g.RowInk(y) && (y < from || y >= from + lines)) return false;
        return true;
    };
    auto window = [&](const Bitmap& g, int from) {
        Bitmap out(g.w, lines);
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < g.w; ++x)
                if (g.Get(x, from + y)) out.Set(x, y);
        return out;
    };
    if (fits(b, 1)) return window(b, 1);
    if (fits(b, 0)) return window(b, 0);
    while (!fits(b, 1) && !fits(b, 0)) {
        // Remove the repeated line nearest the middle of the inked lines.
        int first = 0, last = b.h - 1;
        while (first < b.h && !b.RowInk(first)) ++first;
        while (last > first && !b.RowInk(last)) --last;
        int mid = (first + last) / 2, best = -1;
        for (int y = first + 1; y <= last; ++y) {
            bool same = true;
            for (int x = 0; x < b.w && same; ++x) same = b.Get(x, y) == b.Get(x, y - 1);
            if (same && (best < 0 || std::abs(y - mid) < std::abs(best - mid))) best = y;
        }
        if (best < 0) best = last;  // no repeated line: drop the lowest one
        b.dots.erase(b.dots.begin() + ptrdiff_t(best) * b.w, b.dots.begin() + ptrdiff_t(best + 1) * b.w);
        --b.h;
    }
    return window(b, fits(b, 1) ? 1 : 0);
}

// JIS X 0208 codes (row << 8 | cell, both 21H-7EH) of the characters of a UTF-8 text.
std::vector<int> JisCodes(const char* utf8) {
    std::vector<int> codes;
    iconv_t cd = iconv_open("EUC-JP", "UTF-8");
    if (cd == iconv_t(-1)) return codes;
    std::string in(utf8);
    std::vector<char> out(in.size() * 2 + 4);
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1)) return codes;
    for (const char* p = out.data(); p + 1 < op; p += 2)
        codes.push_back((uint8_t(p[0]) & 0x7F) << 8 | (uint8_t(p[1]) & 0x7F));
    return codes;
}

// Card suits, 7 x 7 dots.
const char* const kSuits[4][7] = {
    {"...#...", "..###..", ".#####.", "#######", "#######", "...#...", "..###.."},  // spade
    {".##.##.", "#######", "#######", "#######", ".#####.", "..###..", "...#..."},  // heart
    {"..###..", "..###..", "##.#.##", "#######", "##.#.##", "...#...", "..###.."},  // club
    {"...#...", "..###..", ".#####.", "#######", ".#####.", "..###..", "...#..."},  // diamond
};

// Pi; the full-width glyph does not survive shrinking.
const char* const kPi[7] = {"#######", ".#...#.", ".#...#.", ".#...#.", ".#...#.", ".#...#.", "#....##"};

// Box drawing arms.
enum : int { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

class CharSet {
public:
    CharSet(const PcfFont& half, const PcfFont& full) : half_(half), full_(full) {
        auto put = [&](int first, const char* utf8) {
            for (int c : JisCodes(utf8)) kanji_[first++] = c;
        };
        kanji_.fill(0);
        put(0x01, "月火水木金土日年円時分秒百千万");
        put(0x1C, "×大中小");
        put(0x84, "○●");
        put(0x86, "をぁぃぅぇぉゃゅょっ");
        put(0x91, "あいうえおかきくけこさしすせそ");
        put(0xE0, "たちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわん");
        const int box[11] = {kUp | kLeft | kRight,
                             kDown | kLeft | kRight,
                             kUp | kDown | kLeft,
                             kUp | kDown | kRight,
                             kUp | kDown | kLeft | kRight,
                             kUp | kDown,
                             kLeft | kRight,
                             kDown | kRight,
                             kDown | kLeft,
                             kUp | kRight,
                             kUp | kLeft};
        box_.fill(0);
        for (int i = 0; i < 11; ++i) box_[0x11 + i] = box[i];
        arrows_ = JisCodes("↑←");
    }

    bool Complete() const { return arrows_.size() == 2 && kanji_[0xFD] != 0 && kanji_[0x01] != 0; }

    // One character of the machine's set in a 16-byte slot with `lines` dot lines (12 or 10).
    std::array<uint8_t, kSlot> Char(int code, int lines) const {
        Bitmap cell(8, lines);
        if (box_[code]) {
            DrawBox(cell, box_[code]);
        } else if (code >= 0x80 && code <= 0x83) {
            DrawPattern(cell, kSuits[code - 0x80], lines == 12 ? 2 : 1);
        } else if (code == 0x10) {
            DrawPattern(cell, kPi, lines == 12 ? 3 : 2);
        } else if (kanji_[code]) {
            PutFull(cell, kanji_[code]);
        } else if ((code >= 0x21 && code <= 0x7E) || (code >= 0xA1 && code <= 0xDF)) {
            PutHalf(cell, code);
        }
        return Pack(cell);
    }

    // The VDG's internal set: index 0-1FH is 40H-5FH (with an up and a left arrow for 5EH
    // and 5FH), 20H-3FH is itself.
    std::array<uint8_t, kSlot> Internal(int index) const {
        Bitmap cell(8, 12);
        if (index == 0x1E || index == 0x1F)
            PutFull(cell, arrows_[index - 0x1E]);
        else
            PutHalf(cell, index < 0x20 ? 0x40 + index : index);
        return Pack(cell);
    }

    // Kanji 16 x 16 straight from the 16-dot font.
    static Bitmap Kanji16(const PcfFont& font, int jis) { return FromPcf(font, jis, 16, 16); }

private:
    void PutHalf(Bitmap& cell, int code) const {
        Bitmap g = FitLines(FromPcf(half_, code, 6, 12), cell.h);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < 6; ++x)
                if (g.Get(x, y)) cell.Set(x + 1, y);
    }
    // Full-width glyphs use columns 0-10 of their 12-dot cell; they are shrunk to 7 dots
    // (the eighth column stays blank as character spacing) and to 11 or 10 lines.
    void PutFull(Bitmap& cell, int jis) const {
        Bitmap g = FromPcf(full_, jis, 12, 12);
        Bitmap s = Shrink(g, 0, 0, 11, 12, 7, cell.h == 12 ? 11 : 10);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                if (s.Get(x, y)) cell.Set(x, y);
    }
    static void DrawBox(Bitmap& cell, int arms) {
        int cx = 3, cy = cell.h / 2 - 1;
        if (arms & kUp)
            for (int y = 0; y <= cy; ++y) cell.Set(cx, y);
        if (arms & kDown)
            for (int y = cy; y < cell.h; ++y) cell.Set(cx, y);
        if (arms & kLeft)
            for (int x = 0; x <= cx; ++x) cell.Set(x, cy);
        if (arms & kRight)
            for (int x = cx; x < 8; ++x) cell.Set(x, cy);
    }
    static void DrawPattern(Bitmap& cell, const char* const rows[7], int top) {
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if (rows[y][x] == '#') cell.Set(x, top + y);
    }

public:
    static std::array<uint8_t, kSlot> Pack(const Bitmap& cell) {
        std::array<uint8_t, kSlot> slot{};
        for (int y = 0; y < cell.h && y < kSlot; ++y)
            for (int x = 0; x < 8; ++x)
                if (cell.Get(x, y)) slot[y] |= uint8_t(0x80 >> x);
        return slot;
    }

private:
    const PcfFont& half_;
    const PcfFont& full_;
    std::array<int, 256> kanji_;
    std::array<int, 256> box_;
    std::vector<int> arrows_;
};

// Semigraphic-6 pattern p (bits 5-0) in a 12-line cell: three bands of four lines, bit 5 and
// 4 the left and right half of the top band, then 3/2, then 1/0.
std::array<uint8_t, kSlot> Semigraphic6(int p) {
    std::array<uint8_t, kSlot> slot{};
    for (int y = 0; y < 12; ++y) {
        int shift = 4 - (y / 4) * 2;
        uint8_t v = 0;
        if (p >> (shift + 1) & 1) v |= 0xF0;
        if (p >> shift & 1) v |= 0x0F;
        slot[y] = v;
    }
    return slot;
}

// 2 x 4 block pattern p (bit 7 top left, bit 6 top right, ..., bit 0 bottom right) in a
// 10-line cell; the bands are 3, 2, 3 and 2 lines high.
std::array<uint8_t, kSlot> Blocks2x4(int p) {
    static const int band[10] = {0, 0, 0, 1, 1, 2, 2, 2, 3, 3};
    std::array<uint8_t, kSlot> slot{};
    for (int y = 0; y < 10; ++y) {
        int shift = 6 - band[y] * 2;
        uint8_t v = 0;
        if (p >> (shift + 1) & 1) v |= 0xF0;
        if (p >> shift & 1) v |= 0x0F;
        slot[y] = v;
    }
    return slot;
}

using Image = std::vector<uint8_t>;

void PutSlot(Image& img, int index, const std::array<uint8_t, kSlot>& slot) {
    std::memcpy(img.data() + size_t(index) * kSlot, slot.data(), kSlot);
}

bool WriteFile(const std::string& path, const Image& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return bool(f);
}

// --- PNG preview (8-bit grey, written with zlib) ---------------------------------------------

void PutBE32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += char(v >> (i * 8) & 0xFF);
}

void PngChunk(std::string& out, const char* type, const std::string& body) {
    PutBE32(out, uint32_t(body.size()));
    std::string t = std::string(type, 4) + body;
    out += t;
    PutBE32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(t.data()), uInt(t.size()))));
}

bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& grey) {
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += char(0);  // filter: none
        raw.append(reinterpret_cast<const char*>(grey.data()) + size_t(y) * w, size_t(w));
    }
    uLongf zlen = compressBound(uLong(raw.size()));
    std::string z(zlen, '\0');
    if (compress(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()),
                 uLong(raw.size())) != Z_OK)
        return false;
    z.resize(zlen);
    std::string ihdr;
    PutBE32(ihdr, uint32_t(w));
    PutBE32(ihdr, uint32_t(h));
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, no filter, no interlace
    std::string out("\x89PNG\r\n\x1a\n", 8);
    PngChunk(out, "IHDR", ihdr);
    PngChunk(out, "IDAT", z);
    PngChunk(out, "IEND", "");
    std::ofstream f(path, std::ios::binary);
    f.write(out.data(), std::streamsize(out.size()));
    return bool(f);
}

// Characters in rows of 32, each slot shown with all 16 lines (lines past the character
// height in dark grey, so stray dots there stand out), magnified 3 times, on a grid.
bool WritePreview(const std::string& path, const Image& img, int lines) {
    const int cols = 32, scale = 3, cw = 8 * scale + 1, ch = kSlot * scale + 1;
    int chars = int(img.size() / kSlot), rows = (chars + cols - 1) / cols;
    int w = cols * cw + 1, h = rows * ch + 1;
    std::vector<uint8_t> grey(size_t(w) * h, 0x80);
    for (int c = 0; c < chars; ++c) {
        int ox = (c % cols) * cw + 1, oy = (c / cols) * ch + 1;
        for (int y = 0; y < kSlot * scale; ++y)
            for (int x = 0; x < 8 * scale; ++x) {
                bool ink = img[size_t(c) * kSlot + y / scale] & (0x80 >> (x / scale));
                uint8_t bg = y / scale < lines ? 0x00 : 0x30;
                grey[size_t(oy + y) * w + ox + x] = ink ? 0xFF : bg;
            }
    }
    return WritePng(path, w, h, grey);
}

int Run(const std::string& outdir, const char* half_pcf, const char* full_pcf, const char* kanji_pcf,
        const std::string& preview) {
    PcfFont half, full, kanji;
    for (auto [font, path] : {std::pair{&half, half_pcf}, {&full, full_pcf}, {&kanji, kanji_pcf}}) {
        if (!font->LoadFile(path)) {
            std::fprintf(stderr, "cggen: cannot read the font %s\n", path);
            return 1;
        }
    }
    CharSet set(half, full);
    if (!set.Complete()) {
        std::fprintf(stderr, "cggen: the UTF-8 to EUC-JP conversion is not available\n");
        return 1;
    }

    Image cg60(0x1000), cg60s(0x400), cg62(0x2000), cg62m(0x2000);
    for (int c = 0; c < 256; ++c) {
        PutSlot(cg60, c, set.Char(c, 12));
        PutSlot(cg62, c, set.Char(c, 12));
        PutSlot(cg62, 256 + c, Semigraphic6(c & 0x3F));
        PutSlot(cg62m, c, set.Char(c, 10));
        PutSlot(cg62m, 256 + c, Blocks2x4(c));
    }
    for (int i = 0; i < 64; ++i) PutSlot(cg60s, i, set.Internal(i));

    // Kanji: the first 1024 level-1 characters in JIS order, split into left and right halves.
    Image kanjirom(0x8000, 0);
    int n = 0;
    for (int b1 = 0x30; b1 <= 0x4F && n < 1024; ++b1)
        for (int b2 = 0x21; b2 <= 0x7E && n < 1024; ++b2, ++n) {
            Bitmap g = CharSet::Kanji16(kanji, b1 << 8 | b2);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (g.Get(x, y)) kanjirom[(x < 8 ? 0 : 0x4000) + size_t(n) * 16 + y] |= uint8_t(0x80 >> (x & 7));
        }

    Image voicerom(0x4000, 0);
    const char sig[] = "HARUNOKI TEST KIT VOICE ROM - NO PHRASE DATA";
    std::memcpy(voicerom.data(), sig, sizeof sig - 1);

    const struct {
        const char* name;
        const Image& data;
    } files[] = {
        {"CGROM60.60", cg60},      {"CGROM60S.60", cg60s},    {"CGROM60.62", cg62}, {"CGROM60m.62", cg62m},
        {"KANJIROM.62", kanjirom}, {"VOICEROM.62", voicerom}, {"CGROM60.66", cg62}, {"CGROM66.66", cg62m},
        {"KANJIROM.66", kanjirom}, {"VOICEROM.66", voicerom},
    };
    for (const auto& f : files) {
        if (!WriteFile(outdir + "/" + f.name, f.data)) {
            std::fprintf(stderr, "cggen: cannot write %s/%s\n", outdir.c_str(), f.name);
            return 1;
        }
    }
    if (!preview.empty()) {
        bool ok = WritePreview(preview + "/CGROM60.60.png", cg60, 12) &&
                  WritePreview(preview + "/CGROM60S.60.png", cg60s, 12) &&
                  WritePreview(preview + "/CGROM60.62.png", cg62, 12) &&
                  WritePreview(preview + "/CGROM60m.62.png", cg62m, 10);
        if (!ok) {
            std::fprintf(stderr, "cggen: cannot write the previews in %s\n", preview.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5) return Run(argv[1], argv[2], argv[3], argv[4], "");
    if (argc == 7 && std::strcmp(argv[5], "--preview") == 0) return Run(argv[1], argv[2], argv[3], argv[4], argv[6]);
    std::fprintf(stderr,
                 "usage: cggen <output folder> <half 6x12.pcf.gz> <full 12x12.pcf.gz> <full 16x16.pcf.gz>"
                 " [--preview <folder>]\n");
    return 2;
}
