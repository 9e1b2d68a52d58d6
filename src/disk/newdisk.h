// New, formatted and empty D88 disks of the formats these machines use, so that a user can
// save to a fresh disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

struct DiskFormat {
    const char* name;  // as the runner's option takes it
    int cylinders;     // on the image's even track entries (single-sided)
    int sectors;       // per track, numbered from 1
    int size_code;     // N: 128 << N bytes per sector
    BYTE media;        // the header's media type
    const char* description;
};

// "1d": 40 cylinders x 16 sectors x 256 bytes, single-sided (the mini-disk unit and the
// PC-6601's drive); "1dd": the same with 80 cylinders.
const std::vector<DiskFormat>& DiskFormats();
std::optional<DiskFormat> FindDiskFormat(std::string_view name);

// The image: every sector's ID (C = cylinder, H = 0, R, N) and data of FFH, the fill of a
// freshly formatted disk; disk name empty, writable.
std::vector<BYTE> BlankD88(const DiskFormat& format);

// Writes a blank image to path, complete or not at all (through a temporary file beside
// it). Refuses a path that exists already; why then says what went wrong.
bool CreateBlankDisk(const std::string& path, const DiskFormat& format, std::string* why = nullptr);
