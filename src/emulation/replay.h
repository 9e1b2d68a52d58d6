// Keyboard replays: on top of a save state, the key matrix of every frame in which it
// changed, so that what was typed plays back exactly from the same starting point.
//
// A recording appends its entries to the file as they happen (one flushed line each), so a
// crash or a kill loses nothing already typed; StopRecord adds "EndFrm". A playback reads
// every entry once at its start and then walks them in frame order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/types.h"

class REPLAY {
public:
    enum Status : int { Idle = 0, Recording = 1, Playing = 2 };

    REPLAY() = default;
    // A recording in progress is finished, so that the file gets its EndFrm.
    ~REPLAY();
    REPLAY(const REPLAY&) = delete;
    REPLAY& operator=(const REPLAY&) = delete;

    // Ends any recording or playback; the matrix buffer gets matrix_size bytes.
    bool Init(int matrix_size);
    int GetStatus() const { return status_; }

    // Begins recording into a file that already holds a save state (an old REPLAY section
    // in it is dropped). Error 21 when not idle or the file cannot be read or written.
    bool StartRecord(const std::string& path);
    // Once per frame while recording: the scanned matrix; an entry is written when it
    // changed (the flag, or any byte differing from the last entry).
    bool WriteFrame(const BYTE* matrix, bool changed);
    // A character auto-typing handed to the sub-CPU in the frame WriteFrame last counted.
    void WriteTyped(BYTE code);
    void StopRecord();

    // Begins playing a replay file back. Error 20 when not idle or unreadable, 22 when it
    // has no REPLAY section or a bad EndFrm. A file whose EndFrm is missing (a recording
    // that was killed) plays up to its last entry.
    bool StartReplay(const std::string& path);
    // Once per frame while playing, before the matrix is scanned: this frame's entry, if
    // any, goes into the live matrix.
    bool ReadFrame(BYTE* live);
    // The characters typed in the frame the last ReadFrame played.
    const std::vector<BYTE>& TypedInFrame() const { return typed_now_; }
    void StopReplay();

    uint32_t GetFrame() const { return frame_; }
    uint32_t GetEndFrame() const { return end_frame_; }

    // The key of a frame's matrix entry, and of the extra key holding its typed characters.
    static std::string FrameKey(uint32_t frame);
    static std::string TypedKey(uint32_t frame);

private:
    struct Entry {
        uint32_t frame;
        std::vector<BYTE> bytes;
    };
    bool AppendLine(const std::string& key, const std::string& value);
    void CloseOutput();

    int status_ = Idle;
    std::vector<BYTE> buffer_;
    uint32_t frame_ = 0;
    uint32_t end_frame_ = 0;

    std::FILE* out_ = nullptr;  // the file a recording appends to
    bool write_failed_ = false;

    std::vector<Entry> matrix_entries_, typed_entries_;
    size_t next_matrix_ = 0, next_typed_ = 0;
    std::vector<BYTE> typed_now_;
};
