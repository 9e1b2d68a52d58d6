/*
 * A source's samples pass through a one-pole low-pass filter as they leave its ring. Get and
 * GetFiltered do the same arithmetic and both continue from LPF_Mem, the last output, so reading
 * one sample at a time or in blocks gives the same sound.
 */
#include "sound/snddev.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>

#include "sound/sounddefs.h"

namespace {
constexpr int kUnity = 32768;
}

SndDev::SndDev() : SampleRate(sound::DefaultSampleRate), sound_lock(std::make_shared<cCritical>()) {}

void SndDev::ShareSoundLock(std::shared_ptr<cCritical> lock) {
    // Null brings a fresh private lock, so sound_lock is never empty. The old lock may be
    // destroyed here, so a caller holding it must keep its own reference.
    sound_lock = lock ? std::move(lock) : std::make_shared<cCritical>();
}

SndDev::~SndDev() = default;

int SndDev::GetLPFCoefficient() const {
    if (LPFCutoff <= 0 || SampleRate <= 0) return kUnity;
    // The filter's step per sample in 1/32768 units: a cutoff of 1000 at 44100 Hz gives 4668.
    const double k = 2.0 * std::numbers::pi * LPFCutoff * kUnity / SampleRate;
    if (!(k < kUnity)) return kUnity;  // more than one step per sample would overshoot
    return static_cast<int>(k);
}

int SndDev::Get() {
    const int x = cRing::Get();
    if (LPFCutoff <= 0) {
        LPF_Mem = x;
        return x;
    }
    // The output lies between the last output and the input, so it fits an int; the
    // product needs 64 bits (full-scale steps times 32768 exceed 31 bits).
    const int64_t d = static_cast<int64_t>(GetLPFCoefficient()) * (static_cast<int64_t>(x) - LPF_Mem);
    // Division truncates towards 0: from 0, input 10000 with coefficient 4668 gives 1424, and a
    // difference of 7 or less no longer moves the output.
    LPF_Mem = static_cast<int>(LPF_Mem + d / kUnity);
    return LPF_Mem;
}

void SndDev::GetFiltered(int* out, int n) {
    if (!out || n <= 0) return;
    const int got = cRing::GetBlock(out, n);
    std::fill(out + got, out + n, 0);
    const int64_t k = GetLPFCoefficient();
    if (k >= kUnity) {  // y + k * (x - y) / 32768 is x
        LPF_Mem = out[n - 1];
        return;
    }
    int y = LPF_Mem;
    for (int i = 0; i < n; i++) {
        y = static_cast<int>(y + k * (static_cast<int64_t>(out[i]) - y) / kUnity);
        out[i] = y;
    }
    LPF_Mem = y;
}

bool SndDev::Put(int v) { return cRing::Put(v); }

bool SndDev::Init(int rate) {
    std::lock_guard<cCritical> lock(SoundLock());
    SampleRate = sound::SanitizeSampleRate(rate);
    return true;
}

bool SndDev::SetSampleRate(int rate, int n) {
    std::lock_guard<cCritical> lock(SoundLock());
    rate = sound::SanitizeSampleRate(rate);
    if (rate == SampleRate) return false;
    SampleRate = rate;
    // Samples still queued were made for the old rate and go with the old store.
    InitBuffer(n);
    return true;
}

void SndDev::SetVolume(int v) {
    std::lock_guard<cCritical> lock(SoundLock());
    Volume = v < 0 ? 0 : v > 100 ? 100 : v;
}

int SndDev::SoundUpdate(int) { return 0; }

void SndDev::SetLPF(int cutoff) {
    std::lock_guard<cCritical> lock(SoundLock());
    // Applied on reading, so a new cutoff also affects samples already queued.
    LPFCutoff = cutoff > 0 ? cutoff : 0;
}
