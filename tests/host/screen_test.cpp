#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/host.h"

namespace {

HostPalette TestPalette(std::vector<uint8_t>& store) {
    store.assign(256 * 4, 0);
    for (int i = 0; i < 256; ++i) store[i * 4] = uint8_t(i);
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

}  // namespace
