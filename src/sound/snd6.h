// The mixer: sums one sample of every connected source into its own output ring, which the
// host's audio callback drains.
//
// SND6 never talks to the host itself. The emulation layer opens the host output with
// GetCallback()/GetCallbackUser(), GetSampleRate() and GetHostSamples() after Init (and
// again after SetSampleRate), starts and stops it, and closes it before destroying the
// mixer. Its two calls into the mixer are:
//
//   FeedSound (emulation thread, once per frame):  snd->Feed(0, capture_ring_or_null);
//   audio callback (host audio thread):            snd->FillAudio(stream, bytes / 2, capturing);
//
// Feed and the shortfall path of FillAudio both run under SoundLock(), which every
// connected source shares for its generator and register changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/hostif.h"
#include "sound/ring.h"

class SndDev;

class SND6 : public cRing {
public:
    static constexpr int MaxSources = 3;

    SND6();
    ~SND6() override;

    // Empties the slots, sizes the output ring to buffer frames (2 * buffer * rate / 60
    // entries) and keeps the callback and its context for the host. A bad rate or buffer
    // falls back to 44100 Hz and 1 frame. False when memory runs out.
    bool Init(void* user, HostAudioCallback callback, int rate, int buffer);
    // Takes the first free slot and sizes the source's ring like the mixer's; the source
    // shares the mixer's lock from now on. Slot 0 is the source Feed drives first (the PSG).
    // False for null, a source already connected, or when every slot is taken.
    bool ConnectSource(SndDev* source);
    bool ConnectStream(SndDev* source) { return ConnectSource(source); }
    // Empties every slot and gives the sources their own locks back. The mixer must not be
    // fed or asked for audio after a connected source is destroyed: stop the host output and
    // call this first.
    void DisconnectAll();
    SndDev* GetSource(int slot) const;

    // Master volume, clamped to 0..100.
    void SetVolume(int v);
    int GetVolume() const { return MasterVolume; }

    // Resizes the output ring and every source to the new rate (a source already at the rate
    // keeps its ring). The host output must be closed around it and reopened with
    // GetHostSamples(). A bad rate falls back to 44100. False when the ring cannot be resized.
    bool SetSampleRate(int rate);

    // One frame's sound: slot 0 produces count samples (0: up to the current emulated time),
    // the other sources as many as slot 0 then holds, and that many are mixed into the ring
    // and, when given, into capture. The number mixed.
    int Feed(int count, cRing* capture);
    // Mixes up to count samples (no more than the fullest source holds); the number mixed.
    int Mix(int count, cRing* capture);
    // count samples out of the ring (0 once it is empty).
    void Read(int16_t* out, int count);

    // The audio callback's work: fills stream with samples from the ring and, when it runs
    // short and no capture is running, produces the missing samples at once (Feed, or the
    // given function, which must produce them into this mixer's ring). During a capture the
    // rest is silence. Returns the samples taken from the ring before any shortfall.
    int FillAudio(int16_t* stream, int samples, bool capturing);
    int FillAudio(int16_t* stream, int samples, bool capturing, const std::function<void(int)>& shortfall);

    int GetSampleRate() const { return SampleRate; }
    // Ring length in frames ("SoundBuffer").
    int GetBufferSize() const { return SoundBuffer; }
    // The host buffer: one frame, rate / 60 samples.
    int GetHostSamples() const;
    HostAudioCallback GetCallback() const { return callback_; }
    void* GetCallbackUser() const { return callback_user_; }

    cCritical& SoundLock() { return *sound_lock_; }

private:
    SndDev* slots_[MaxSources] = {};
    int MasterVolume = 70;
    int SampleRate;
    int SoundBuffer;
    HostAudioCallback callback_ = nullptr;
    void* callback_user_ = nullptr;
    std::shared_ptr<cCritical> sound_lock_;
};
