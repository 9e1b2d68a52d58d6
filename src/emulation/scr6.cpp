/*
 * Converts the video picture into an intermediate surface, sub_, and puts that on the host's
 * screen with the panels around it. Update is the main path: Draw fills sub_ by a plain blit or
 * through DrawScaled, the result is copied to the screen, PlacePanels adds the panels and
 * FlipScreen shows it. Monitor mode skips sub_ and blits the video surface directly. One cache
 * remembers the source rows last scaled, another which rows of sub_ the screen still lacks; both
 * must be dropped when their surface is replaced or drawn over. Init has to come first, since it
 * obtains the screen.
 */
#include "emulation/scr6.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/pathutil.h"
#include "config/config.h"
#include "video/pngio.h"
#include "video/wndstat.h"

namespace {

constexpr int kPictureWidth = 360;
constexpr int kNtscHeight = 270;
constexpr int kFullWidth = 640, kFullHeight = 480;

struct Rgb {
    int r, g, b;
};

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(ToHostEncoding(path), ec);
}

// symlink_status does not follow links, so a dangling link also counts as taken and Snapshot moves
// on to the next number.
bool PathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(ToHostEncoding(path), ec));
}

}  // namespace

SCR6::SCR6(IHost* host, CFG6* cfg, const VSurface* video) : host_(host), cfg_(cfg), video_(video) {}

SCR6::~SCR6() = default;

// Monitor mode overrides scanline, 4:3 and full screen, so other methods can test those flags
// without asking about the monitor first. Nothing is cached: a changed setting counts from the
// next call.
SCR6::Mode SCR6::CurrentMode() const {
    Mode m{};
    m.monitor = cfg_->IsMonitorMode();
    m.scanline = !m.monitor && cfg_->GetScanLine();
    m.ntsc = !m.monitor && cfg_->GetDispNTSC();
    m.fullscreen = !m.monitor && cfg_->GetFullScreen();
    m.status = cfg_->GetDispStatus();
    return m;
}

int SCR6::OutputWidth() const { return kPictureWidth * (CurrentMode().scanline ? 2 : 1); }

int SCR6::OutputHeight() const {
    const Mode m = CurrentMode();
    // A missing or empty video surface counts as 230 rows. With 4:3 and scanlines together the
    // result is 270 * 2 = 540.
    const int h = m.ntsc ? kNtscHeight : (video_ && video_->Height() > 0 ? video_->Height() : 230);
    return h * (m.scanline ? 2 : 1);
}

void SCR6::WindowSize(int& w, int& h, bool& fullscreen) const {
    const Mode m = CurrentMode();
    fullscreen = false;
    if (m.monitor) {
        const int vh = video_ && video_->Height() > 0 ? video_->Height() : 230;
        w = kPictureWidth + RegWindowWidth();
        // The picture and the two windows beside it share the upper part, so the taller side
        // decides where the monitor window starts. PlacePanels computes the same offset and has to
        // stay in step with this.
        h = std::max(vh, RegWindowHeight() + MemWindowHeight()) + MonWindowHeight();
    } else if (m.fullscreen) {
        // At least 640 x 480, and large enough for the whole scanline picture (720 wide): the
        // host scales the screen to the display keeping its aspect.
        w = kFullWidth;
        h = kFullHeight;
        if (m.scanline) {
            w = std::max(w, OutputWidth());
            h = std::max(h, OutputHeight());
        }
        fullscreen = true;
    } else {
        w = OutputWidth();
        h = OutputHeight() + (m.status ? StatusBarHeight() : 0);
    }
}

bool SCR6::Init(int bpp, int brightness, const PaletteEntry* palette) {
    bpp_ = bpp;
    brightness_ = brightness;
    palette_ = palette;
    return ApplyMode();
}

bool SCR6::ApplyMode() {
    if (!host_ || !cfg_) return false;
    // Placement is recognised by pointer, so a new screen at the old address would pass for one
    // that already holds the picture.
    ForgetPlacement();
    int w, h;
    bool full;
    WindowSize(w, h, full);
    screen_ = host_->SetVideoMode(w, h, bpp_, full);
    if (!screen_) return false;
    screen_full_ = full;
    if (full) {
        host_->ShowMouseCursor(false);
    } else {
        host_->ShowMouseCursor(true);
        host_->SetCaption(cfg_->GetCaption());
    }
    if (screen_->Bpp() == 8 && palette_) host_->SetScreenPalette(palette_, VSurface::PaletteSize);
    return true;
}

bool SCR6::ResizeScreen() {
    if (!host_ || !cfg_) return false;
    int w, h;
    bool full;
    WindowSize(w, h, full);
    if (screen_ && screen_->Width() == w && screen_->Height() == h && screen_->Bpp() == bpp_ && screen_full_ == full) {
        ForgetPlacement();
        host_->ClearScreen();
        return true;
    }
    if (!ApplyMode()) return false;
    if (status_) status_->Init(OutputWidth());
    return true;
}

// The palette given to Init wins over the video surface's own. The result can be null, which
// DrawScaled turns into black.
const PaletteEntry* SCR6::ConversionPalette() const {
    if (palette_) return palette_;
    return video_ ? video_->GetPalette() : nullptr;
}

void SCR6::Draw() {
    if (!video_ || !video_->Pixels() || !cfg_) return;
    const int ow = OutputWidth(), oh = OutputHeight();
    if (!sub_ || sub_->Width() != ow || sub_->Height() != oh || sub_->Bpp() != bpp_) {
        // Both caches compare surface addresses, and a new surface may land on the old one's
        // address, so they are cleared before the replacement.
        scaled_into_ = nullptr;
        ForgetPlacement();
        sub_ = std::make_unique<VSurface>();
        if (!sub_->InitSurface(ow, oh, bpp_)) {
            sub_.reset();
            return;
        }
        if (bpp_ == 8 && palette_) sub_->SetPalette(palette_, VSurface::PaletteSize);
    }
    const Mode m = CurrentMode();
    if (!m.scanline && !m.ntsc) {
        // The blit overwrites rows DrawScaled would otherwise believe it can keep, so the next
        // scaled call starts from nothing.
        scaled_into_ = nullptr;
        video_->Blit(nullptr, sub_.get());
        MarkDrawn(0, oh - 1);
        return;
    }
    if (video_->Bpp() == 8) DrawScaled(m);
}

namespace {

// One output row of DrawScaled in 16 or 24 bits. plain/dark are the palette in the output
// format (dark: the scanline brightness applied), so that a dot needs no arithmetic unless it
// blends two different colours; a blended pair is worked out once for a run of equal pairs.
template <int Bytes>
void ScaleRow(const BYTE* s0, const BYTE* s1, int f, int srcw, int xs, BYTE* d, BYTE* dark, const Rgb* pal,
              const uint32_t* plain, const uint32_t* darkened, int br) {
    auto pack = [](const Rgb& c) -> uint32_t {
        if constexpr (Bytes == 2)
            return ToRGB565(static_cast<BYTE>(c.r), static_cast<BYTE>(c.g), static_cast<BYTE>(c.b));
        else
            return static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b);
    };
    // A dot, or two side by side (xs 2), in the surface's little-endian layout.
    auto store = [xs](BYTE* p, uint32_t v) {
        if constexpr (Bytes == 2 && std::endian::native == std::endian::little) {
            if (xs == 2) {
                // Multiplying by 0x10001 repeats the 16-bit value in both halves: 0x1234 becomes
                // 0x12341234, two equal dots in one write.
                const uint32_t pair = v * 0x10001u;
                std::memcpy(p, &pair, 4);
            } else {
                const uint16_t one = static_cast<uint16_t>(v);
                std::memcpy(p, &one, 2);
            }
        } else {
            for (int k = 0; k < xs; ++k, p += Bytes) {
                p[0] = static_cast<BYTE>(v);
                p[1] = static_cast<BYTE>(v >> 8);
                if constexpr (Bytes == 3) p[2] = static_cast<BYTE>(v >> 16);
            }
        }
    };
    int last0 = -1, last1 = -1;
    uint32_t v = 0, vd = 0;
    for (int x = 0; x < srcw; ++x) {
        const int a = s0[x], b = s1[x];
        if (f == 0 || a == b) {
            // (8 - f) * c + f * c is 8 * c: an unblended dot either way.
            v = plain[a];
            vd = darkened[a];
            // v and vd now hold a plain dot, so the remembered pair is invalid and the next
            // blended dot must be worked out again.
            last0 = -1;
        } else if (a != last0 || b != last1) {
            const Rgb& c0 = pal[a];
            const Rgb& c1 = pal[b];
            // The weights add up to 8, so the shift divides by their sum: at f = 6, 100 over 200
            // gives (2 * 100 + 6 * 200) >> 3 = 175. At 75 percent brightness the dark dot is then
            // 131.
            const Rgb c{((8 - f) * c0.r + f * c1.r) >> 3, ((8 - f) * c0.g + f * c1.g) >> 3,
                        ((8 - f) * c0.b + f * c1.b) >> 3};
            v = pack(c);
            vd = pack(Rgb{c.r * br / 100, c.g * br / 100, c.b * br / 100});
            last0 = a;
            last1 = b;
        }
        const size_t off = static_cast<size_t>(x * xs) * Bytes;
        store(d + off, v);
        if (dark) store(dark + off, vd);
    }
}

}  // namespace

// Besides answering, this records the new conditions when they differ, so a second call with the
// same arguments says yes. A false answer obliges the caller to redraw every row and refill
// scaled_source_, which has just been zeroed.
bool SCR6::CanReuseRows(const Mode& m, const PaletteEntry* colors) {
    const size_t bytes = static_cast<size_t>(video_->Height()) * kPictureWidth;
    const bool same_palette = colors ? scaled_palette_.size() == VSurface::PaletteSize &&
                                           std::memcmp(scaled_palette_.data(), colors,
                                                       sizeof(PaletteEntry) * VSurface::PaletteSize) == 0
                                     : scaled_palette_.empty();
    const bool reuse = scaled_into_ == sub_.get() && scaled_mode_.scanline == m.scanline &&
                       scaled_mode_.ntsc == m.ntsc && scaled_brightness_ == brightness_ &&
                       scaled_source_.size() == bytes && same_palette;
    if (!reuse) {
        scaled_source_.assign(bytes, 0);
        if (colors)
            scaled_palette_.assign(colors, colors + VSurface::PaletteSize);
        else
            scaled_palette_.clear();
        scaled_mode_ = m;
        scaled_brightness_ = brightness_;
        scaled_into_ = sub_.get();
    }
    return reuse;
}

// Scanlines and/or 4:3: output row i shows source row b blended with row b + 1 by f/8 (no
// blending in 8 bits); with scanlines every pixel is doubled and row i + 1 is row i darkened.
// Output rows whose two source rows are as they were at the last call are left as they are.
void SCR6::DrawScaled(const Mode& m) {
    const int srcw = std::min(video_->Width(), kPictureWidth);
    const int srch = video_->Height();
    const int oh = sub_->Height();
    const int xs = m.scanline ? 2 : 1;
    const int bpp = sub_->Bpp();
    // Beyond 100 a darkened channel could exceed 255 and spill into its neighbour when packed.
    const int br = std::clamp(brightness_, 0, 100);

    Rgb pal[256];
    uint32_t plain[256], darkened[256];
    const PaletteEntry* colors = ConversionPalette();
    for (int i = 0; i < 256; ++i) {
        pal[i] = colors ? Rgb{colors[i].r, colors[i].g, colors[i].b} : Rgb{0, 0, 0};
        const Rgb& c = pal[i];
        const Rgb d{c.r * br / 100, c.g * br / 100, c.b * br / 100};
        if (bpp == 16) {
            plain[i] = ToRGB565(static_cast<BYTE>(c.r), static_cast<BYTE>(c.g), static_cast<BYTE>(c.b));
            darkened[i] = ToRGB565(static_cast<BYTE>(d.r), static_cast<BYTE>(d.g), static_cast<BYTE>(d.b));
        } else {
            plain[i] = static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b);
            darkened[i] = static_cast<uint32_t>(d.r << 16 | d.g << 8 | d.b);
        }
    }

    // Which source rows changed since the last call (all of them when nothing can be reused).
    const bool reuse = CanReuseRows(m, colors);
    // Without reuse every flag stays true and each row is only saved for the next call. With it, a
    // row equal to its saved copy is flagged unchanged and needs no copying.
    std::vector<bool> changed(static_cast<size_t>(srch), true);
    for (int y = 0; y < srch; ++y) {
        BYTE* last = scaled_source_.data() + static_cast<size_t>(y) * kPictureWidth;
        const size_t n = static_cast<size_t>(srcw);
        if (reuse && std::memcmp(last, video_->Row(y), n) == 0)
            changed[static_cast<size_t>(y)] = false;
        else
            std::memcpy(last, video_->Row(y), n);
    }

    for (int i = 0; i < oh; i += xs) {
        const long long num = static_cast<long long>(i) * srch;
        // b and f are the whole and eighth parts of the source position. Scaling 230 rows to 270,
        // row 1 has num = 230, so b = 0 and f = 1840 / 270 = 6: two parts of row 0 and six of row
        // 1. Scanlines without 4:3 give 460 rows and f = 0 throughout, as i moves in steps of 2.
        int b = static_cast<int>(num / oh);
        const int f = static_cast<int>(num * 8 / oh) - 8 * b;
        b = std::min(b, srch - 1);
        // The last source row has none below it and is paired with itself, which ScaleRow copies
        // unblended.
        const int b1 = std::min(b + 1, srch - 1);
        if (!changed[static_cast<size_t>(b)] && !changed[static_cast<size_t>(b1)]) continue;
        const BYTE* s0 = video_->Row(b);
        const BYTE* s1 = video_->Row(b1);
        BYTE* d = sub_->Row(i);
        BYTE* dark = m.scanline && i + 1 < oh ? sub_->Row(i + 1) : nullptr;
        // Only redrawn rows widen the span PlaceSubBuffer copies, though unchanged rows lying
        // between two redrawn ones are copied along.
        MarkDrawn(i, dark ? i + 1 : i);

        if (bpp == 8) {
            for (int x = 0; x < srcw; ++x)
                for (int k = 0; k < xs; ++k) {
                    d[x * xs + k] = s0[x];
                    // No brightness or blending applies in 8 bits: the dark row takes the same
                    // index with bit 7 set, 5 becoming 133.
                    if (dark) dark[x * xs + k] = static_cast<BYTE>(s0[x] | 0x80);
                }
        } else if (bpp == 16) {
            ScaleRow<2>(s0, s1, f, srcw, xs, d, dark, pal, plain, darkened, br);
        } else {
            ScaleRow<3>(s0, s1, f, srcw, xs, d, dark, pal, plain, darkened, br);
        }
    }
}

void SCR6::Update() {
    if (!screen_ || !video_ || !cfg_) return;
    const Mode m = CurrentMode();
    const PaletteEntry* colors = ConversionPalette();
    if (m.monitor) {
        // The picture is blitted over whatever the screen held, so leaving monitor mode must place
        // sub_ whole again.
        ForgetPlacement();
        BlitToScreen(screen_, *video_, 0, 0, colors, VSurface::PaletteSize);
        PlacePanels(m, colors);
    } else {
        Draw();
        if (sub_) {
            const int w = sub_->Width(), h = sub_->Height();
            const int sw = screen_->Width(), sh = screen_->Height();
            if (!m.fullscreen)
                PlaceSubBuffer(0, 0, colors);
            else if (m.scanline)
                PlaceSubBuffer((sw - w) / 2, (sh - h) / 2, colors);
            else {
                // A 360-wide picture doubled is 720, so on a 640-wide screen x is -40 and 40
                // pixels fall outside on each side. This blit bypasses PlaceSubBuffer, whose
                // record would otherwise be out of date.
                ForgetPlacement();
                BlitToScreenX2(screen_, *sub_, (sw - 2 * w) / 2, (sh - 2 * h) / 2);
            }
        }
        PlacePanels(m, colors);
    }
    host_->FlipScreen();
}

void SCR6::PlaceSubBuffer(int x, int y, const PaletteEntry* colors) {
    const bool known = placed_on_ == screen_ && placed_from_ == sub_.get() && placed_x_ == x && placed_y_ == y &&
                       sub_->Bpp() == screen_->Bpp();
    if (!known) {
        BlitToScreen(screen_, *sub_, x, y, colors, VSurface::PaletteSize);
    } else if (drawn_top_ <= drawn_bottom_) {
        // The initial range runs to 1 << 20 and is cut to the surface here. Rows 10 to 19 give a
        // rectangle 10 high, placed 10 rows below y.
        const int top = std::max(drawn_top_, 0), bottom = std::min(drawn_bottom_, sub_->Height() - 1);
        const VRect rows{0, top, sub_->Width(), bottom - top + 1};
        sub_->Blit(&rows, screen_, x, y + top);
    }
    placed_on_ = screen_;
    placed_from_ = sub_.get();
    placed_x_ = x;
    placed_y_ = y;
    // An empty range, top greater than bottom: the first MarkDrawn replaces both ends, and with
    // none the next call at the same place copies nothing.
    drawn_top_ = 1 << 20;
    drawn_bottom_ = -1;
}

bool SCR6::Snapshot(const std::string& folder) {
    snapshot_path_.clear();
    // The result is set ahead of each step that can fail, so an early return leaves the right
    // reason behind.
    snapshot_result_ = SnapshotResult::NoFolder;
    if (folder.empty() || !IsFolder(folder)) return false;
    // Drawing here gives a picture even when Update has not run for the current settings; in
    // monitor mode it is the plain one, without panels.
    Draw();
    snapshot_result_ = SnapshotResult::NoPicture;
    if (!sub_) return false;
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    snapshot_result_ = SnapshotResult::NoFreeName;
    for (int n = 1; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "TNP%03d.png", n);
        const std::string path = base + "/" + name;
        if (PathExists(path)) continue;
        snapshot_path_ = path;
        const bool ok = SavePng(path, *sub_);
        snapshot_result_ = ok ? SnapshotResult::Saved : SnapshotResult::WriteFailed;
        return ok;
    }
    return false;
}

void SCR6::SetIcon(int model) {
    if (host_) host_->SetWindowIcon(model);
}

void SCR6::AttachPanels(cWndStat* status, const ZCons* reg, const ZCons* mem, const ZCons* mon) {
    // Only the pointers are kept, so the panels must outlive their use here. The window makes no
    // room for them until ApplyMode or ResizeScreen runs.
    status_ = status;
    reg_ = reg;
    mem_ = mem;
    mon_ = mon;
}

int SCR6::StatusBarHeight() const { return status_ ? status_->Height() : 0; }
int SCR6::RegWindowWidth() const { return reg_ ? reg_->Width() : 0; }
int SCR6::RegWindowHeight() const { return reg_ ? reg_->Height() : 0; }
int SCR6::MemWindowHeight() const { return mem_ ? mem_->Height() : 0; }
int SCR6::MonWindowHeight() const { return mon_ ? mon_->Height() : 0; }

// Monitor mode: the register window right of the picture, the memory window under it and
// the monitor below both. Otherwise, windowed with "DispStatus": the status bar at the bottom.
void SCR6::PlacePanels(const Mode& m, const PaletteEntry* colors) {
    if (m.monitor) {
        const int vh = video_->Height() > 0 ? video_->Height() : 230;
        if (reg_) reg_->Present(screen_, kPictureWidth, 0, colors, VSurface::PaletteSize);
        if (mem_) mem_->Present(screen_, kPictureWidth, RegWindowHeight(), colors, VSurface::PaletteSize);
        if (mon_)
            mon_->Present(screen_, 0, std::max(vh, RegWindowHeight() + MemWindowHeight()), colors,
                          VSurface::PaletteSize);
    } else if (!m.fullscreen && m.status && status_) {
        status_->Refresh();
        status_->Present(screen_, 0, screen_->Height() - status_->Height(), colors, VSurface::PaletteSize);
    }
}
