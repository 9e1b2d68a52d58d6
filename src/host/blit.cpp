// Blits onto the window's screen buffer: 1:1 with colour conversion, and doubled.
#include <algorithm>
#include <cstring>

#include "host/host.h"

namespace {

bool ValidSource(const BlitSource& src) {
    return src.pixels && src.width > 0 && src.height > 0 && src.pitch > 0 &&
           (src.bpp == 8 || src.bpp == 16 || src.bpp == 24);
}

bool ValidScreen(const HostScreen* s) { return s && s->pixels && s->width > 0 && s->height > 0; }

// Palette entry i as (r, g, b); indices beyond the palette are black.
void PaletteRgb(const HostPalette& pal, int i, uint8_t& r, uint8_t& g, uint8_t& b) {
    // Each entry takes four bytes, of which the first three are read. Missing colours come out
    // black, so the tables built from this have all 256 slots filled.
    if (!pal.entries || i >= pal.count) {
        r = g = b = 0;
        return;
    }
    const uint8_t* e = pal.entries + i * 4;
    r = e[0];
    g = e[1];
    b = e[2];
}

}  // namespace

void BlitToScreen(HostScreen* s, const BlitSource& src, int x, int y, const HostPalette& pal) {
    if (!ValidScreen(s) || !ValidSource(src)) return;
    // A negative position skips source pixels, a positive one skips screen pixels. At x = -10 a
    // 360-wide source on a 640-wide screen has sx = 10, dx = 0 and w = min(350, 640) = 350.
    int sx = std::max(0, -x), sy = std::max(0, -y);
    int dx = std::max(0, x), dy = std::max(0, y);
    int w = std::min(src.width - sx, s->width - dx);
    int h = std::min(src.height - sy, s->height - dy);
    if (w <= 0 || h <= 0) return;

    // Equal depths are copied byte for byte and the palette is not consulted, even at 8 bits. Rows
    // go one at a time because the pitches may differ.
    if (src.bpp == s->bpp) {
        int bytes = src.bpp / 8;
        for (int row = 0; row < h; ++row)
            std::memcpy(s->pixels + size_t(dy + row) * s->pitch + size_t(dx) * bytes,
                        src.pixels + size_t(sy + row) * src.pitch + size_t(sx) * bytes, size_t(w) * bytes);
        return;
    }
    // Only 8-bit sources are converted; other mixed depths leave the screen untouched.
    if (src.bpp != 8 || (s->bpp != 16 && s->bpp != 24)) return;

    if (s->bpp == 16) {
        uint16_t lut[256];
        for (int i = 0; i < 256; ++i) {
            uint8_t r, g, b;
            PaletteRgb(pal, i, r, g, b);
            // Keeps 5, 6 and 5 bits: (255, 128, 0) gives 0xF800 | 0x0400 | 0 = 0xFC00.
            lut[i] = uint16_t((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
        }
        for (int row = 0; row < h; ++row) {
            const uint8_t* sp = src.pixels + size_t(sy + row) * src.pitch + sx;
            uint8_t* dp = s->pixels + size_t(dy + row) * s->pitch + size_t(dx) * 2;
            for (int i = 0; i < w; ++i) {
                uint16_t v = lut[sp[i]];
                // Stored low byte first whatever the machine's own byte order.
                dp[2 * i] = uint8_t(v & 0xFF);
                dp[2 * i + 1] = uint8_t(v >> 8);
            }
        }
    } else {
        uint8_t lut[256][3];
        for (int i = 0; i < 256; ++i) {
            uint8_t r, g, b;
            PaletteRgb(pal, i, r, g, b);
            // 24-bit screen pixels are laid out blue, green, red.
            lut[i][0] = b;
            lut[i][1] = g;
            lut[i][2] = r;
        }
        for (int row = 0; row < h; ++row) {
            const uint8_t* sp = src.pixels + size_t(sy + row) * src.pitch + sx;
            uint8_t* dp = s->pixels + size_t(dy + row) * s->pitch + size_t(dx) * 3;
            for (int i = 0; i < w; ++i) std::memcpy(dp + 3 * i, lut[sp[i]], 3);
        }
    }
}

void BlitToScreenX2(HostScreen* s, const BlitSource& src, int x, int y) {
    // No palette is taken, so both sides must have the same depth.
    if (!ValidScreen(s) || !ValidSource(src) || src.bpp != s->bpp) return;
    // Integer division toward zero: x = 0 or 1 starts at source column 0, x = -3 at column 1.
    int sx = x < 2 ? -x / 2 : 0, sy = y < 2 ? -y / 2 : 0;
    int dx = std::max(0, x), dy = std::max(0, y);
    // Halving the free room rounds down, so a source pixel gets both its copies or none. At x =
    // -40 a 360-wide source on a 640-wide screen has sx = 20 and w = min(340, 320) = 320.
    int w = std::min(src.width - sx, (s->width - dx) / 2);
    int h = std::min(src.height - sy, (s->height - dy) / 2);
    if (w <= 0 || h <= 0) return;

    int bytes = src.bpp / 8;
    for (int k = 0; k < h; ++k) {
        const uint8_t* sp = src.pixels + size_t(sy + k) * src.pitch + size_t(sx) * bytes;
        uint8_t* dp = s->pixels + size_t(dy + 2 * k) * s->pitch + size_t(dx) * bytes;
        switch (bytes) {
        case 1:
            for (int i = 0; i < w; ++i) dp[2 * i] = dp[2 * i + 1] = sp[i];
            break;
        case 2:
            for (int i = 0; i < w; ++i) {
                std::memcpy(dp + 4 * i, sp + 2 * i, 2);
                std::memcpy(dp + 4 * i + 2, sp + 2 * i, 2);
            }
            break;
        default:
            for (int i = 0; i < w; ++i) {
                std::memcpy(dp + 6 * i, sp + 3 * i, 3);
                std::memcpy(dp + 6 * i + 3, sp + 3 * i, 3);
            }
            break;
        }
        // The lower line is a copy of the finished upper one; h was halved from the free height,
        // so this line is still on the screen.
        std::memcpy(dp + s->pitch, dp, size_t(w) * 2 * bytes);
    }
}
