#include "video/mc6847.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace {
// N60 screen: 256 x 192 at (52, 19); N66 screen: 320 x 200 at (20, 15).
constexpr int kN60Left = 52, kN60Top = 19, kN60Lines = 192;
constexpr int kN66Left = 20, kN66Top = 15, kN66Lines = 200;
}  // namespace

const BYTE cMC6847core::Artifact[64][2] = {
    {0, 0}, {0, 0}, {0, 7}, {0, 7}, {5, 4}, {5, 4}, {5, 4}, {5, 4}, {6, 7}, {6, 7}, {6, 2}, {6, 7}, {6, 4},
    {6, 4}, {6, 3}, {6, 3}, {5, 0}, {5, 0}, {5, 7}, {5, 7}, {1, 4}, {1, 1}, {5, 4}, {5, 4}, {6, 7}, {6, 7},
    {6, 7}, {6, 7}, {3, 4}, {3, 4}, {3, 3}, {3, 3}, {0, 0}, {0, 0}, {0, 7}, {0, 7}, {5, 4}, {5, 4}, {5, 4},
    {5, 4}, {6, 7}, {6, 7}, {2, 2}, {2, 7}, {6, 4}, {6, 4}, {6, 3}, {6, 3}, {5, 0}, {5, 0}, {5, 7}, {5, 7},
    {5, 4}, {5, 1}, {5, 4}, {5, 4}, {6, 7}, {6, 7}, {6, 7}, {6, 7}, {3, 4}, {3, 4}, {3, 3}, {3, 3},
};

namespace {

// Slots 1, 2 and 4-7 of the artifact rows 2..9 of COL_CG; slots 0 and 3 are the model's mono
// colours.
constexpr BYTE kArtifactColours[8][6] = {
    {41, 42, 45, 46, 47, 48}, {53, 54, 57, 58, 59, 60}, {42, 41, 47, 48, 45, 46}, {54, 53, 59, 60, 57, 58},
    {43, 44, 49, 50, 51, 52}, {55, 56, 61, 62, 63, 64}, {44, 43, 51, 52, 49, 50}, {56, 55, 63, 64, 61, 62},
};

// Byte n of DotMask[b] is FFH when bit 7 - n of b is set (dot n of the pattern, low byte first).
struct DotMaskTable {
    uint64_t m[256];
    constexpr DotMaskTable() : m() {
        for (int b = 0; b < 256; ++b)
            for (int n = 0; n < 8; ++n)
                if (b & (0x80 >> n)) m[b] |= uint64_t{0xFF} << (8 * n);
    }
};
constexpr DotMaskTable kDotMask;

// Each bit of a nibble doubled (abcd -> aabbccdd): two-dot-wide mono patterns.
constexpr BYTE kDoubled[16] = {0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F,
                               0xC0, 0xC3, 0xCC, 0xCF, 0xF0, 0xF3, 0xFC, 0xFF};

constexpr uint64_t Spread(BYTE c) { return c * 0x0101010101010101ULL; }

// Of each bit pair of a byte, the high (bits 7, 5, 3, 1) or the low bits (6, 4, 2, 0) as a
// doubled pattern: a dot mask for the two dots of each pair.
struct PairTable {
    BYTE hi[256], lo[256];
    constexpr PairTable() : hi(), lo() {
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 4; ++k) {
                if (b & (0x80 >> 2 * k)) hi[b] |= static_cast<BYTE>(0xC0 >> 2 * k);
                if (b & (0x40 >> 2 * k)) lo[b] |= static_cast<BYTE>(0xC0 >> 2 * k);
            }
    }
};
constexpr PairTable kPairs;

// Per dot, colour c[2 * high + low] of the two dot masks; c holds the colours spread.
inline uint64_t Select4(uint64_t high, uint64_t low, const uint64_t* c) {
    const uint64_t c01 = c[0] ^ (low & (c[0] ^ c[1]));
    const uint64_t c23 = c[2] ^ (low & (c[2] ^ c[3]));
    return c01 ^ (high & (c01 ^ c23));
}

// The dots are built in a 64-bit word and stored at once: dot n is byte n.
static_assert(std::endian::native == std::endian::little, "dot n is byte n of a 64-bit word");
inline void Store8(BYTE* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// 8 dots of bits (bit 7 first) in fg and bg.
inline void Dots8(BYTE* p, BYTE bits, BYTE fg, BYTE bg) {
    Store8(p, Spread(bg) ^ (Spread(static_cast<BYTE>(fg ^ bg)) & kDotMask.m[bits]));
}

// The same with the colours prepared once by SetColors: bg in every byte, and fg ^ bg.
inline void SetColors(uint64_t* bg_diff, BYTE fg, BYTE bg) {
    bg_diff[0] = Spread(bg);
    bg_diff[1] = Spread(static_cast<BYTE>(fg ^ bg));
}
inline void Dots8(BYTE* p, BYTE bits, const uint64_t* bg_diff) {
    Store8(p, bg_diff[0] ^ (bg_diff[1] & kDotMask.m[bits]));
}

// 8 dots of four colours, two dots per 2 bits of b (bits 7-6 first): colour c[bits], the
// colours spread.
inline void Dots4x2(BYTE* p, BYTE b, const uint64_t* c) {
    Store8(p, Select4(kDotMask.m[kPairs.hi[b]], kDotMask.m[kPairs.lo[b]], c));
}
inline void Spread4(uint64_t* c, const BYTE* col) {
    for (int i = 0; i < 4; ++i) c[i] = Spread(col[i]);
}

}  // namespace

void cMC6847core::FetchRow(BYTE* attr, int attr_count, BYTE* data, int data_count) {
    const WORD keep = HAddr;
    for (int h = 0; h < attr_count; ++h) {
        HAddr = static_cast<WORD>(h);
        attr[h] = FetchAttr();
    }
    for (int h = 0; h < data_count; ++h) {
        HAddr = static_cast<WORD>(h);
        data[h] = FetchData();
    }
    HAddr = keep;
}

BYTE cMC6847core::LatchedAttr() const {
    return static_cast<BYTE>(AT_AG << 7 | AT_AS << 6 | AT_IE << 5 | ((AT_GM >> 2) & 1) << 4 | (AT_GM & 1) << 3 |
                             ((AT_GM >> 1) & 1) << 2 | AT_CSS << 1 | AT_INV);
}

void cMC6847core::SetLatches(BYTE a) {
    AT_AG = (a >> 7) & 1;
    AT_AS = (a >> 6) & 1;
    AT_IE = (a >> 5) & 1;
    AT_GM = GmOf(a);
    AT_CSS = (a >> 1) & 1;
    AT_INV = a & 1;
}

void cMC6847core::SetN60Colours(const N60Colours& c) {
    std::copy(std::begin(c.text), std::end(c.text), COL_AN);
    std::copy(std::begin(c.semigraphics), std::end(c.semigraphics), COL_SG);
    std::copy(std::begin(c.mono), std::end(c.mono), COL_MONO);
    for (int css = 0; css < 2; ++css)
        std::copy(std::begin(c.four_colour[css]), std::end(c.four_colour[css]), COL_CG[css]);
    for (int r = 0; r < 8; ++r) {
        const int css = r & 1;
        const BYTE* const a = kArtifactColours[r];
        BYTE* const row = COL_CG[2 + r];
        row[0] = c.mono[css * 2];
        row[1] = a[0];
        row[2] = a[1];
        row[3] = c.mono[css * 2 + 1];
        std::copy(a + 2, a + 6, row + 4);
    }
}

void cMC6847core::FrameCache::NewFrame() {
    row_ = -1;
    for (Font& f : fonts_) std::memset(f.valid, 0, sizeof f.valid);
}

void cMC6847core::PrepareArtifact() {
    for (int css = 0; css < 2; ++css) {
        const BYTE* col = COL_CG[2 * ArtifactMode() + css];
        for (int w = 0; w < 64; ++w) {
            const BYTE dots[2] = {col[Artifact[w][0]], col[Artifact[w][1]]};
            std::memcpy(&art_pairs_[css][w], dots, 2);
        }
    }
}

void cMC6847core::ArtifactDots(BYTE* p, DWORD w, int css) const {
    const uint16_t* const pairs = art_pairs_[css];
    Store8(p, uint64_t{pairs[(w >> 12) & 0x3F]} | uint64_t{pairs[(w >> 10) & 0x3F]} << 16 |
                  uint64_t{pairs[(w >> 8) & 0x3F]} << 32 | uint64_t{pairs[(w >> 6) & 0x3F]} << 48);
}

BYTE* cMC6847core::DrawArtifactRow(BYTE* p, const BYTE* data, int css, BYTE edge) {
    for (int h = 0; h < 32; ++h, p += 8)
        ArtifactDots(p, DWORD(h > 0 ? data[h - 1] : edge) << 16 | DWORD(data[h]) << 8 | (h < 31 ? data[h + 1] : edge),
                     css);
    return p;
}

BYTE* cMC6847core::DrawFourColourRow(BYTE* p, const BYTE* data, int css) {
    uint64_t c[4];
    Spread4(c, COL_CG[css]);
    for (int h = 0; h < 32; ++h, p += 8) Dots4x2(p, data[h], c);
    return p;
}

BYTE* cMC6847core::DrawMonoRow(BYTE* p, const BYTE* data, int css) {
    uint64_t c[2];
    SetColors(c, COL_MONO[css * 2 + 1], COL_MONO[css * 2]);
    for (int h = 0; h < 32; ++h, p += 8) Dots8(p, data[h], c);
    return p;
}

bool cMC6847core::SurfaceUsable() {
    return BufferAddress() && BufferPitch() >= ScreenWidth && BufferHeight() >= ScreenHeight;
}

void cMC6847core::FillRows(int first, int count, BYTE color) {
    std::memset(BufferAddress() + static_cast<long>(first) * BufferPitch(), color,
                static_cast<size_t>(count) * BufferPitch());
}

BYTE cMC6847core::RandomByte() {
    // xorshift32
    rnd_ ^= rnd_ << 13;
    rnd_ ^= rnd_ >> 17;
    rnd_ ^= rnd_ << 5;
    return static_cast<BYTE>(rnd_ >> 24);
}

// ---------------------------------------------------------------------------------------------
// The N60 screen of both renderers. The model supplies:
//   kN60AttrColumns        the attribute bytes a row fetches
//   BorderColor()          the border for the latches as they are
//   graphics_row_          the attribute of a row whose attributes are all one graphics
//                          byte, else -1
//   text_row_              the row worked out once, valid when it has no graphics byte
//   PlanColumn(i, a, c)    column i of text_row_, from its attribute and display byte
//   DrawTextRow(p)         a line of a row of text and semigraphics only (text_row_.valid)
//   DrawGraphicsRow(p, a)  a line of a row whose attributes are all the graphics byte a
//   DrawLine(p, end)       any line, byte by byte
//   kGraphicsLineCounter   graphics rows of GraphicsRowLines(mode) lines, counted in RowCntG;
//                          without it every graphics line is a row

template <class Model>
void cMC6847core::RenderN60Screen(Model& m) {
    if (ArtifactMode() != 0) PrepareArtifact();
    FillRows(0, kN60Top, m.BorderColor());
    BYTE* const pixels = BufferAddress();
    const long pitch = BufferPitch();
    for (int y = 0; y < kN60Lines; ++y) RenderN60Line(m, pixels + (y + kN60Top) * pitch);
    FillRows(kN60Top + kN60Lines, ScreenHeight - kN60Top - kN60Lines, m.BorderColor());
}

template <class Model>
void cMC6847core::PlanN60Row(Model& m) {
    const BYTE* const attr = cache_.attr;
    const BYTE* const data = cache_.data;
    m.graphics_row_ = (attr[0] & 0x80) ? attr[0] : -1;
    for (int i = 1; i < Model::kN60AttrColumns && m.graphics_row_ >= 0; ++i)
        if (attr[i] != attr[0]) m.graphics_row_ = -1;
    m.text_row_.valid = false;
    for (int i = 0; i < 32; ++i) {
        if (attr[i] & 0x80) return;
        m.PlanColumn(i, attr[i], data[i]);
    }
    m.text_row_.valid = true;
}

template <class Model>
void cMC6847core::RenderN60Line(Model& m, BYTE* row) {
    BYTE line[LineBufferSize];
    BYTE* p = line;
    std::memset(p, m.BorderColor(), kN60Left);
    p += kN60Left;

    const bool disp = CrtDisp;
    FrameCache& cache = Cache();
    if (disp && cache.BeginRow(Model::kN60AttrColumns, 32)) PlanN60Row(m);
    N60LineEnd end;
    if (disp && m.text_row_.valid) {
        p = m.DrawTextRow(p);
        end = {cache.attr[31], false, 0};
    } else if (disp && m.graphics_row_ >= 0) {
        const BYTE at = static_cast<BYTE>(m.graphics_row_);
        p = m.DrawGraphicsRow(p, at);
        end = {at, true, GmOf(at)};
    } else {
        p = m.DrawLine(p, end);
    }
    SetLatches(end.at);

    if (!end.graphics) {
        if (++RowCntA > 11) {
            RowCntA = 0;
            ++VAddr;
        }
        if constexpr (Model::kGraphicsLineCounter) RowCntG = 0;
    } else {
        bool row_done = true;
        if constexpr (Model::kGraphicsLineCounter) {
            row_done = ++RowCntG >= Model::GraphicsRowLines(end.mode);
            if (row_done) RowCntG = 0;
        }
        if (row_done) ++VAddr;
        RowCntA = 0;
    }
    HAddr = 0;
    std::memset(p, m.BorderColor(), kN60Left);
    std::memcpy(row, line, ScreenWidth);
}

// ---------------------------------------------------------------------------------------------
// PC-6001

BYTE cMC6847_1::BorderColor() const {
    if (!AT_AG) return AT_AS ? COL_SG[8] : COL_AN[4];
    if (AT_GM & 4) return COL_MONO[AT_CSS * 2 + 1];
    return COL_CG[AT_CSS][0];
}

void cMC6847_1::RenderFrame() {
    if (!SurfaceUsable()) return;
    VAddr = HAddr = 0;
    RowCntA = RowCntG = 0;
    Cache().NewFrame();  // memory may have changed since the last frame
    RenderN60Screen(*this);
}

int cMC6847_1::GraphicsRowLines(BYTE mode) {
    if (mode == 0 || mode == 1 || mode == 4) return 3;
    if (mode == 2 || mode == 5) return 2;
    return 1;  // 3, 6, 7
}

// Any line: the attribute of every byte is latched as it is drawn, and once a graphics byte
// was seen the mode of the following byte takes over.
BYTE* cMC6847_1::DrawLine(BYTE* p, N60LineEnd& end) {
    FrameCache& cache = Cache();
    const BYTE* const attr = cache.attr;
    const BYTE* const data = cache.data;
    const bool disp = CrtDisp;
    const int rowcnt = RowCntA;
    const BYTE* const col_an = COL_AN;
    const BYTE* const col_sg = COL_SG;
    const bool artifact = ArtifactMode() != 0;

    BYTE at = LatchedAttr();
    bool graphics = false;
    BYTE mode = 0;  // for the lines per row of a graphics line
    BYTE prev = 0, cur = 0xFF, next = 0;
    int h = 0;  // HAddr: one per byte, whatever the byte's width
    for (int i = 0; i <= 31;) {
        if (disp) {
            at = attr[h];
            const BYTE d = data[h];
            ++h;
            if (i == 31) {
                next = 0xFF;
            } else {
                next = data[h];
                if (i == 2) mode = GmOf(at);
            }
            graphics |= (at & 0x80) != 0;
            if (graphics) at = static_cast<BYTE>((at & ~kModeBits) | (attr[h] & kModeBits));
            prev = cur;
            cur = d;
        } else {
            cur = (at & 0x80) ? RandomByte() : 0;
        }
        const int css = (at >> 1) & 1;

        if (!(at & 0x80)) {
            BYTE fg, bg, bits;
            if (!(at & 0x40)) {
                fg = col_an[at & 3];  // CSS * 2 + INV
                bg = col_an[(at & 3) ^ 1];
                bits = (at & 0x20) ? Glyph1(cache, static_cast<WORD>(cur * 16 + rowcnt))
                                   : Glyph0(cache, static_cast<WORD>((cur & 0x3F) * 16 + rowcnt));
            } else {
                bg = col_sg[8];
                int left, right;
                if (!(at & 0x20)) {  // semigraphics 4: 2 x 2 blocks
                    fg = col_sg[(cur >> 4) & 7];
                    const int shift = rowcnt < 6 ? 2 : 0;
                    left = (cur >> (shift + 1)) & 1;
                    right = (cur >> shift) & 1;
                } else {  // semigraphics 6: 2 x 3 blocks
                    fg = col_sg[(cur >> 6) | css * 4];
                    const int shift = rowcnt < 4 ? 4 : rowcnt < 8 ? 2 : 0;
                    left = (cur >> (shift + 1)) & 1;
                    right = (cur >> shift) & 1;
                }
                bits = static_cast<BYTE>((left ? 0xF0 : 0) | (right ? 0x0F : 0));
            }
            Dots8(p, bits, fg, bg);
            p += 8;
            i += 1;
            continue;
        }

        const BYTE gm = GmOf(at);
        if (gm == 7 && artifact) {
            ArtifactDots(p, DWORD(prev) << 16 | DWORD(cur) << 8 | next, css);
            p += 8;
            i += 1;
        } else {
            p = GraphicsByte(p, cur, gm, css);
            i += (gm == 0 || (gm >= 4 && gm <= 6)) ? 2 : 1;
        }
    }
    end = {at, graphics, mode};
    return p;
}

// One graphics byte of mode gm other than the artifact colours: 16 dots in modes 0 and 4-6,
// 8 in the others.
BYTE* cMC6847_1::GraphicsByte(BYTE* p, BYTE cur, BYTE gm, int css) {
    switch (gm) {
    case 0: {  // four colours, 4 dots each
        const BYTE* col = COL_CG[css];
        for (int n = 6; n >= 0; n -= 2, p += 4) std::memset(p, col[(cur >> n) & 3], 4);
        return p;
    }
    case 1:
    case 2:
    case 3: {  // four colours, 2 dots each
        uint64_t c[4];
        Spread4(c, COL_CG[css]);
        Dots4x2(p, cur, c);
        return p + 8;
    }
    case 4:
    case 5:
    case 6: {  // two colours, 2 dots each
        const BYTE fg = COL_MONO[css * 2 + 1], bg = COL_MONO[css * 2];
        Dots8(p, kDoubled[cur >> 4], fg, bg);
        Dots8(p + 8, kDoubled[cur & 0x0F], fg, bg);
        return p + 16;
    }
    default: Dots8(p, cur, COL_MONO[css * 2 + 1], COL_MONO[css * 2]); return p + 8;
    }
}

// A row whose attribute bytes 0-32 are all the same graphics byte a: DrawLine would latch a
// for every byte, so each byte is just drawn (16 or 32 of them, as the mode's width allows).
BYTE* cMC6847_1::DrawGraphicsRow(BYTE* p, BYTE a) {
    const BYTE* const data = Cache().data;
    const BYTE gm = GmOf(a);
    const int css = (a >> 1) & 1;
    switch (gm) {
    case 1:
    case 2:
    case 3: return DrawFourColourRow(p, data, css);
    case 7:
        if (ArtifactMode() != 0) return DrawArtifactRow(p, data, css, 0xFF);
        return DrawMonoRow(p, data, css);
    default:  // 16 dots a byte
        for (int h = 0; h < 16; ++h) p = GraphicsByte(p, data[h], gm, css);
        return p;
    }
}

void cMC6847_1::PlanColumn(int i, BYTE a, BYTE c) {
    TextRow& t = text_row_;
    if (!(a & 0x40)) {
        SetColors(t.colors[i], COL_AN[a & 3], COL_AN[(a & 3) ^ 1]);  // CSS * 2 + INV
        t.kind[i] = (a & 0x20) ? TextRow::kFont1 : TextRow::kFont0;
        t.index[i] = static_cast<WORD>((a & 0x20) ? c * 16 : (c & 0x3F) * 16);
    } else {
        SetColors(t.colors[i], (a & 0x20) ? COL_SG[(c >> 6) | ((a >> 1) & 1) * 4] : COL_SG[(c >> 4) & 7], COL_SG[8]);
        t.kind[i] = (a & 0x20) ? TextRow::kSemi6 : TextRow::kSemi4;
        t.index[i] = c;
    }
}

BYTE* cMC6847_1::DrawTextRow(BYTE* p) {
    const TextRow& t = text_row_;
    FrameCache& cache = Cache();
    const int rowcnt = RowCntA;
    const int shift4 = rowcnt < 6 ? 2 : 0;
    const int shift6 = rowcnt < 4 ? 4 : rowcnt < 8 ? 2 : 0;
    for (int i = 0; i < 32; ++i, p += 8) {
        BYTE bits;
        switch (t.kind[i]) {
        case TextRow::kFont0: bits = Glyph0(cache, static_cast<WORD>(t.index[i] + rowcnt)); break;
        case TextRow::kFont1: bits = Glyph1(cache, static_cast<WORD>(t.index[i] + rowcnt)); break;
        default: {
            const int shift = t.kind[i] == TextRow::kSemi4 ? shift4 : shift6;
            const int cur = t.index[i];
            bits = static_cast<BYTE>(((cur >> (shift + 1)) & 1 ? 0xF0 : 0) | ((cur >> shift) & 1 ? 0x0F : 0));
            break;
        }
        }
        Dots8(p, bits, t.colors[i]);
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// PC-6001mkII / PC-6601

cMC6847_2::cMC6847_2() {
    static const BYTE set0[16] = {65, 69, 66, 70, 67, 71, 68, 72, 73, 77, 74, 78, 75, 79, 76, 80};
    static const BYTE set1[16] = {75, 76, 77, 74, 80, 79, 78, 66, 75, 76, 77, 74, 80, 79, 78, 66};
    for (int i = 0; i < 16; ++i) {
        COL_AN2[i] = static_cast<BYTE>(65 + i);
        COL_CG2[0][i] = COL_CG3[0][i] = set0[i];
        COL_CG2[1][i] = COL_CG3[1][i] = set1[i];
    }
}

BYTE cMC6847_2::BorderColor() const {
    if (N60Win) return COL_AN[4];
    if (Mk2CharMode) return COL_AN2[0];
    if (Mk2GraphMode) return COL_CG2[0][0];
    return COL_CG3[0][0];
}

void cMC6847_2::RenderFrame() {
    if (!SurfaceUsable()) return;
    VAddr = HAddr = 0;
    RowCntA = 0;
    Cache().NewFrame();  // memory may have changed since the last frame
    if (N60Win) {
        RenderN60Screen(*this);
    } else {
        if (!Mk2CharMode && Mk2GraphMode) {
            const BYTE* const cg2 = COL_CG2[Css3 & 1];
            for (int dn = 0; dn < 16; ++dn)
                for (int an = 0; an < 16; ++an) {
                    BYTE* q = n66_16_[dn << 4 | an];
                    q[0] = q[1] = cg2[(an >> 2) | (dn >> 2) << 2];
                    q[2] = q[3] = cg2[(an & 3) | (dn & 3) << 2];
                }
        }
        FillRows(0, kN66Top, BorderColor());
        BYTE* const pixels = BufferAddress();
        const long pitch = BufferPitch();
        for (int y = 0; y < kN66Lines; ++y) RenderLineN66(pixels + (y + kN66Top) * pitch);
        FillRows(kN66Top + kN66Lines, ScreenHeight - kN66Top - kN66Lines, BorderColor());
    }
}

BYTE* cMC6847_2::DrawTextRow(BYTE* p) {
    const TextRow& t = text_row_;
    FrameCache& cache = Cache();
    const int rowcnt = RowCntA;
    for (int i = 0; i < 32; ++i, p += 8) Dots8(p, Glyph1(cache, static_cast<WORD>(t.index[i] + rowcnt)), t.colors[i]);
    return p;
}

// One graphics attribute for the whole row: each byte is just drawn.
BYTE* cMC6847_2::DrawGraphicsRow(BYTE* p, BYTE a) {
    const BYTE* const data = Cache().data;
    const int css = (a >> 1) & 1;
    if (GmOf(a) < 4) return DrawFourColourRow(p, data, css);
    if (ArtifactMode() != 0) return DrawArtifactRow(p, data, css, 0x00);  // the mkII takes 0 beyond both ends
    return DrawMonoRow(p, data, css);
}

// Any N60 line: the attribute of every byte is latched as it is drawn.
BYTE* cMC6847_2::DrawLine(BYTE* p, N60LineEnd& end) {
    FrameCache& cache = Cache();
    const BYTE* const attr = cache.attr;
    const BYTE* const data = cache.data;
    const bool disp = CrtDisp;
    BYTE at = LatchedAttr();
    const int rowcnt = RowCntA;
    const BYTE* const col_an = COL_AN;
    const BYTE* const col_sg = COL_SG;
    const BYTE* const col_mono = COL_MONO;
    const bool artifact = ArtifactMode() != 0;

    BYTE prev = 0, cur = 0, next = 0;
    bool graphics = false;
    for (int i = 0; i <= 31; ++i, p += 8) {
        if (disp) {
            at = attr[i];
            const BYTE d = data[i];
            next = i == 31 ? 0 : data[i + 1];
            graphics |= (at & 0x80) != 0;
            prev = cur;
            cur = d;
        } else {
            cur = 0;
        }
        const int css = (at >> 1) & 1;

        if (!(at & 0x80)) {
            if (!(at & 0x40))
                Dots8(p, Glyph1(cache, static_cast<WORD>(cur * 16 + rowcnt)), col_an[at & 3], col_an[(at & 3) ^ 1]);
            else
                Dots8(p, Glyph1(cache, static_cast<WORD>(((cur & 0x3F) + 0x100) * 16 + rowcnt)),
                      col_sg[(cur >> 6) | css * 4], col_sg[8]);
        } else if (GmOf(at) < 4) {
            uint64_t c[4];
            Spread4(c, COL_CG[css]);
            Dots4x2(p, cur, c);
        } else if (!artifact) {
            Dots8(p, cur, col_mono[css * 2 + 1], col_mono[css * 2]);
        } else {
            ArtifactDots(p, DWORD(prev) << 16 | DWORD(cur) << 8 | next, css);
        }
    }
    end = {at, graphics, 0};
    return p;
}

void cMC6847_2::PlanColumn(int i, BYTE a, BYTE c) {
    TextRow& t = text_row_;
    if (!(a & 0x40)) {
        t.index[i] = static_cast<WORD>(c * 16);
        SetColors(t.colors[i], COL_AN[a & 3], COL_AN[(a & 3) ^ 1]);  // CSS * 2 + INV
    } else {
        t.index[i] = static_cast<WORD>(((c & 0x3F) + 0x100) * 16);
        SetColors(t.colors[i], COL_SG[(c >> 6) | ((a >> 1) & 1) * 4], COL_SG[8]);
    }
}

void cMC6847_2::RenderLineN66(BYTE* row) {
    BYTE line[LineBufferSize];
    BYTE* p = line;
    std::memset(p, BorderColor(), kN66Left);
    p += kN66Left;

    const bool disp = CrtDisp;
    FrameCache& cache = Cache();
    if (disp) cache.BeginRow(40, 40);
    const BYTE* const attr = cache.attr;
    const BYTE* const data = cache.data;
    const int rowcnt = RowCntA;
    const bool charmode = Mk2CharMode, graphmode = Mk2GraphMode;
    const BYTE* const col_an2 = COL_AN2;
    const BYTE* const cg3 = COL_CG3[Css3 & 1] + (Css1 & 1) * 4 + (Css2 & 1) * 8;
    uint64_t cg3_spread[4];
    Spread4(cg3_spread, cg3);
    const int bg_high = (Css2 & 1) * 8;
    for (int i = 0; i < 40; ++i, p += 8) {
        BYTE a = 0, d = 0;
        if (disp) {
            a = attr[i];
            d = data[i];
        }
        if (charmode) {
            const BYTE fg = col_an2[a & 0x0F];
            const BYTE bg = col_an2[((a >> 4) & 7) | bg_high];
            const int ch = (a & 0x80) ? d + 0x100 : d;
            Dots8(p, Glyph2(cache, static_cast<WORD>(ch * 16 + rowcnt)), fg, bg);
        } else if (graphmode) {  // colour (data bits, attribute bits) per 2 bits, 2 dots each
            std::memcpy(p, n66_16_[(d & 0xF0) | a >> 4], 4);
            std::memcpy(p + 4, n66_16_[(d & 0x0F) << 4 | (a & 0x0F)], 4);
        } else {  // colour (data bit, attribute bit) per dot
            Store8(p, Select4(kDotMask.m[d], kDotMask.m[a], cg3_spread));
        }
    }

    if (Mk2CharMode) {
        if (++RowCntA >= 10) {
            RowCntA = 0;
            ++VAddr;
        }
    } else {
        ++VAddr;
        RowCntA = 0;
    }
    HAddr = 0;
    std::memset(p, BorderColor(), kN66Left);
    std::memcpy(row, line, ScreenWidth);
}
