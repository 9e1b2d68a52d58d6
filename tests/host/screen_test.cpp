#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/host.h"

namespace {

// A source picture whose pixel bytes count up from `first`.
struct Source {
    Source(int w, int h, int bpp, uint8_t first = 1) : pitch((w * (bpp / 8) + 3) & ~3), data(size_t(pitch) * h) {
        view = BlitSource{w, h, bpp, pitch, data.data()};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * (bpp / 8); ++x) data[size_t(y) * pitch + x] = uint8_t(first + y * 16 + x);
    }
    uint8_t At(int x, int y) const { return data[size_t(y) * pitch + x]; }
    int pitch;
    std::vector<uint8_t> data;
    BlitSource view;
};

uint8_t ScreenAt(const HostScreen* s, int byte_x, int y) { return s->pixels[size_t(y) * s->pitch + byte_x]; }

HostPalette TestPalette(std::vector<uint8_t>& store) {
    store.assign(256 * 4, 0);
    for (int i = 0; i < 256; ++i) {
        store[i * 4] = uint8_t(i);            // red
        store[i * 4 + 1] = uint8_t(255 - i);  // green
        store[i * 4 + 2] = uint8_t(i * 7);    // blue
        store[i * 4 + 3] = 0xEE;              // ignored
    }
    return HostPalette{256, store.data()};
}

TEST(Screen, VideoModeChecksItsArguments) {
    EXPECT_EQ(SetVideoMode(0, 10, 8, false), nullptr);
    EXPECT_EQ(SetVideoMode(10, 10, 32, false), nullptr);
    HostScreen* s = SetVideoMode(33, 7, 24, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SurfaceWidth(s), 33);
    EXPECT_EQ(SurfaceHeight(s), 7);
    EXPECT_EQ(SurfaceBpp(s), 24);
    EXPECT_EQ(s->pitch, 100);
    EXPECT_EQ(SurfaceWidth(nullptr), 0);
    EXPECT_EQ(SurfaceBpp(nullptr), 0);
    std::vector<uint8_t> pal;
    EXPECT_FALSE(SetScreenPalette(s, TestPalette(pal)));  // only for 8 bits
    std::memset(s->pixels, 0x55, size_t(s->pitch) * s->height);
    ClearScreen(s);
    for (int i = 0; i < s->pitch * s->height; ++i) ASSERT_EQ(s->pixels[i], 0);
}

TEST(Screen, BlitClipsAtEveryEdge) {
    HostScreen* s = SetVideoMode(8, 6, 8, false);
    ASSERT_NE(s, nullptr);
    Source src(20, 4, 8);
    HostPalette none;
    BlitToScreen(s, src.view, -10, 0, none);  // source column 10 lands on screen column 0
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y) EXPECT_EQ(ScreenAt(s, x, y), src.At(10 + x, y)) << x << "," << y;
    EXPECT_EQ(ScreenAt(s, 0, 4), 0);

    ClearScreen(s);
    BlitToScreen(s, src.view, 5, 3, none);  // cut at the right and bottom
    EXPECT_EQ(ScreenAt(s, 5, 3), src.At(0, 0));
    EXPECT_EQ(ScreenAt(s, 7, 5), src.At(2, 2));
    EXPECT_EQ(ScreenAt(s, 4, 3), 0);

    ClearScreen(s);
    BlitToScreen(s, src.view, -20, 0, none);  // entirely off screen
    BlitToScreen(s, src.view, 8, 0, none);
    for (int i = 0; i < s->pitch * s->height; ++i) ASSERT_EQ(s->pixels[i], 0);
}

TEST(Screen, BlitConvertsEightBitsThroughThePalette) {
    std::vector<uint8_t> store;
    HostPalette pal = TestPalette(store);
    Source src(3, 1, 8, 200);  // indices 200, 201, 202

    HostScreen* s = SetVideoMode(4, 2, 16, false);
    ASSERT_NE(s, nullptr);
    BlitToScreen(s, src.view, 1, 1, pal);
    for (int i = 0; i < 3; ++i) {
        int idx = 200 + i, r = idx, g = 255 - idx, b = (idx * 7) & 0xFF;
        uint16_t v = uint16_t((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
        EXPECT_EQ(ScreenAt(s, (1 + i) * 2, 1), v & 0xFF) << i;  // low byte first
        EXPECT_EQ(ScreenAt(s, (1 + i) * 2 + 1, 1), v >> 8) << i;
    }

    s = SetVideoMode(4, 2, 24, false);
    ASSERT_NE(s, nullptr);
    BlitToScreen(s, src.view, 0, 0, pal);
    for (int i = 0; i < 3; ++i) {
        int idx = 200 + i;
        EXPECT_EQ(ScreenAt(s, i * 3, 0), (idx * 7) & 0xFF);  // blue, green, red
        EXPECT_EQ(ScreenAt(s, i * 3 + 1, 0), 255 - idx);
        EXPECT_EQ(ScreenAt(s, i * 3 + 2, 0), idx);
    }

    // A short palette: indices past its end come out black.
    s = SetVideoMode(4, 1, 24, false);
    BlitToScreen(s, src.view, 0, 0, HostPalette{201, store.data()});
    EXPECT_EQ(ScreenAt(s, 2, 0), 200);
    EXPECT_EQ(ScreenAt(s, 3, 0), 0);
    EXPECT_EQ(ScreenAt(s, 5, 0), 0);
}

TEST(Screen, BlitDrawsNothingForOtherDepthPairs) {
    std::vector<uint8_t> store;
    HostPalette pal = TestPalette(store);
    struct {
        int src_bpp, screen_bpp;
    } pairs[] = {{16, 24}, {24, 16}, {16, 8}, {24, 8}};
    for (auto p : pairs) {
        HostScreen* s = SetVideoMode(4, 4, p.screen_bpp, false);
        ASSERT_NE(s, nullptr);
        Source src(4, 4, p.src_bpp);
        BlitToScreen(s, src.view, 0, 0, pal);
        BlitToScreenX2(s, src.view, 0, 0);
        for (int i = 0; i < s->pitch * s->height; ++i) ASSERT_EQ(s->pixels[i], 0) << p.src_bpp << "->" << p.screen_bpp;
    }
}

TEST(Screen, DoubledBlitOffsetsAndRows) {
    for (int bpp : {8, 16, 24}) {
        const int bytes = bpp / 8;
        HostScreen* s = SetVideoMode(10, 8, bpp, false);
        ASSERT_NE(s, nullptr);
        Source src(3, 3, bpp);
        struct {
            int x, y, sx, sy, dx, dy;
        } cases[] = {{0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 1, 1}, {-3, -2, 1, 1, 0, 0}, {4, 2, 0, 0, 4, 2}};
        for (auto c : cases) {
            ClearScreen(s);
            BlitToScreenX2(s, src.view, c.x, c.y);
            int w = std::min(3 - c.sx, (10 - c.dx) / 2), h = std::min(3 - c.sy, (8 - c.dy) / 2);
            for (int k = 0; k < h; ++k)
                for (int i = 0; i < w; ++i)
                    for (int b = 0; b < bytes; ++b) {
                        uint8_t want = src.At((c.sx + i) * bytes + b, c.sy + k);
                        for (int dyy = 0; dyy < 2; ++dyy)
                            for (int dxx = 0; dxx < 2; ++dxx)
                                ASSERT_EQ(ScreenAt(s, (c.dx + 2 * i + dxx) * bytes + b, c.dy + 2 * k + dyy), want)
                                    << "bpp " << bpp << " x " << c.x << " y " << c.y;
                    }
            // Nothing beside the doubled picture.
            if (c.dx > 0) {
                EXPECT_EQ(ScreenAt(s, (c.dx - 1) * bytes, c.dy), 0);
            }
            EXPECT_EQ(ScreenAt(s, (c.dx + 2 * w) * bytes, c.dy), 0);
        }
    }
    // The doubled picture is cut at half the remaining screen width.
    HostScreen* s = SetVideoMode(5, 4, 8, false);
    Source wide(8, 1, 8);
    BlitToScreenX2(s, wide.view, 0, 0);
    EXPECT_EQ(ScreenAt(s, 3, 1), wide.At(1, 0));
    EXPECT_EQ(ScreenAt(s, 4, 0), 0);
}

}  // namespace
