/*
 * Opens a recording through libsndfile, by path or through callbacks over a block of memory, and
 * reads it as floats. Both ways of opening end in Opened, which accepts only PCM or floating-point
 * WAV-type files and leaves the channel and rate limits to Check. Read and Rewind are for use
 * after a successful open. A file that is refused keeps its handle until the destructor closes it.
 */
#include "sound/wavreader.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "base/pathutil.h"

namespace {

sf_count_t MemLength(void* user) { return static_cast<WavReader::Memory*>(user)->size; }

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<WavReader::Memory*>(user);
    sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    sf_count_t to = base + offset;
    // The position may equal the size, which is the end of the data; a target outside 0..size is
    // refused and leaves the position alone.
    if (to < 0 || to > m->size) return -1;
    m->pos = to;
    return to;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<WavReader::Memory*>(user);
    if (count <= 0 || m->pos >= m->size) return 0;
    // Near the end the read is short: at position 90 of 100 bytes, a request for 50 gives 10 and
    // the next one 0.
    sf_count_t n = std::min(count, m->size - m->pos);
    std::copy(m->data + m->pos, m->data + m->pos + n, static_cast<uint8_t*>(ptr));
    m->pos += n;
    return n;
}

// The callback table has a write entry, but the data is opened for reading only.
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemTell(void* user) { return static_cast<WavReader::Memory*>(user)->pos; }

bool IsWavContainer(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 || major == SF_FORMAT_W64;
}

bool IsPcm(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return true;
    default: return false;
    }
}

}  // namespace

WavReader::~WavReader() {
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

bool WavReader::OpenFile(const std::string& path) {
    SF_INFO info = {};
    file_ = sf_open(ToHostEncoding(path).c_str(), SFM_READ, &info);
    return Opened(info);
}

bool WavReader::OpenMemory(const uint8_t* data, size_t size) {
    // A member, not a local: libsndfile passes its address to the callbacks on every later read
    // and seek.
    memory_ = {data, static_cast<int64_t>(size), 0};
    SF_VIRTUAL_IO io = {MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info = {};
    file_ = sf_open_virtual(&io, SFM_READ, &info, &memory_);
    return Opened(info);
}

bool WavReader::Opened(const SF_INFO& info) {
    if (!file_) {
        // With no handle to ask, a null argument gives the error of the failed open.
        error_ = std::string("not a readable WAV file (") + sf_strerror(nullptr) + ")";
        return false;
    }
    rate_ = info.samplerate;
    channels_ = info.channels;
    if (!IsWavContainer(info.format) || !IsPcm(info.format)) {
        error_ = "not a PCM WAV file";
        return false;
    }
    return Check();
}

bool WavReader::Check() {
    if (channels_ < 1 || channels_ > kMaxChannels) {
        error_ = "unsupported number of channels: " + std::to_string(channels_);
        return false;
    }
    if (rate_ < kMinRate || rate_ > kMaxRate) {
        error_ = "unsupported sample rate: " + std::to_string(rate_) + " Hz (" + std::to_string(kMinRate) + " to " +
                 std::to_string(kMaxRate) + " Hz are read)";
        return false;
    }
    // Floating-point data beyond -1..1 is taken as it is, not scaled down.
    sf_command(static_cast<SNDFILE*>(file_), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return true;
}

// sf_seek returns the new frame position, or -1 on failure, so 0 means success.
bool WavReader::Rewind() { return file_ && sf_seek(static_cast<SNDFILE*>(file_), 0, SEEK_SET) == 0; }

size_t WavReader::Read(std::vector<float>& out, size_t max_frames) {
    out.resize(max_frames * static_cast<size_t>(channels_));
    if (!file_ || max_frames == 0) return 0;
    const sf_count_t n = sf_readf_float(static_cast<SNDFILE*>(file_), out.data(), static_cast<sf_count_t>(max_frames));
    const size_t frames = n > 0 ? static_cast<size_t>(n) : 0;
    // Shrinks out to what was really read: 300 stereo frames of 1000 asked for leave 600 floats.
    out.resize(frames * static_cast<size_t>(channels_));
    for (float& v : out)
        if (!std::isfinite(v)) v = 0.0f;
    return frames;
}
