// The recorded phrases the speech device plays for its built-in commands 0 to 4: WAV files
// of any PCM rate, width and channel count, read through libsndfile, mixed down to mono
// 16-bit values and stretched to the length the device plays them at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PhraseRecording {
    std::vector<int> samples;  // mono, -32768..32767
    int rate = 0;              // of the file
};

// Longer recordings are refused: a phrase is a word or two.
inline constexpr int kMaxPhraseSeconds = 60;

// False with why set when the file cannot be read or is no PCM WAV file.
bool ReadPhraseFile(const std::string& path, PhraseRecording& out, std::string& why);
bool ReadPhraseMemory(const uint8_t* data, size_t size, PhraseRecording& out, std::string& why);

// The phrase at the output rate for the frame size in use: N = L * rate / R * frame_size / 160
// samples (160: the frame size that plays a phrase at its recorded speed), sample i being
// recording sample L * i / N.
std::vector<int> StretchPhrase(const PhraseRecording& rec, int rate, int frame_size);
