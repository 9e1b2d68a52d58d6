// The video core through the VDG devices: one reference picture per screen mode, plus exact
// pixel checks of the colour rules.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "support/video_fixture.h"
#include "video/vdg6.h"

using namespace vtest;

namespace {

// Attribute byte: AG, AS, IE, GM (bit 2 -> a4, bit 1 -> a2, bit 0 -> a3), CSS, INV.
BYTE Attr(int ag, int as, int ie, int gm, int css, int inv) {
    return static_cast<BYTE>(ag << 7 | as << 6 | ie << 5 | ((gm >> 2) & 1) << 4 | (gm & 1) << 3 | ((gm >> 1) & 1) << 2 |
                             css << 1 | inv);
}

// N60 page at AddrOff 0: attributes at base, data at base + 200H.
constexpr int kP60Base = 0x4000;  // PC-6001 (CPU C000H)
constexpr int kMk2N60Base = 0xC000;
constexpr int kN66Base = 0x8000;

struct Rig {
    explicit Rig(bool mk2) : sche(VdgClock(mk2)) {
        vdg = MakeVdg(mk2, &sche, &mem);
        const auto pal = DefaultPalette();
        vdg->SetPalette(pal.data(), 256);
    }
    VDG62* mk2() { return dynamic_cast<VDG62*>(vdg.get()); }
    BYTE Px(int x, int y) { return vdg->Row(y)[x]; }
    // Fills the N60 attributes (512 bytes) and data (from base + 200H) of the page.
    void N60(int base, const std::function<BYTE(int)>& attr, const std::function<BYTE(int)>& data, int count) {
        for (int k = 0; k < 512; ++k) mem.vram[(base + k) & 0xFFFF] = attr(k);
        for (int k = 0; k < count; ++k) mem.vram[(base + 0x200 + k) & 0xFFFF] = data(k);
    }

    cSche sche;
    FakeMem mem;
    std::unique_ptr<VDG6> vdg;
};

// Two-colour test card: 8 x 8 checkerboard with a diagonal line, bit column X, line v.
BYTE MonoByte(int i, int v, int dots_per_bit) {
    BYTE b = 0;
    for (int n = 0; n < 8; ++n) {
        const int x = (i * 8 + n) * dots_per_bit;
        const int bit = (((x / 16) + (v / 16)) & 1) ^ (x / 2 == v ? 1 : 0);
        b = static_cast<BYTE>(b << 1 | bit);
    }
    return b;
}

// Four-colour test card: diagonal bands of the four colours.
BYTE ColorByte(int i, int v) {
    BYTE b = 0;
    for (int p = 0; p < 4; ++p) b = static_cast<BYTE>(b << 2 | (((i * 4 + p) + v) / 4 & 3));
    return b;
}

// Bytes that exercise the artifact windows, one per 24-line band; right half the checkerboard.
BYTE ArtifactByte(int i, int v) {
    static const BYTE bands[8] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0x11, 0x77, 0x5A};
    return i < 16 ? bands[(v / 24) & 7] : MonoByte(i, v, 1);
}

struct Scene {
    const char* name;
    bool mk2;
    std::function<void(Rig&)> setup;
};

// PC-6001 graphics: all 512 attributes the same, rows of `bytes` bytes (stride 32).
std::function<void(Rig&)> P60Graphics(int gm, int css, int mode4, int rows, int bytes,
                                      std::function<BYTE(int, int)> pattern) {
    return [=](Rig& r) {
        r.vdg->SetMode4Color(mode4);
        r.N60(
            kP60Base, [=](int) { return Attr(1, 0, 0, gm, css, 0); },
            [=](int k) { return (k % 32) < bytes && k / 32 < rows ? pattern(k % 32, k / 32) : BYTE(0); }, 32 * rows);
    };
}

std::function<void(Rig&)> Mk2N60Graphics(int gm, int css, int mode4, std::function<BYTE(int, int)> pattern) {
    return [=](Rig& r) {
        r.vdg->SetMode4Color(mode4);
        r.N60(
            kMk2N60Base, [=](int) { return Attr(1, 0, 0, gm, css, 0); }, [=](int k) { return pattern(k % 32, k / 32); },
            32 * 192);
    };
}

// mkII N66 screen: port C1H mode bits and port C0H colour selects; attribute and data bytes.
std::function<void(Rig&)> N66(BYTE c1, BYTE c0, std::function<BYTE(int, int)> attr,
                              std::function<BYTE(int, int)> data) {
    return [=](Rig& r) {
        r.mk2()->OutC1H(0xC1, c1);
        r.mk2()->OutC0H(0xC0, c0);
        const bool text = (c1 & 0x04) != 0;
        const int rows = text ? 20 : 200;
        for (int v = 0; v < rows; ++v)
            for (int i = 0; i < 40; ++i) {
                r.mem.vram[kN66Base + v * 40 + i] = attr(i, v);
                r.mem.vram[kN66Base + (text ? 0x400 : 0x2000) + v * 40 + i] = data(i, v);
            }
    };
}

const Scene kScenes[] = {
    // PC-6001 text: four bands of four rows with CSS/INV 00, 01, 10, 11.
    {"p60_text_internal", false,
     [](Rig& r) {
         r.N60(
             kP60Base,
             [](int k) {
                 const int b = (k / 32) / 4;
                 return Attr(0, 0, 0, 0, b >> 1, b & 1);
             },
             [](int k) { return BYTE(k & 0x3F); }, 512);
     }},
    {"p60_text_external", false,
     [](Rig& r) {
         r.N60(
             kP60Base, [](int k) { return Attr(0, 0, 1, 0, (k / 32) >= 8, 0); }, [](int k) { return BYTE(k); }, 512);
     }},
    {"p60_semigraphics4", false,
     [](Rig& r) {
         r.N60(
             kP60Base, [](int) { return Attr(0, 1, 0, 0, 0, 0); }, [](int k) { return BYTE(k & 0x7F); }, 512);
     }},
    {"p60_semigraphics6", false,
     [](Rig& r) {
         r.N60(
             kP60Base, [](int k) { return Attr(0, 1, 1, 0, (k / 32) >= 8, 0); }, [](int k) { return BYTE(k); }, 512);
     }},
    {"p60_gm0_css0", false, P60Graphics(0, 0, 0, 64, 16, ColorByte)},
    {"p60_gm1_css1", false, P60Graphics(1, 1, 0, 64, 32, ColorByte)},
    {"p60_gm2_css0", false, P60Graphics(2, 0, 0, 96, 32, ColorByte)},
    {"p60_gm3_css1", false, P60Graphics(3, 1, 0, 192, 32, ColorByte)},
    {"p60_gm4_css0", false, P60Graphics(4, 0, 0, 64, 16, [](int i, int v) { return MonoByte(i, v * 3, 2); })},
    {"p60_gm5_css1", false, P60Graphics(5, 1, 0, 96, 16, [](int i, int v) { return MonoByte(i, v * 2, 2); })},
    {"p60_gm6_css0", false, P60Graphics(6, 0, 0, 192, 16, [](int i, int v) { return MonoByte(i, v, 2); })},
    {"p60_gm7_mono_css1", false, P60Graphics(7, 1, 0, 192, 32, [](int i, int v) { return MonoByte(i, v, 1); })},
    {"p60_gm7_artifact1_css0", false, P60Graphics(7, 0, 1, 192, 32, ArtifactByte)},
    {"p60_gm7_artifact2_css1", false, P60Graphics(7, 1, 2, 192, 32, ArtifactByte)},
    {"p60_gm7_artifact3_css0", false, P60Graphics(7, 0, 3, 192, 32, ArtifactByte)},
    {"p60_gm7_artifact4_css1", false, P60Graphics(7, 1, 4, 192, 32, ArtifactByte)},

    // mkII N60 screen.
    {"mk2_n60_text", true,
     [](Rig& r) {
         r.N60(
             kMk2N60Base,
             [](int k) {
                 const int b = (k / 32) / 4;
                 return Attr(0, 0, 0, 0, b >> 1, b & 1);
             },
             [](int k) { return BYTE(k); }, 512);
     }},
    {"mk2_n60_semigraphics", true,
     [](Rig& r) {
         r.N60(
             kMk2N60Base, [](int k) { return Attr(0, 1, 0, 0, (k / 32) >= 8, 0); }, [](int k) { return BYTE(k); }, 512);
     }},
    {"mk2_n60_gm0_css0", true, Mk2N60Graphics(0, 0, 0, ColorByte)},
    {"mk2_n60_gm3_css1", true, Mk2N60Graphics(3, 1, 0, ColorByte)},
    {"mk2_n60_gm4_mono_css0", true, Mk2N60Graphics(4, 0, 0, [](int i, int v) { return MonoByte(i, v, 1); })},
    {"mk2_n60_gm7_artifact1_css1", true, Mk2N60Graphics(7, 1, 1, ArtifactByte)},
    {"mk2_n60_gm7_artifact3_css0", true, Mk2N60Graphics(7, 0, 3, ArtifactByte)},

    // mkII N66 screen.
    {"mk2_n66_text", true,
     N66(
         0x04, 0x00, [](int i, int v) { return BYTE((v >= 10 ? 0x80 : 0) | ((v % 8) << 4) | (i % 16)); },
         [](int i, int v) { return BYTE(v * 40 + i); })},
    {"mk2_n66_text_css2", true,
     N66(
         0x04, 0x02, [](int i, int v) { return BYTE(((v % 8) << 4) | (15 - i % 16)); },
         [](int i, int v) { return BYTE(v * 40 + i); })},
    // 320 x 200 four colours: the data bit is the high bit, the attribute bit the low bit.
    {"mk2_n66_4color_c0_0", true,
     N66(
         0x00, 0x00, [](int i, int v) { return MonoByte(i, v, 1); },
         [](int i, int v) { return MonoByte(i, v + 16, 1); })},
    {"mk2_n66_4color_c0_7", true,
     N66(
         0x00, 0x07, [](int i, int v) { return MonoByte(i, v, 1); },
         [](int i, int v) { return MonoByte(i, v + 16, 1); })},
    // 160 x 200 sixteen colours: bars of the 16 colours, reversed in the lower half.
    {"mk2_n66_16color_css3_0", true,
     N66(
         0x08, 0x00,
         [](int i, int v) {
             BYTE a = 0;
             for (int k = 0; k < 4; ++k) {
                 const int c = ((i * 4 + k) / 10) ^ (v >= 100 ? 15 : 0);
                 a = static_cast<BYTE>(a << 2 | (c & 3));
             }
             return a;
         },
         [](int i, int v) {
             BYTE d = 0;
             for (int k = 0; k < 4; ++k) {
                 const int c = ((i * 4 + k) / 10) ^ (v >= 100 ? 15 : 0);
                 d = static_cast<BYTE>(d << 2 | (c >> 2));
             }
             return d;
         })},
    {"mk2_n66_16color_css3_1", true,
     N66(
         0x08, 0x04, [](int i, int) { return BYTE(i * 37); }, [](int i, int v) { return BYTE(v * 3 + i); })},
};

class Golden : public ::testing::TestWithParam<Scene> {};

TEST_P(Golden, MatchesReference) {
    const Scene& s = GetParam();
    Rig r(s.mk2);
    s.setup(r);
    // The first frame leaves the attribute latches of the mode for the top border.
    r.vdg->RenderFrame();
    r.vdg->RenderFrame();
    ExpectGolden(*r.vdg, s.name);
}

INSTANTIATE_TEST_SUITE_P(Modes, Golden, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

// The byte 55H between two 00H bytes in artifact mode 1 (CSS 0) uses the windows 05H, 15H,
// 15H, 14H; in mode 0 it alternates the two mono colours.
TEST(VideoCore, ArtifactExample) {
    const struct {
        int mode4;
        BYTE expected[8];
    } cases[] = {
        {1, {46, 45, 41, 41, 41, 41, 41, 45}},
        {0, {37, 38, 37, 38, 37, 38, 37, 38}},
    };
    for (const auto& c : cases) {
        Rig r(false);
        r.vdg->SetMode4Color(c.mode4);
        r.N60(
            kP60Base, [](int) { return Attr(1, 0, 0, 7, 0, 0); }, [](int k) { return BYTE(k == 5 ? 0x55 : 0); },
            32 * 192);
        r.vdg->RenderFrame();
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(r.Px(52 + 5 * 8 + n, 19), c.expected[n]) << "mode " << c.mode4 << " dot " << n;
    }
}

TEST(VideoCore, Mode4ColorOutOfRangeIsMonochrome) {
    Rig r(false);
    for (int m : {-1, 5, 100}) {
        r.vdg->SetMode4Color(m);
        EXPECT_EQ(r.vdg->GetMode4Color(), 0);
    }
    r.vdg->SetMode4Color(4);
    EXPECT_EQ(r.vdg->GetMode4Color(), 4);
}

// Geometry and border colours: text border, semigraphics background, graphics border.
TEST(VideoCore, P60BordersFollowTheMode) {
    const struct {
        BYTE attr;
        BYTE border;
    } cases[] = {
        {Attr(0, 0, 0, 0, 0, 0), 16},  // text: text colour 4
        {Attr(0, 1, 0, 0, 0, 0), 16},  // semigraphics: background
        {Attr(1, 0, 0, 4, 1, 0), 40},  // two-colour: mono colour CSS*2 + 1
        {Attr(1, 0, 0, 1, 1, 0), 33},  // four-colour: row CSS entry 0
    };
    for (const auto& c : cases) {
        Rig r(false);
        r.N60(
            kP60Base, [&](int) { return c.attr; }, [](int) { return BYTE(0); }, 32 * 192);
        r.vdg->RenderFrame();
        r.vdg->RenderFrame();
        for (auto [x, y] : {std::pair{0, 0}, {359, 18}, {51, 19}, {308, 100}, {359, 210}, {0, 211}, {359, 229}})
            EXPECT_EQ(r.Px(x, y), c.border) << "attr " << int(c.attr) << " at " << x << "," << y;
    }
}

TEST(VideoCore, Mk2BorderIs65OnN66And73OnN60) {
    for (BYTE c1 : {BYTE(0x04), BYTE(0x08), BYTE(0x00)}) {
        Rig r(true);
        r.mk2()->OutC1H(0xC1, c1);
        r.vdg->RenderFrame();
        for (auto [x, y] : {std::pair{0, 0}, {19, 15}, {340, 100}, {359, 214}, {0, 215}}) EXPECT_EQ(r.Px(x, y), 65);
        EXPECT_NE(r.Px(20, 15), 0);  // the picture starts at (20, 15)
    }
    Rig r(true);
    r.mk2()->OutC1H(0xC1, 0x02);
    r.vdg->RenderFrame();
    for (auto [x, y] : {std::pair{0, 0}, {51, 19}, {308, 19}, {0, 211}}) EXPECT_EQ(r.Px(x, y), 73);
}

// A line whose first bytes are text and later bytes graphics counts as a graphics line: with
// mode 7 latched at byte 2 the next line already shows the next row of data.
TEST(VideoCore, P60MixedLineCountsAsGraphics) {
    Rig r(false);
    r.N60(
        kP60Base, [](int k) { return (k % 32) < 2 ? Attr(0, 0, 0, 0, 0, 0) : Attr(1, 0, 0, 7, 0, 0); },
        [](int k) { return BYTE(k / 32 == 1 ? 0xFF : 0x00); }, 32 * 192);
    r.vdg->RenderFrame();
    // Byte 8 of line 0 (row 0, all 0) and of line 1 (row 1, all FFH).
    EXPECT_EQ(r.Px(52 + 8 * 8, 19), 37);
    EXPECT_EQ(r.Px(52 + 8 * 8, 20), 38);
}

// Each of the eight C0H values selects its four colours of the 320 x 200 mode.
TEST(VideoCore, N66FourColourSelects) {
    static const BYTE set0[16] = {65, 69, 66, 70, 67, 71, 68, 72, 73, 77, 74, 78, 75, 79, 76, 80};
    static const BYTE set1[16] = {75, 76, 77, 74, 80, 79, 78, 66, 75, 76, 77, 74, 80, 79, 78, 66};
    for (int c0 = 0; c0 < 8; ++c0) {
        Rig r(true);
        // Dots: (data, attr) = 00, 01, 10, 11, then repeated.
        N66(
            0x00, static_cast<BYTE>(c0), [](int, int) { return BYTE(0x55); }, [](int, int) { return BYTE(0x33); })
        (r);
        r.vdg->RenderFrame();
        const BYTE* set = (c0 & 4) ? set1 : set0;
        const int base = (c0 & 1) * 4 + ((c0 >> 1) & 1) * 8;
        const int idx[4] = {0, 1, 2, 3};
        for (int n = 0; n < 4; ++n) EXPECT_EQ(r.Px(20 + n, 15), set[base + idx[n]]) << "C0 " << c0 << " dot " << n;
    }
}

// Attribute bit 7 picks characters 256-511 of the second generator (underlined at line 8).
TEST(VideoCore, N66TextUpperCharacters) {
    Rig r(true);
    N66(
        0x04, 0x00, [](int i, int) { return BYTE((i == 1 ? 0x80 : 0) | 0x0F); }, [](int, int) { return BYTE(0x41); })
    (r);
    r.vdg->RenderFrame();
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(r.Px(20 + x, 15 + 8), 65) << x;      // character 41H: background on line 8
        EXPECT_EQ(r.Px(20 + 8 + x, 15 + 8), 80) << x;  // character 141H: underline in colour 15
    }
}

// Display off: the PC-6001 shows random dots in graphics and character 0 in text; the mkII
// shows data 0.
TEST(VideoCore, DisplayOff) {
    {
        Rig r(false);
        r.N60(
            kP60Base, [](int) { return Attr(1, 0, 0, 7, 0, 0); }, [](int) { return BYTE(0); }, 32 * 192);
        r.vdg->RenderFrame();
        r.vdg->SetCrtDisp(false);
        r.vdg->RenderFrame();
        std::set<BYTE> seen;
        int set_dots = 0;
        for (int y = 19; y < 211; ++y)
            for (int x = 52; x < 308; ++x) {
                seen.insert(r.Px(x, y));
                set_dots += r.Px(x, y) == 38;
            }
        EXPECT_EQ(seen, (std::set<BYTE>{37, 38}));
        EXPECT_GT(set_dots, 256 * 192 / 4);
        EXPECT_LT(set_dots, 256 * 192 * 3 / 4);
    }
    for (bool mk2 : {false, true}) {
        const int base = mk2 ? kMk2N60Base : kP60Base;
        Rig on(mk2), off(mk2);
        for (Rig* r : {&on, &off})
            r->N60(
                base, [](int) { return Attr(0, 0, 0, 0, 1, 1); }, [](int k) { return BYTE(k); }, 512);
        on.N60(
            base, [](int) { return Attr(0, 0, 0, 0, 1, 1); }, [](int) { return BYTE(0); }, 512);
        on.vdg->RenderFrame();
        off.vdg->RenderFrame();  // latches the attributes
        off.vdg->SetCrtDisp(false);
        off.vdg->RenderFrame();
        for (int y = 0; y < 230; ++y)
            ASSERT_EQ(0, std::memcmp(on.vdg->Row(y), off.vdg->Row(y), 360))
                << (mk2 ? "mkII" : "PC-6001") << " row " << y;
    }
}

}  // namespace
