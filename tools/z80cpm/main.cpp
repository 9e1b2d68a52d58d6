// z80cpm FILE.COM: runs a CP/M console program on the Z80 core and reports
// the emulated T-states and the speed reached.
#include <chrono>
#include <cstdio>
#include <memory>

#include "cpm_machine.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: z80cpm FILE.COM\n");
        return 2;
    }
    auto machine = std::make_unique<CpmMachine>();
    std::string err;
    if (!machine->LoadFile(argv[1], &err)) {
        std::fprintf(stderr, "z80cpm: %s\n", err.c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    const uint64_t tstates = machine->Run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double mhz = seconds > 0 ? static_cast<double>(tstates) / seconds / 1e6 : 0.0;

    if (machine->LastChar() != '\n') std::putchar('\n');
    std::printf("z80cpm: %llu T-states in %.2f s = %.2f MHz\n", static_cast<unsigned long long>(tstates), seconds, mhz);
    return 0;
}
