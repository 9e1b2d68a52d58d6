// One D88 disk image: its header and track table, and sector-level access for the drives:
// position on a track, look for a sector ID, walk the sectors of a track, and read or write
// the current sector's data byte by byte.
//
// The image is outside input. The whole file is read at Open and every offset, header and
// data size is checked against it before use: a track whose entry points outside the file
// is absent, and a sector header that does not fit its track (or whose data runs past the
// track) ends the walk there, as if the track had no more sectors. Every movement reads
// forward inside one track, so no walk runs longer than the track is long.
//
// Writes go to the file at once (only sector data bytes; the header is never written back)
// and are checked: a write that fails is reported by PutByte and remembered (WriteFailed).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "base/types.h"

class cD88 {
public:
    static constexpr int kTracks = 164;
    static constexpr std::size_t kHeaderSize = 0x20 + 4 * kTracks;
    static constexpr std::size_t kSectorHeaderSize = 16;
    // Larger files are refused: no disk of these machines comes near.
    static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

    // True when the file looks like a D88 image: a header whose disk size is the file's.
    static bool HasD88Header(const std::string& path);

    cD88() = default;
    ~cD88();
    cD88(const cD88&) = delete;
    cD88& operator=(const cD88&) = delete;

    // Opens the file for reading and writing, or for reading only when it is not writable or
    // read_only asks for it (the image is then protected). False, with why set, when the
    // file cannot be opened or read, or holds no usable track.
    bool Open(const std::string& path, bool read_only = false, std::string* why = nullptr);
    // The same over bytes in memory (tests, fuzzing); writes change only the copy.
    bool OpenBytes(std::span<const BYTE> bytes, const std::string& name, std::string* why = nullptr);
    // Closes the file; false when closing reported an error.
    bool Close();

    // Moves to track's first sector (sector below 2) or its second (2 or more). False, with
    // status E0H, when the track is absent or outside the table.
    bool Seek(int track, int sector = -1);
    // Looks on the current track for the sector with this ID, visiting each sector once.
    bool SearchSector(BYTE c, BYTE h, BYTE r, BYTE n);
    // The next sector of the track, the first after the last. False on a track of no sectors.
    bool NextSector();
    // True when the next NextSector goes back to the first sector: the index hole passes.
    bool AtLastSector() const;

    // The next data byte of the current sector (FFH when there is none).
    BYTE GetByte();
    // Writes the next data byte; false when protected, on an absent track or when the write
    // did not reach the file.
    bool PutByte(BYTE data);

    void GetID(BYTE& c, BYTE& h, BYTE& r, BYTE& n) const;
    int GetSecSize() const { return cur_.data_size; }
    int GetTrack() const { return track_; }
    int GetSecCounter() const { return sec_counter_; }
    int GetSecNum() const { return cur_.sectors; }
    BYTE GetStatus() const { return cur_.status; }
    const std::string& GetFileName() const { return path_; }
    const std::string& GetName() const { return name_; }
    bool IsProtect() const { return protect_; }
    bool IsOpen() const { return open_; }
    bool WriteFailed() const { return write_failed_; }
    // The file's size, for checks by the drives.
    std::size_t FileSize() const { return image_.size(); }

private:
    struct Sector {
        BYTE c = 0, h = 0, r = 0, n = 0;
        int sectors = 0;
        BYTE density = 0, deleted = 0, status = 0;
        int data_size = 0;
        std::size_t header = 0;  // file offset of the header
        std::size_t data = 0;    // file offset of the data
        std::size_t next = 0;    // file offset of the following header
    };

    bool Load(std::vector<BYTE> bytes, std::string* why);
    bool TrackPresent(int track) const;
    // Reads the header at offset on the current track into cur_; false (nothing changed)
    // when it does not fit the track.
    bool ReadHeader(std::size_t offset);
    // To the next sector, or back to the first after the last.
    bool MoveOn();

    std::string path_;
    std::string name_;
    std::vector<BYTE> image_;
    std::array<std::size_t, kTracks> track_offset_{};  // 0: absent
    std::array<std::size_t, kTracks> track_end_{};     // first offset past the track
    int fd_ = -1;
    bool open_ = false;
    bool on_track_ = false;  // a sector of the current track is current
    bool off_table_ = false;  // the last Seek asked for a track outside the table
    bool protect_ = false;
    bool write_failed_ = false;
    BYTE protect_byte_ = 0;
    BYTE media_ = 0;
    DWORD disk_size_ = 0;

    int track_ = 0;
    int sec_counter_ = 0;
    Sector cur_;
    int index_ = 0;  // next data byte of the current sector
};
