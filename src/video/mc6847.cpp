#include "video/mc6847.h"

#include <cstring>

namespace {
// N60 screen: 256 x 192 at (52, 19); N66 screen: 320 x 200 at (20, 15).
constexpr int kN60Left = 52, kN60Top = 19, kN60Lines = 192;
constexpr int kN66Left = 20, kN66Top = 15, kN66Lines = 200;
}  // namespace

const BYTE cMC6847core::Artifact[64][2] = {
    {0, 0}, {0, 0}, {0, 7}, {0, 7}, {5, 4}, {5, 4}, {5, 4}, {5, 4},
    {6, 7}, {6, 7}, {6, 2}, {6, 7}, {6, 4}, {6, 4}, {6, 3}, {6, 3},
    {5, 0}, {5, 0}, {5, 7}, {5, 7}, {1, 4}, {1, 1}, {5, 4}, {5, 4},
    {6, 7}, {6, 7}, {6, 7}, {6, 7}, {3, 4}, {3, 4}, {3, 3}, {3, 3},
    {0, 0}, {0, 0}, {0, 7}, {0, 7}, {5, 4}, {5, 4}, {5, 4}, {5, 4},
    {6, 7}, {6, 7}, {2, 2}, {2, 7}, {6, 4}, {6, 4}, {6, 3}, {6, 3},
    {5, 0}, {5, 0}, {5, 7}, {5, 7}, {5, 4}, {5, 1}, {5, 4}, {5, 4},
    {6, 7}, {6, 7}, {6, 7}, {6, 7}, {3, 4}, {3, 4}, {3, 3}, {3, 3},
};

void cMC6847core::LatchAttr() {
    const BYTE a = FetchAttr();
    AT_AG = (a >> 7) & 1;
    AT_AS = (a >> 6) & 1;
    AT_IE = (a >> 5) & 1;
    AT_GM = static_cast<BYTE>(((a >> 4) & 1) << 2 | ((a >> 2) & 1) << 1 | ((a >> 3) & 1));
    AT_CSS = (a >> 1) & 1;
    AT_INV = a & 1;
}

void cMC6847core::LatchMode() {
    const BYTE a = FetchAttr();
    AT_AG = (a >> 7) & 1;
    AT_GM = static_cast<BYTE>(((a >> 4) & 1) << 2 | ((a >> 2) & 1) << 1 | ((a >> 3) & 1));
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
    FillRows(0, kN60Top, BorderColor());
    for (int y = 0; y < kN60Lines; ++y) RenderLine(y);
    FillRows(kN60Top + kN60Lines, ScreenHeight - kN60Top - kN60Lines, BorderColor());
}

void cMC6847_1::RenderLine(int y) {
    Pen pen = PenAt(y + kN60Top);
    pen.Put(BorderColor(), kN60Left);

    BYTE prev = 0, cur = 0xFF, next = 0;
    bool graphics = false;
    BYTE mode = 0;
    for (int i = 0; i <= 31;) {
        if (CrtDisp) {
            LatchAttr();
            const BYTE d = FetchData();
            ++HAddr;
            if (i == 31) {
                next = 0xFF;
            } else {
                next = FetchData();
                if (i == 2) mode = AT_GM;
            }
            graphics |= AT_AG != 0;
            // The mode of the following byte takes over once graphics were seen on the line.
            if (graphics) LatchMode();
            prev = cur;
            cur = d;
        } else {
            cur = AT_AG ? RandomByte() : 0;
        }

        if (!AT_AG) {
            BYTE fg, bg, bits;
            if (!AT_AS) {
                fg = COL_AN[AT_CSS * 2 + AT_INV];
                bg = COL_AN[AT_CSS * 2 + (1 - AT_INV)];
                bits = AT_IE ? Font1(static_cast<WORD>(cur * 16 + RowCntA))
                             : Font0(static_cast<WORD>((cur & 0x3F) * 16 + RowCntA));
            } else {
                bg = COL_SG[8];
                int left, right;
                if (!AT_IE) {  // semigraphics 4: 2 x 2 blocks
                    fg = COL_SG[(cur >> 4) & 7];
                    const int shift = RowCntA < 6 ? 2 : 0;
                    left = (cur >> (shift + 1)) & 1;
                    right = (cur >> shift) & 1;
                } else {  // semigraphics 6: 2 x 3 blocks
                    fg = COL_SG[(cur >> 6) | AT_CSS * 4];
                    const int shift = RowCntA < 4 ? 4 : RowCntA < 8 ? 2 : 0;
                    left = (cur >> (shift + 1)) & 1;
                    right = (cur >> shift) & 1;
                }
                bits = static_cast<BYTE>((left ? 0xF0 : 0) | (right ? 0x0F : 0));
            }
            pen.Pattern(bits, fg, bg);
            i += 1;
            continue;
        }

        switch (AT_GM) {
        case 0:
            for (int n = 6; n >= 0; n -= 2) pen.Put(COL_CG[AT_CSS][(cur >> n) & 3], 4);
            i += 2;
            break;
        case 1:
        case 2:
        case 3:
            for (int n = 6; n >= 0; n -= 2) pen.Put(COL_CG[AT_CSS][(cur >> n) & 3], 2);
            i += 1;
            break;
        case 4:
        case 5:
        case 6:
            for (int n = 7; n >= 0; --n) pen.Put(COL_MONO[AT_CSS * 2 + ((cur >> n) & 1)], 2);
            i += 2;
            break;
        default:
            if (ArtifactMode() == 0) {
                for (int n = 7; n >= 0; --n) pen.Put(COL_MONO[AT_CSS * 2 + ((cur >> n) & 1)]);
            } else {
                const DWORD w = DWORD(prev) << 16 | DWORD(cur) << 8 | next;
                const BYTE* row = COL_CG[2 * ArtifactMode() + AT_CSS];
                for (int n = 12; n >= 6; n -= 2) {
                    const BYTE* slot = Artifact[(w >> n) & 0x3F];
                    pen.Put(row[slot[0]]);
                    pen.Put(row[slot[1]]);
                }
            }
            i += 1;
            break;
        }
    }

    if (!graphics) {
        if (++RowCntA > 11) {
            RowCntA = 0;
            ++VAddr;
        }
        RowCntG = 0;
    } else {
        int lines = 1;  // 3, 6, 7: one line per row
        if (mode == 0 || mode == 1 || mode == 4)
            lines = 3;
        else if (mode == 2 || mode == 5)
            lines = 2;
        if (++RowCntG >= lines) {
            RowCntG = 0;
            ++VAddr;
        }
        RowCntA = 0;
    }
    HAddr = 0;
    pen.Put(BorderColor(), kN60Left);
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
    if (N60Win) {
        FillRows(0, kN60Top, BorderColor());
        for (int y = 0; y < kN60Lines; ++y) RenderLineN60(y);
        FillRows(kN60Top + kN60Lines, ScreenHeight - kN60Top - kN60Lines, BorderColor());
    } else {
        FillRows(0, kN66Top, BorderColor());
        for (int y = 0; y < kN66Lines; ++y) RenderLineN66(y);
        FillRows(kN66Top + kN66Lines, ScreenHeight - kN66Top - kN66Lines, BorderColor());
    }
}

void cMC6847_2::RenderLineN60(int y) {
    Pen pen = PenAt(y + kN60Top);
    pen.Put(BorderColor(), kN60Left);

    BYTE prev = 0, cur = 0, next = 0;
    bool graphics = false;
    for (int i = 0; i <= 31; ++i) {
        if (CrtDisp) {
            LatchAttr();
            const BYTE d = FetchData();
            ++HAddr;
            next = i == 31 ? 0 : FetchData();
            graphics |= AT_AG != 0;
            prev = cur;
            cur = d;
        } else {
            cur = 0;
        }

        if (!AT_AG) {
            if (!AT_AS)
                pen.Pattern(Font1(static_cast<WORD>(cur * 16 + RowCntA)), COL_AN[AT_CSS * 2 + AT_INV],
                            COL_AN[AT_CSS * 2 + (1 - AT_INV)]);
            else
                pen.Pattern(Font1(static_cast<WORD>(((cur & 0x3F) + 0x100) * 16 + RowCntA)),
                            COL_SG[(cur >> 6) | AT_CSS * 4], COL_SG[8]);
        } else if (AT_GM < 4) {
            for (int n = 6; n >= 0; n -= 2) pen.Put(COL_CG[AT_CSS][(cur >> n) & 3], 2);
        } else if (ArtifactMode() == 0) {
            for (int n = 7; n >= 0; --n) pen.Put(COL_MONO[AT_CSS * 2 + ((cur >> n) & 1)]);
        } else {
            const DWORD w = DWORD(prev) << 16 | DWORD(cur) << 8 | next;
            const BYTE* row = COL_CG[2 * ArtifactMode() + AT_CSS];
            for (int n = 12; n >= 6; n -= 2) {
                const BYTE* slot = Artifact[(w >> n) & 0x3F];
                pen.Put(row[slot[0]]);
                pen.Put(row[slot[1]]);
            }
        }
    }

    if (!graphics) {
        if (++RowCntA > 11) {
            RowCntA = 0;
            ++VAddr;
        }
    } else {
        ++VAddr;
        RowCntA = 0;
    }
    HAddr = 0;
    pen.Put(BorderColor(), kN60Left);
}

void cMC6847_2::RenderLineN66(int y) {
    Pen pen = PenAt(y + kN66Top);
    pen.Put(BorderColor(), kN66Left);

    for (int i = 0; i < 40; ++i) {
        BYTE a = 0, d = 0;
        if (CrtDisp) {
            a = FetchAttr();
            d = FetchData();
            ++HAddr;
        }
        if (Mk2CharMode) {
            const BYTE fg = COL_AN2[a & 0x0F];
            const BYTE bg = COL_AN2[((a >> 4) & 7) | (Css2 & 1) * 8];
            const int ch = (a & 0x80) ? d + 0x100 : d;
            pen.Pattern(Font2(static_cast<WORD>(ch * 16 + RowCntA)), fg, bg);
        } else if (Mk2GraphMode) {
            for (int n = 6; n >= 0; n -= 2) pen.Put(COL_CG2[Css3 & 1][((a >> n) & 3) | (((d * 4) >> n) & 0x0C)], 2);
        } else {
            const int base = (Css1 & 1) * 4 + (Css2 & 1) * 8;
            for (int n = 7; n >= 0; --n) pen.Put(COL_CG3[Css3 & 1][((d >> n) & 1) * 2 + ((a >> n) & 1) + base]);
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
    pen.Put(BorderColor(), kN66Left);
}
