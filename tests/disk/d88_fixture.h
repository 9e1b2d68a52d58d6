// Small D88 images built in the tests: tracks of sectors with chosen IDs, data, status and
// header fields, and raw patches for the hostile cases.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/types.h"

namespace d88fix {

struct Sec {
    BYTE c = 0, h = 0, r = 1, n = 1;
    std::vector<BYTE> data;
    BYTE status = 0;
    int count = -1;  // the header's number of sectors; -1: the track's real count
    int size = -1;   // the header's data size; -1: data.size()
};

inline std::vector<BYTE> Pattern(int n, int seed) {
    std::vector<BYTE> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) v[static_cast<size_t>(i)] = static_cast<BYTE>(i * 7 + seed * 31 + (i >> 8));
    return v;
}

inline void PutLe(std::vector<BYTE>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) b[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

inline void SetTrackOffset(std::vector<BYTE>& image, int track, uint32_t offset) {
    PutLe(image, 0x20 + 4 * static_cast<size_t>(track), offset, 4);
}

inline uint32_t TrackOffset(const std::vector<BYTE>& image, int track) {
    const size_t at = 0x20 + 4 * static_cast<size_t>(track);
    return image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) | (uint32_t(image[at + 3]) << 24);
}

// Tracks by their table index, in index order in the file.
inline std::vector<BYTE> Build(const std::map<int, std::vector<Sec>>& tracks, BYTE protect = 0,
                               const std::string& name = "") {
    std::vector<BYTE> image(0x2B0, 0);
    for (size_t i = 0; i < name.size() && i < 17; i++) image[i] = static_cast<BYTE>(name[i]);
    image[0x1A] = protect;
    for (const auto& [track, sectors] : tracks) {
        SetTrackOffset(image, track, static_cast<uint32_t>(image.size()));
        for (const Sec& s : sectors) {
            std::vector<BYTE> h(16, 0);
            h[0] = s.c;
            h[1] = s.h;
            h[2] = s.r;
            h[3] = s.n;
            PutLe(h, 4, static_cast<uint32_t>(s.count >= 0 ? s.count : static_cast<int>(sectors.size())), 2);
            h[8] = s.status;
            PutLe(h, 14, static_cast<uint32_t>(s.size >= 0 ? s.size : static_cast<int>(s.data.size())), 2);
            image.insert(image.end(), h.begin(), h.end());
            image.insert(image.end(), s.data.begin(), s.data.end());
        }
    }
    PutLe(image, 0x1C, static_cast<uint32_t>(image.size()), 4);
    return image;
}

// A single-sided disk as the drives use it: cylinder c on table entry 2c, sectors 1..count
// of 256 bytes with the ID (c, 0, r, 1) and data Pattern(256, c * 100 + r).
inline std::vector<BYTE> Standard(int cylinders, int count, BYTE protect = 0) {
    std::map<int, std::vector<Sec>> tracks;
    for (int c = 0; c < cylinders; c++)
        for (int r = 1; r <= count; r++)
            tracks[2 * c].push_back(
                Sec{static_cast<BYTE>(c), 0, static_cast<BYTE>(r), 1, Pattern(256, c * 100 + r)});
    return Build(tracks, protect);
}

// Where the data of sector r (1-based, in file order) of a track begins.
inline size_t DataOffset(const std::vector<BYTE>& image, int track, int index) {
    size_t at = TrackOffset(image, track);
    for (int i = 1; i < index; i++) at += 16 + (image[at + 14] | (image[at + 15] << 8));
    return at + 16;
}

}  // namespace d88fix
