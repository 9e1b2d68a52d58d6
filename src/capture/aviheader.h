// The first 2048 bytes of a capture file: RIFF and "hdrl" list with the main header, the
// video and audio stream headers and formats, padding, and the opening of the "movi" list.
#pragma once

#include <cstdint>
#include <vector>

#include "core/hostif.h"

struct AviFormat {
    int width = 0;
    int height = 0;
    int depth = 8;       // 8, 16 or 24 bits per pixel
    bool rle = false;    // RLE8 frames; only for depth 8
    int fps = 60;        // frames per second
    int sample_rate = 44100;
    const PaletteEntry* palette = nullptr;  // 256 entries for depth 8 (null: black)

    bool Compressed() const { return depth == 8 && rle; }
    // Bytes of one uncompressed frame.
    uint32_t FrameBytes() const { return static_cast<uint32_t>(width) * height * (depth / 8); }
};

// What the header says about the file once it is complete.
struct AviTotals {
    uint32_t frames = 0;
    uint32_t samples = 0;
    uint32_t riff_size = 0;  // file size - 8
    uint32_t movi_size = 0;  // from the "movi" code to the end of the last chunk
    bool has_index = true;
};

// Where the parts of a file that went on past its first RIFF list are indexed (OpenDML):
// one entry per part and stream, pointing at the part's index chunk of that stream.
struct AviSuperEntry {
    uint64_t offset = 0;    // of the index chunk
    uint32_t size = 0;      // of the index chunk, header included
    uint32_t duration = 0;  // frames, or samples
};

struct AviOpenDml {
    std::vector<AviSuperEntry> video, audio;
    uint32_t total_frames = 0;  // of every part
};

constexpr int kAviHeaderBytes = 2048;
// Index entry flag of a chunk that decodes on its own.
constexpr uint32_t kAviKeyFrame = 0x10;

// With odml the header also carries the two super indexes and the OpenDML header, in the
// room the padding holds otherwise; totals.frames then counts the first RIFF list only.
std::vector<uint8_t> BuildAviHeader(const AviFormat& format, const AviTotals& totals,
                                    const AviOpenDml* odml = nullptr);
// How many parts the super indexes of an OpenDML header of this format can point to.
int AviSuperIndexCapacity(const AviFormat& format);
