/*
 * Records the key matrix frame by frame into a save state file and plays it back. StartRecord
 * prepares the file, WriteFrame and WriteTyped append entries, and StopRecord adds the frame
 * count. StartReplay loads the entries into two sorted lists, which ReadFrame walks with one index
 * each. Init must come first, because both starts refuse an empty buffer. buffer_ holds the latest
 * matrix in either mode and begins as all 0xFF in both, so a recording need not store a first
 * frame that equals it.
 */
#include "emulation/replay.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "base/pathutil.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"

namespace {

constexpr const char* kSection = "REPLAY";
constexpr const char* kEndKey = "EndFrm";
constexpr char kTypedPrefix = 'K';

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Expects a character IsHexDigit has accepted. Setting bit 0x20 lowers the case, so 'B' and 'b'
// both give 11.
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Eight hex digits after the prefix: the frame of an entry.
bool ParseFrameKey(const std::string& key, size_t prefix, uint32_t& frame) {
    // The length must match exactly, so eight digits fill the 32 bits without overflow. "0000001F"
    // gives 31; on failure frame is left unchanged.
    if (key.size() != prefix + 8) return false;
    uint32_t v = 0;
    for (size_t i = prefix; i < key.size(); i++) {
        if (!IsHexDigit(key[i])) return false;
        v = v << 4 | static_cast<uint32_t>(HexValue(key[i]));
    }
    frame = v;
    return true;
}

// Two hex digits at a time, up to the first pair that is not one, at most limit bytes.
std::vector<BYTE> ParseBytes(const std::string& text, size_t limit) {
    std::vector<BYTE> out;
    // "FF0Z10" yields only 0xFF, and a single digit left at the end is ignored.
    for (size_t i = 0; i + 1 < text.size() && out.size() < limit; i += 2) {
        if (!IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) break;
        out.push_back(static_cast<BYTE>(HexValue(text[i]) << 4 | HexValue(text[i + 1])));
    }
    return out;
}

}  // namespace

REPLAY::~REPLAY() {
    StopRecord();
    StopReplay();
}

std::string REPLAY::FrameKey(uint32_t frame) {
    char key[16];
    // The fixed width is what ParseFrameKey requires: frame 31 becomes "0000001F".
    std::snprintf(key, sizeof key, "%08lX", static_cast<unsigned long>(frame));
    return key;
}

std::string REPLAY::TypedKey(uint32_t frame) { return kTypedPrefix + FrameKey(frame); }

bool REPLAY::Init(int matrix_size) {
    StopRecord();
    StopReplay();
    // A size that is refused still ends a running recording or playback, but keeps the former
    // buffer.
    if (matrix_size <= 0) return false;
    buffer_.assign(static_cast<size_t>(matrix_size), 0xFF);
    frame_ = end_frame_ = 0;
    return true;
}

void REPLAY::CloseOutput() {
    if (!out_) return;
    // fflush hands the data to the system and fsync then asks for it to reach the disk, so both
    // must come before the close.
    std::fflush(out_);
    ::fsync(fileno(out_));
    std::fclose(out_);
    out_ = nullptr;
}

bool REPLAY::AppendLine(const std::string& key, const std::string& value) {
    // After one failed write nothing more is appended, so no entry follows a half-written line and
    // the message is printed once.
    if (!out_ || write_failed_) return false;
    const std::string line = cIni::EntryText(key, value);
    // Flushed at once: a recording killed later keeps every entry written so far.
    if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() || std::fflush(out_) != 0) {
        write_failed_ = true;
        std::fprintf(stderr, "replay: cannot write the recording any more\n");
        return false;
    }
    return true;
}

bool REPLAY::StartRecord(const std::string& path) {
    // Set in advance so that each early return below leaves the right error; success clears it at
    // the end.
    Error::SetError(Error::ErrReplayRecord);
    if (status_ != Idle || buffer_.empty()) return false;
    cIni ini;
    if (!ini.Read(path)) return false;
    // The file is rewritten without an old recording, then appended to.
    ini.RemoveSection(kSection);
    // The empty section header goes last in the file, because the entries appended later must fall
    // under it.
    ini.LoadText(path, ini.ToText() + "[" + kSection + "]\n");
    if (!ini.Write()) return false;
    out_ = std::fopen(ToHostEncoding(path).c_str(), "ab");
    if (!out_) return false;
    write_failed_ = false;
    std::fill(buffer_.begin(), buffer_.end(), 0xFF);
    frame_ = 0;
    status_ = Recording;
    Error::SetError(Error::ErrNone);
    return true;
}

bool REPLAY::WriteFrame(const BYTE* matrix, bool changed) {
    if (status_ != Recording || !out_ || !matrix || buffer_.empty()) return false;
    // buffer_ holds the last entry's matrix, so an unchanged frame costs no line.
    if (changed || std::memcmp(buffer_.data(), matrix, buffer_.size()) != 0) {
        std::memcpy(buffer_.data(), matrix, buffer_.size());
        AppendLine(FrameKey(frame_), doko::ToHex(buffer_.data(), buffer_.size()));
    }
    // Frames without an entry count too; their number is what places the next entry in time.
    frame_++;
    return true;
}

void REPLAY::WriteTyped(BYTE code) {
    // WriteFrame has already moved on to the next frame, hence the - 1; before the first
    // WriteFrame there is no frame to attach the character to.
    if (status_ != Recording || frame_ == 0) return;
    AppendLine(TypedKey(frame_ - 1), doko::ToHex(&code, 1));
}

void REPLAY::StopRecord() {
    if (status_ != Recording) return;
    char value[16];
    // This is a count, not the last frame's number: after frames 0 to 9 it is 0x0000000A.
    std::snprintf(value, sizeof value, "0x%08lX", static_cast<unsigned long>(frame_));
    // Must come before CloseOutput, since AppendLine needs the open file.
    AppendLine(kEndKey, value);
    CloseOutput();
    status_ = Idle;
}

bool REPLAY::StartReplay(const std::string& path) {
    Error::SetError(Error::ErrReplayPlay);
    if (status_ != Idle || buffer_.empty()) return false;
    cIni ini;
    if (!ini.Read(path)) return false;
    // From here on the file was readable, so a failure means its replay data is missing or bad.
    Error::SetError(Error::ErrReplayNoData);
    if (!ini.HasSection(kSection)) return false;

    // Every entry of the first REPLAY section, once; the frame loop then only walks them.
    matrix_entries_.clear();
    typed_entries_.clear();
    bool have_end = false, in_section = false, seen_section = false;
    uint32_t end = 0, last = 0;
    bool any = false;
    for (const cIni::Line& line : ini.Lines()) {
        if (line.kind == cIni::Kind::Section) {
            // The next section header ends the scan, so entries of a second REPLAY section are not
            // mixed in.
            if (in_section) break;
            in_section = !seen_section && StrCmpNoCase(line.name.c_str(), kSection) == 0;
            seen_section = seen_section || in_section;
            continue;
        }
        if (!in_section || line.kind != cIni::Kind::Entry) continue;
        uint32_t frame = 0;
        if (StrCmpNoCase(line.name.c_str(), kEndKey) == 0) {
            // The first EndFrm counts; later ones are skipped.
            if (have_end) continue;
            long long v = 0;
            if (!doko::ParseRanged(line.value, v, 0, 0xFFFFFFFFLL)) return false;
            end = static_cast<uint32_t>(v);
            have_end = true;
        } else if (ParseFrameKey(line.name, 0, frame)) {
            // Cutting the bytes to the buffer's size here is what lets ReadFrame copy them without
            // a check of its own.
            matrix_entries_.push_back({frame, ParseBytes(line.value, buffer_.size())});
        } else if (!line.name.empty() && (line.name[0] | 0x20) == (kTypedPrefix | 0x20) &&
                   ParseFrameKey(line.name, 1, frame)) {
            typed_entries_.push_back({frame, ParseBytes(line.value, 64)});
        } else {
            continue;
        }
        if (frame >= last) last = frame;
        any = true;
    }
    // Frame numbers start at 0, so a last entry at frame 9 means 10 frames. Without any entry the
    // replay is empty.
    if (!have_end) end = any ? last + 1 : 0;
    for (std::vector<Entry>* entries : {&matrix_entries_, &typed_entries_}) {
        // The stable sort keeps entries of the same frame in file order, so unique retains the one
        // that came first in the file.
        std::stable_sort(entries->begin(), entries->end(),
                         [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
        entries->erase(std::unique(entries->begin(), entries->end(),
                                   [](const Entry& a, const Entry& b) { return a.frame == b.frame; }),
                       entries->end());
    }
    next_matrix_ = next_typed_ = 0;
    typed_now_.clear();
    std::fill(buffer_.begin(), buffer_.end(), 0xFF);
    frame_ = 0;
    end_frame_ = end;
    status_ = end ? Playing : Idle;  // a replay of no frames is over at once
    Error::SetError(Error::ErrNone);
    return true;
}

bool REPLAY::ReadFrame(BYTE* live) {
    // Cleared before any return, so characters of an earlier frame are never handed out twice.
    typed_now_.clear();
    if (status_ != Playing || !live || buffer_.empty()) return false;
    while (next_matrix_ < matrix_entries_.size() && matrix_entries_[next_matrix_].frame < frame_) next_matrix_++;
    // live must have room for the whole matrix. It is written only in frames that have an entry,
    // and an entry shorter than the matrix leaves the remaining bytes as the previous ones set
    // them.
    if (next_matrix_ < matrix_entries_.size() && matrix_entries_[next_matrix_].frame == frame_) {
        const std::vector<BYTE>& bytes = matrix_entries_[next_matrix_++].bytes;
        std::copy(bytes.begin(), bytes.end(), buffer_.begin());
        std::memcpy(live, buffer_.data(), buffer_.size());
    }
    while (next_typed_ < typed_entries_.size() && typed_entries_[next_typed_].frame < frame_) next_typed_++;
    // The bytes are copied because StopReplay may clear the list just below, while TypedInFrame
    // must still return them.
    if (next_typed_ < typed_entries_.size() && typed_entries_[next_typed_].frame == frame_)
        typed_now_ = typed_entries_[next_typed_++].bytes;
    // With an end of 10, playing frame 9 raises frame_ to 10 and stops the replay. That call still
    // returns true, as its frame was played.
    if (++frame_ >= end_frame_) StopReplay();
    return true;
}

// Leaves typed_now_ alone so that the final frame's characters can still be fetched.
void REPLAY::StopReplay() {
    if (status_ != Playing) return;
    matrix_entries_.clear();
    typed_entries_.clear();
    status_ = Idle;
}
