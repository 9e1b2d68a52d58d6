// Fuzz target: any bytes read as a cassette recording, decoded fully. The input's size bounds
// the work, since the decoder only ever reads what the bytes hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tape/tapewav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TapeBlock> blocks;
    TapeDecodeReport report;
    if (DecodeTapeWavMemory(data, size, blocks, report)) {
        size_t bytes = 0;
        for (const TapeBlock& b : blocks) bytes += b.data.size();
        if (bytes != report.bytes) __builtin_trap();
    }
    (void)FormatTapeDecodeReport(report, blocks);
    return 0;
}
