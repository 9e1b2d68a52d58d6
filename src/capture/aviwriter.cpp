#include "capture/aviwriter.h"

#include <algorithm>
#include <cstring>

namespace {

// Offset of the "movi" code: index offsets and the list size count from it.
constexpr uint64_t kMoviCode = kAviHeaderBytes - 4;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

cAviWriter::~cAviWriter() {
    if (IsOpen()) Close();
}

void cAviWriter::SetSizeLimit(uint64_t bytes) { limit_ = std::min(bytes, kAvi1Limit); }

bool cAviWriter::Open(std::unique_ptr<AviSink> sink, const AviFormat& format) {
    if (IsOpen()) Close();
    format_ = format;
    palette_ = {};
    if (format.palette) std::copy(format.palette, format.palette + palette_.size(), palette_.begin());
    format_.palette = palette_.data();
    index_.clear();
    frames_ = samples_ = 0;
    failed_ = false;
    error_ = 0;
    const std::vector<uint8_t> header = BuildAviHeader(format_, AviTotals{.has_index = true});
    if (!sink || !sink->WriteAt(0, header.data(), header.size())) {
        error_ = sink ? sink->LastError() : 0;
        return false;
    }
    sink_ = std::move(sink);
    end_ = header.size();
    return true;
}

void cAviWriter::AppendChunk(const char* code, const uint8_t* data, uint32_t size) {
    const uint64_t at = end_ + pending_.size();
    pending_index_.insert(pending_index_.end(), code, code + 4);
    PutU32(pending_index_, kAviKeyFrame);
    PutU32(pending_index_, static_cast<uint32_t>(at - kMoviCode));
    PutU32(pending_index_, size);
    pending_.insert(pending_.end(), code, code + 4);
    PutU32(pending_, size);
    pending_.insert(pending_.end(), data, data + size);
    if (size & 1) pending_.push_back(0);  // chunks start on even offsets
}

cAviWriter::Status cAviWriter::AddFrame(const uint8_t* video, uint32_t video_bytes, const int16_t* samples,
                                        uint32_t sample_count) {
    if (!IsOpen() || failed_) return Status::WriteFailed;
    pending_.clear();
    pending_index_.clear();
    // Bound each chunk first, so that nothing below overflows.
    if (video_bytes > limit_ || uint64_t(sample_count) * 2 > limit_) return Status::LimitReached;
    AppendChunk(format_.Compressed() ? "00dc" : "00db", video, video_bytes);
    if (sample_count > 0) {
        std::vector<uint8_t> words(size_t(sample_count) * 2);
        for (uint32_t i = 0; i < sample_count; ++i) {
            const uint16_t s = static_cast<uint16_t>(samples[i]);
            words[2 * i] = static_cast<uint8_t>(s);
            words[2 * i + 1] = static_cast<uint8_t>(s >> 8);
        }
        AppendChunk("01wb", words.data(), sample_count * 2);
    }
    const uint64_t closed_size = end_ + pending_.size() + 8 + index_.size() + pending_index_.size();
    if (closed_size > limit_) return Status::LimitReached;
    if (!sink_->WriteAt(end_, pending_.data(), pending_.size())) {
        failed_ = true;
        error_ = sink_->LastError();
        return Status::WriteFailed;
    }
    end_ += pending_.size();
    index_.insert(index_.end(), pending_index_.begin(), pending_index_.end());
    ++frames_;
    samples_ += sample_count;
    return Status::Ok;
}

bool cAviWriter::Close() {
    if (!IsOpen()) return false;
    bool ok = !failed_;
    // Whatever a failed write left after the last whole frame goes.
    if (failed_) sink_->Truncate(end_);

    std::vector<uint8_t> idx;
    idx.reserve(8 + index_.size());
    idx.insert(idx.end(), {'i', 'd', 'x', '1'});
    PutU32(idx, static_cast<uint32_t>(index_.size()));
    idx.insert(idx.end(), index_.begin(), index_.end());
    AviTotals totals;
    totals.frames = frames_;
    totals.samples = samples_;
    totals.movi_size = static_cast<uint32_t>(end_ - kMoviCode);
    uint64_t file_size = end_ + idx.size();
    if (!sink_->WriteAt(end_, idx.data(), idx.size())) {
        if (ok) error_ = sink_->LastError();
        ok = false;
        sink_->Truncate(end_);
        file_size = end_;
        totals.has_index = false;
    }
    totals.riff_size = static_cast<uint32_t>(file_size - 8);
    const std::vector<uint8_t> header = BuildAviHeader(format_, totals);
    if (!sink_->WriteAt(0, header.data(), header.size())) {
        if (ok) error_ = sink_->LastError();
        ok = false;
    }
    if (!sink_->Finish()) {
        if (ok) error_ = sink_->LastError();
        ok = false;
    }
    sink_.reset();
    return ok;
}
