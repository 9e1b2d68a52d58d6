// The AVI container of a capture: header, one video chunk and at most one audio chunk per
// frame, and the index. Sizes are patched in when the file is closed.
//
// The first RIFF list is a plain AVI 1.0 file that stops before the part size limit (1 GiB).
// A capture that goes on past it continues as an OpenDML file: further "AVIX" RIFF lists of
// at most the same size, each with index chunks per stream, found through super indexes in the
// header. When the super indexes are full the capture stops instead. A failed write leaves a
// file that ends after the last whole frame.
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
    // written) when the frame does not fit any part or no further part can be indexed;
    // WriteFailed when the file refused bytes. Only whole frames count.
    Status AddFrame(const uint8_t* video, uint32_t video_bytes, const int16_t* samples, uint32_t sample_count);

    // Cuts a half-written frame off, appends the indexes, writes the final header and
    // finishes the file. When the index of the first part does not fit any more the file is
    // kept without it (the header then says so); a later part whose index does not fit is
    // dropped. False when anything of this, or an earlier frame, failed.
    bool Close();

    // The largest size (bytes) of each RIFF list of the file; at most kAvi1Limit.
    void SetSizeLimit(uint64_t bytes);
    uint64_t SizeLimit() const { return limit_; }
    // The number of RIFF lists the file may have (the header's room for super index entries
    // caps it).
    void SetMaxParts(int parts) { max_parts_ = parts; }

    uint32_t Frames() const { return frames_; }
    uint32_t Samples() const { return samples_; }
    // RIFF lists written so far (1 for a plain AVI 1.0 file).
    int Parts() const { return part_ + 1; }
    // Bytes written so far, up to the end of the last whole frame.
    uint64_t Size() const { return end_; }
    // errno of the write that failed, 0 when none did or the reason is unknown.
    int LastError() const { return error_; }

private:
    enum Stream { kVideo, kAudio };
    struct PendingChunk {
        Stream stream;
        const char* code;
        uint32_t size;
        size_t at;  // in pending_
    };
    // Index chunk entries of the current part: offset of the data from the part's start, size.
    struct PartIndex {
        std::vector<uint8_t> entries;
        uint32_t count = 0;
    };

    void AppendChunk(Stream stream, const char* code, const uint8_t* data, uint32_t size);
    // Bytes the current part takes when closed with the pending frame added.
    uint64_t ClosedPartSize() const;
    uint64_t IndexChunkBytes(Stream s, uint32_t extra) const;
    bool Write(uint64_t at, const std::vector<uint8_t>& bytes);
    // Writes the current part's index chunks (and for the first part the "idx1" index) at
    // the end; a later part also gets its sizes. False on a write error.
    bool ClosePart();
    bool OpenPart();
    std::vector<uint8_t> IndexChunk(Stream s) const;
    std::vector<uint8_t> Idx1() const;
    const char* VideoCode() const { return format_.Compressed() ? "00dc" : "00db"; }

    std::unique_ptr<AviSink> sink_;
    AviFormat format_;
    std::array<PaletteEntry, 256> palette_{};
    std::vector<uint8_t> index_;  // idx1 entries of the first part
    std::vector<uint8_t> pending_;
    std::vector<PendingChunk> pending_chunks_;
    PartIndex part_index_[2];
    AviOpenDml odml_;
    uint64_t end_ = 0;
    uint64_t part_start_ = 0;  // of the current RIFF list
    uint64_t movi_code_ = 0;   // of the current "movi" list
    int part_ = 0;
    int max_parts_ = 1;
    uint32_t part_frames_ = 0, part_samples_ = 0;
    uint32_t first_frames_ = 0;       // in the first part
    uint32_t first_riff_size_ = 0;    // of the first part, once closed
    uint32_t first_movi_size_ = 0;
    uint64_t limit_ = kAvi1Limit;
    uint32_t frames_ = 0;
    uint32_t samples_ = 0;
    bool failed_ = false;
    int error_ = 0;
};
