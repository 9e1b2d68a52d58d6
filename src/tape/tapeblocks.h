// One recorded tape block: its bytes and the silence and carrier that precede it.
#pragma once

#include <cstdint>
#include <vector>

struct TapeBlock {
    std::vector<uint8_t> data;
    int silence_ms;
    int pilot_ms;
};
