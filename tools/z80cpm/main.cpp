// z80cpm [--max-tstates N] FILE.COM: runs a CP/M console program on the Z80 core and
// reports the emulated T-states and the speed reached.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cpm_machine.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: z80cpm [--max-tstates N] FILE.COM\n"
                 "  --max-tstates N stops a program that has not ended after N T-states.\n");
}

// Leaves out untouched on failure. A leading '-' is refused up front because strtoull accepts it
// and wraps: "-1" would become 18446744073709551615. Zero is refused because Run takes 0 as no
// limit.
bool ParseCount(const char* text, uint64_t& out) {
    if (!*text || *text == '-') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // *end catches trailing text, as in "100k"; errno catches overflow, which strtoull reports
    // only there, so it is cleared before the call.
    if (*end || errno || v == 0) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t max_tstates = 0;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--max-tstates") == 0) {
            // The bounds test must come first: ++i then steps onto the value, so the loop does not
            // take it for the file name.
            if (i + 1 >= argc || !ParseCount(argv[++i], max_tstates)) {
                std::fprintf(stderr, "z80cpm: --max-tstates needs a positive number\n");
                Usage();
                return 2;
            }
        } else if (!file && argv[i][0] != '-') {
            file = argv[i];
        } else {
            Usage();
            return 2;
        }
    }
    if (!file) {
        Usage();
        return 2;
    }
    // On the heap because the object holds the whole 64 KB memory array.
    auto machine = std::make_unique<CpmMachine>();
    std::string err;
    if (!machine->LoadFile(file, &err)) {
        std::fprintf(stderr, "z80cpm: %s\n", err.c_str());
        return 1;
    }

    // Loading is left out of the timing, but console output during the run counts.
    const auto start = std::chrono::steady_clock::now();
    const uint64_t tstates = machine->Run(max_tstates);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 8000000 T-states in 0.5 s give 16.00 MHz.
    const double mhz = seconds > 0 ? static_cast<double>(tstates) / seconds / 1e6 : 0.0;

    // LastChar starts as '\n', so a silent program gets no blank line.
    if (machine->LastChar() != '\n') std::putchar('\n');
    std::printf("z80cpm: %llu T-states in %.2f s = %.2f MHz\n", static_cast<unsigned long long>(tstates), seconds, mhz);
    // Flushed so the report comes before the stderr messages below when both streams share a
    // destination.
    std::fflush(stdout);
    switch (machine->LastStop()) {
    case CpmMachine::Stop::Finished: return 0;
    // Run checks the limit after each Exec, so the T-states reported above can slightly exceed
    // max_tstates.
    case CpmMachine::Stop::Limit:
        std::fprintf(stderr, "z80cpm: stopped: the program had not ended after %llu T-states (--max-tstates)\n",
                     static_cast<unsigned long long>(max_tstates));
        return 1;
    case CpmMachine::Stop::Halted:
        std::fprintf(stderr, "z80cpm: stopped: HALT at %04XH%s; nothing can wake it here\n",
                     static_cast<unsigned>(machine->GetPC()),
                     machine->HaltedWithInterrupts() ? "" : " with interrupts disabled");
        return 1;
    }
    return 1;
}
