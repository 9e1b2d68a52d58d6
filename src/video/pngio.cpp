#include "video/pngio.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "core/pathutil.h"

namespace {
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace

bool LoadPng8(const std::string& path, Image8& out) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(ToHostEncoding(path).c_str(), "rb"));
    if (!file) return false;
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return false;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Image8 image;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_set_sig_bytes(png, sizeof signature);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int color = png_get_color_type(png, info);
    const bool usable = depth <= 8 && (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_PALETTE) &&
                        width > 0 && height > 0 && width <= 8192 && height <= 8192;
    if (!usable) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (depth < 8) png_set_packing(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<size_t>(width) * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.pixels.data() + static_cast<size_t>(y) * width;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);

    png_colorp colors = nullptr;
    int count = 0;
    if (color == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &colors, &count)) {
        for (int i = 0; i < count; ++i)
            image.palette.push_back(uint32_t(colors[i].red) << 16 | uint32_t(colors[i].green) << 8 | colors[i].blue);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    out = std::move(image);
    return true;
}
