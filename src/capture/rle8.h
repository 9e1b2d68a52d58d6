// RLE8 compression of 8-bit pictures for AVI frames: runs of equal pixels as (count, value)
// pairs, an end-of-line pair after every row and an end-of-picture pair after the last.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes the encoder can write for a picture of this size: every pixel its own pair, plus
// the closing pair of every row.
size_t Rle8WorstCase(int width, int height);

// Encodes height rows of width pixels, pitch bytes apart, in the order given (the first row
// is the first written; an AVI frame passes its bottom row first). out must hold
// Rle8WorstCase(width, height) bytes. Returns the bytes written.
size_t EncodeRle8(const uint8_t* rows, int width, int height, ptrdiff_t pitch, uint8_t* out);
