// Shared pieces of the video tests: a memory device with plain arrays, the video device on a
// scheduler of its own, a host that hands out surfaces it owns, the default palette and
// golden images.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/hostif.h"
#include "core/schedule.h"
#include "memory/mem6.h"
#include "support/test_util.h"
#include "video/colortable.h"
#include "video/pngio.h"
#include "video/vdg6.h"
#include "video/vsurface.h"

namespace vtest {

// Display memory and character generators as arrays; records the lowest and highest
// ReadVram address.
class FakeMem : public MEM6 {
public:
    FakeMem() : MEM6(false) {
        vram.fill(0);
        MakeFonts();
    }
    bool Init(const std::string&, bool, bool) override { return true; }
    void Reset() override {}
    void SetCGBank(bool) override {}
    BYTE ReadMainRom(WORD) const override { return 0xFF; }
    BYTE ReadVram(WORD addr) const override {
        lo = std::min<int>(lo, addr);
        hi = std::max<int>(hi, addr);
        return vram[addr];
    }
    BYTE ReadCGrom0(WORD addr) const override { return cg0[addr & 0x3FF]; }
    BYTE ReadCGrom1(WORD addr) const override { return cg1[addr & 0x1FFF]; }
    BYTE ReadCGrom2(WORD addr) const override { return cg2[addr & 0x1FFF]; }
    void ResetRange() const {
        lo = 0x10000;
        hi = -1;
    }

    std::array<BYTE, 0x10000> vram;
    std::array<BYTE, 0x400> cg0{};
    std::array<BYTE, 0x2000> cg1{};
    std::array<BYTE, 0x2000> cg2{};
    mutable int lo = 0x10000, hi = -1;

protected:
    DWORD SavedIntRamSize() const override { return 0; }
    std::vector<std::pair<DWORD, DWORD>> SavedExtRamRanges() const override { return {}; }
    void RebuildMaps() override {}

private:
    // Every character shows its code as two hex digits (3 x 5 dots each) from line `top`;
    // characters 256-511 of the second generator are underlined at line 8; the
    // semigraphic half of the first generator (characters 256-319) holds 2 x 3 blocks.
    static BYTE HexRow(int digit, int row) {
        static const char* glyphs[16] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                         "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                         "111101111101111", "111101111001111", "010101111101101", "110101110101110",
                                         "111100100100111", "110101101101110", "111100111100111", "111100111100100"};
        BYTE v = 0;
        for (int c = 0; c < 3; ++c)
            if (glyphs[digit][row * 3 + c] == '1') v |= static_cast<BYTE>(4 >> c);
        return v;
    }
    static BYTE CodeLine(int code, int line, int top) {
        if (line < top || line >= top + 5) return 0;
        return static_cast<BYTE>(HexRow((code >> 4) & 15, line - top) << 5 | HexRow(code & 15, line - top) << 1);
    }
    void MakeFonts() {
        for (int c = 0; c < 64; ++c)
            for (int l = 0; l < 16; ++l) cg0[c * 16 + l] = CodeLine(c, l, 3);
        for (int c = 0; c < 256; ++c)
            for (int l = 0; l < 16; ++l) cg1[c * 16 + l] = CodeLine(c, l, 3);
        for (int c = 0; c < 64; ++c)
            for (int l = 0; l < 16; ++l) {
                const int shift = l < 4 ? 4 : l < 8 ? 2 : 0;
                const BYTE left = (c >> (shift + 1)) & 1 ? 0xF0 : 0, right = (c >> shift) & 1 ? 0x0F : 0;
                cg1[(0x100 + c) * 16 + l] = l < 12 ? static_cast<BYTE>(left | right) : 0;
            }
        for (int c = 0; c < 512; ++c)
            for (int l = 0; l < 16; ++l)
                cg2[c * 16 + l] = static_cast<BYTE>(CodeLine(c & 0xFF, l, 2) | (c >= 256 && l == 8 ? 0xFF : 0));
    }
};

// The master clock of the PC-6001 or of the mkII.
inline int VdgClock(bool mk2) { return mk2 ? 4000000 : 3993600; }

// The PC-6001 ("VDG1") or mkII ("VDG2") video device on sche and mem, initialised.
inline std::unique_ptr<VDG6> MakeVdg(bool mk2, cSche* sche, const MEM6* mem) {
    std::unique_ptr<VDG6> v;
    if (mk2)
        v = std::make_unique<VDG62>(nullptr, MakeDeviceID("VDG2"), sche, mem);
    else
        v = std::make_unique<VDG60>(nullptr, MakeDeviceID("VDG1"), sche, mem);
    EXPECT_TRUE(v->Init());
    return v;
}

// The emulation layer's palette with the default colours and 75 % scanline copies.
inline std::array<PaletteEntry, 256> DefaultPalette(int brightness = 75) {
    std::array<PaletteEntry, 256> p{};
    for (int i = 0; i < 128; ++i) {
        const ColorRGB c = DefaultColor(i);
        p[i] = {c.r, c.g, c.b, 0};
        p[128 + i] = {uint8_t(c.r * brightness / 100), uint8_t(c.g * brightness / 100), uint8_t(c.b * brightness / 100),
                      0};
    }
    return p;
}

// A host that gives out surfaces of its own and counts the screen calls.
class FakeHost : public IHost {
public:
    bool WaitEvent(HostEvent&) override { return false; }
    bool PushEvent(int, int) override { return false; }
    void SetCaption(const std::string& text) override { caption = text; }
    int ShowMessage(const std::string&, const std::string&, int) override { return MsgResultOk; }
    HostTimerId AddTimer(uint32_t, HostTimerCallback, void*) override { return nullptr; }
    bool RemoveTimer(HostTimerId) override { return false; }
    VSurface* SetVideoMode(int width, int height, int bpp, bool full) override {
        ++modes;
        fullscreen = full;
        if (fail_mode) return nullptr;
        screen = std::make_unique<VSurface>();
        if (!screen->InitSurface(width, height, bpp)) return nullptr;
        screen->Fill(0);
        return screen.get();
    }
    bool SetScreenPalette(const PaletteEntry*, int count) override {
        palette_count = count;
        return true;
    }
    void ClearScreen() override {
        ++clears;
        if (screen) screen->Fill(0);
    }
    void FlipScreen() override { ++flips; }
    void ShowMouseCursor(bool show) override { cursor = show; }
    void SetWindowIcon(int model) override { icon = model; }
    bool AudioOpen(void*, HostAudioCallback, int, int) override { return false; }
    void AudioClose() override {}
    void AudioStart() override {}
    void AudioStop() override {}

    std::unique_ptr<VSurface> screen;
    bool fail_mode = false;
    bool fullscreen = false;
    bool cursor = true;
    int modes = 0, clears = 0, flips = 0, palette_count = 0, icon = 0;
    std::string caption;
};

using testutil::TempDir;

inline std::string GoldenPath(const std::string& name) {
    return std::string(HARUNOKI_TEST_SOURCE_DIR) + "/golden/" + name + ".png";
}

// Compares an 8-bit surface with the committed reference image (indices and palette). With
// HARUNOKI_UPDATE_GOLDEN=1 in the environment the reference is (re)written instead. The
// actual picture always goes to the build folder for inspection.
inline void ExpectGolden(const VSurface& s, const std::string& name) {
    const std::string out_dir = std::string(HARUNOKI_TEST_BINARY_DIR) + "/actual";
    std::filesystem::create_directories(out_dir);
    ASSERT_TRUE(SavePng(out_dir + "/" + name + ".png", s));
    const std::string golden = GoldenPath(name);
    if (const char* u = std::getenv("HARUNOKI_UPDATE_GOLDEN"); u && std::string(u) == "1") {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        ASSERT_TRUE(SavePng(golden, s));
        return;
    }
    Image8 ref;
    ASSERT_TRUE(LoadPng8(golden, ref)) << "missing reference image " << golden;
    ASSERT_EQ(ref.width, s.Width());
    ASSERT_EQ(ref.height, s.Height());
    int diffs = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (ref.pixels[static_cast<size_t>(y) * ref.width + x] != s.Row(y)[x] && diffs++ == 0) {
                first_x = x;
                first_y = y;
            }
    EXPECT_EQ(diffs, 0) << name << ": first difference at (" << first_x << ", " << first_y << ")";
}

}  // namespace vtest
