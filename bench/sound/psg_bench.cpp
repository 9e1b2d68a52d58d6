// Cost of one emulated second of PSG sound at 44100 Hz against real time, and its share of
// the whole machine's time (the headless runner on the diagnostic ROM set).
//
//   psg_bench [--runner PATH] [--rom-dir DIR] [--no-machine]
//
// The runner and the ROM folder default to the ones of this build tree.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/schedule.h"
#include "sound/psg6.h"
#include "sound/snd6.h"

namespace {

#ifdef HARUNOKI_BENCH_RUNNER
const char* const kRunner = HARUNOKI_BENCH_RUNNER;
const char* const kRomDir = HARUNOKI_BENCH_ROMDIR;
#else
const char* const kRunner = "";
const char* const kRomDir = "";
#endif

constexpr int kRate = 44100;
constexpr int kSeconds = 20;
constexpr int kRepeats = 5;
constexpr long kFrames = 3600;

void Write(PSG6& psg, int r, int v) {
    psg.OutA0H(0xA0, static_cast<BYTE>(r));
    psg.OutA1H(0xA1, static_cast<BYTE>(v));
}

// Host seconds for kSeconds emulated seconds of PSG + mixer; the samples made in *samples.
double RunPsg(long* samples) {
    cSche sche(3993600);
    PSG6 psg(nullptr, MakeDeviceID("PSG1"), &sche);
    if (!psg.Init(1996800, kRate)) return -1;
    psg.SetVolume(60);
    SND6 snd;
    if (!snd.Init(nullptr, nullptr, kRate, 1) || !snd.ConnectSource(&psg)) return -1;
    snd.SetVolume(70);

    // Three tones, noise on one channel, an envelope on another.
    const int regs[][2] = {{0, 0xFE}, {1, 0x00}, {2, 0x7F},  {3, 0x01},  {4, 0x20},  {6, 0x04}, {7, 0x18},
                           {8, 0x0F}, {9, 0x10}, {10, 0x0C}, {11, 0x00}, {12, 0x04}, {13, 0x0E}};
    for (auto& r : regs) Write(psg, r[0], r[1]);

    std::int16_t host[kRate / 60];
    *samples = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 60 * kSeconds; frame++) {
        // A note change every few frames, as music drivers do.
        sche.Update(33280);
        if (frame % 4 == 0) Write(psg, 0, (frame * 7) & 0xFF);
        sche.Update(33280);
        *samples += snd.Feed(0, nullptr);
        snd.Read(host, kRate / 60);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs the runner for kFrames frames; false unless it reports its emulated and host seconds.
bool RunMachine(const std::string& runner, const std::string& romdir, double* emulated, double* host) {
    const std::string cmd =
        "'" + runner + "' --model 60 --rom-dir '" + romdir + "' --no-crc --frames " + std::to_string(kFrames) + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    char line[512];
    bool found = false;
    while (std::fgets(line, sizeof(line), p)) {
        long frames = 0;
        if (std::sscanf(line, "harunoki-run: %ld frames, %lf s emulated in %lf s", &frames, emulated, host) == 3)
            found = true;
        else
            std::fputs(line, stderr);
    }
    return pclose(p) == 0 && found && *emulated > 0 && *host > 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string runner = kRunner, romdir = kRomDir;
    bool machine = true;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--runner") && i + 1 < argc)
            runner = argv[++i];
        else if (!std::strcmp(argv[i], "--rom-dir") && i + 1 < argc)
            romdir = argv[++i];
        else if (!std::strcmp(argv[i], "--no-machine"))
            machine = false;
        else {
            std::fprintf(stderr, "usage: psg_bench [--runner PATH] [--rom-dir DIR] [--no-machine]\n");
            return 2;
        }
    }

    // The fastest of a few runs: other work on the host only ever adds time.
    double best = 0;
    long samples = 0;
    for (int r = 0; r < kRepeats; r++) {
        const double secs = RunPsg(&samples);
        if (secs < 0) return 1;
        if (r == 0 || secs < best) best = secs;
    }
    const double psg_ms = best * 1000 / kSeconds;
    std::printf("PSG + mixer, %d Hz: %ld samples for %d emulated s in %.3f ms (best of %d)\n", kRate, samples, kSeconds,
                best * 1000, kRepeats);
    std::printf("  %.3f ms per emulated second, %.1f ns per sample, %.0fx real time\n", psg_ms,
                best * 1e9 / static_cast<double>(samples), kSeconds / best);
    if (!machine) return 0;

    if (runner.empty() || romdir.empty()) {
        std::fprintf(stderr, "no runner known: give --runner and --rom-dir, or --no-machine\n");
        return 1;
    }
    double machine_ms = 0;
    for (int r = 0; r < 2; r++) {
        double emulated = 0, host = 0;
        if (!RunMachine(runner, romdir, &emulated, &host)) {
            std::fprintf(stderr, "the runner failed: %s\n", runner.c_str());
            return 1;
        }
        const double ms = host * 1000 / emulated;
        std::printf(
            "Machine (PC-6001, diagnostic ROMs, %ld frames), run %d: %.2f s emulated in %.3f s, "
            "%.3f ms per emulated second\n",
            kFrames, r + 1, emulated, host, ms);
        if (r == 0 || ms < machine_ms) machine_ms = ms;
    }
    const double share = 100 * psg_ms / machine_ms;
    std::printf("Sound share of the machine: %.3f / %.3f ms = %.1f %% (%s 10 %%)\n", psg_ms, machine_ms, share,
                share < 10 ? "meets <" : "misses <");
    return 0;
}
