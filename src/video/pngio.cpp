/*
 * Converts between PNG files and memory: loading yields one byte per pixel plus a palette, saving
 * takes a surface or a rectangle of it. Loading checks the signature and header before it
 * allocates pixels, and hands the picture to the caller only once it is fully read. Saving first
 * copies the wanted pixels into a tightly packed block, then writes them to a temporary file that
 * is renamed last. libpng reports its errors by jumping back to the latest setjmp, so each
 * direction sets one before its first read or write call.
 */
#include "video/pngio.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/pathutil.h"
#include "base/regularfile.h"
#include "base/tempfile.h"
#include "video/vsurface.h"

namespace {
// unique_ptr calls this only for a non-null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace

// On false, out keeps its former contents, because it is assigned only after the last read.
bool LoadPng8(const std::string& path, Image8& out) {
    std::unique_ptr<FILE, FileCloser> file(OpenRegularFile(ToHostEncoding(path)));
    if (!file) return false;
    png_byte signature[8];
    // A short file or a wrong signature is turned away before any libpng structure exists, so
    // there is nothing to destroy here.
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
    // The 8 signature bytes are already consumed; without this libpng would look for them again
    // and fail.
    png_set_sig_bytes(png, sizeof signature);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int color = png_get_color_type(png, info);
    // One byte per pixel must be enough, so RGB, alpha and 16-bit pictures are refused. The size
    // limit caps the pixel block at 8192 x 8192 = 67,108,864 bytes.
    const bool usable = depth <= 8 && (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_PALETTE) && width > 0 &&
                        height > 0 && width <= 8192 && height <= 8192;
    if (!usable) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Spreads packed pixels to a byte each: one file byte of a 1-bit picture becomes 8 bytes of 0
    // or 1. Grey values are not scaled up to 255.
    if (depth < 8) png_set_packing(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<size_t>(width) * height);
    std::vector<png_bytep> rows(height);
    // The rows lie end to end without padding, so pixel (x, y) is at y * width + x.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.pixels.data() + static_cast<size_t>(y) * width;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);

    png_colorp colors = nullptr;
    int count = 0;
    // The colours belong to info and must be copied before it is destroyed. Red 255, green 128,
    // blue 0 becomes 0xFF8000; a grey picture leaves the palette empty.
    if (color == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &colors, &count)) {
        for (int i = 0; i < count; ++i)
            image.palette.push_back(uint32_t(colors[i].red) << 16 | uint32_t(colors[i].green) << 8 | colors[i].blue);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    out = std::move(image);
    return true;
}

namespace {

// The rows to write, as 8-bit indices or RGB triples; false for an unusable surface.
bool PrepareRows(const VSurface& surface, const VRect* rect, VRect& area, std::vector<png_byte>& data, int& channels) {
    if (!surface.Pixels()) return false;
    area = {0, 0, surface.Width(), surface.Height()};
    // Clips the rectangle to the surface: x = -10 with w = 50 gives x0 = 0, x1 = 40 and a width of
    // 40. A rectangle wholly outside gives a size of zero or less, refused below.
    if (rect) {
        const int x0 = std::max(0, rect->x), y0 = std::max(0, rect->y);
        const int x1 = std::min(surface.Width(), rect->x + rect->w), y1 = std::min(surface.Height(), rect->y + rect->h);
        area = {x0, y0, x1 - x0, y1 - y0};
    }
    if (area.w <= 0 || area.h <= 0) return false;
    channels = surface.Bpp() == 8 ? 1 : 3;
    data.resize(static_cast<size_t>(area.w) * area.h * channels);
    png_byte* d = data.data();
    for (int y = 0; y < area.h; ++y) {
        // Each row start is asked of the surface, so its pitch may be larger than the visible
        // width.
        const BYTE* s = surface.Row(area.y + y) + static_cast<size_t>(area.x) * (surface.Bpp() / 8);
        for (int x = 0; x < area.w; ++x) {
            switch (surface.Bpp()) {
            case 8: *d++ = s[x]; break;
            // Low byte first, 5 bits red, 6 green, 5 blue. The bits are shifted up and the low
            // ones stay 0, so 0xFFFF becomes 248, 252, 248.
            case 16: {
                const unsigned v = s[2 * x] | s[2 * x + 1] << 8;
                *d++ = static_cast<png_byte>((v >> 11) << 3);
                *d++ = static_cast<png_byte>(((v >> 5) & 0x3F) << 2);
                *d++ = static_cast<png_byte>((v & 0x1F) << 3);
                break;
            }
            // Other depths are read as 3 bytes per pixel stored blue, green, red, and turned round
            // to the RGB order of the file.
            default:
                *d++ = s[3 * x + 2];
                *d++ = s[3 * x + 1];
                *d++ = s[3 * x];
                break;
            }
        }
    }
    return true;
}

}  // namespace

namespace {

// libpng reports errors by longjmp; nothing in here is changed after setjmp.
bool WritePng(png_structp png, png_infop info, FILE* file, png_uint_32 w, png_uint_32 h, bool indexed,
              const png_color* colors, png_bytep* rows) {
    // The jump target is valid only while this function runs. The caller owns the buffers and
    // destroys png and info on both outcomes.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, w, h, 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // The palette has to be set before png_write_info, which writes it out ahead of the pixels.
    if (indexed) png_set_PLTE(png, info, colors, VSurface::PaletteSize);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

bool SavePng(const std::string& path, const VSurface& surface, const VRect* rect) {
    VRect area;
    std::vector<png_byte> data;
    int channels = 1;
    if (!PrepareRows(surface, rect, area, data, channels)) return false;
    std::vector<png_bytep> rows(static_cast<size_t>(area.h));
    for (int y = 0; y < area.h; ++y)
        rows[static_cast<size_t>(y)] = data.data() + static_cast<size_t>(y) * area.w * channels;
    // Starts all black, which is what an indexed surface without a palette is saved with.
    png_color colors[VSurface::PaletteSize] = {};
    if (const PaletteEntry* pal = surface.GetPalette())
        for (int i = 0; i < VSurface::PaletteSize; ++i) colors[i] = {pal[i].r, pal[i].g, pal[i].b};

    // Written under a temporary name in the same folder and renamed when complete, so that
    // nobody ever sees half a picture under the final name.
    const std::string host_path = ToHostEncoding(path);
    if (!IsReplaceableFile(host_path)) return false;
    std::string temp;
    const int fd = CreateTempBeside(host_path, temp);
    if (fd < 0) return false;
    // From here fclose also closes fd; only when fdopen fails must fd be closed by hand.
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        std::remove(temp.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info &&
              WritePng(png, info, file, static_cast<png_uint_32>(area.w), static_cast<png_uint_32>(area.h),
                       channels == 1, colors, rows.data());
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Buffered data may reach the disk only now, so a full disk can show up here; the rename has
    // to wait for this result.
    if (std::fclose(file) != 0) ok = false;
    if (ok) ok = std::rename(temp.c_str(), host_path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}
