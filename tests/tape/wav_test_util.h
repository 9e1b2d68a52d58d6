// Recordings for the WAV tests: a pair of tape blocks like a BASIC program's, and the signal
// our encoder makes of them, bent the ways a real cassette bends it.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tape/fskencoder.h"
#include "tape/tapeblocks.h"

namespace wavtest {

// A header block (ten D3H and a name) and a data block holding every byte value.
inline std::vector<TapeBlock> SampleBlocks() {
    TapeBlock header{std::vector<uint8_t>(10, 0xD3), 400, 300};
    for (char c : std::string("HELLO ")) header.data.push_back(static_cast<uint8_t>(c));
    TapeBlock data{{}, 0, 120};
    std::mt19937 rng(6001);
    for (int i = 0; i < 256; ++i) data.data.push_back(static_cast<uint8_t>(i));
    std::shuffle(data.data.begin(), data.data.end(), rng);
    data.data.insert(data.data.end(), {0x00, 0x00, 0xFF, 0xFF, 0x55, 0xAA});
    return {header, data};
}

struct Distortion {
    double noise = 0;  // standard deviation of added white noise
    double dc = 0;     // offset added to every sample
};

inline void Distort(std::vector<float>& samples, const Distortion& d) {
    std::mt19937 rng(42);
    std::normal_distribution<float> noise(0.0f, static_cast<float>(d.noise));
    for (float& s : samples) s += static_cast<float>(d.dc) + (d.noise > 0 ? noise(rng) : 0.0f);
}

// Mono samples as frames of `channels`, the signal on `live` and the others silent but for
// a trace of hiss.
inline std::vector<float> OnChannel(const std::vector<float>& mono, int channels, int live) {
    std::vector<float> out(mono.size() * static_cast<size_t>(channels), 0.0f);
    std::mt19937 rng(7);
    std::normal_distribution<float> hiss(0.0f, 0.002f);
    for (size_t i = 0; i < mono.size(); ++i)
        for (int c = 0; c < channels; ++c)
            out[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = c == live ? mono[i] : hiss(rng);
    return out;
}

}  // namespace wavtest
