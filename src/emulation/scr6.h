// Screen output: turns the video device's 360 x 230 indexed picture into what the host
// window shows (4:3 scaling, doubled scanlines, the window's depth), composes the window and
// writes snapshots.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/hostif.h"
#include "video/vsurface.h"

class CFG6;
class cWndStat;
class ZCons;

class SCR6 {
public:
    // host and cfg are not owned; video is the video device's surface (read only). The
    // settings (ScanLine, DispNTSC, FullScreen, DispStatus, monitor mode, Model) are read from
    // cfg whenever they are needed.
    SCR6(IHost* host, CFG6* cfg, const VSurface* video);
    ~SCR6();
    SCR6(const SCR6&) = delete;
    SCR6& operator=(const SCR6&) = delete;

    // bpp: "ScrBpp"; brightness: "ScanLineBr" (percent); palette: the 256 shared entries,
    // not owned. Stores them and sets the video mode.
    bool Init(int bpp, int brightness, const PaletteEntry* palette);
    // Sizes the window for the current settings; false when the host gives no screen.
    bool ApplyMode();
    // Clears the window when its size is unchanged, otherwise ApplyMode.
    bool ResizeScreen();

    // Converts the video surface into the intermediate surface.
    void Draw();
    // Draw, compose the window and present it.
    void Update();
    // Writes the intermediate picture as folder/TNPnnn.png with the first free number
    // 001..999. False when the folder does not exist, every name is taken or writing fails.
    bool Snapshot(const std::string& folder);
    // How the last Snapshot ended, and the file it wrote or tried to write (empty when it
    // got no name).
    enum class SnapshotResult { Saved, NoFolder, NoFreeName, NoPicture, WriteFailed };
    SnapshotResult LastSnapshotResult() const { return snapshot_result_; }
    const std::string& LastSnapshotPath() const { return snapshot_path_; }

    // Size of the intermediate picture for the current settings.
    int OutputWidth() const;
    int OutputHeight() const;
    const VSurface* GetSubBuffer() const { return sub_.get(); }
    VSurface* GetScreen() const { return screen_; }
    void SetVideo(const VSurface* video) { video_ = video; }
    void SetIcon(int model);

    // The status bar under the picture and, in monitor mode, the register, memory and monitor
    // windows around it; none owned. Until they are attached they take no room.
    void AttachPanels(cWndStat* status, const ZCons* reg, const ZCons* mem, const ZCons* mon);

private:
    struct Mode {
        bool monitor, scanline, ntsc, fullscreen, status;
    };
    Mode CurrentMode() const;
    // Window size for the current settings.
    void WindowSize(int& w, int& h, bool& fullscreen) const;
    const PaletteEntry* ConversionPalette() const;
    void DrawScaled(const Mode& m);
    // Whether DrawScaled may keep output rows made from source rows that did not change:
    // the intermediate surface, its mode, brightness and palette are those of the last call.
    bool CanReuseRows(const Mode& m, const PaletteEntry* colors);
    // Rows top..bottom of the intermediate surface were (re)drawn.
    void MarkDrawn(int top, int bottom) {
        drawn_top_ = std::min(drawn_top_, top);
        drawn_bottom_ = std::max(drawn_bottom_, bottom);
    }
    // BlitToScreen of the intermediate surface at (x, y); when the screen holds its last
    // placement there, only the rows drawn since are copied.
    void PlaceSubBuffer(int x, int y, const PaletteEntry* colors);
    // The screen's contents are unknown (new mode, cleared, or drawn over).
    void ForgetPlacement() { placed_on_ = nullptr; }

    // Heights and widths of the panels around the picture (0 for one not attached).
    int StatusBarHeight() const;
    int RegWindowWidth() const;
    int RegWindowHeight() const;
    int MemWindowHeight() const;
    int MonWindowHeight() const;
    void PlacePanels(const Mode& m, const PaletteEntry* colors);

    IHost* host_;
    CFG6* cfg_;
    const VSurface* video_;
    VSurface* screen_ = nullptr;  // owned by the host
    std::unique_ptr<VSurface> sub_;
    const PaletteEntry* palette_ = nullptr;
    int bpp_ = 16;
    int brightness_ = 75;
    bool screen_full_ = false;
    // What the intermediate surface was last scaled from.
    std::vector<BYTE> scaled_source_;  // the video rows, 360 bytes each
    std::vector<PaletteEntry> scaled_palette_;
    Mode scaled_mode_{};
    int scaled_brightness_ = -1;
    const VSurface* scaled_into_ = nullptr;  // null: nothing to reuse
    // Rows of the intermediate surface drawn since it was last placed on the screen, and
    // where it was placed.
    int drawn_top_ = 0, drawn_bottom_ = 1 << 20;
    const VSurface* placed_from_ = nullptr;
    const VSurface* placed_on_ = nullptr;  // null: place it whole
    int placed_x_ = 0, placed_y_ = 0;
    SnapshotResult snapshot_result_ = SnapshotResult::NoFolder;
    std::string snapshot_path_;
    cWndStat* status_ = nullptr;
    const ZCons* reg_ = nullptr;
    const ZCons* mem_ = nullptr;
    const ZCons* mon_ = nullptr;
};
