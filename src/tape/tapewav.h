// Reading a cassette recording (a PCM WAV file) into tape blocks: every channel and both
// speeds (1200 and 600 baud) are tried, and the reading with most sound bytes is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tape/fskdecoder.h"
#include "tape/tapeblocks.h"

struct TapeDecodeReport {
    std::string error;  // why nothing could be read; empty on success
    int rate = 0;
    int channels = 0;
    int channel = 0;  // the channel the blocks come from, 0 first
    int baud = 0;
    size_t bytes = 0;
    int doubtful = 0;                       // bytes whose bits were not clear
    std::vector<DoubtfulByte> doubtful_at;  // the first of them
    std::vector<int64_t> block_samples;     // frame where each block's first byte begins
};

// False with report.error set when the file cannot be read as a WAV recording, or when no byte
// was found in it. Doubtful bytes are kept in the blocks and counted in the report.
bool DecodeTapeWav(const std::string& path, std::vector<TapeBlock>& blocks, TapeDecodeReport& report);
// The same for a recording held in memory.
bool DecodeTapeWavMemory(const uint8_t* data, size_t size, std::vector<TapeBlock>& blocks, TapeDecodeReport& report);

// The report as lines of text for a person: format, blocks, and where the doubtful bytes are
// (at most max_listed of them).
std::string FormatTapeDecodeReport(const TapeDecodeReport& report, const std::vector<TapeBlock>& blocks,
                                   size_t max_listed = 20);
