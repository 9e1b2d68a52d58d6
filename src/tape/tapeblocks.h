// A block of tape data as a recording gives it: its bytes and the gaps before it.
#pragma once

#include <cstdint>
#include <vector>

struct TapeBlock {
    std::vector<uint8_t> data;
    int silence_ms = 0;  // silence before the block
    int pilot_ms = 0;    // carrier (2400 Hz) before the block, after the silence
    int baud = 1200;     // 600 or 1200
};
