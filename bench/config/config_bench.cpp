// The getters the emulation layer calls on every frame, on a small settings file and on a
// 3 MB hand-made one: the cost per call must not depend on the file's size.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "base/pathutil.h"
#include "config/config.h"

namespace {

// Writes the text as harunoki.ini, loads it through CFG6 and times six getter calls per frame;
// returns the best average in nanoseconds, or -1 when Init fails.
double NanosecondsPerFrame(const std::filesystem::path& folder, const std::string& text) {
    std::filesystem::create_directories(folder);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Init reads it.
    std::ofstream(folder / "harunoki.ini", std::ios::binary) << text;
    SetApplicationFolder(folder.string() + "/");
    CFG6 cfg;
    if (!cfg.Init()) {
        std::fprintf(stderr, "config_bench: cannot read %s\n", (folder / "harunoki.ini").c_str());
        return -1;
    }
    cfg.SetSaveQuit(false);
    constexpr int kFrames = 200000;
    int seen = 0;
    // Larger than a real run takes, so the first run replaces it.
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
            seen += cfg.GetScanLine() + cfg.GetDispNTSC() + cfg.GetFullScreen() + cfg.GetDispStatus() +
                    cfg.GetFrameSkip() + cfg.GetModel();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        if (ns < best) best = ns;
    }
    // Using the sum after the timing stops the compiler from dropping the getter calls as dead
    // code; at most this prints an empty line.
    if (seen == 42) std::puts("");  // keeps the loop
    return best / kFrames;
}

}  // namespace

int main() {
    const auto root = std::filesystem::temp_directory_path() / ("config_bench_" + std::to_string(::getpid()));
    std::string huge = "[JUNK]\n";
    for (int i = 0; i < 120000; ++i) huge += "entry" + std::to_string(i) + " = some value of a useless entry\n";
    const double small_ns = NanosecondsPerFrame(root / "small", "[DISPLAY]\nScanLine = No\n");
    // The section that matters comes after the junk, so a getter that searched the text on each
    // call would have to pass 120000 entries.
    const double huge_ns = NanosecondsPerFrame(root / "huge", huge + "[DISPLAY]\nScanLine = No\n");
    std::filesystem::remove_all(root);
    // Checked only after the folder is removed, so a failed run also leaves no files behind.
    if (small_ns < 0 || huge_ns < 0) return 1;
    std::printf("frame getters (6 calls), best of 3 x 200000 frames:\n");
    std::printf("  small settings file   %8.1f ns per frame\n", small_ns);
    std::printf("  3 MB settings file    %8.1f ns per frame (%.2f x the small file)\n", huge_ns, huge_ns / small_ns);
    return 0;
}
