/*
 * Lays out an AVI file as one or more RIFF parts, each held under limit_. AddFrame collects a
 * frame's chunks in pending_, works out how large the part would be once closed, and moves on to a
 * new part if that is too much. Each successful write advances end_ and adds index entries, so
 * end_ marks the end of the last whole frame while a part is being filled. Open writes a
 * provisional header, and Close writes the remaining indexes and then the final header over it
 * before finishing the sink.
 */
#include "capture/aviwriter.h"

#include <algorithm>
#include <cstring>

#include "capture/riffbytes.h"

namespace {

// Offset of the first "movi" code: idx1 offsets and the list size count from it.
constexpr uint64_t kFirstMoviCode = kAviHeaderBytes - 4;
// The chunk's code and size, then the 24 fixed bytes that IndexChunk puts before the entries.
constexpr uint32_t kIndexChunkHeader = 8 + 24;
constexpr uint32_t kIndexChunkEntry = 8;
constexpr uint32_t kPartHeader = 24;  // "RIFF" size "AVIX" "LIST" size "movi"

}  // namespace

cAviWriter::~cAviWriter() {
    if (IsOpen()) Close();
}

// The cap also keeps sizes and offsets within a part small enough for the 32-bit fields they are
// cast to.
void cAviWriter::SetSizeLimit(uint64_t bytes) { limit_ = std::min(bytes, kAvi1Limit); }

bool cAviWriter::Open(std::unique_ptr<AviSink> sink, const AviFormat& format) {
    if (IsOpen()) Close();
    format_ = format;
    palette_ = {};
    if (format.palette) std::copy(format.palette, format.palette + palette_.size(), palette_.begin());
    // Close builds the header again, so format_ must point at the writer's own copy and not at the
    // caller's palette. Without a palette the copy stays all zero.
    format_.palette = palette_.data();
    index_.clear();
    part_index_[kVideo] = part_index_[kAudio] = PartIndex{};
    odml_ = AviOpenDml{};
    part_ = 0;
    part_start_ = 0;
    movi_code_ = kFirstMoviCode;
    part_frames_ = part_samples_ = first_frames_ = 0;
    first_riff_size_ = first_movi_size_ = 0;
    frames_ = samples_ = 0;
    failed_ = false;
    error_ = 0;
    // The sizes and counts are still zero here. The header has the same length with any totals, so
    // Close can replace it without moving the chunks.
    const std::vector<uint8_t> header = BuildAviHeader(format_, AviTotals{.has_index = true});
    if (!sink || !sink->WriteAt(0, header.data(), header.size())) {
        error_ = sink ? sink->LastError() : 0;
        return false;
    }
    // Kept only once the header is written; after a failure the sink is destroyed with the
    // parameter.
    sink_ = std::move(sink);
    end_ = header.size();
    return true;
}

bool cAviWriter::Write(uint64_t at, const std::vector<uint8_t>& bytes) {
    if (sink_->WriteAt(at, bytes.data(), bytes.size())) return true;
    // The first error is kept, as later ones are often only its consequences.
    if (!error_) error_ = sink_->LastError();
    failed_ = true;
    return false;
}

void cAviWriter::AppendChunk(Stream stream, const char* code, const uint8_t* data, uint32_t size) {
    // The position is relative to pending_, so it stays valid if the frame moves to a new part.
    // The recorded size leaves out the padding: 5 bytes of data take 8 + 5 + 1 = 14 bytes but are
    // listed as 5.
    pending_chunks_.push_back({stream, code, size, pending_.size()});
    PutCode(pending_, code);
    PutU32(pending_, size);
    pending_.insert(pending_.end(), data, data + size);
    if (size & 1) pending_.push_back(0);  // chunks start on even offsets
}

uint64_t cAviWriter::IndexChunkBytes(Stream s, uint32_t extra) const {
    const uint64_t n = uint64_t(part_index_[s].count) + extra;
    // A stream without chunks gets no index chunk and needs no room. With 100 chunks it needs 32 +
    // 800 = 832 bytes.
    return n ? kIndexChunkHeader + kIndexChunkEntry * n : 0;
}

// The part's size if it were closed right after the pending frame. Checking this before writing
// ensures that the indexes still fit when the part ends.
uint64_t cAviWriter::ClosedPartSize() const {
    uint32_t extra[2] = {0, 0};
    for (const PendingChunk& c : pending_chunks_) ++extra[c.stream];
    uint64_t size = end_ - part_start_ + pending_.size();
    // Every part keeps room for its index chunks, so that it can be followed by another.
    if (max_parts_ > 1) size += IndexChunkBytes(kVideo, extra[kVideo]) + IndexChunkBytes(kAudio, extra[kAudio]);
    // Only the first part has an idx1 index, with 16 bytes for each chunk.
    if (part_ == 0) size += 8 + index_.size() + 16 * pending_chunks_.size();
    return size;
}

// LimitReached is returned before anything is written, so the file still ends with the previous
// frame and can be closed normally. After WriteFailed the writer takes no more frames.
cAviWriter::Status cAviWriter::AddFrame(const uint8_t* video, uint32_t video_bytes, const int16_t* samples,
                                        uint32_t sample_count) {
    if (!IsOpen() || failed_) return Status::WriteFailed;
    pending_.clear();
    pending_chunks_.clear();
    // Bound each chunk first, so that nothing below overflows.
    if (video_bytes > limit_ || uint64_t(sample_count) * 2 > limit_) return Status::LimitReached;
    AppendChunk(kVideo, VideoCode(), video, video_bytes);
    if (sample_count > 0) {
        // Samples are stored low byte first whatever the host's byte order: -2 becomes FE FF.
        std::vector<uint8_t> words(size_t(sample_count) * 2);
        for (uint32_t i = 0; i < sample_count; ++i) {
            const uint16_t s = static_cast<uint16_t>(samples[i]);
            words[2 * i] = static_cast<uint8_t>(s);
            words[2 * i + 1] = static_cast<uint8_t>(s >> 8);
        }
        AppendChunk(kAudio, "01wb", words.data(), sample_count * 2);
    }
    if (ClosedPartSize() > limit_) {
        // A frame that an empty part cannot hold, or no room to index another part: the end.
        const uint64_t alone = kPartHeader + pending_.size() + 2 * (kIndexChunkHeader + kIndexChunkEntry);
        if (part_frames_ == 0 || alone > limit_ || part_ + 1 >= max_parts_) return Status::LimitReached;
        if (!ClosePart() || !OpenPart()) return Status::WriteFailed;
    }
    // The indexes and counters change only after this succeeds, so a failed write leaves them
    // describing whole frames.
    if (!Write(end_, pending_)) return Status::WriteFailed;
    for (const PendingChunk& c : pending_chunks_) {
        const uint64_t at = end_ + c.at;
        if (part_ == 0) {
            PutCode(index_, c.code);
            PutU32(index_, kAviKeyFrame);
            // Counted from the "movi" code at 2044, so the first chunk, at 2048, gets offset 4.
            PutU32(index_, static_cast<uint32_t>(at - kFirstMoviCode));
            PutU32(index_, c.size);
        }
        PartIndex& pi = part_index_[c.stream];
        // Counted from the start of the part and past the chunk header: 2056 for the first chunk
        // of the file, 32 for the first one of a later part.
        PutU32(pi.entries, static_cast<uint32_t>(at + 8 - part_start_));  // to the data
        PutU32(pi.entries, c.size);  // bit 31 clear: a key frame
        ++pi.count;
    }
    end_ += pending_.size();
    ++frames_;
    ++part_frames_;
    samples_ += sample_count;
    part_samples_ += sample_count;
    if (part_ == 0) first_frames_ = frames_;
    return Status::Ok;
}

std::vector<uint8_t> cAviWriter::IndexChunk(Stream s) const {
    const PartIndex& pi = part_index_[s];
    std::vector<uint8_t> out;
    PutCode(out, s == kVideo ? "ix00" : "ix01");
    PutU32(out, 24 + kIndexChunkEntry * pi.count);
    out.push_back(2);  // dwords per entry
    out.push_back(0);
    out.push_back(0);  // sub type
    out.push_back(1);  // an index of chunks
    PutU32(out, pi.count);
    PutCode(out, s == kVideo ? VideoCode() : "01wb");
    // The 64-bit base that the 32-bit entry offsets are added to, which lets parts lie beyond 4
    // GiB.
    PutU32(out, static_cast<uint32_t>(part_start_));
    PutU32(out, static_cast<uint32_t>(part_start_ >> 32));
    PutU32(out, 0);
    out.insert(out.end(), pi.entries.begin(), pi.entries.end());
    return out;
}

std::vector<uint8_t> cAviWriter::Idx1() const {
    std::vector<uint8_t> idx = {'i', 'd', 'x', '1'};
    PutU32(idx, static_cast<uint32_t>(index_.size()));
    idx.insert(idx.end(), index_.begin(), index_.end());
    return idx;
}

// Writes the part's indexes after its last frame and settles its sizes. end_ and the super index
// entries change only when every write succeeded, so after a failure Close can still cut the file
// at end_.
bool cAviWriter::ClosePart() {
    uint64_t at = end_;
    AviSuperEntry entries[2];
    for (Stream s : {kVideo, kAudio}) {
        if (part_index_[s].count == 0) continue;
        const std::vector<uint8_t> chunk = IndexChunk(s);
        if (!Write(at, chunk)) return false;
        entries[s] = {at, static_cast<uint32_t>(chunk.size()), s == kVideo ? part_frames_ : part_samples_};
        at += chunk.size();
    }
    // The index chunks of the streams belong to the "movi" list, while idx1 follows it and counts
    // only toward the RIFF size.
    const uint64_t movi_end = at;
    if (part_ == 0) {
        const std::vector<uint8_t> idx = Idx1();
        if (!Write(at, idx)) return false;
        at += idx.size();
        // A value other than 0 also tells Close that the first part has been closed.
        first_riff_size_ = static_cast<uint32_t>(at - 8);
        first_movi_size_ = static_cast<uint32_t>(movi_end - kFirstMoviCode);
    } else {
        std::vector<uint8_t> riff, movi;
        PutU32(riff, static_cast<uint32_t>(at - part_start_ - 8));
        PutU32(movi, static_cast<uint32_t>(movi_end - movi_code_));
        // The two size fields lie 4 and 16 bytes into the part header that OpenPart wrote.
        if (!Write(part_start_ + 4, riff) || !Write(part_start_ + 16, movi)) return false;
    }
    if (part_index_[kVideo].count) odml_.video.push_back(entries[kVideo]);
    if (part_index_[kAudio].count) odml_.audio.push_back(entries[kAudio]);
    end_ = at;
    return true;
}

bool cAviWriter::OpenPart() {
    std::vector<uint8_t> header;
    PutCode(header, "RIFF");
    // Sizes of a part without chunks: "AVIX" and a 12-byte list header. ClosePart replaces them.
    PutU32(header, 4 + 12);
    PutCode(header, "AVIX");
    PutCode(header, "LIST");
    PutU32(header, 4);
    PutCode(header, "movi");
    if (!Write(end_, header)) return false;
    part_start_ = end_;
    movi_code_ = end_ + 20;
    end_ += header.size();
    ++part_;
    part_index_[kVideo] = part_index_[kAudio] = PartIndex{};
    part_frames_ = part_samples_ = 0;
    return true;
}

bool cAviWriter::Close() {
    if (!IsOpen()) return false;
    bool ok = !failed_;
    // Whatever a failed write left after the last whole frame goes.
    if (failed_) sink_->Truncate(end_);
    failed_ = false;

    AviTotals totals;
    uint64_t file_size = 0;
    const AviOpenDml* odml = nullptr;
    if (part_ == 0 && first_riff_size_ == 0) {
        // A plain AVI 1.0 file: the idx1 index only.
        totals.frames = frames_;
        // Without any frame this is 4, the "movi" code alone.
        totals.movi_size = static_cast<uint32_t>(end_ - kFirstMoviCode);
        file_size = end_;
        if (Write(end_, Idx1())) {
            file_size += 8 + index_.size();
        } else {
            error_ = error_ ? error_ : sink_->LastError();
            ok = false;
            // The frames are worth keeping without an index: the partial one is cut off and the
            // header flag cleared.
            sink_->Truncate(end_);
            totals.has_index = false;
        }
    } else if (part_ == 0) {
        // The first part was closed but the next could not be started: the file ends there.
        ok = false;
        sink_->Truncate(end_);
    }
    if (first_riff_size_ != 0) {
        const uint64_t part_start = part_start_;
        if (part_ > 0 && (part_frames_ == 0 || !ClosePart())) {
            // A part without frames, or one whose index does not fit, goes.
            if (part_frames_ != 0) ok = false;
            sink_->Truncate(part_start);
            // The header's totals must not count the frames that were just cut off.
            frames_ -= part_frames_;
            samples_ -= part_samples_;
            end_ = part_start;
        }
        failed_ = false;
        totals.frames = first_frames_;
        totals.movi_size = first_movi_size_;
        // Only the first RIFF list counts here, as the header's size field does not cover later
        // parts.
        file_size = first_riff_size_ + 8;
        odml_.total_frames = frames_;
        odml = &odml_;
    }
    totals.samples = samples_;
    totals.riff_size = static_cast<uint32_t>(file_size - 8);
    if (!Write(0, BuildAviHeader(format_, totals, odml))) ok = false;
    if (!sink_->Finish()) {
        // An earlier failure keeps its error, being the likelier cause.
        if (ok) error_ = sink_->LastError();
        ok = false;
    }
    sink_.reset();
    return ok;
}
