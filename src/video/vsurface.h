// Software surfaces: 8-bit palette indices, 16-bit RGB565 (little-endian) or 24-bit
// blue/green/red pixels, and the blits onto the host's screen surface.
#pragma once

#include <cstdint>
#include <memory>

#include "base/types.h"
#include "core/hostif.h"

struct VRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class VSurface {
public:
    static constexpr int PaletteSize = 256;

    VSurface() = default;
    virtual ~VSurface();
    VSurface(const VSurface&) = delete;
    VSurface& operator=(const VSurface&) = delete;

    // width and height 1..65535, bpp 8, 16 or 24. Replaces any old buffer and palette; the
    // pixels are left undefined, an 8-bit surface gets an all-black 256-entry palette. On
    // failure every field is cleared and false is returned.
    virtual bool InitSurface(int width, int height, int bpp);

    int Width() const { return w_; }
    int Height() const { return h_; }
    int Bpp() const { return bpp_; }
    int Pitch() const { return pitch_; }
    BYTE* Pixels() { return pixels_.get(); }
    const BYTE* Pixels() const { return pixels_.get(); }
    // Start of row y (no range check).
    BYTE* Row(int y) { return pixels_.get() + static_cast<size_t>(y) * pitch_; }
    const BYTE* Row(int y) const { return pixels_.get() + static_cast<size_t>(y) * pitch_; }

    // Null unless 8 bits deep; PaletteSize entries.
    const PaletteEntry* GetPalette() const { return palette_.get(); }
    int PaletteCount() const { return palette_ ? PaletteSize : 0; }
    // Copies red, green and blue of up to PaletteSize entries; false for a surface that is
    // not 8 bits deep and for a null or empty input.
    bool SetPalette(const PaletteEntry* colors, int count);

    const VRect& GetClip() const { return clip_; }
    // Clipped to the surface.
    void SetClip(const VRect& r);

    DWORD RMask() const { return rmask_; }
    DWORD GMask() const { return gmask_; }
    DWORD BMask() const { return bmask_; }
    int RShift() const { return rshift_; }
    int GShift() const { return gshift_; }
    int BShift() const { return bshift_; }
    int RLoss() const { return rloss_; }
    int GLoss() const { return gloss_; }
    int BLoss() const { return bloss_; }

    // Outside the clip rectangle PSet does nothing and PGet answers 0. colour is an index
    // (8 bits), an RGB565 value (16) or a 0xRRGGBB value (24, stored low byte first).
    void PSet(int x, int y, DWORD color);
    DWORD PGet(int x, int y) const;
    // Fills the rectangle (the whole clip rectangle when null) after clipping it.
    void Fill(DWORD color, const VRect* rect = nullptr);
    // Copies src (whole surface when null) to dst at (dx, dy). Both sides are clipped. Equal
    // depths copy; 8 -> 16 and 8 -> 24 convert through this surface's palette; other depth
    // pairs draw nothing.
    void Blit(const VRect* src, VSurface* dst, int dx = 0, int dy = 0) const;

    // Pixel value of (r, g, b) in this surface's format (index 0 for 8 bits).
    DWORD MapRGB(BYTE r, BYTE g, BYTE b) const;

private:
    void Clear();

    int w_ = 0, h_ = 0, bpp_ = 0, pitch_ = 0;
    std::unique_ptr<BYTE[]> pixels_;
    VRect clip_;
    std::unique_ptr<PaletteEntry[]> palette_;
    DWORD rmask_ = 0, gmask_ = 0, bmask_ = 0;
    int rshift_ = 0, gshift_ = 0, bshift_ = 0;
    int rloss_ = 0, gloss_ = 0, bloss_ = 0;
};

// Pixel formats shared by every converter.
inline uint16_t ToRGB565(BYTE r, BYTE g, BYTE b) {
    return static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
}

// 1:1 onto the host's screen surface at (x, y); negative positions cut the source. Equal
// depths copy, an 8-bit source is converted to a 16/24-bit screen through colors (indices
// beyond count are black); anything else draws nothing.
void BlitToScreen(VSurface* screen, const VSurface& src, int x, int y, const PaletteEntry* colors, int count);
// Twice the size in both directions; only between equal depths.
void BlitToScreenX2(VSurface* screen, const VSurface& src, int x, int y);
