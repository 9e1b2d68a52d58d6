// Reading any file the tape reader mounts into a tape image: a cassette recording (WAV) is
// decoded into blocks first, every other file is read as a P6T or raw image.
#pragma once

#include <string>

class cP6T;

// A WAV recording by its extension (.wav, any case) or by a RIFF/WAVE header.
bool IsTapeRecording(const std::string& path);
// The file starts with a RIFF/WAVE header.
bool HasWavHeader(const std::string& path);
// The file ends in the offset of a footer that starts with the P6T signature "P6".
bool HasP6TFooter(const std::string& path);

// False, with why set and the image left empty, when nothing playable can be read. A
// recording's decoding report (blocks, bytes, doubtful bytes) goes to stderr.
bool ReadTapeImage(const std::string& path, cP6T& image, std::string& why);
