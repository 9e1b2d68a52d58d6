// Writing samples as a PCM WAV file through libsndfile, under a temporary name in the same
// folder that is renamed when complete.
#pragma once

#include <string>
#include <vector>

enum class WavSampleFormat { Pcm8, Pcm16, Pcm24, Float };

// samples: interleaved frames of the given number of channels, in -1..1.
bool WriteWavFile(const std::string& path, const std::vector<float>& samples, int channels, int rate,
                  WavSampleFormat format, std::string& error);
