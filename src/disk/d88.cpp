/*
 * Holds a whole D88 disk image in memory and walks the sectors of one track at a time. Load checks
 * the track table and works out where each track ends; Seek then picks a track, and ReadHeader
 * makes one sector current, with index_ as the position in its data. GetByte and PutByte move
 * along that data and on to the next sector through MoveOn. Writes go to the file as well when
 * Open obtained a writable descriptor.
 */
#include "disk/d88.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/pathutil.h"
#include "base/regularfile.h"

namespace {

// Reads four bytes, lowest first, without a bounds check: at + 3 must lie inside b.
DWORD Le32(const std::vector<BYTE>& b, std::size_t at) {
    return DWORD(b[at]) | (DWORD(b[at + 1]) << 8) | (DWORD(b[at + 2]) << 16) | (DWORD(b[at + 3]) << 24);
}

void SetWhy(std::string* why, const std::string& text) {
    if (why) *why = text;
}

}  // namespace

// Stricter than Load: the disk size recorded at 0x1C must equal the file's length, so a file with
// anything after its first image is refused here.
bool cD88::HasD88Header(const std::string& path) {
    std::FILE* f = OpenRegularFile(ToHostEncoding(path));
    if (!f) return false;
    std::vector<BYTE> head(0x20);
    const bool read = std::fread(head.data(), 1, head.size(), f) == head.size();
    const bool sized = std::fseek(f, 0, SEEK_END) == 0;
    const long size = std::ftell(f);
    std::fclose(f);
    return read && sized && size >= static_cast<long>(kHeaderSize) && Le32(head, 0x1C) == static_cast<DWORD>(size);
}

cD88::~cD88() { Close(); }

bool cD88::Close() {
    bool ok = true;
    if (fd_ >= 0) {
        if (::close(fd_) != 0) ok = false;
        // Cleared even when close fails, so the same descriptor is not closed twice.
        fd_ = -1;
    }
    open_ = false;
    return ok;
}

bool cD88::Open(const std::string& path, bool read_only, std::string* why) {
    Close();
    path_ = path;
    const std::string host = ToHostEncoding(path);
    std::string data;
    const FileReadStatus status = ReadRegularFile(host, kMaxFileSize, data);
    if (status != FileReadStatus::Ok) {
        SetWhy(why, status == FileReadStatus::TooLarge ? "larger than any disk image" : FileReadStatusText(status));
        path_.clear();
        protect_ = false;
        return false;
    }
    if (!Load(std::vector<BYTE>(data.begin(), data.end()), why)) {
        path_.clear();
        protect_ = false;
        return false;
    }
    // A file that cannot be opened for writing is still mounted, but as write-protected; Open does
    // not fail for it.
    bool writable = !read_only && !IsReadOnly(path);
    if (writable) {
        fd_ = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
        writable = fd_ >= 0;
    }
    if (!writable) protect_byte_ = 0x10;
    protect_ = protect_byte_ != 0;
    open_ = true;
    return true;
}

bool cD88::OpenBytes(std::span<const BYTE> bytes, const std::string& name, std::string* why) {
    // Close leaves fd_ at -1 and nothing here sets it, so writes to such an image change only the
    // copy in memory.
    Close();
    path_ = name;
    if (!Load(std::vector<BYTE>(bytes.begin(), bytes.end()), why)) {
        path_.clear();
        protect_ = false;
        return false;
    }
    protect_ = protect_byte_ != 0;
    open_ = true;
    return true;
}

bool cD88::Load(std::vector<BYTE> bytes, std::string* why) {
    if (bytes.size() < kHeaderSize) {
        SetWhy(why, "too short for a D88 header (" + std::to_string(bytes.size()) + " bytes)");
        return false;
    }
    if (bytes.size() > kMaxFileSize) {
        SetWhy(why, "larger than any disk image");
        return false;
    }
    image_ = std::move(bytes);
    const char* text = reinterpret_cast<const char*>(image_.data());
    name_.assign(text, strnlen(text, 16));
    protect_byte_ = image_[0x1A];
    media_ = image_[0x1B];
    disk_size_ = Le32(image_, 0x1C);
    write_failed_ = false;

    // Where the image ends: the file, or the disk size when it says less.
    const std::size_t end = disk_size_ >= kHeaderSize && disk_size_ < image_.size() ? disk_size_ : image_.size();
    std::array<std::size_t, kTracks> raw{};
    std::size_t first = end;
    for (int t = 0; t < kTracks; t++) {
        raw[t] = Le32(image_, 0x20 + 4 * static_cast<std::size_t>(t));
        if (raw[t] != 0 && raw[t] < first) first = raw[t];
    }
    // Images with a shorter table start their first track inside ours: the entries from
    // there on are sector bytes, not offsets.
    for (int t = 0; t < kTracks; t++) {
        // Entry t counts only if it lies wholly before the first track. With first at 0x2A0, entry
        // 159 ends exactly there and is kept, while an entry 160 would end at 0x2A4 and be
        // dropped.
        const std::size_t entry_end = 0x20 + 4 * static_cast<std::size_t>(t + 1);
        const bool usable = raw[t] != 0 && entry_end <= first && raw[t] >= entry_end &&
                            raw[t] + kSectorHeaderSize <= end;
        track_offset_[t] = usable ? raw[t] : 0;
    }
    // A track reaches up to the next track that begins after it, or the end of the image.
    for (int t = 0; t < kTracks; t++) {
        track_end_[t] = 0;
        if (!track_offset_[t]) continue;
        // The next track is found by offset, not by number, since tracks need not be stored in
        // order. Entries that share an offset get the same end.
        std::size_t stop = end;
        for (int u = 0; u < kTracks; u++)
            if (track_offset_[u] > track_offset_[t] && track_offset_[u] < stop) stop = track_offset_[u];
        track_end_[t] = stop;
    }
    track_ = 0;
    sec_counter_ = 0;
    cur_ = Sector{};
    on_track_ = false;
    index_ = 0;
    return true;
}

bool cD88::TrackPresent(int track) const { return track >= 0 && track < kTracks && track_offset_[track] != 0; }

// Makes the sector at offset current, rewinds index_ and counts the sector. If the header or its
// data would pass the end of the track it returns false and changes nothing, so the former sector
// stays current. track_ must be set beforehand.
bool cD88::ReadHeader(std::size_t offset) {
    const std::size_t stop = track_end_[track_];
    if (offset + kSectorHeaderSize > stop) return false;
    const BYTE* h = image_.data() + offset;
    Sector s;
    s.c = h[0];
    s.h = h[1];
    s.r = h[2];
    s.n = h[3];
    s.sectors = h[4] | (h[5] << 8);
    s.density = h[6];
    s.deleted = h[7];
    s.status = h[8];
    s.data_size = h[14] | (h[15] << 8);
    s.header = offset;
    s.data = offset + kSectorHeaderSize;
    if (s.data + static_cast<std::size_t>(s.data_size) > stop) return false;
    // next is where the following header is expected. The step over zeros below moves only next;
    // data_size stays 0, so the sector still has no data to write to.
    s.next = s.data + static_cast<std::size_t>(s.data_size);
    // A sector recorded without a size may still be followed by 256 bytes of zeros.
    if (s.data_size == 0 && s.data + 256 <= stop &&
        std::all_of(image_.begin() + static_cast<std::ptrdiff_t>(s.data),
                    image_.begin() + static_cast<std::ptrdiff_t>(s.data + 256), [](BYTE b) { return b == 0; }))
        s.next += 256;
    cur_ = s;
    index_ = 0;
    sec_counter_++;
    return true;
}

bool cD88::Seek(int track, int sector) {
    sec_counter_ = 0;
    // The old sector is dropped before any check, so a failed Seek does not leave it current.
    cur_ = Sector{};
    cur_.status = 0xE0;
    on_track_ = false;
    index_ = 0;
    // A track outside the table is nowhere: the head is off every track until the next Seek.
    off_table_ = track < 0 || track >= kTracks;
    if (!open_ || off_table_) return false;
    track_ = track;
    if (!TrackPresent(track) || !ReadHeader(track_offset_[track])) {
        cur_ = Sector{};
        cur_.status = 0xE0;
        sec_counter_ = 0;
        return false;
    }
    on_track_ = true;
    // Any sector number from 2 up means the second sector on the track. If that one cannot be
    // read, the first stays current and Seek still succeeds.
    if (sector >= 2 && cur_.sectors >= 2) ReadHeader(cur_.next);
    return true;
}

bool cD88::AtLastSector() const {
    if (!on_track_) return true;
    // Seek leaves the counter at 1 on the first sector, so on a track of 16 sectors this holds
    // from the sixteenth on.
    if (sec_counter_ >= cur_.sectors) return true;
    // The next header must fit the track with its data, or the walk ends here.
    const std::size_t stop = track_end_[track_];
    const std::size_t at = cur_.next;
    if (at + kSectorHeaderSize > stop) return true;
    const std::size_t size = image_[at + 14] | (image_[at + 15] << 8);
    return at + kSectorHeaderSize + size > stop;
}

// Steps to the next sector and goes round to the first after the last, as a turning disk does.
// Seek also restarts the sector count.
bool cD88::MoveOn() {
    if (AtLastSector()) return Seek(track_, -1);
    return ReadHeader(cur_.next) || Seek(track_, -1);
}

bool cD88::NextSector() {
    if (!on_track_ || cur_.sectors == 0) return false;
    return MoveOn();
}

bool cD88::SearchSector(BYTE c, BYTE h, BYTE r, BYTE n) {
    // track_ keeps its old value after a Seek outside the table, so without the off_table_ test
    // the search would run on the former track.
    if (off_table_ || !Seek(track_, -1)) return false;
    for (;;) {
        if (cur_.c == c && cur_.h == h && cur_.r == r && cur_.n == n) return true;
        // The search makes one pass and does not wrap, so it ends even when no ID matches.
        if (AtLastSector() || !ReadHeader(cur_.next)) return false;
    }
}

BYTE cD88::GetByte() {
    if (!open_ || !on_track_) return 0xFF;
    // Moving on by itself needs a status of 0. Each successful move rewinds index_, so reading
    // continues at the start of the new sector.
    if (index_ >= cur_.data_size && cur_.status == 0 && !MoveOn()) return 0xFF;
    const std::size_t at = cur_.data + static_cast<std::size_t>(index_);
    if (at >= image_.size()) return 0xFF;
    index_++;
    return image_[at];
}

bool cD88::PutByte(BYTE data) {
    if (!open_ || !on_track_ || protect_byte_ != 0) return false;
    if (index_ >= cur_.data_size && !MoveOn()) return false;
    // Only a sector's own data is ever written: a sector without data takes nothing.
    if (index_ >= cur_.data_size) return false;
    const std::size_t at = cur_.data + static_cast<std::size_t>(index_);
    // The file is written before the copy in memory: if that fails, image_ and index_ stay as they
    // were and the two do not drift apart.
    if (fd_ >= 0) {
        ssize_t done;
        do {
            done = ::pwrite(fd_, &data, 1, static_cast<off_t>(at));
        } while (done < 0 && errno == EINTR);
        if (done != 1) {
            // Reported once per loaded image; Load resets the flag.
            if (!write_failed_)
                std::fprintf(stderr, "disk: cannot write %s: %s\n", path_.c_str(),
                             done < 0 ? std::strerror(errno) : "short write");
            write_failed_ = true;
            return false;
        }
    }
    image_[at] = data;
    index_++;
    return true;
}

// Gives the ID of the current sector. After a search that found nothing, that is the last header
// it read, not the ID asked for.
void cD88::GetID(BYTE& c, BYTE& h, BYTE& r, BYTE& n) const {
    c = cur_.c;
    h = cur_.h;
    r = cur_.r;
    n = cur_.n;
}
