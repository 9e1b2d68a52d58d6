// The AVI container of a capture: header, one video chunk and at most one audio chunk per
// frame, and the index. Sizes are patched in when the file is closed. The file never grows
// past the size limit, and a failed write leaves a file that ends after the last whole frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "capture/aviheader.h"
#include "capture/avisink.h"

class cAviWriter {
public:
    // Old players and the 32-bit sizes of an AVI 1.0 file stop here.
    static constexpr uint64_t kAvi1Limit = uint64_t(1) << 30;

    enum class Status { Ok, LimitReached, WriteFailed };

    cAviWriter() = default;
    ~cAviWriter();  // closes an open file
    cAviWriter(const cAviWriter&) = delete;
    cAviWriter& operator=(const cAviWriter&) = delete;

    // Writes the header with every size still 0. False (the sink is dropped) when it could
    // not be written.
    bool Open(std::unique_ptr<AviSink> sink, const AviFormat& format);
    bool IsOpen() const { return sink_ != nullptr; }

    // Appends one frame: the video chunk of video_bytes bytes ("00dc" when compressed, else
    // "00db"), then an "01wb" chunk of the samples when there are any. LimitReached (nothing
    // written) when the frame and the index would take the file past the limit; WriteFailed
    // when the file refused bytes. Only whole frames count.
    Status AddFrame(const uint8_t* video, uint32_t video_bytes, const int16_t* samples, uint32_t sample_count);

    // Cuts a half-written frame off, appends the index, writes the final header and
    // finishes the file. When the index does not fit any more the file is kept without it
    // (the header then says so). False when anything of this, or an earlier frame, failed.
    bool Close();

    // The largest file (bytes) AddFrame lets the capture reach; at most kAvi1Limit.
    void SetSizeLimit(uint64_t bytes);
    uint64_t SizeLimit() const { return limit_; }

    uint32_t Frames() const { return frames_; }
    uint32_t Samples() const { return samples_; }
    // Bytes written so far, up to the end of the last whole frame.
    uint64_t Size() const { return end_; }
    // errno of the write that failed, 0 when none did or the reason is unknown.
    int LastError() const { return error_; }

private:
    void AppendChunk(const char* code, const uint8_t* data, uint32_t size);

    std::unique_ptr<AviSink> sink_;
    AviFormat format_;
    std::array<PaletteEntry, 256> palette_{};
    std::vector<uint8_t> index_;  // idx1 entries of the frames written
    std::vector<uint8_t> pending_;     // the chunks of the frame being added
    std::vector<uint8_t> pending_index_;
    uint64_t end_ = 0;
    uint64_t limit_ = kAvi1Limit;
    uint32_t frames_ = 0;
    uint32_t samples_ = 0;
    bool failed_ = false;
    int error_ = 0;
};
