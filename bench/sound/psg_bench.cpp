// Cost of one emulated second of PSG sound at 44100 Hz against real time.
#include <chrono>
#include <cstdio>

#include "core/schedule.h"
#include "core/vm6.h"
#include "sound/psg6.h"
#include "sound/snd6.h"

namespace {

class BenchVM : public VM6 {
public:
    BenchVM() : VM6(nullptr, 3993600) { sche = new cSche(3993600); }
    bool Init(CFG6*) override { return true; }
};

void Write(PSG6& psg, int r, int v) {
    psg.OutA0H(0xA0, static_cast<BYTE>(r));
    psg.OutA1H(0xA1, static_cast<BYTE>(v));
}

}  // namespace

int main() {
    constexpr int kSeconds = 20;
    BenchVM vm;
    PSG6 psg(&vm);
    if (!psg.Init(1996800, 44100)) return 1;
    psg.SetVolume(60);
    SND6 snd;
    if (!snd.Init(nullptr, nullptr, 44100, 1) || !snd.ConnectSource(&psg)) return 1;
    snd.SetVolume(70);

    // Three tones, noise on one channel, an envelope on another.
    const int regs[][2] = {{0, 0xFE}, {1, 0x00}, {2, 0x7F}, {3, 0x01}, {4, 0x20}, {6, 0x04}, {7, 0x18},
                           {8, 0x0F}, {9, 0x10}, {10, 0x0C}, {11, 0x00}, {12, 0x04}, {13, 0x0E}};
    for (auto& r : regs) Write(psg, r[0], r[1]);

    std::int16_t host[735];
    long samples = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 60 * kSeconds; frame++) {
        // A note change every few frames, as music drivers do.
        vm.sche->Update(33280);
        if (frame % 4 == 0) Write(psg, 0, (frame * 7) & 0xFF);
        vm.sche->Update(33280);
        samples += snd.Feed(0, nullptr);
        snd.Read(host, 735);
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("PSG + mixer, 44100 Hz: %ld samples for %d emulated s in %.3f ms\n", samples, kSeconds, secs * 1000);
    std::printf("  %.3f ms per emulated second, %.0fx real time\n", secs * 1000 / kSeconds, kSeconds / secs);
    return 0;
}
