// Tape blocks as the cassette signal a PC-6001 records and loads: for each block its silence,
// its carrier (2400 Hz) and its bytes, each a start bit 0, eight data bits from the lowest and
// stop bits 1.
#pragma once

#include <string>
#include <vector>

#include "tape/tapeblocks.h"

struct FskEncodeOptions {
    int rate = 44100;
    int baud = 1200;     // 1200 or 600
    int stop_bits = 3;   // what the machine writes
    double speed = 1.0;  // above 1 a tape running fast: every tone higher and shorter
    double amplitude = 0.7;
    bool invert = false;
};

// The signal as samples in -1..1.
std::vector<float> EncodeFsk(const std::vector<TapeBlock>& blocks, const FskEncodeOptions& options);

// A 16-bit mono WAV of the blocks, written under a temporary name and renamed when complete.
bool WriteTapeWav(const std::string& path, const std::vector<TapeBlock>& blocks, const FskEncodeOptions& options,
                  std::string& error);
