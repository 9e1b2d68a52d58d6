// The display generator cores: they draw one whole frame of display memory into a 360 x 230
// surface of palette indices. The host (the VDG device) supplies the surface, the display and
// attribute bytes at the current counters and the character generator bytes.
#pragma once

#include <cstdint>

#include "core/types.h"

class cMC6847core {
public:
    static constexpr int ScreenWidth = 360;
    static constexpr int ScreenHeight = 230;

    cMC6847core() = default;
    virtual ~cMC6847core() = default;

    // Draws one complete frame from the current memory contents.
    virtual void RenderFrame() = 0;

    // 0 monochrome, 1 red/blue, 2 blue/red, 3 pink/green, 4 green/pink; other values give 0.
    void SetMode4Color(int mode) { Mode4Color = (mode >= 0 && mode <= 4) ? mode : 0; }
    int GetMode4Color() const { return Mode4Color; }
    bool GetCrtDisp() const { return CrtDisp; }
    void SetCrtDisp(bool on) { CrtDisp = on; }
    bool GetN60Win() const { return N60Win; }

protected:
    virtual BYTE* BufferAddress() = 0;
    virtual int BufferPitch() const = 0;
    virtual int BufferHeight() const = 0;
    // Attribute fields of FetchAttr(): all of them, or only AG and GM.
    virtual void LatchMode();
    virtual void LatchAttr();
    // Attribute and display byte at the current VAddr/HAddr; the counters are not changed.
    virtual BYTE FetchAttr() = 0;
    virtual BYTE FetchData() = 0;
    // Main character generator byte (character x 16 + line).
    virtual BYTE Font1(WORD index) = 0;

    // False when the surface is missing or smaller than 360 x 230.
    bool SurfaceUsable();
    // Rows [first, first + count) filled with colour (whole pitch).
    void FillRows(int first, int count, BYTE color);

    // Writes pixels of one row, dropping what falls beyond the surface's width.
    struct Pen {
        BYTE* row;
        int x = 0;
        void Put(BYTE c, int n = 1) {
            for (int i = 0; i < n; ++i, ++x)
                if (x < ScreenWidth) row[x] = c;
        }
        // 8 dots, bit 7 first.
        void Pattern(BYTE bits, BYTE fg, BYTE bg) {
            for (int b = 7; b >= 0; --b) Put((bits >> b) & 1 ? fg : bg);
        }
    };
    Pen PenAt(int row) { return Pen{BufferAddress() + static_cast<long>(row) * BufferPitch()}; }

    BYTE RandomByte();
    // Mode4Color, with values outside 0..4 taken as 0.
    int ArtifactMode() const { return (Mode4Color >= 0 && Mode4Color <= 4) ? Mode4Color : 0; }

    // Colour tables (palette indices), filled by the device's constructor.
    BYTE COL_AN[5] = {};      // text: [CSS*2 + 0/1], [4] border
    BYTE COL_SG[9] = {};      // semigraphics: 8 colours, [8] background
    BYTE COL_CG[10][8] = {};  // rows 0/1 four-colour sets, 2..9 artifact rows
    BYTE COL_MONO[4] = {};    // two-colour graphics: [CSS*2 + bit]
    // (left slot, right slot) of the artifact rows for a 6-dot window.
    static const BYTE Artifact[64][2];

public:
    // Plain state fields read and written by the device and its save state.
    bool CrtDisp = true;
    bool N60Win = true;
    int Mode4Color = 0;
    WORD VAddr = 0;
    WORD HAddr = 0;
    int RowCntA = 0;
    int RowCntG = 0;
    BYTE AT_AG = 0, AT_AS = 0, AT_IE = 0, AT_GM = 0, AT_CSS = 0, AT_INV = 0;

private:
    uint32_t rnd_ = 0x2545F491;
};

// The PC-6001 renderer (N60 screen only).
class cMC6847_1 : public virtual cMC6847core {
public:
    void RenderFrame() override;

protected:
    // The internal character image (64 characters x 16 lines).
    virtual BYTE Font0(WORD index) = 0;

private:
    BYTE BorderColor() const;
    void RenderLine(int y);
};

// The mkII/6601 renderer: N60 screen and the 320 x 200 N66 screen.
class cMC6847_2 : public virtual cMC6847core {
public:
    cMC6847_2();
    void RenderFrame() override;

    bool Mk2CharMode = true;
    bool Mk2GraphMode = false;
    int Css1 = 1, Css2 = 1, Css3 = 1;

protected:
    // The second character generator ROM (512 characters x 16 lines).
    virtual BYTE Font2(WORD index) = 0;

    BYTE COL_AN2[16] = {};
    BYTE COL_CG2[2][16] = {};  // 160 x 200 sixteen-colour mode
    BYTE COL_CG3[2][16] = {};  // 320 x 200 four-colour mode

private:
    BYTE BorderColor() const;
    void RenderLineN60(int y);
    void RenderLineN66(int y);
};
