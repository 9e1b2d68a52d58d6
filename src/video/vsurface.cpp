/*
 * Keeps a pixel buffer with its format data and clip rectangle, and draws into it or copies it to
 * another surface. InitSurface has to succeed before anything can be drawn; until then the buffer
 * is null and the drawing calls return at once. Member drawing is cut to the clip rectangle, while
 * the two screen blits look only at the surface sizes. Blit and BlitToScreen work out the visible
 * area first and then share CopyRows, which does no range checks of its own.
 */
#include "video/vsurface.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

int TrailingZeros(DWORD mask) {
    int n = 0;
    // The test of mask ends the loop for a zero mask, which gives 0.
    while (mask && !(mask & 1) && n < 16) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// Left shifts that bring the top bit of the shifted mask to bit 7.
int Loss(DWORD mask, int shift) {
    // For the RGB565 red mask F800H with shift 11, m starts as 1FH and needs 3 shifts to become
    // F8H, so the loss is 3; the six-bit green gives 2 and a full 8-bit channel 0.
    DWORD m = mask >> shift;
    int n = 0;
    while (m && !(m & 0x80) && n < 8) {
        m <<= 1;
        ++n;
    }
    return n;
}

// Intersects r with (0, 0, w, h) of the clip rectangle c.
VRect Intersect(const VRect& r, const VRect& c) {
    const int x0 = std::max(r.x, c.x), y0 = std::max(r.y, c.y);
    const int x1 = std::min(r.x + r.w, c.x + c.w), y1 = std::min(r.y + r.h, c.y + c.h);
    // Rectangles that do not meet give a width or height of 0, never a negative one, so callers
    // can test for an empty result.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Writing single bytes fixes the order as low byte first on any host and needs no alignment of p.
void Put16(BYTE* p, uint16_t v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

// Index -> 16-bit value or 3 bytes (b, g, r) tables for a conversion through a palette.
struct ConvTable {
    uint16_t c16[256];
    BYTE c24[256][3];
    ConvTable(const PaletteEntry* colors, int count) {
        for (int i = 0; i < 256; ++i) {
            PaletteEntry e{0, 0, 0, 0};
            // All 256 entries get a value, black where no colour is given, so any source byte can
            // index the tables without a check.
            if (colors && i < count) e = colors[i];
            c16[i] = ToRGB565(e.r, e.g, e.b);
            c24[i][0] = e.b;
            c24[i][1] = e.g;
            c24[i][2] = e.r;
        }
    }
};

// Copies or converts h rows of w pixels. Returns false when the depth pair is not supported.
bool CopyRows(const BYTE* sp, int spitch, int sbpp, BYTE* dp, int dpitch, int dbpp, int w, int h,
              const PaletteEntry* colors, int count) {
    if (sbpp == dbpp) {
        // Equal depths copy raw pixels, so 8-bit indices keep their numbers and the palettes play
        // no part. Only w pixels per row are copied, which leaves the padding alone; memcpy
        // requires that source and destination do not overlap.
        const size_t bytes = static_cast<size_t>(w) * (sbpp / 8);
        for (int y = 0; y < h; ++y)
            std::memcpy(dp + static_cast<size_t>(y) * dpitch, sp + static_cast<size_t>(y) * spitch, bytes);
        return true;
    }
    if (sbpp != 8 || (dbpp != 16 && dbpp != 24)) return false;
    const ConvTable t(colors, count);
    for (int y = 0; y < h; ++y) {
        const BYTE* s = sp + static_cast<size_t>(y) * spitch;
        BYTE* d = dp + static_cast<size_t>(y) * dpitch;
        if (dbpp == 16)
            for (int x = 0; x < w; ++x) Put16(d + 2 * x, t.c16[s[x]]);
        else
            for (int x = 0; x < w; ++x) std::memcpy(d + 3 * x, t.c24[s[x]], 3);
    }
    return true;
}

}  // namespace

VSurface::~VSurface() = default;

void VSurface::Clear() {
    pixels_.reset();
    palette_.reset();
    w_ = h_ = bpp_ = pitch_ = 0;
    clip_ = VRect{};
    rmask_ = gmask_ = bmask_ = 0;
    rshift_ = gshift_ = bshift_ = 0;
    rloss_ = gloss_ = bloss_ = 0;
}

bool VSurface::InitSurface(int width, int height, int bpp) {
    // The old buffer goes before the arguments are checked, so a rejected call also leaves the
    // surface empty.
    Clear();
    if (width < 1 || width > 65535 || height < 1 || height > 65535) return false;
    if (bpp != 8 && bpp != 16 && bpp != 24) return false;
    // Rounds the row up to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and get a
    // pitch of 16. Code that steps through rows must therefore use the pitch, not the width.
    const int pitch = (width * (bpp / 8) + 3) & ~3;
    pixels_.reset(new (std::nothrow) BYTE[static_cast<size_t>(pitch) * height]);
    if (!pixels_) return false;
    if (bpp == 8) {
        palette_.reset(new (std::nothrow) PaletteEntry[PaletteSize]);
        if (!palette_) {
            Clear();
            return false;
        }
        std::memset(palette_.get(), 0, sizeof(PaletteEntry) * PaletteSize);
    } else if (bpp == 16) {
        rmask_ = 0xF800;
        gmask_ = 0x07E0;
        bmask_ = 0x001F;
    } else {
        rmask_ = 0xFF0000;
        gmask_ = 0x00FF00;
        bmask_ = 0x0000FF;
    }
    rshift_ = TrailingZeros(rmask_);
    gshift_ = TrailingZeros(gmask_);
    bshift_ = TrailingZeros(bmask_);
    rloss_ = rmask_ ? Loss(rmask_, rshift_) : 0;
    gloss_ = gmask_ ? Loss(gmask_, gshift_) : 0;
    bloss_ = bmask_ ? Loss(bmask_, bshift_) : 0;
    // The size is set only after every allocation has succeeded, so a nonzero width implies a
    // buffer. The clip rectangle starts as the whole surface.
    w_ = width;
    h_ = height;
    bpp_ = bpp;
    pitch_ = pitch;
    clip_ = {0, 0, width, height};
    return true;
}

bool VSurface::SetPalette(const PaletteEntry* colors, int count) {
    if (!palette_ || !colors || count <= 0) return false;
    // Entries past count keep their old colours, and input beyond 256 entries is ignored.
    const int n = std::min(count, PaletteSize);
    for (int i = 0; i < n; ++i) palette_[i] = {colors[i].r, colors[i].g, colors[i].b, 0};
    return true;
}

// A rectangle wholly outside the surface leaves an empty clip, after which nothing is drawn until
// it is set again.
void VSurface::SetClip(const VRect& r) { clip_ = Intersect(r, {0, 0, w_, h_}); }

DWORD VSurface::MapRGB(BYTE r, BYTE g, BYTE b) const {
    if (bpp_ == 16) return ToRGB565(r, g, b);
    if (bpp_ == 24) return DWORD(r) << 16 | DWORD(g) << 8 | b;
    return 0;
}

void VSurface::PSet(int x, int y, DWORD color) {
    if (!pixels_ || x < clip_.x || y < clip_.y || x >= clip_.x + clip_.w || y >= clip_.y + clip_.h) return;
    BYTE* p = Row(y) + static_cast<size_t>(x) * (bpp_ / 8);
    switch (bpp_) {
    case 8: p[0] = static_cast<BYTE>(color); break;
    case 16: Put16(p, static_cast<uint16_t>(color)); break;
    case 24:
        // Low byte first gives blue, green, red in memory: FF8000H is stored as 00H, 80H, FFH.
        // PGet puts the bytes together in the same order.
        p[0] = static_cast<BYTE>(color);
        p[1] = static_cast<BYTE>(color >> 8);
        p[2] = static_cast<BYTE>(color >> 16);
        break;
    }
}

DWORD VSurface::PGet(int x, int y) const {
    if (!pixels_ || x < clip_.x || y < clip_.y || x >= clip_.x + clip_.w || y >= clip_.y + clip_.h) return 0;
    const BYTE* p = Row(y) + static_cast<size_t>(x) * (bpp_ / 8);
    switch (bpp_) {
    case 8: return p[0];
    case 16: return DWORD(p[0]) | DWORD(p[1]) << 8;
    case 24: return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16;
    }
    return 0;
}

void VSurface::Fill(DWORD color, const VRect* rect) {
    if (!pixels_) return;
    const VRect r = rect ? Intersect(*rect, clip_) : clip_;
    if (r.w <= 0 || r.h <= 0) return;
    const int bytes = bpp_ / 8;
    BYTE pattern[3] = {static_cast<BYTE>(color), static_cast<BYTE>(color >> 8), static_cast<BYTE>(color >> 16)};
    // Only the first row is built from the pattern; the rows below are copies of it. Each copy is
    // r.w pixels long, so pixels beside the rectangle stay as they were.
    BYTE* first = Row(r.y) + static_cast<size_t>(r.x) * bytes;
    if (bytes == 1)
        std::memset(first, pattern[0], static_cast<size_t>(r.w));
    else
        for (int x = 0; x < r.w; ++x)
            std::memcpy(first + static_cast<size_t>(x) * bytes, pattern, static_cast<size_t>(bytes));
    for (int y = 1; y < r.h; ++y)
        std::memcpy(first + static_cast<size_t>(y) * pitch_, first, static_cast<size_t>(r.w) * bytes);
}

void VSurface::Blit(const VRect* src, VSurface* dst, int dx, int dy) const {
    if (!pixels_ || !dst || !dst->pixels_) return;
    // Without src the corner of the clip rectangle lands on (dx, dy). With src its own corner
    // does, even if clipped away: src.x = -5 on a clip that starts at 0 moves dx right by 5.
    VRect s = src ? Intersect(*src, clip_) : clip_;
    // Shift the destination by what clipping cut off the source's top-left corner.
    if (src) {
        dx += s.x - src->x;
        dy += s.y - src->y;
    }
    VRect d = Intersect({dx, dy, s.w, s.h}, dst->clip_);
    if (d.w <= 0 || d.h <= 0) return;
    // What the destination clip cuts off at the left and top is skipped in the source too: dx = -3
    // against a clip at 0 starts 3 columns further in. The size is taken from d, which is now
    // inside both rectangles.
    s.x += d.x - dx;
    s.y += d.y - dy;
    const BYTE* sp = Row(s.y) + static_cast<size_t>(s.x) * (bpp_ / 8);
    BYTE* dp = dst->Row(d.y) + static_cast<size_t>(d.x) * (dst->bpp_ / 8);
    CopyRows(sp, pitch_, bpp_, dp, dst->pitch_, dst->bpp_, d.w, d.h, palette_.get(), PaletteCount());
}

void BlitToScreen(VSurface* screen, const VSurface& src, int x, int y, const PaletteEntry* colors, int count) {
    if (!screen || !screen->Pixels() || !src.Pixels()) return;
    // At most one of sx and dx is nonzero. With x = -10, a source 360 wide and a screen 640 wide,
    // sx is 10, dx is 0 and w is min(350, 640) = 350.
    const int sx = std::max(0, -x), sy = std::max(0, -y);
    const int dx = std::max(0, x), dy = std::max(0, y);
    const int w = std::min(src.Width() - sx, screen->Width() - dx);
    const int h = std::min(src.Height() - sy, screen->Height() - dy);
    if (w <= 0 || h <= 0) return;
    const BYTE* sp = src.Row(sy) + static_cast<size_t>(sx) * (src.Bpp() / 8);
    BYTE* dp = screen->Row(dy) + static_cast<size_t>(dx) * (screen->Bpp() / 8);
    // An 8-bit source is converted with the colours passed in, not with its own palette.
    CopyRows(sp, src.Pitch(), src.Bpp(), dp, screen->Pitch(), screen->Bpp(), w, h, colors, count);
}

void BlitToScreenX2(VSurface* screen, const VSurface& src, int x, int y) {
    if (!screen || !screen->Pixels() || !src.Pixels() || src.Bpp() != screen->Bpp()) return;
    // Division toward zero: x = 0 or 1 starts at source column 0, x = -3 at column 1.
    const int sx = x < 2 ? -x / 2 : 0, sy = y < 2 ? -y / 2 : 0;
    const int dx = std::max(0, x), dy = std::max(0, y);
    // w and h count source pixels. The halving rounds down, so an odd last column or row of the
    // screen is not drawn, and the second row of each pair still lies on the screen.
    const int w = std::min(src.Width() - sx, (screen->Width() - dx) / 2);
    const int h = std::min(src.Height() - sy, (screen->Height() - dy) / 2);
    if (w <= 0 || h <= 0) return;
    const int bytes = src.Bpp() / 8;
    for (int k = 0; k < h; ++k) {
        const BYTE* s = src.Row(sy + k) + static_cast<size_t>(sx) * bytes;
        BYTE* d = screen->Row(dy + 2 * k) + static_cast<size_t>(dx) * bytes;
        for (int i = 0; i < w; ++i) {
            std::memcpy(d + static_cast<size_t>(2 * i) * bytes, s + static_cast<size_t>(i) * bytes,
                        static_cast<size_t>(bytes));
            std::memcpy(d + static_cast<size_t>(2 * i + 1) * bytes, s + static_cast<size_t>(i) * bytes,
                        static_cast<size_t>(bytes));
        }
        // The doubled row is copied whole to the line below, at the screen's pitch, which
        // completes the 2 x 2 blocks.
        std::memcpy(d + screen->Pitch(), d, static_cast<size_t>(2 * w) * bytes);
    }
}
