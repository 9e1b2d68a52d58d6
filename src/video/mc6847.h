// The display generator cores: they draw one whole frame of display memory into a 360 x 230
// surface of palette indices. The host (the VDG device) supplies the surface, the display and
// attribute bytes at the current counters and the character generator bytes.
#pragma once

#include <cstdint>

#include "base/types.h"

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
    // Attribute and display byte at the current VAddr/HAddr; the counters are not changed.
    virtual BYTE FetchAttr() = 0;
    virtual BYTE FetchData() = 0;
    // Main character generator byte (character x 16 + line).
    virtual BYTE Font1(WORD index) = 0;

    // The bytes of columns 0..attr_count-1 and 0..data_count-1 of the current display row
    // (VAddr): FetchAttr()/FetchData() at HAddr = 0, 1, ... A device may read them more
    // directly; the counters are not changed.
    virtual void FetchRow(BYTE* attr, int attr_count, BYTE* data, int data_count);

    // The line loops keep the attribute latches as one byte in the layout of an attribute
    // byte: LatchAttr is a copy and LatchMode a merge of the AG and GM bits, so nothing is
    // decoded per byte. AT_* are read and written once per line.
    static constexpr BYTE kModeBits = 0x9C;  // AG, GM2 (bit 4), GM0 (bit 3), GM1 (bit 2)
    static BYTE GmOf(BYTE a) {
        static constexpr BYTE gm[8] = {0, 2, 1, 3, 4, 6, 5, 7};
        return gm[(a >> 2) & 7];
    }
    BYTE LatchedAttr() const;
    void SetLatches(BYTE a);

    // What a frame reads from the memory device, fetched once per frame: a frame is drawn
    // while nothing else runs, so none of it can change in the meantime. The bytes of a
    // display row are read when its first line is drawn (the 12 lines of a text row share
    // them, and every column's look-ahead comes from the same copy); a character
    // generator byte is read the first time it is shown.
    class FrameCache {
    public:
        static constexpr int Columns = 40;  // 32 (+1 attribute) on the N60 screen, 40 on the N66 screen

        explicit FrameCache(cMC6847core* owner) : owner_(owner) {}
        FrameCache(const FrameCache&) = delete;
        FrameCache& operator=(const FrameCache&) = delete;

        void NewFrame();
        // At the start of each line: another VAddr is another row, whose bytes are fetched
        // (true).
        bool BeginRow(int attr_count, int data_count) {
            if (owner_->VAddr == row_) return false;
            row_ = owner_->VAddr;
            owner_->FetchRow(attr, attr_count, data, data_count);
            return true;
        }
        // Byte `index` of character generator `set` (0..2); load(index) reads it on a miss.
        template <class Load>
        BYTE Glyph(int set, WORD index, Load&& load) {
            if (index >= kFontSize) return load(index);
            Font& f = fonts_[set];
            uint64_t& word = f.valid[index >> 6];
            const uint64_t bit = uint64_t{1} << (index & 63);
            if (!(word & bit)) {
                f.bytes[index] = load(index);
                word |= bit;
            }
            return f.bytes[index];
        }

        BYTE attr[Columns] = {};
        BYTE data[Columns] = {};

    private:
        static constexpr int kFontSize = 0x2000;
        struct Font {
            uint64_t valid[kFontSize / 64];
            BYTE bytes[kFontSize];
        };
        cMC6847core* const owner_;
        int row_ = -1;
        Font fonts_[3] = {};
    };
    FrameCache& Cache() { return cache_; }

    // Character generator 1 through the frame's cache, for both renderers.
    BYTE Glyph1(FrameCache& cache, WORD index) {
        return cache.Glyph(1, index, [this](WORD i) { return Font1(i); });
    }

    // The N60 screen, drawn the same way by both renderers: Model is cMC6847_1 or cMC6847_2,
    // which supplies what differs between the models (listed beside the code).
    template <class Model>
    void RenderN60Screen(Model& m);
    template <class Model>
    void RenderN60Line(Model& m, BYTE* row);
    // Works out the model's text_row_ and graphics_row_ for the row just fetched.
    template <class Model>
    void PlanN60Row(Model& m);
    // How a line of the N60 screen ended: the attribute latched last, whether a graphics
    // byte was seen, and the mode latched at byte 2 (PC-6001: the lines per graphics row).
    struct N60LineEnd {
        BYTE at;
        bool graphics;
        BYTE mode;
    };

    // False when the surface is missing or smaller than 360 x 230.
    bool SurfaceUsable();
    // Rows [first, first + count) filled with colour (whole pitch).
    void FillRows(int first, int count, BYTE color);

    // A line is drawn into a scratch row and its first ScreenWidth dots copied out: the dots a
    // mode change can push past the right edge need no test per dot. The N60 screen draws at
    // most 264 dots between its borders (a 16-dot mode at the last byte).
    static constexpr int LineBufferSize = ScreenWidth + 64;

    BYTE RandomByte();
    // Mode4Color, with values outside 0..4 taken as 0.
    int ArtifactMode() const { return (Mode4Color >= 0 && Mode4Color <= 4) ? Mode4Color : 0; }

    // Colour tables (palette indices), filled by the device's constructor.
    BYTE COL_AN[5] = {};      // text: [CSS*2 + 0/1], [4] border
    BYTE COL_SG[9] = {};      // semigraphics: 8 colours, [8] background
    BYTE COL_CG[10][8] = {};  // rows 0/1 four-colour sets, 2..9 artifact rows
    BYTE COL_MONO[4] = {};    // two-colour graphics: [CSS*2 + bit]
    // What a model chooses of those tables. An artifact row (2 * Mode4Color + CSS) is the
    // background and foreground of its CSS (slots 0 and 3) around artifact colours that are
    // the same on every model.
    struct N60Colours {
        BYTE text[5];
        BYTE semigraphics[9];
        BYTE four_colour[2][4];
        BYTE mono[4];
    };
    void SetN60Colours(const N60Colours& c);
    // (left slot, right slot) of the artifact rows for a 6-dot window.
    static const BYTE Artifact[64][2];
    // The two dots of every 6-bit artifact window in the frame's artifact colours, for each
    // CSS (RenderFrame prepares them when Mode4Color is not 0): one look-up per dot pair.
    void PrepareArtifact();
    // A row of 32 bytes in artifact colours; edge stands for the bytes before the first and
    // after the last.
    BYTE* DrawArtifactRow(BYTE* p, const BYTE* data, int css, BYTE edge);
    // A row of 32 bytes in the four colours of COL_CG[css] (2 dots per bit pair), or in the
    // two colours of COL_MONO for css (a dot per bit).
    BYTE* DrawFourColourRow(BYTE* p, const BYTE* data, int css);
    BYTE* DrawMonoRow(BYTE* p, const BYTE* data, int css);
    // 8 dots of the middle byte of w (previous, current, next byte).
    void ArtifactDots(BYTE* p, DWORD w, int css) const;
    uint16_t art_pairs_[2][64] = {};  // the two dot bytes as they lie in memory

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
    FrameCache cache_{this};
};

// The PC-6001 renderer (N60 screen only).
class cMC6847_1 : public virtual cMC6847core {
public:
    void RenderFrame() override;

protected:
    // The internal character image (64 characters x 16 lines).
    virtual BYTE Font0(WORD index) = 0;

private:
    // What RenderN60Line asks of the model.
    friend class cMC6847core;
    // The look-ahead of the last byte reads attribute 32.
    static constexpr int kN60AttrColumns = 33;
    // Graphics rows are 1 to 3 lines (by the mode latched at byte 2), counted in RowCntG.
    static constexpr bool kGraphicsLineCounter = true;
    static int GraphicsRowLines(BYTE mode);
    BYTE BorderColor() const;
    // A row with no graphics byte among its 32 columns is drawn the same way on each of its
    // 12 lines but for the character line: what each column shows is worked out once per
    // row and each line only looks up its dots.
    struct TextRow {
        enum Kind : BYTE { kFont0, kFont1, kSemi4, kSemi6 };
        bool valid = false;
        BYTE kind[32];
        WORD index[32];          // character generator index of line 0, or the data byte
        uint64_t colors[32][2];  // for Dots8
    };
    void PlanColumn(int i, BYTE a, BYTE c);
    BYTE* DrawTextRow(BYTE* p);
    BYTE* DrawGraphicsRow(BYTE* p, BYTE a);
    BYTE* DrawLine(BYTE* p, N60LineEnd& end);
    BYTE* GraphicsByte(BYTE* p, BYTE cur, BYTE gm, int css);
    // The cache is passed in by the loops: reaching it from here goes through the virtual base.
    BYTE Glyph0(FrameCache& cache, WORD index) {
        return cache.Glyph(0, index, [this](WORD i) { return Font0(i); });
    }

    TextRow text_row_;
    // The attribute byte of a row whose attribute bytes are all one graphics byte, else -1.
    int graphics_row_ = -1;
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
    // The N60 screen as RenderN60Line draws it here: 32 attributes a row, every graphics line
    // a row of its own, every byte 8 dots.
    friend class cMC6847core;
    static constexpr int kN60AttrColumns = 32;
    static constexpr bool kGraphicsLineCounter = false;
    BYTE BorderColor() const;
    BYTE* DrawLine(BYTE* p, N60LineEnd& end);
    BYTE* DrawTextRow(BYTE* p);
    BYTE* DrawGraphicsRow(BYTE* p, BYTE a);
    void RenderLineN66(BYTE* row);
    // As on the PC-6001: a row without graphics bytes is worked out once. Text and
    // semigraphics both come from the first character generator here.
    struct TextRow {
        bool valid = false;
        WORD index[32];          // character generator index of line 0
        uint64_t colors[32][2];  // for Dots8
    };
    void PlanColumn(int i, BYTE a, BYTE c);
    BYTE Glyph2(FrameCache& cache, WORD index) {
        return cache.Glyph(2, index, [this](WORD i) { return Font2(i); });
    }

    TextRow text_row_;
    // As on the PC-6001: the one graphics attribute byte of the row, else -1.
    int graphics_row_ = -1;
    // 160 x 200 sixteen colours, for the frame's colour select: the 4 dots of a high (or
    // low) attribute nibble an and data nibble dn are n66_16_[dn << 4 | an].
    BYTE n66_16_[256][4] = {};
};
