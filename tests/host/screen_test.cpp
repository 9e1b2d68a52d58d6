#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <QCoreApplication>

#include "host/host.h"
#include "host/window.h"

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

void Pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The window takes the size of each new layout until the user resizes it; from then on the
// display toggles (scan lines, 4:3, status bar, monitor mode) and a trip to full screen and
// back keep the user's size, and only the picture inside follows the layout.
TEST(Screen, DisplayTogglesKeepAWindowTheUserResized) {
    struct Step {
        int width, height;
        bool fullscreen;
        bool user_resize;  // the user drags the window to 1000 x 600 before this step
        QSize window;      // expected windowed size afterwards (empty: full screen)
    } steps[] = {
        {360, 230, false, false, {360, 230}},  {720, 460, false, false, {720, 460}},  // follows the layout
        {732, 460, false, true, {1000, 600}},                                         // the user's size is kept
        {360, 254, false, false, {1000, 600}}, {720, 460, true, false, {}},
        {720, 508, false, false, {1000, 600}},  // back from full screen
    };
    HostWindow* w = nullptr;
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << st.width << "x" << st.height);
        if (st.user_resize) {
            w->resize(1000, 600);
            Pump();
        }
        HostScreen* s = SetVideoMode(st.width, st.height, 16, st.fullscreen);
        ASSERT_NE(s, nullptr);
        Pump();
        w = HostWindow::Get(false);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(SurfaceWidth(s), st.width);
        EXPECT_EQ(SurfaceHeight(s), st.height);
        if (st.window.isEmpty()) {
            EXPECT_TRUE(w->isFullScreen());
            continue;
        }
        EXPECT_FALSE(w->isFullScreen());
        EXPECT_EQ(w->size(), st.window);
        // The picture keeps its own proportions inside, as large as the window allows.
        const QRect t = w->TargetRect();
        EXPECT_TRUE(w->rect().contains(t));
        EXPECT_TRUE(t.width() == st.window.width() || t.height() == st.window.height());
        EXPECT_NEAR(double(t.width()) / t.height(), double(st.width) / st.height, 0.01);
    }
}

}  // namespace
