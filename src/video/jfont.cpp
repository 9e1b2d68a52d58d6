/*
 * Loads the two font images shared by the text consoles and derives one common cell size from
 * them.
 */
#include "video/jfont.h"

#include <algorithm>

namespace {
constexpr int kHalfColumns = 192, kHalfRows = 2;
constexpr int kFullColumns = 96, kFullRows = 96;

Image8 BlankImage(int width, int height) {
    Image8 image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    return image;
}
}  // namespace

Image8 JFont::half_;
Image8 JFont::full_;
int JFont::half_w_ = 6;
int JFont::full_w_ = 12;
int JFont::cell_h_ = 12;

bool JFont::OpenFont(const std::string& fullwidth_path, const std::string& halfwidth_path) {
    // An image with fewer pixels than cells is treated like one that failed to load.
    if (!LoadPng8(fullwidth_path, full_) || full_.width < kFullColumns || full_.height < kFullRows)
        full_ = BlankImage(kFullColumns * full_w_, kFullRows * cell_h_);
    if (!LoadPng8(halfwidth_path, half_) || half_.width < kHalfColumns || half_.height < kHalfRows)
        half_ = BlankImage(kHalfColumns * half_w_, kHalfRows * cell_h_);

    // The smaller image decides, so cells fit both: 1152 pixels over 192 columns give a half width
    // of 6 and a full width of 12.
    half_w_ = std::min(full_.width, half_.width) / kHalfColumns;
    cell_h_ = std::min(full_.height / kFullRows, half_.height / kHalfRows);
    full_w_ = 2 * half_w_;
    return true;
}

void JFont::CloseFont() {
    half_ = Image8();
    full_ = Image8();
}
