// Whole-machine benchmark, run by hand: each model's machine built through the emulation
// layer (as harunoki-run does) runs a number of frames as fast as it can. Printed per model:
//   machine    every frame emulated and rendered by the video core (harunoki-run's figure)
//   no render  the same machine and frames without the video core
//   Z80 alone  the bare instruction core on a flat copy of the machine's memory, for as many
//              clocks as the machine's CPU ran (no waits, devices or interrupts)
//   render     one frame of the video core alone, and the 16-bit 4:3 + scanline screen
//              conversion the desktop window does per frame
// Usage: machine_bench ROM_DIR [FRAMES]; an empty ROM_DIR uses a zero-filled ROM set (the
// CPU then runs NOPs).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "core/schedule.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "emulation/scr6.h"
#include "flat_z80.h"
#include "machine/vm6.h"
#include "memory/mem60.h"
#include "memory/mem62.h"
#include "scratch_folder.h"
#include "video/vdg6.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every model's ROM files, zero-filled.
bool WriteZeroRoms(const std::string& folder) {
    for (const RomInfo* set : {MEM60::rom_set, MEM62::rom_set, MEM66::rom_set})
        for (const RomInfo* r = set; r->file; ++r) {
            std::ofstream f(folder + r->file, std::ios::binary);
            const std::vector<char> zeros(r->size, 0);
            f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
            if (!f) return false;
        }
    return true;
}

struct Machine {
    CFG6 cfg;
    HeadlessHost host;
    EL6 el{&host};
};

std::unique_ptr<Machine> Build(int model, const std::string& rom_dir) {
    auto m = std::make_unique<Machine>();
    if (!m->cfg.Init()) return nullptr;
    m->cfg.SetModel(model);
    m->cfg.SetRomPath(rom_dir);
    m->cfg.SetCheckCRC(false);
    m->cfg.SetSaveQuit(false);
    m->cfg.SetScrBpp(8);
    if (!m->el.Init(&m->cfg)) return nullptr;
    return m;
}

void Report(const char* what, int64_t clocks, int master, double host_s) {
    const double emulated = double(clocks) / master;
    std::printf("  %-10s %8.2f s emulated in %6.3f s = %7.2fx real time\n", what, emulated, host_s,
                host_s > 0 ? emulated / host_s : 0.0);
}

bool BenchModel(int model, const std::string& rom_dir, long frames) {
    std::printf("PC-%s (%s, %ld frames)\n",
                model == 60   ? "6001"
                : model == 62 ? "6001mkII"
                              : "6601",
                rom_dir.c_str(), frames);
    std::unique_ptr<Machine> m = Build(model, rom_dir);
    if (!m) {
        std::printf("  cannot build the machine: %s\n", Error::GetErrorText());
        return false;
    }
    VM6* vm = m->el.Machine();
    const int master = vm->sche->GetMasterClock();

    int64_t clocks = 0;
    double s = Seconds([&] {
        for (long f = 0; f < frames; ++f) clocks += m->el.RunFrame(false);
    });
    Report("machine", clocks, master, s);

    // A fresh machine, so that both runs start from reset.
    std::unique_ptr<Machine> bare = Build(model, rom_dir);
    if (!bare) return false;
    int64_t bare_clocks = 0;
    s = Seconds([&] {
        for (long f = 0; f < frames; ++f) {
            bare_clocks += bare->el.RunToVsync();
            bare->el.FeedSound(0);
            bare->el.Machine()->sche->ResetVSYNC();
        }
    });
    Report("no render", bare_clocks, master, s);

    // The Z80 core alone, from reset on the memory the CPU sees after the run above.
    auto z80 = std::make_unique<FlatZ80>();
    for (int a = 0; a < 0x10000; ++a) z80->mem[a] = vm->mem->Read(static_cast<WORD>(a));
    z80->Reset();
    int64_t z80_clocks = 0;
    s = Seconds([&] {
        while (z80_clocks < clocks) z80_clocks += z80->Exec();
    });
    Report("Z80 alone", z80_clocks, master, s);

    // The video core and the screen conversion on the last frame's memory.
    const int reps = 200;
    s = Seconds([&] {
        for (int i = 0; i < reps; ++i) vm->vdg->RenderFrame();
    });
    m->cfg.SetScanLine(true);
    m->cfg.SetDispNTSC(true);
    SCR6 screen(&m->host, &m->cfg, vm->vdg);
    double conv = -1;
    if (screen.Init(16, 75, m->el.Palette().data())) {
        screen.Draw();  // creates the intermediate surface
        conv = Seconds([&] {
            for (int i = 0; i < reps; ++i) screen.Draw();
        });
    }
    std::printf("  render     %7.1f us per frame; 16-bit 4:3 + scanline conversion %7.1f us per frame\n",
                s / reps * 1e6, conv / reps * 1e6);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: machine_bench ROM_DIR|\"\" [FRAMES]\n");
        return 2;
    }
    long frames = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 3000;
    if (frames <= 0) frames = 3000;
    ScratchFolder scratch("machine-bench");
    if (scratch.path().empty()) return 1;
    SetApplicationFolder(scratch.path());
    std::string rom_dir = argv[1];
    if (rom_dir.empty()) {
        rom_dir = scratch.path() + "zerorom/";
        std::filesystem::create_directories(rom_dir);
        if (!WriteZeroRoms(rom_dir)) {
            std::fprintf(stderr, "machine_bench: cannot write the zero ROM set\n");
            return 1;
        }
    }
    bool ok = true;
    for (int model : {60, 62, 66}) ok = BenchModel(model, rom_dir, frames) && ok;
    return ok ? 0 : 1;
}
