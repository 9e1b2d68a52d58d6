/*
 * Sound is made on demand: Feed has slot 0 produce samples and the other sources match it, Mix
 * filters, sums, scales and clips them into this object's ring, and FillAudio drains that ring as
 * 16-bit output. Producing, mixing and slot changes hold the shared sound lock; methods take it
 * again while already holding it, so it has to be re-entrant. Init empties the slots, so sources
 * are connected after it.
 */
#include "sound/snd6.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "sound/snddev.h"
#include "sound/sounddefs.h"

SND6::SND6()
    : SampleRate(sound::DefaultSampleRate),
      SoundBuffer(sound::DefaultSoundBuffer),
      sound_lock_(std::make_shared<cCritical>()) {}

// The sources may be gone already; they keep the shared lock alive as long as they need it.
SND6::~SND6() = default;

bool SND6::Init(void* user, HostAudioCallback callback, int rate, int buffer) {
    std::lock_guard<cCritical> lock(*sound_lock_);
    DisconnectAll();
    SampleRate = sound::SanitizeSampleRate(rate);
    SoundBuffer = sound::SanitizeSoundBuffer(buffer);
    callback_ = callback;
    callback_user_ = user;
    return InitBuffer(SoundBuffer * sound::FrameSamples(SampleRate));
}

bool SND6::ConnectSource(SndDev* source) {
    if (!source) return false;
    std::lock_guard<cCritical> lock(*sound_lock_);
    // A source in two slots would be drained twice per chunk, each slot getting different samples.
    for (SndDev* s : slots_)
        if (s == source) return false;
    for (SndDev*& s : slots_) {
        if (s) continue;
        source->InitBuffer(SoundBuffer * sound::FrameSamples(SampleRate));
        source->ShareSoundLock(sound_lock_);
        s = source;
        return true;
    }
    return false;
}

void SND6::DisconnectAll() {
    std::lock_guard<cCritical> lock(*sound_lock_);
    for (SndDev*& s : slots_) {
        // Null makes the source create a lock of its own; the mixer's lock held here stays alive
        // through sound_lock_.
        if (s) s->ShareSoundLock(nullptr);
        s = nullptr;
    }
}

SndDev* SND6::GetSource(int slot) const { return (slot >= 0 && slot < MaxSources) ? slots_[slot] : nullptr; }

void SND6::SetVolume(int v) {
    std::lock_guard<cCritical> lock(*sound_lock_);
    MasterVolume = std::clamp(v, 0, 100);
}

int SND6::GetHostSamples() const { return sound::FrameSamples(SampleRate); }

bool SND6::SetSampleRate(int rate) {
    std::lock_guard<cCritical> lock(*sound_lock_);
    SampleRate = sound::SanitizeSampleRate(rate);
    const int n = sound::FrameSamples(SampleRate) * SoundBuffer;
    const bool ok = InitBuffer(n);
    // Done under the same lock, so no Feed runs while the sources and the mixer are at different
    // rates.
    for (SndDev* s : slots_)
        if (s) s->SetSampleRate(SampleRate, n);
    return ok;
}

int SND6::Feed(int count, cRing* capture) {
    std::lock_guard<cCritical> lock(*sound_lock_);
    SndDev* first = slots_[0];
    if (!first) return 0;
    first->SoundUpdate(count);
    // The ring's count is used, not the result of SoundUpdate, because slot 0 may already hold
    // samples: PSG6 also produces some before a register write.
    const int b = first->Count();
    for (int i = 1; i < MaxSources; i++)
        if (slots_[i]) slots_[i]->SoundUpdate(b);
    return Mix(b, capture);
}

namespace {
constexpr int kMixChunk = 512;
// 3 * kNarrow * 100 fits an int.
constexpr int kNarrow = 7000000;
static_assert(int64_t{SND6::MaxSources} * kNarrow * 100 <= INT32_MAX);
}  // namespace

int SND6::Mix(int count, cRing* capture) {
    std::lock_guard<cCritical> lock(*sound_lock_);
    int n = 0;
    for (SndDev* s : slots_)
        if (s) n = std::max(n, s->Count());
    // The fullest source sets the length; GetFiltered feeds zeros into the filter of one that runs
    // out earlier.
    n = std::min(n, count);
    if (n <= 0) return 0;
    int in[MaxSources][kMixChunk];
    int out[kMixChunk];
    const int volume = MasterVolume;
    for (int done = 0; done < n;) {
        const int k = std::min(kMixChunk, n - done);
        int used = 0;
        // Sums and products stay in 32 bits while no source goes beyond kNarrow.
        unsigned wide = 0;
        for (SndDev* s : slots_) {
            if (!s) continue;
            int* const v = in[used++];
            s->GetFiltered(v, k);
            // One unsigned comparison tests both ends: -7000000 to 7000000 maps to 0 to 14000000,
            // while -7000001 wraps round to a huge value.
            for (int i = 0; i < k; i++) wide |= static_cast<unsigned>(v[i]) + unsigned{kNarrow} > 2u * kNarrow;
        }
        // The sums below add three rows whatever the number of sources, so unused rows must be 0.
        for (int j = used; j < MaxSources; j++) std::fill(in[j], in[j] + k, 0);
        if (!wide) {
            for (int i = 0; i < k; i++) {
                // Three sources at 20000 with volume 70 give 60000 * 70 / 100 = 42000, clipped to
                // 32767.
                const int v = (in[0][i] + in[1][i] + in[2][i]) * volume / 100;
                out[i] = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
            }
        } else {
            for (int i = 0; i < k; i++) {
                const int64_t sum = int64_t{in[0][i]} + in[1][i] + in[2][i];
                out[i] = static_cast<int>(std::clamp<int64_t>(sum * volume / 100, -32768, 32767));
            }
        }
        PutBlock(out, k);
        // The capture gets the chunk even when the output ring is full and drops it.
        if (capture) capture->PutBlock(out, k);
        done += k;
    }
    return n;
}

void SND6::Read(int16_t* out, int count) {
    if (!out) return;
    int buf[kMixChunk];
    while (count > 0) {
        const int k = std::min(kMixChunk, count);
        const int got = GetBlock(buf, k);
        for (int i = 0; i < got; i++) out[i] = static_cast<int16_t>(buf[i]);
        if (got < k) {  // empty: the rest is 0
            std::fill(out + got, out + count, int16_t{0});
            return;
        }
        out += k;
        count -= k;
    }
}

int SND6::FillAudio(int16_t* stream, int samples, bool capturing) {
    // n is above 0 here, so Feed asks slot 0 for that many samples and not for the emulated time
    // elapsed.
    return FillAudio(stream, samples, capturing, [this](int n) { Feed(n, nullptr); });
}

int SND6::FillAudio(int16_t* stream, int samples, bool capturing, const std::function<void(int)>& shortfall) {
    if (!stream || samples <= 0) return 0;
    const int held = Count();
    const int m = std::min(samples, held);
    Read(stream, m);
    const int missing = samples - m;
    if (missing <= 0) return m;
    if (!capturing && shortfall) {
        // With 735 samples wanted and 500 held, 235 are produced now; Read zeroes what the
        // producer did not deliver.
        shortfall(missing);
        Read(stream + m, missing);
    } else {
        std::fill(stream + m, stream + samples, int16_t{0});
    }
    return m;
}
