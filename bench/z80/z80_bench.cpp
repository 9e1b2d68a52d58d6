// Throughput of the Z80 core against libz80ex on the same CP/M workloads, in one process:
// the mixed workload (arithmetic, block moves, calls) and a CRC-loop workload like those of
// CPU exercisers (bitwise CRC-32, shifts and rotates through carry).
// Usage: z80_bench [ROUNDS [PROGRAM.COM]]; ROUNDS is the word at 0103H. Without a program
// both workloads run, the CRC loop with ROUNDS / 20 passes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cpm_machine.h"
#include "z80ex_cpm.h"

namespace {

std::vector<BYTE> ReadFile(const char* path) {
    std::vector<BYTE> data;
    if (FILE* f = std::fopen(path, "rb")) {
        BYTE buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
        std::fclose(f);
    }
    return data;
}

struct Result {
    uint64_t tstates;
    double seconds;
    std::string output;
    double Mhz() const { return seconds > 0 ? static_cast<double>(tstates) / seconds / 1e6 : 0.0; }
};

template <class F>
Result Time(F&& run) {
    const auto start = std::chrono::steady_clock::now();
    Result r;
    r.tstates = run(r.output);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

// Runs the image (its round count patched in) on both cores, best of three; false when the
// image cannot be used.
bool Compare(const char* path, long rounds) {
    std::vector<BYTE> image = ReadFile(path);
    if (image.size() < 5 || rounds < 1 || rounds > 0xFFFF) {
        std::fprintf(stderr, "z80_bench: cannot use %s with %ld rounds\n", path, rounds);
        return false;
    }
    // The round count lives at 0103H.
    image[3] = static_cast<BYTE>(rounds);
    image[4] = static_cast<BYTE>(rounds >> 8);

    Result best[2] = {};
    for (int pass = 0; pass < 3; pass++) {
        const Result ours = Time([&](std::string& out) {
            auto m = std::make_unique<CpmMachine>();
            m->console = nullptr;
            m->LoadImage(image.data(), image.size(), nullptr);
            const uint64_t t = m->Run();
            out = m->output;
            return t;
        });
        const Result ref = Time([&](std::string& out) {
            auto m = std::make_unique<Z80exCpm>();
            m->Load(image.data(), image.size());
            const uint64_t t = m->Run();
            out = m->output;
            return t;
        });
        if (pass == 0 || ours.seconds < best[0].seconds) best[0] = ours;
        if (pass == 0 || ref.seconds < best[1].seconds) best[1] = ref;
    }

    if (best[0].output != best[1].output || best[0].tstates != best[1].tstates)
        std::printf("warning: the cores disagree (%llu vs %llu T-states)\n",
                    static_cast<unsigned long long>(best[0].tstates), static_cast<unsigned long long>(best[1].tstates));
    std::printf("workload: %s, %ld rounds, %llu T-states (best of 3)\n", path, rounds,
                static_cast<unsigned long long>(best[0].tstates));
    std::printf("cZ80:    %8.2f MHz (%.3f s)\n", best[0].Mhz(), best[0].seconds);
    std::printf("libz80ex: %7.2f MHz (%.3f s)\n", best[1].Mhz(), best[1].seconds);
    std::printf("ratio:   %8.2f\n", best[1].Mhz() > 0 ? best[0].Mhz() / best[1].Mhz() : 0.0);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 4000;
    if (argc > 2) return Compare(argv[2], rounds) ? 0 : 1;
    bool ok = Compare(Z80_BENCH_PROGRAM, rounds);
    ok = Compare(Z80_CRC_PROGRAM, std::max(1L, rounds / 20)) && ok;
    return ok ? 0 : 1;
}
