// The uPD7752 speech synthesizer core: five cascaded second-order formant filters driven by a
// pitch impulse train and noise, one parameter frame at a time, at 10 kHz.
//
// Frequencies, bandwidths, amplitude and pitch are 16.16 fixed-point indexes into the chip's
// tables; within a frame each moves in equal steps from its value to the frame's target.
#pragma once

#include <cstdint>

#include "base/types.h"

class cD7752 {
public:
    static constexpr int SynthRate = 10000;  // samples per second
    static constexpr int MaxFrameSize = 240;
    static constexpr int ParamBytes = 7;
    static constexpr uint32_t NoiseSeed = 0x2545F491;

    // Samples per frame for the mode bits (mode & 7).
    static int FrameSizeOf(int mode);

    cD7752();
    virtual ~cD7752();

    // A new utterance in mode m: frame size, filters cleared, formants at their start values.
    void Start(int mode);
    // One frame of GetFrameSize() samples (-8192..8191) from the seven parameter bytes.
    void Synth(const BYTE (&param)[ParamBytes], int* out);

    // The noise generator's state (never 0); Seed puts it back to its start.
    void SeedNoise() { Noise = NoiseSeed; }
    int GetFrameSize() const { return FrameSize; }

    static const int AmplitudeTable[16];
    static const int BandwidthTable[64];
    static const int FrequencyTable[128];
    static const int InitialF[5];
    static const int InitialB[5];

protected:
    // One step of the noise generator; true for an odd number.
    bool NoiseOdd();

    int F[5] = {};  // formant frequency indexes, 16.16
    int B[5] = {};  // formant bandwidth indexes, 16.16
    int A = 0;      // amplitude index, 16.16
    int P = 0;      // pitch period in samples, 16.16
    int Y[5][2] = {};
    int PitchCount = 0;
    int FrameSize;
    uint32_t Noise = NoiseSeed;
};
