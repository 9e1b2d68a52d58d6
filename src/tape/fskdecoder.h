// The second stage of reading a cassette signal: half cycles become bytes and blocks.
// A 0 bit is one cycle of 1200 Hz, a 1 bit two cycles of 2400 Hz (at 600 baud each bit lasts
// twice as long); a byte is a start bit 0, eight data bits from the lowest and stop bits 1.
// Long runs of 1 bits are carrier (pilot), and carrier or silence separates blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tape/fskhalves.h"
#include "tape/tapeblocks.h"

// A byte whose bits were not clear, or whose stop bit was missing.
struct DoubtfulByte {
    int block;       // index in the block list
    size_t index;    // index in the block's bytes
    int64_t sample;  // frame where its start bit begins
};

struct FskDecodeResult {
    std::vector<TapeBlock> blocks;
    std::vector<int64_t> block_samples;  // frame where each block's first byte begins
    int doubtful = 0;
    std::vector<DoubtfulByte> doubtful_at;  // the first kMaxListed of them
    size_t bytes = 0;

    static constexpr size_t kMaxListed = 1000;
};

// The speed the halves were recorded at, from the runs of 1200 Hz half cycles: at 600 baud a
// run always holds a multiple of four, at 1200 baud two for every lone 0 bit. 0 when the runs
// do not tell.
int GuessFskBaud(const std::vector<FskHalf>& halves, int rate);

// baud: 1200 or 600; rate: the recording's sample rate.
FskDecodeResult DecodeFskHalves(const std::vector<FskHalf>& halves, int rate, int baud);
