// A recording (a cassette recording or a speech phrase) read through libsndfile, from a file
// or from bytes in memory, in chunks of interleaved frames as floats in -1..1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class WavReader {
public:
    // The rates a recording may have.
    static constexpr int kMinRate = 8000, kMaxRate = 192000;
    static constexpr int kMaxChannels = 8;

    WavReader() = default;
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    // False with Error() set when the data is no PCM WAV we can read.
    bool OpenFile(const std::string& path);
    // The bytes must outlive the reader.
    bool OpenMemory(const uint8_t* data, size_t size);

    const std::string& Error() const { return error_; }
    int Rate() const { return rate_; }
    int Channels() const { return channels_; }

    // Back to the first frame.
    bool Rewind();
    // Up to max_frames frames into out (resized to frames * channels); the number read, 0 at
    // the end or on a read error. Values that are not finite become 0.
    size_t Read(std::vector<float>& out, size_t max_frames);

    struct Memory {
        const uint8_t* data = nullptr;
        int64_t size = 0, pos = 0;
    };

private:
    // The checks after opening, whichever way the file was opened.
    bool Opened(const struct SF_INFO& info);
    bool Check();

    void* file_ = nullptr;  // SNDFILE*
    Memory memory_;
    std::string error_;
    int rate_ = 0, channels_ = 0;
};
