// Surfaces, the host blits, PNG writing and the screen output's conversions and snapshots.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/pathutil.h"
#include "config/config.h"
#include "emulation/scr6.h"
#include "support/video_fixture.h"

using namespace vtest;

namespace {

// Tests the path of a picture from an 8-bit surface to the host's screen and to PNG files.
// Surfaces are tested first, then the blits between them, then PNG files read back, and last SCR6,
// which turns the video surface into a sub buffer by way of Draw. Update places that buffer on the
// fake host's screen, and Snapshot saves it. The SCR6 tests share a fixture whose configuration,
// palette and video surface are passed by pointer, so settings are changed there and a new screen
// is made where the mode must follow.
struct Rgb8 {
    int r, g, b;
    bool operator==(const Rgb8&) const = default;
};

// Palette components are widened to int, so the weighted sums in the 4:3 tests, at most 8 * 255 =
// 2040, do not overflow.
Rgb8 Pal(const std::array<PaletteEntry, 256>& p, int i) { return {p[i].r, p[i].g, p[i].b}; }

uint16_t Get16(const VSurface& s, int x, int y) { return static_cast<uint16_t>(s.PGet(x, y)); }

// ---------------------------------------------------------------------------------------------
// VSurface

TEST(Surface, InitChecksAndLayout) {
    // The pitch is the row's bytes rounded up to a multiple of 4: 3 pixels of 24 bits are 9 bytes
    // and give 12. Sizes run up to 65535, and only 8, 16 and 24 bits are accepted.
    const struct {
        int w, h, bpp;
        bool ok;
        int pitch;
    } cases[] = {
        {3, 1, 8, true, 4},      {3, 1, 16, true, 8},    {3, 1, 24, true, 12},   {360, 230, 24, true, 1080},
        {1, 1, 8, true, 4},      {0, 10, 8, false, 0},   {10, 0, 8, false, 0},   {65536, 1, 8, false, 0},
        {1, 65536, 8, false, 0}, {10, 10, 15, false, 0}, {10, 10, 32, false, 0}, {-5, 10, 8, false, 0},
    };
    for (const auto& c : cases) {
        VSurface s;
        // Starting from a valid surface shows that a failed InitSurface also drops the old one:
        // every getter below must then give 0 or null.
        ASSERT_TRUE(s.InitSurface(8, 8, 16));  // an old surface is replaced in both cases
        EXPECT_EQ(s.InitSurface(c.w, c.h, c.bpp), c.ok) << c.w << "x" << c.h << "x" << c.bpp;
        EXPECT_EQ(s.Pitch(), c.pitch);
        EXPECT_EQ(s.Width(), c.ok ? c.w : 0);
        EXPECT_EQ(s.Bpp(), c.ok ? c.bpp : 0);
        EXPECT_EQ(s.Pixels() != nullptr, c.ok);
        EXPECT_EQ(s.GetClip().w, c.ok ? c.w : 0);
        EXPECT_EQ(s.RMask(), c.ok && c.bpp == 16 ? 0xF800u : c.ok && c.bpp == 24 ? 0xFF0000u : 0u);
    }
}

TEST(Surface, MasksShiftsLossesAndPalette) {
    VSurface s16, s24, s8;
    ASSERT_TRUE(s16.InitSurface(4, 4, 16));
    ASSERT_TRUE(s24.InitSurface(4, 4, 24));
    ASSERT_TRUE(s8.InitSurface(4, 4, 8));
    EXPECT_EQ((std::array{s16.GMask(), s16.BMask()}), (std::array<DWORD, 2>{0x07E0, 0x001F}));
    // A loss is 8 minus the component's bits, so red with 5 bits loses 3 and green with 6 loses 2;
    // the shift is the position of its lowest bit.
    EXPECT_EQ((std::array{s16.RShift(), s16.RLoss(), s16.GShift(), s16.GLoss(), s16.BShift(), s16.BLoss()}),
              (std::array{11, 3, 5, 2, 0, 3}));
    EXPECT_EQ((std::array{s24.RShift(), s24.RLoss(), s24.GShift(), s24.GLoss(), s24.BShift(), s24.BLoss()}),
              (std::array{16, 0, 8, 0, 0, 0}));
    EXPECT_EQ(s16.GetPalette(), nullptr);
    ASSERT_NE(s8.GetPalette(), nullptr);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(s8.GetPalette()[i].r | s8.GetPalette()[i].g | s8.GetPalette()[i].b, 0);

    // Setting two entries must leave entry 2 and those after it at their initial black.
    const PaletteEntry two[2] = {{1, 2, 3, 99}, {4, 5, 6, 99}};
    EXPECT_TRUE(s8.SetPalette(two, 2));
    EXPECT_EQ(s8.GetPalette()[1].b, 6);
    EXPECT_EQ(s8.GetPalette()[2].r, 0);
    // A null array, a count of zero and a surface without a palette are each refused.
    EXPECT_FALSE(s8.SetPalette(nullptr, 2));
    EXPECT_FALSE(s8.SetPalette(two, 0));
    EXPECT_FALSE(s16.SetPalette(two, 2));
}

TEST(Surface, PixelsClipAndFill) {
    VSurface s;
    ASSERT_TRUE(s.InitSurface(10, 5, 24));
    s.Fill(0);
    s.PSet(2, 1, 0x112233);
    // Pixel 2 starts at byte 2 * 3 = 6, so blue lies at 6 and red at 8.
    EXPECT_EQ(s.Row(1)[6], 0x33);  // low byte first
    EXPECT_EQ(s.Row(1)[8], 0x11);
    EXPECT_EQ(s.PGet(2, 1), 0x112233u);
    // Writes outside the surface are dropped and reads there give 0, so callers need no range
    // check of their own.
    s.PSet(-1, 0, 5);
    s.PSet(10, 0, 5);
    EXPECT_EQ(s.PGet(10, 0), 0u);

    // The rectangle is x, y, width, height: it covers 1 to 3 in both directions, which is why
    // (4,3) stays 0 below.
    s.SetClip({1, 1, 3, 3});
    s.PSet(0, 0, 7);
    EXPECT_EQ(s.PGet(0, 0), 0u);
    s.Fill(0xABCDEF, nullptr);  // the clip rectangle
    s.SetClip({0, 0, 10, 5});
    EXPECT_EQ(s.PGet(1, 1), 0xABCDEFu);
    EXPECT_EQ(s.PGet(3, 3), 0xABCDEFu);
    EXPECT_EQ(s.PGet(4, 3), 0u);
    // Only columns 8 and 9 and rows 3 and 4 are left of this rectangle after the cut.
    const VRect r{8, 3, 10, 10};  // cut at the surface's edge
    s.Fill(0x010203, &r);
    EXPECT_EQ(s.PGet(9, 4), 0x010203u);
    EXPECT_EQ(s.PGet(7, 4), 0u);
}

TEST(Surface, BlitClipsAndConverts) {
    const auto pal = DefaultPalette();
    VSurface src;
    ASSERT_TRUE(src.InitSurface(4, 4, 8));
    src.SetPalette(pal.data(), 256);
    // Each pixel has its own value, 16 + 4 * y + x, so a wrong offset shows up as a wrong number;
    // (0,1) holds 20.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.PSet(x, y, static_cast<DWORD>(16 + y * 4 + x));

    VSurface d8;
    ASSERT_TRUE(d8.InitSurface(4, 4, 8));
    d8.Fill(0);
    const VRect part{-1, 1, 3, 2};  // the column at -1 is cut, the destination moves with it
    // Source column 0 lands in destination column 1, because the one column cut on the left moves
    // the destination by one. (0,0) is therefore not written.
    src.Blit(&part, &d8, 0, 0);
    EXPECT_EQ(d8.PGet(1, 0), 20u);
    EXPECT_EQ(d8.PGet(2, 0), 21u);
    EXPECT_EQ(d8.PGet(0, 0), 0u);
    // Two rows are cut at the top, so source row 2 comes first: 16 + 2 * 4 = 24 at (3,0).
    src.Blit(nullptr, &d8, 3, -2);
    EXPECT_EQ(d8.PGet(3, 0), 24u);

    VSurface d16, d24;
    ASSERT_TRUE(d16.InitSurface(4, 4, 16));
    ASSERT_TRUE(d24.InitSurface(4, 4, 24));
    src.Blit(nullptr, &d16);
    src.Blit(nullptr, &d24);
    // Source pixel (1,1) has index 16 + 4 + 1 = 21. In 24 bits it takes bytes 3 to 5 of row 1,
    // blue first.
    const PaletteEntry& c = pal[16 + 5];
    EXPECT_EQ(d16.PGet(1, 1), ToRGB565(c.r, c.g, c.b));
    EXPECT_EQ(d24.Row(1)[3], c.b);
    EXPECT_EQ(d24.Row(1)[5], c.r);

    d8.Fill(0);
    // A pair of depths without a conversion leaves the destination as it was: d8 keeps its 0 and
    // d16 the colour from the blit above.
    d16.Blit(nullptr, &d8);  // 16 -> 8 is not a conversion the surfaces offer
    d24.Blit(nullptr, &d16);
    EXPECT_EQ(d8.PGet(1, 1), 0u);
    EXPECT_EQ(d16.PGet(1, 1), ToRGB565(c.r, c.g, c.b));
}

// ---------------------------------------------------------------------------------------------
// Host blits

TEST(HostBlit, NegativeOffsetCutsTheSource) {
    VSurface src, screen;
    ASSERT_TRUE(src.InitSurface(40, 4, 8));
    ASSERT_TRUE(screen.InitSurface(20, 10, 8));
    screen.Fill(0);
    for (int x = 0; x < 40; ++x) src.PSet(x, 0, static_cast<DWORD>(x + 1));
    // Ten source columns are cut, so screen column 0 shows source column 10, value 11, and column
    // 19 shows column 29, value 30.
    BlitToScreen(&screen, src, -10, 2, nullptr, 0);
    EXPECT_EQ(screen.PGet(0, 2), 11u);
    EXPECT_EQ(screen.PGet(19, 2), 30u);
    EXPECT_EQ(screen.PGet(0, 1), 0u);
    BlitToScreen(&screen, src, 25, 0, nullptr, 0);  // entirely outside: nothing
    // A null screen must simply return; no pixel is compared after it.
    BlitToScreen(nullptr, src, 0, 0, nullptr, 0);
}

TEST(HostBlit, Conversions) {
    const PaletteEntry colors[2] = {{0, 0, 0, 0}, {0xFF, 0x84, 0x21, 0}};
    VSurface src;
    ASSERT_TRUE(src.InitSurface(3, 1, 8));
    src.PSet(0, 0, 1);
    src.PSet(1, 0, 200);  // beyond the palette: black
    src.PSet(2, 0, 1);

    VSurface s16, s24;
    ASSERT_TRUE(s16.InitSurface(3, 1, 16));
    ASSERT_TRUE(s24.InitSurface(3, 1, 24));
    // Filling first makes the black of the out-of-range index a visible write instead of memory
    // that happened to be 0.
    s16.Fill(0x1234);
    s24.Fill(0x123456);
    BlitToScreen(&s16, src, 0, 0, colors, 2);
    BlitToScreen(&s24, src, 0, 0, colors, 2);
    // Red gives F800H, green 84H gives 0420H and blue 21H gives 4, together FC24H.
    EXPECT_EQ(Get16(s16, 0, 0), (0xFF & 0xF8) << 8 | (0x84 & 0xFC) << 3 | 0x21 >> 3);
    EXPECT_EQ(Get16(s16, 1, 0), 0);
    EXPECT_EQ((std::array{s24.Row(0)[0], s24.Row(0)[1], s24.Row(0)[2]}), (std::array<BYTE, 3>{0x21, 0x84, 0xFF}));

    // A 16-bit source on a 24-bit screen draws nothing.
    VSurface screen24;
    ASSERT_TRUE(screen24.InitSurface(3, 1, 24));
    screen24.Fill(0x777777);
    // Neither the plain nor the doubled blit converts 16 bits to 24, so the fill colour must
    // survive both.
    BlitToScreen(&screen24, s16, 0, 0, colors, 2);
    EXPECT_EQ(screen24.PGet(0, 0), 0x777777u);
    BlitToScreenX2(&screen24, s16, 0, 0);
    EXPECT_EQ(screen24.PGet(0, 0), 0x777777u);
}

TEST(HostBlit, DoubledOffsets) {
    VSurface src;
    ASSERT_TRUE(src.InitSurface(8, 4, 16));
    // No value is 0 and no two are equal, so a doubled pixel can be told from the cleared screen
    // and from its neighbours.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) src.PSet(x, y, static_cast<DWORD>(0x100 * y + x + 1));
    // The columns are the offset asked for, the first source pixel and the first screen pixel. An
    // odd negative offset is halved towards zero: -3 starts at source column 1 and screen column
    // 0, so no half pixel is drawn.
    const struct {
        int x, y, sx, sy, dx, dy;
    } cases[] = {
        {0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 1, 1}, {-3, 0, 1, 0, 0, 0}, {-4, -2, 2, 1, 0, 0}, {5, 2, 0, 0, 5, 2},
    };
    for (const auto& c : cases) {
        VSurface screen;
        ASSERT_TRUE(screen.InitSurface(12, 9, 16));
        screen.Fill(0);
        BlitToScreenX2(&screen, src, c.x, c.y);
        // Only whole doubled pixels are drawn. For x = 5 there are 7 screen columns left, which
        // hold 3 source pixels, and column 11 must stay 0.
        const int w = std::min(8 - c.sx, (12 - c.dx) / 2), h = std::min(4 - c.sy, (9 - c.dy) / 2);
        for (int k = 0; k < h; ++k)
            for (int i = 0; i < w; ++i) {
                const DWORD v = src.PGet(c.sx + i, c.sy + k);
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        ASSERT_EQ(screen.PGet(c.dx + 2 * i + dx, c.dy + 2 * k + dy), v)
                            << "x " << c.x << " y " << c.y << " at " << i << "," << k;
            }
        // Nothing beyond the drawn area.
        if (c.dx + 2 * w < 12) {
            EXPECT_EQ(screen.PGet(c.dx + 2 * w, c.dy), 0u) << c.x;
        }
        if (c.dx > 0) {
            EXPECT_EQ(screen.PGet(c.dx - 1, c.dy), 0u) << c.x;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// PNG writing

bool ReadRgbPng(const std::string& path, int& w, int& h, std::vector<BYTE>& rgb) {
    // Returns false for a file that can't be opened, for a libpng error and for a picture that
    // isn't 8-bit RGB, so a true result also confirms the colour type written.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    // libpng reports an error by jumping back here with a nonzero value. The block is then
    // skipped, ok is still false, and the cleanup below runs on this path too.
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
            w = static_cast<int>(png_get_image_width(png, info));
            h = static_cast<int>(png_get_image_height(png, info));
            rgb.assign(static_cast<size_t>(w) * h * 3, 0);
            std::vector<png_bytep> rows(static_cast<size_t>(h));
            // The row pointers all lead into the one buffer, so pixel (x, y) starts at (y * w + x)
            // * 3.
            for (int y = 0; y < h; ++y) rows[y] = rgb.data() + static_cast<size_t>(y) * w * 3;
            png_read_image(png, rows.data());
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

TEST(Png, PaletteAndRgbImages) {
    TempDir dir;
    const auto pal = DefaultPalette();
    VSurface s8;
    ASSERT_TRUE(s8.InitSurface(5, 3, 8));
    s8.SetPalette(pal.data(), 256);
    // The value x * 40 + y ties each index to its place: (4,2) holds 162.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) s8.PSet(x, y, static_cast<DWORD>(x * 40 + y));
    ASSERT_TRUE(SavePng(dir / "p.png", s8));
    Image8 img;
    ASSERT_TRUE(LoadPng8(dir / "p.png", img));
    EXPECT_EQ(img.width, 5);
    EXPECT_EQ(img.height, 3);
    EXPECT_EQ(img.pixels[2 * 5 + 4], 162);
    ASSERT_EQ(img.palette.size(), 256u);
    EXPECT_EQ(img.palette[17], DefaultColorValue(17));
    // Index 145 is 17 + 128, in the upper half that the 8-bit scanlines use; it must be stored
    // with its own colour.
    EXPECT_EQ(img.palette[145], uint32_t(pal[145].r) << 16 | uint32_t(pal[145].g) << 8 | pal[145].b);

    // The rectangle is cut to the 2 x 2 pixels inside the surface, and its first pixel is 3 * 40 +
    // 1 = 121.
    const VRect part{3, 1, 10, 10};
    ASSERT_TRUE(SavePng(dir / "part.png", s8, &part));
    ASSERT_TRUE(LoadPng8(dir / "part.png", img));
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.pixels[0], 121);

    VSurface s16, s24;
    ASSERT_TRUE(s16.InitSurface(3, 1, 16));
    ASSERT_TRUE(s24.InitSurface(3, 1, 24));
    s16.PSet(0, 0, 0xF800);
    s16.PSet(1, 0, 0x07E0);
    s16.PSet(2, 0, 0x001F);
    s24.PSet(0, 0, 0x123456);
    s24.PSet(1, 0, 0xFF0000);
    s24.PSet(2, 0, 0x0000FF);
    ASSERT_TRUE(SavePng(dir / "c16.png", s16));
    ASSERT_TRUE(SavePng(dir / "c24.png", s24));
    int w = 0, h = 0;
    std::vector<BYTE> rgb;
    ASSERT_TRUE(ReadRgbPng(dir / "c16.png", w, h, rgb));
    // Components are shifted up without filling the low bits: full red is 31 * 8 = 248 and full
    // green 63 * 4 = 252, not 255.
    EXPECT_EQ(rgb, (std::vector<BYTE>{248, 0, 0, 0, 252, 0, 0, 0, 248}));
    ASSERT_TRUE(ReadRgbPng(dir / "c24.png", w, h, rgb));
    EXPECT_EQ(rgb, (std::vector<BYTE>{0x12, 0x34, 0x56, 0xFF, 0, 0, 0, 0, 0xFF}));

    EXPECT_FALSE(SavePng(dir / "no/such/folder/x.png", s8));
    VSurface empty;
    // A surface that was never initialised is refused without leaving an empty file behind.
    EXPECT_FALSE(SavePng(dir / "empty.png", empty));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
}

// ---------------------------------------------------------------------------------------------
// Screen output

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        // The application folder is set before the configuration is created and initialised, so
        // both steps already run with the temporary folder in place.
        SetApplicationFolder(dir_.path());
        cfg_ = std::make_unique<CFG6>();
        ASSERT_TRUE(cfg_->Init());
        // The options are set one by one, so a test starts from the plain 1:1 window and switches
        // on only what it needs.
        cfg_->SetSaveQuit(false);
        cfg_->SetScanLine(false);
        cfg_->SetDispNTSC(false);
        cfg_->SetFullScreen(false);
        cfg_->SetDispStatus(true);
        ASSERT_TRUE(video_.InitSurface(360, 230, 8));
        video_.SetPalette(pal_.data(), 256);
        // Row y shows colour 16 + y % 65 (shifted by one per column band of 60).
        for (int y = 0; y < 230; ++y)
            for (int x = 0; x < 360; ++x) video_.PSet(x, y, static_cast<DWORD>(16 + (y + x / 60) % 65));
    }
    std::unique_ptr<SCR6> Make(int bpp) {
        // The screen keeps working with the fixture's host, configuration and surface, so it must
        // not outlive the test. The 75 is the percentage of brightness left on the dark scanlines.
        auto s = std::make_unique<SCR6>(&host_, cfg_.get(), &video_);
        EXPECT_TRUE(s->Init(bpp, 75, pal_.data()));
        return s;
    }
    Rgb8 Src(int x, int y) const { return Pal(pal_, video_.Row(y)[x]); }

    // Members are destroyed in reverse order, so the temporary folder is removed last, after the
    // configuration, surface and host.
    TempDir dir_;
    std::unique_ptr<CFG6> cfg_;
    std::array<PaletteEntry, 256> pal_ = DefaultPalette(75);
    VSurface video_;
    FakeHost host_;
};

TEST_F(Screen, WindowSizes) {
    // Scanlines double both sides and 4:3 turns 230 rows into 270, so both together give 720 x
    // 540. Monitor mode overrides all three settings and stays at 360 x 230 in a window.
    const struct {
        bool scan, ntsc, full, monitor;
        int bpp;
        int w, h;
        bool fullscreen;
    } cases[] = {
        {false, false, false, false, 16, 360, 230, false}, {true, false, false, false, 16, 720, 460, false},
        {false, true, false, false, 24, 360, 270, false},  {true, true, false, false, 8, 720, 540, false},
        {false, false, true, false, 16, 640, 480, true},   {true, true, false, true, 16, 360, 230, false},
        {true, false, true, true, 8, 360, 230, false},
        // Full screen with scanlines: room for the whole picture.
        {true, false, true, false, 16, 720, 480, true},    {true, true, true, false, 24, 720, 540, true},
    };
    for (const auto& c : cases) {
        cfg_->SetScanLine(c.scan);
        cfg_->SetDispNTSC(c.ntsc);
        cfg_->SetFullScreen(c.full);
        cfg_->SetMonitorMode(c.monitor);
        // Reset for each case, since the same host serves them all and an earlier 8-bit case would
        // leave 256 behind.
        host_.palette_count = 0;
        auto s = Make(c.bpp);
        ASSERT_TRUE(host_.screen);
        EXPECT_EQ(host_.screen->Width(), c.w);
        EXPECT_EQ(host_.screen->Height(), c.h);
        EXPECT_EQ(host_.screen->Bpp(), c.bpp);
        EXPECT_EQ(host_.fullscreen, c.fullscreen);
        EXPECT_EQ(host_.cursor, !c.fullscreen);
        EXPECT_EQ(host_.palette_count, c.bpp == 8 ? 256 : 0);
        // In monitor mode only the host's screen is checked, not the output size.
        if (!c.monitor) {
            EXPECT_EQ(s->OutputWidth(), c.scan ? 720 : 360);
            EXPECT_EQ(s->OutputHeight(), (c.ntsc ? 270 : 230) * (c.scan ? 2 : 1));
        }
    }
}

TEST_F(Screen, CaptionAndFailure) {
    cfg_->SetModel(66);
    auto s = Make(16);
    EXPECT_EQ(host_.caption, "HARUNOKI (PC-6601) Ver.1.01");
    s->SetIcon(66);
    EXPECT_EQ(host_.icon, 66);
    // A host that can't set the mode must make Init return false instead of leaving a screen that
    // looks ready.
    host_.fail_mode = true;
    SCR6 other(&host_, cfg_.get(), &video_);
    EXPECT_FALSE(other.Init(16, 75, pal_.data()));
}

TEST_F(Screen, ResizeClearsWhenTheSizeIsUnchanged) {
    auto s = Make(16);
    // Make has already set a mode, so the count is remembered and only the change is compared. The
    // single clear expected below also shows that Make does not clear.
    const int modes = host_.modes;
    ASSERT_TRUE(s->ResizeScreen());
    EXPECT_EQ(host_.modes, modes);
    EXPECT_EQ(host_.clears, 1);
    cfg_->SetScanLine(true);
    ASSERT_TRUE(s->ResizeScreen());
    EXPECT_EQ(host_.modes, modes + 1);
    EXPECT_EQ(host_.screen->Width(), 720);
}

TEST_F(Screen, OneToOneConvertsThroughThePalette) {
    for (int bpp : {8, 16, 24}) {
        auto s = Make(bpp);
        s->Draw();
        const VSurface* d = s->GetSubBuffer();
        ASSERT_TRUE(d);
        for (auto [x, y] : {std::pair{0, 0}, {359, 229}, {100, 50}}) {
            const PaletteEntry& c = pal_[video_.Row(y)[x]];
            // With 8 bits the index itself is copied and the palette gives the colour later; the
            // other depths store the converted colour.
            const DWORD expect = bpp == 8 ? video_.Row(y)[x] : d->MapRGB(c.r, c.g, c.b);
            EXPECT_EQ(d->PGet(x, y), expect) << bpp;
        }
    }
}

// 4:3 in 16 bits: output row 1 = (2 x row 0 + 6 x row 1) >> 3 per component.
TEST_F(Screen, FourThreeBlendsIn16Bit) {
    // The setting must be in place before Make, because the sub buffer's height of 270 follows
    // from it.
    cfg_->SetDispNTSC(true);
    auto s = Make(16);
    s->Draw();
    const VSurface* d = s->GetSubBuffer();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->Height(), 270);
    // One column from each of the bands 0, 1 and 5, whose colours are shifted against each other.
    for (int x : {0, 70, 359}) {
        const Rgb8 a = Src(x, 0), b = Src(x, 1);
        EXPECT_EQ(Get16(*d, x, 0), ToRGB565(a.r, a.g, a.b));
        EXPECT_EQ(Get16(*d, x, 1),
                  ToRGB565((2 * a.r + 6 * b.r) >> 3, (2 * a.g + 6 * b.g) >> 3, (2 * a.b + 6 * b.b) >> 3));
    }
    // The last row only reaches the last source row.
    const int i = 269, b = i * 230 / 270, f = i * 230 * 8 / 270 - 8 * b;
    const Rgb8 c0 = Src(5, b), c1 = Src(5, std::min(b + 1, 229));
    EXPECT_EQ(Get16(*d, 5, i), ToRGB565(((8 - f) * c0.r + f * c1.r) >> 3, ((8 - f) * c0.g + f * c1.g) >> 3,
                                        ((8 - f) * c0.b + f * c1.b) >> 3));
}

TEST_F(Screen, FourThreeNeverBlendsIn8Bit) {
    cfg_->SetDispNTSC(true);
    auto s = Make(8);
    s->Draw();
    const VSurface* d = s->GetSubBuffer();
    ASSERT_TRUE(d);
    // The mean of two palette indices is no colour between them, so the nearest row above is
    // repeated: output rows 0 and 1 both show source row 0, and row 2 shows row 1.
    for (int i = 0; i < 270; ++i) ASSERT_EQ(0, std::memcmp(d->Row(i), video_.Row(i * 230 / 270), 360)) << i;
}

TEST_F(Screen, ScanlinesIn8Bit) {
    cfg_->SetScanLine(true);
    video_.PSet(10, 3, 17);
    auto s = Make(8);
    s->Draw();
    const VSurface* d = s->GetSubBuffer();
    ASSERT_TRUE(d);
    // Source pixel (10,3) becomes the 2 x 2 block at (20,6). Its lower line has bit 7 set, 17 +
    // 128 = 145, which picks the darkened copy of the colour.
    EXPECT_EQ((std::array{d->PGet(20, 6), d->PGet(21, 6), d->PGet(20, 7), d->PGet(21, 7)}),
              (std::array<DWORD, 4>{17, 17, 145, 145}));
    EXPECT_EQ(d->GetPalette()[145].g, pal_[145].g);
}

TEST_F(Screen, ScanlinesDarkenIn24BitAnd4To3In16Bit) {
    cfg_->SetScanLine(true);
    {
        auto s = Make(24);
        s->Draw();
        const VSurface* d = s->GetSubBuffer();
        ASSERT_TRUE(d);
        const Rgb8 c = Src(33, 40);
        // Both columns of the doubled pixel are checked; row 80 has the full colour and row 81 has
        // 75 percent of it.
        for (int dx = 0; dx < 2; ++dx) {
            EXPECT_EQ(d->PGet(66 + dx, 80), DWORD(c.r) << 16 | DWORD(c.g) << 8 | DWORD(c.b));
            EXPECT_EQ(d->PGet(66 + dx, 81),
                      DWORD(c.r * 75 / 100) << 16 | DWORD(c.g * 75 / 100) << 8 | DWORD(c.b * 75 / 100));
        }
    }
    cfg_->SetDispNTSC(true);
    auto s = Make(16);
    s->Draw();
    const VSurface* d = s->GetSubBuffer();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->Height(), 540);
    // Output row 2: b = 0, f = 6.
    const Rgb8 a = Src(7, 0), b = Src(7, 1);
    // The rows are blended first and the result is darkened afterwards. Both steps round down, so
    // the other order could give a different last bit.
    const Rgb8 m{(2 * a.r + 6 * b.r) >> 3, (2 * a.g + 6 * b.g) >> 3, (2 * a.b + 6 * b.b) >> 3};
    EXPECT_EQ(Get16(*d, 14, 2), ToRGB565(m.r, m.g, m.b));
    EXPECT_EQ(Get16(*d, 15, 3), ToRGB565(m.r * 75 / 100, m.g * 75 / 100, m.b * 75 / 100));
}

// Draw keeps the output rows whose source rows did not change since the last Draw: after
// changes to some rows, to the palette, or a new mode, the picture must be what a fresh screen
// draws.
TEST_F(Screen, RedrawAfterChangesMatchesAFreshDraw) {
    auto same_picture = [](const VSurface& a, const VSurface& b) {
        // The sizes are compared first, since memcmp below reads both pictures with the width and
        // height of the first.
        if (a.Width() != b.Width() || a.Height() != b.Height() || a.Bpp() != b.Bpp()) return false;
        for (int y = 0; y < a.Height(); ++y)
            if (std::memcmp(a.Row(y), b.Row(y), static_cast<size_t>(a.Width()) * (a.Bpp() / 8)) != 0) return false;
        return true;
    };
    const struct {
        bool scan, ntsc;
    } modes[] = {{true, false}, {false, true}, {true, true}};
    for (int bpp : {8, 16, 24})
        for (const auto& m : modes) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, scan " << m.scan << ", 4:3 " << m.ntsc);
            cfg_->SetScanLine(m.scan);
            cfg_->SetDispNTSC(m.ntsc);
            auto s = Make(bpp);
            // This first Draw fills the rows that the later ones may keep; without it there would
            // be nothing stale to find.
            s->Draw();
            // A dot in the first row, one in the middle and a whole last row get another colour.
            auto recolour = [this](int x, int y) {
                const PaletteEntry& now = pal_[video_.Row(y)[x]];
                // Looks for an index whose colour really differs, because another index with the
                // same colour would leave the 16 and 24-bit pictures unchanged. It stays below
                // 128, outside the dark half.
                for (int c = 1; c < 128; ++c)
                    if (pal_[c].r != now.r || pal_[c].g != now.g || pal_[c].b != now.b) {
                        video_.PSet(x, y, static_cast<DWORD>(c));
                        return;
                    }
            };
            recolour(3, 0);
            recolour(200, 117);
            // The last row matters in 4:3, where the blend would reach past the end of the source.
            for (int x = 0; x < 360; ++x) recolour(x, 229);
            s->Draw();
            {
                // The fresh screen shares the settings and source but has no earlier rows to keep,
                // so it has to draw everything.
                auto fresh = Make(bpp);
                fresh->Draw();
                EXPECT_TRUE(same_picture(*s->GetSubBuffer(), *fresh->GetSubBuffer())) << "after row changes";
            }
            // Another colour for an index on screen, nothing else changed.
            const BYTE on_screen = video_.Row(117)[200];
            const PaletteEntry kept = pal_[on_screen];
            // The colour is changed in the array whose address Init received, and no call
            // announces it, so Draw has to notice by itself. The index stays the same, so
            // comparing source rows alone would miss it.
            pal_[on_screen] = {1, 2, 3, 0};
            s->Draw();
            {
                auto fresh = Make(bpp);
                fresh->Draw();
                EXPECT_TRUE(same_picture(*s->GetSubBuffer(), *fresh->GetSubBuffer())) << "after a palette change";
            }
            pal_[on_screen] = kept;
            // The other 4:3 setting, then back: nothing of the other mode's rows stays.
            cfg_->SetDispNTSC(!m.ntsc);
            // No ResizeScreen comes between, so Draw must take up the new setting on its own. The
            // rows move in the picture, and those kept from the other height would be wrong.
            s->Draw();
            cfg_->SetDispNTSC(m.ntsc);
            recolour(10, 10);
            s->Draw();
            {
                auto fresh = Make(bpp);
                fresh->Draw();
                EXPECT_TRUE(same_picture(*s->GetSubBuffer(), *fresh->GetSubBuffer())) << "after a mode change";
            }
        }
}

// Update copies only the rows drawn since the last placement: after changes, after a clear
// and after a snapshot's draw in between, the screen shows the whole current picture.
TEST_F(Screen, UpdateKeepsTheScreenEqualToThePicture) {
    auto shows_picture = [](const VSurface& screen, const VSurface& pic) {
        // Compares from the screen's corner, which is right only for a window, where the picture
        // lies at (0, 0).
        for (int y = 0; y < pic.Height(); ++y)
            if (std::memcmp(screen.Row(y), pic.Row(y), static_cast<size_t>(pic.Width()) * (pic.Bpp() / 8)) != 0)
                return false;
        return true;
    };
    cfg_->SetScanLine(true);
    cfg_->SetDispNTSC(true);
    auto s = Make(16);
    s->Update();
    ASSERT_TRUE(shows_picture(*host_.screen, *s->GetSubBuffer()));
    // One dot lies in the middle and one in the last source row, so two separate groups of rows
    // have to reach the screen.
    video_.PSet(100, 50, 20);
    video_.PSet(0, 229, 21);
    s->Update();
    EXPECT_TRUE(shows_picture(*host_.screen, *s->GetSubBuffer())) << "after changes";
    // The source is unchanged here, so Draw has no new rows; Update must still copy all of them,
    // because the screen was wiped.
    ASSERT_TRUE(s->ResizeScreen());  // same size: cleared
    s->Update();
    EXPECT_TRUE(shows_picture(*host_.screen, *s->GetSubBuffer())) << "after a clear";
    const std::string img = dir_ / "img";
    std::filesystem::create_directories(img);
    video_.PSet(200, 120, 22);
    // Snapshot brings the sub buffer up to date without touching the screen. The next Update then
    // finds no changed source row, yet it still has to copy the rows drawn here.
    ASSERT_TRUE(s->Snapshot(img));  // draws the change
    s->Update();
    EXPECT_TRUE(shows_picture(*host_.screen, *s->GetSubBuffer())) << "after a snapshot";
}

TEST_F(Screen, UpdatePlacesThePicture) {
    // Windowed: at (0, 0), then presented.
    {
        auto s = Make(8);
        s->Update();
        EXPECT_EQ(host_.flips, 1);
        EXPECT_EQ(host_.screen->PGet(5, 7), video_.PGet(5, 7));
    }
    // Full screen without scanlines: doubled and centred, cut at the edges: x = -40 starts at
    // column 20, y = 10.
    cfg_->SetFullScreen(true);
    {
        auto s = Make(8);
        s->Update();
        const VSurface& sc = *host_.screen;
        // The doubled picture is 720 x 460 on 640 x 480: (640 - 720) / 2 = -40 cuts 20 source
        // columns, and (480 - 460) / 2 = 10 leaves ten empty rows above and below.
        EXPECT_EQ(sc.PGet(0, 10), video_.PGet(20, 0));
        EXPECT_EQ(sc.PGet(1, 11), video_.PGet(20, 0));
        EXPECT_EQ(sc.PGet(2, 10), video_.PGet(21, 0));
        // The last screen column shows 20 + 639 / 2 = 339, and row 469 shows (469 - 10) / 2 = 229.
        EXPECT_EQ(sc.PGet(639, 469), video_.PGet(339, 229));
        EXPECT_EQ(sc.PGet(0, 9), 0u);
        EXPECT_EQ(sc.PGet(0, 470), 0u);
    }
    // Full screen with scanlines: the screen holds the whole picture, 720 x 460 centred in
    // 720 x 480 at (0, 10), 720 x 540 with 4:3 filling it; nothing is cut.
    cfg_->SetScanLine(true);
    {
        auto s = Make(8);
        s->Update();
        const VSurface& sc = *host_.screen;
        ASSERT_EQ(sc.Width(), 720);
        ASSERT_EQ(sc.Height(), 480);
        EXPECT_EQ(sc.PGet(0, 10), video_.PGet(0, 0));
        EXPECT_EQ(sc.PGet(0, 11), video_.PGet(0, 0) | 0x80);
        // Row 468 is the bright line of the last source row, (468 - 10) / 2 = 229; row 469 would
        // be its dark one.
        EXPECT_EQ(sc.PGet(719, 468), video_.PGet(359, 229));
        EXPECT_EQ(sc.PGet(0, 9), 0u);
        EXPECT_EQ(sc.PGet(0, 470), 0u);
    }
    cfg_->SetDispNTSC(true);
    {
        auto s = Make(8);
        s->Update();
        const VSurface& sc = *host_.screen;
        ASSERT_EQ(sc.Width(), 720);
        ASSERT_EQ(sc.Height(), 540);
        // At 540 rows the picture fills the screen, so its first and last rows must match without
        // any offset.
        EXPECT_EQ(0, std::memcmp(sc.Row(0), s->GetSubBuffer()->Row(0), 720));
        EXPECT_EQ(0, std::memcmp(sc.Row(539), s->GetSubBuffer()->Row(539), 720));
    }
    cfg_->SetDispNTSC(false);
    // Monitor mode: the video surface itself, unconverted size.
    cfg_->SetMonitorMode(true);
    {
        auto s = Make(16);
        s->Update();
        // Scanlines and full screen are still switched on here, yet the pixel keeps its place;
        // only its colour is converted to 16 bits.
        const PaletteEntry& c = pal_[video_.Row(229)[359]];
        EXPECT_EQ(Get16(*host_.screen, 359, 229), ToRGB565(c.r, c.g, c.b));
    }
}

// ---------------------------------------------------------------------------------------------
// Snapshots

size_t CountFiles(const std::string& folder) {
    size_t n = 0;
    // Counts the entries of the folder itself without going into subfolders.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

// The shell finds the program through the search path and its exit status is 0 only on success;
// the output is thrown away.
bool HaveIdentify() { return std::system("command -v identify > /dev/null 2>&1") == 0; }

std::string Identify(const std::string& path) {
    std::string out;
    // The quotes keep a path with spaces in one piece. If the pipe can't be opened or the program
    // prints nothing, the result is an empty string, which matches no expected text.
    if (FILE* p = popen(("identify -format '%w %h %m' '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buf[128];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

TEST_F(Screen, SnapshotTakesTheFirstFreeNumber) {
    const std::string img = dir_ / "img";
    std::filesystem::create_directories(img);
    // One byte is enough, because a number counts as taken when its file exists, whatever it
    // contains. Each temporary stream closes at the end of its statement.
    std::ofstream(img + "/TNP001.png").put('x');
    std::ofstream(img + "/TNP002.png").put('x');
    cfg_->SetDispNTSC(true);
    auto s = Make(16);
    ASSERT_TRUE(s->Snapshot(img));
    ASSERT_TRUE(std::filesystem::exists(img + "/TNP003.png"));
    EXPECT_FALSE(std::filesystem::exists(img + "/TNP004.png"));
    // A slash at the end names the same folder, so the numbering goes on with 004.
    ASSERT_TRUE(s->Snapshot(img + "/"));
    EXPECT_TRUE(std::filesystem::exists(img + "/TNP004.png"));

    cfg_->SetDispNTSC(false);
    cfg_->SetScanLine(true);
    auto s8 = Make(8);
    ASSERT_TRUE(s8->Snapshot(img));
    // The skip ends the test here, after the checks of names and numbers; only the picture sizes
    // need the outside program.
    if (!HaveIdentify()) GTEST_SKIP() << "ImageMagick identify not installed";
    EXPECT_EQ(Identify(img + "/TNP003.png"), "360 270 PNG");
    EXPECT_EQ(Identify(img + "/TNP005.png"), "720 460 PNG");
}

TEST_F(Screen, SnapshotRefusals) {
    auto s = Make(16);
    // A missing folder is refused and not created, as the last check of this group confirms.
    EXPECT_FALSE(s->Snapshot(dir_ / "missing"));
    EXPECT_FALSE(s->Snapshot(""));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));

    const std::string img = dir_ / "full";
    std::filesystem::create_directories(img);
    // Takes every number from 001 to 999, so no free name with three digits is left.
    for (int n = 1; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/TNP%03d.png", n);
        std::ofstream(img + name).put('x');
    }
    EXPECT_FALSE(s->Snapshot(img));
    // The unchanged count shows that the refused snapshot added no file under another name.
    EXPECT_EQ(CountFiles(img), 999u);
}

}  // namespace
