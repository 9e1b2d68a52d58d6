// A sound source: a sample ring with output rate, volume and a one-pole low-pass filter.
//
// Sources produce samples on the emulation thread (SoundUpdate with 0: up to the current
// emulated time) and on the audio thread (SoundUpdate with a positive count, when the host
// runs short). Both run with SoundLock() held; a source must also hold it while it changes
// anything its SoundUpdate reads. Once connected to the mixer every source shares the
// mixer's lock, so one lock covers every generator and the whole mixing pass.
#pragma once

#include <memory>

#include "sound/ring.h"

class SndDev : public cRing {
public:
    SndDev();
    ~SndDev() override;

    // Filtered sample (the filter state decays toward 0 when the ring is empty).
    int Get() override;
    bool Put(int v) override;
    // Sets the output rate (a bad rate becomes the default); true.
    virtual bool Init(int rate);
    // False, changing nothing, when rate is the current one; otherwise sets it and sizes the
    // ring to 2*n entries.
    virtual bool SetSampleRate(int rate, int n);
    // Clamped to 0..100.
    virtual void SetVolume(int v);
    // Produces samples into the ring; the count produced.
    virtual int SoundUpdate(int count);
    // n samples, exactly as n calls of Get would return them (the mixer's path). A source
    // that overrides Get must override this too.
    virtual void GetFiltered(int* out, int n);

    // Cutoff in Hz, 0 for none (negative counts as none). A cutoff beyond what the rate can
    // represent passes the signal unchanged.
    void SetLPF(int cutoff);

    int GetSampleRate() const { return SampleRate; }
    int GetVolume() const { return Volume; }
    int GetLPF() const { return LPFCutoff; }
    // The filter coefficient in 1/32768 units (32768: pass-through).
    int GetLPFCoefficient() const;

    cCritical& SoundLock() const { return *sound_lock; }
    // The mixer hands its lock to the sources it connects; null gives the source a lock of
    // its own again. Only while no other thread uses the source.
    void ShareSoundLock(std::shared_ptr<cCritical> lock);

protected:
    int SampleRate;
    int Volume = 0;
    int LPF_Mem = 0;  // the filter's last output
    int LPFCutoff = 0;

private:
    std::shared_ptr<cCritical> sound_lock;
};
