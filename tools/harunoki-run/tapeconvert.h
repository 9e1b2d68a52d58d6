// harunoki-run's one-off conversions between cassette recordings and tape images.
#pragma once

#include <string>

// A WAV recording decoded into a P6T image; prints the decoding report. The exit status.
int ConvertTapeToP6T(const std::string& wav, const std::string& p6t);
// A P6T or raw tape image recorded as a 16-bit mono WAV at 44100 Hz. The exit status.
int ConvertP6TToWav(const std::string& image, const std::string& wav);
