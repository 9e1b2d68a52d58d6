/*
 * Turns rows of 8-bit pixels into count and value pairs, writing straight into the caller's buffer
 * without a bounds check, so that buffer must be sized with the worst-case function first.
 */
#include "capture/rle8.h"

size_t Rle8WorstCase(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<size_t>(height) * (2 * static_cast<size_t>(width) + 2);
}

size_t EncodeRle8(const uint8_t* rows, int width, int height, ptrdiff_t pitch, uint8_t* out) {
    if (width <= 0 || height <= 0) return 0;
    uint8_t* p = out;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows + y * pitch;
        uint8_t value = row[0];
        int count = 1;
        for (int x = 1; x < width; ++x) {
            // The count is one byte, so 300 equal pixels become a pair of 255 and a pair of 45.
            if (row[x] == value && count < 255) {
                ++count;
                continue;
            }
            *p++ = static_cast<uint8_t>(count);
            *p++ = value;
            value = row[x];
            count = 1;
        }
        *p++ = static_cast<uint8_t>(count);
        *p++ = value;
        *p++ = 0;
        *p++ = y == height - 1 ? 1 : 0;
    }
    return static_cast<size_t>(p - out);
}
