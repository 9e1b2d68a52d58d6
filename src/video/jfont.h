// The console fonts: a half-width (6 x 12) and a full-width (12 x 12) bitmap font, shared
// by every text console.
#pragma once

#include <string>

#include "video/pngio.h"

class JFont {
public:
    // Loads both images; an image that cannot be loaded is replaced by an empty one of
    // the expected cell grid. Always true.
    static bool OpenFont(const std::string& fullwidth_path, const std::string& halfwidth_path);
    static void CloseFont();

    static const Image8& HalfFont() { return half_; }
    static const Image8& FullFont() { return full_; }
    static int HalfCellWidth() { return half_w_; }
    static int FullCellWidth() { return full_w_; }
    static int CellHeight() { return cell_h_; }

private:
    static Image8 half_;
    static Image8 full_;
    static int half_w_;
    static int full_w_;
    static int cell_h_;
};
