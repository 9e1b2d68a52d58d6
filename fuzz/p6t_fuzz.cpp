// The tape image reader on any file contents, and a whole pass of playback over what it read.
// A read image holds no more data than the file and a start command that fits the automatic
// start buffer; playing GetSize() bytes ends in bounded steps back at the first block, and the
// counter stays inside the file on the way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "tape/p6t.h"

namespace {

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cP6T tape;
    const bool ok = tape.ReadfBytes(std::span<const BYTE>(data, size), "fuzz.p6t");
    if (!ok) {
        Require(tape.GetSize() == 0 && tape.GetGroupCount() == 0, "a refused image holds data");
        Require(!tape.GetReadError().empty(), "a refused image without a reason");
        Require(tape.NextByte() == 0, "a refused image plays");
        return 0;
    }
    const int total = tape.GetSize();
    Require(total > 0 && static_cast<size_t>(total) <= size, "more tape data than file");
    Require(tape.GetStartCommandLength() <= cP6T::StartCommandMax, "a start command past the buffer");
    Require(tape.GetStartCommandLength() == static_cast<int>(tape.GetStartCommand().size()), "command length");

    // Every block's silence and carrier lasts at most 6553 steps each at factor 1.
    const long long bound = static_cast<long long>(total) * (1 + 2 * 6554);
    long long steps = 0;
    for (int played = 0; played < total; steps++) {
        Require(steps <= bound, "playback does not move on");
        Require(tape.GetCount() >= 0 && static_cast<size_t>(tape.GetCount()) <= size, "counter outside the file");
        if (tape.TickSilence() || tape.TickPilot()) continue;
        tape.NextByte();
        played++;
    }
    Require(tape.GetCurrentGroup() == 0 && tape.GetCurrentBlock() == 0, "one pass does not loop to the start");

    // Positioning anywhere, in range or not, keeps the position inside a block.
    for (int n : {0, total / 2, total - 1, total, -1}) {
        tape.SetCount(n);
        Require(tape.GetCount() >= 0 && static_cast<size_t>(tape.GetCount()) <= size, "SetCount left the file");
        tape.NextByte();
    }
    return 0;
}
