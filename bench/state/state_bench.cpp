// Save and load times and file sizes of a save state per model, and what rewind costs per
// emulated second. Usage: state_bench ROM_FOLDER
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/pathutil.h"
#include "config/config.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "sound/snd6.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Runs n frames and empties the mixer after each one, in reads of at most 4096 samples, so that
// sound nobody plays does not pile up over thousands of frames. The draining is part of the
// measured frame time, with and without rewind.
void RunFrames(EL6& el, int n) {
    std::vector<int16_t> sink(4096);
    for (int i = 0; i < n; i++) {
        el.RunFrame(false);
        while (el.Mixer()->Count() > 0) el.Mixer()->Read(sink.data(), std::min<int>(4096, el.Mixer()->Count()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: state_bench ROM_FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "harunoki-state-bench";
    std::filesystem::create_directories(dir);
    SetApplicationFolder(dir.string() + "/");
    CreateWorkFolders();
    std::printf("model  save ms  load ms  size KB  frame ms off  frame ms rewind  rewind cost  rewind MB (60 s)\n");
    for (int model : {60, 62, 66}) {
        CFG6 cfg;
        cfg.Init();
        cfg.SetRomPath(argv[1]);
        cfg.SetCheckCRC(false);
        cfg.SetSaveQuit(false);
        cfg.SetModel(model);
        HeadlessHost host;
        // Declared after cfg and host, so it is destroyed before the two objects it was given
        // pointers to.
        EL6 el(&host);
        if (!el.Init(&cfg)) return 1;
        // Two seconds at 60 frames per second, so that the state saved below is not that of a
        // machine just built.
        RunFrames(el, 120);
        const std::string file = (dir / "bench.dds").string();
        constexpr int kRounds = 20;
        auto t = Clock::now();
        // Each round writes the same file; the load loop and the size below use the last one
        // written.
        for (int i = 0; i < kRounds; i++) el.DokoSave(file);
        const double save = Ms(t) / kRounds;
        t = Clock::now();
        for (int i = 0; i < kRounds; i++) el.DokoLoad(file);
        const double load = Ms(t) / kRounds;
        const double kb = std::filesystem::file_size(file) / 1024.0;

        constexpr int kFrames = 3600;
        t = Clock::now();
        RunFrames(el, kFrames);
        const double off = Ms(t) / kFrames;
        // Switched on only after the plain run, so the difference between the two averages is the
        // cost of rewind.
        el.SetRewindEnabled(true);
        t = Clock::now();
        RunFrames(el, kFrames + 60);
        const double on = Ms(t) / (kFrames + 60);
        // One kept state per 60 frames, against a real-time frame of 1000/60 ms.
        const double per_second = (on - off) * 60;
        // Milliseconds per 1000 ms become percent when divided by 10: 1.00 ms off and 1.05 ms on
        // give 0.05 * 60 = 3 ms per second, printed as 0.30 %.
        std::printf("%5d  %7.2f  %7.2f  %7.1f  %12.3f  %15.3f  %7.2f %% of real time  %6.1f\n", model, save, load, kb,
                    off, on, per_second / 10.0, el.Rewind().Bytes() / 1048576.0);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
