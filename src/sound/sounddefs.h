// Output format limits shared by the mixer and every sound source.
#pragma once

namespace sound {

inline constexpr int DefaultSampleRate = 44100;
inline constexpr int MinSampleRate = 8000;
inline constexpr int MaxSampleRate = 96000;
inline constexpr int DefaultSoundBuffer = 1;  // frames
inline constexpr int MaxSoundBuffer = 60;     // one second
inline constexpr int FramesPerSecond = 60;

// A rate outside MinSampleRate..MaxSampleRate becomes DefaultSampleRate.
constexpr int SanitizeSampleRate(int rate) {
    return (rate >= MinSampleRate && rate <= MaxSampleRate) ? rate : DefaultSampleRate;
}
// A buffer length outside 1..MaxSoundBuffer frames becomes DefaultSoundBuffer.
constexpr int SanitizeSoundBuffer(int frames) {
    return (frames >= 1 && frames <= MaxSoundBuffer) ? frames : DefaultSoundBuffer;
}
// Samples in one frame of 1/60 s (truncated).
constexpr int FrameSamples(int rate) { return SanitizeSampleRate(rate) / FramesPerSecond; }

}  // namespace sound
