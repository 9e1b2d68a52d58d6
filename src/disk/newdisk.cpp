/*
 * Builds an empty formatted D88 image in memory and stores it under a name that must still be
 * free. A format from the table gives the geometry, from which BlankD88 lays out header, track
 * table and sectors. CreateBlankDisk writes those bytes to a temporary file, syncs and closes it,
 * and only then gives it the final name, so a failure part way leaves nothing under that name.
 */
#include "disk/newdisk.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/pathutil.h"
#include "base/tempfile.h"
#include "disk/d88.h"

namespace {

// Low byte first: 1234H in 2 bytes is stored as 34H, 12H. out must already reach at + bytes, as
// nothing here makes it longer.
void PutLe(std::vector<BYTE>& out, std::size_t at, DWORD v, int bytes) {
    for (int i = 0; i < bytes; i++) out[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

bool WriteAll(int fd, const std::vector<BYTE>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One write may take only part of the data, so the loop goes on from done. An interrupted
        // call is repeated; a return of 0 counts as failure, or the loop could spin for ever.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

const std::vector<DiskFormat>& DiskFormats() {
    static const std::vector<DiskFormat> formats = {
        {"1d", 40, 16, 1, 0x00, "single-sided, 40 tracks x 16 sectors x 256 bytes"},
        {"1dd", 80, 16, 1, 0x00, "single-sided, 80 tracks x 16 sectors x 256 bytes"},
    };
    return formats;
}

std::optional<DiskFormat> FindDiskFormat(std::string_view name) {
    // The match is exact, case included: "1D" finds nothing.
    for (const DiskFormat& f : DiskFormats())
        if (name == f.name) return f;
    return std::nullopt;
}

std::vector<BYTE> BlankD88(const DiskFormat& format) {
    const std::size_t sector_bytes = std::size_t{128} << format.size_code;
    const std::size_t track_bytes = static_cast<std::size_t>(format.sectors) * (cD88::kSectorHeaderSize + sector_bytes);
    const std::size_t total = cD88::kHeaderSize + static_cast<std::size_t>(format.cylinders) * track_bytes;
    std::vector<BYTE> image(total, 0);
    image[0x1B] = format.media;
    PutLe(image, 0x1C, static_cast<DWORD>(total), 4);
    for (int c = 0; c < format.cylinders; c++) {
        const std::size_t track = cD88::kHeaderSize + static_cast<std::size_t>(c) * track_bytes;
        // The table has two 4-byte entries per cylinder, one for each side. Cylinder 1 goes to 20H
        // + 8 = 28H, and the entry at 24H stays 0, which means no track on side 1.
        PutLe(image, 0x20 + 4 * static_cast<std::size_t>(2 * c), static_cast<DWORD>(track), 4);
        for (int s = 0; s < format.sectors; s++) {
            const std::size_t at = track + static_cast<std::size_t>(s) * (cD88::kSectorHeaderSize + sector_bytes);
            image[at] = static_cast<BYTE>(c);
            image[at + 1] = 0;
            image[at + 2] = static_cast<BYTE>(s + 1);
            image[at + 3] = static_cast<BYTE>(format.size_code);
            // D88 repeats the track's sector count in each sector header.
            PutLe(image, at + 4, static_cast<DWORD>(format.sectors), 2);
            PutLe(image, at + 14, static_cast<DWORD>(sector_bytes), 2);
            std::memset(image.data() + at + cD88::kSectorHeaderSize, 0xFF, sector_bytes);
        }
    }
    return image;
}

bool CreateBlankDisk(const std::string& path, const DiskFormat& format, std::string* why) {
    auto fail = [&](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    const std::string host = ToHostEncoding(path);
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link with no target also counts as
    // taken.
    if (std::filesystem::exists(std::filesystem::symlink_status(host, ec)))
        return fail("exists already (a new disk never replaces a file)");
    std::string temp;
    // The temporary file has to share the target's file system, since neither link nor rename can
    // cross to another.
    const int fd = CreateTempBeside(host, temp);
    if (fd < 0) return fail(std::strerror(errno));
    const bool written = WriteAll(fd, BlankD88(format)) && ::fsync(fd) == 0;
    // Saved at once, because close and remove may overwrite errno.
    const int err = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        std::remove(temp.c_str());
        return fail(std::strerror(err ? err : EIO));
    }
    // A link is made only when nothing has taken the name meanwhile; on a file system
    // without links the file is renamed once the name is still free.
    if (::link(temp.c_str(), host.c_str()) == 0) {
        // The file now has two names; removing the temporary one leaves the data under the final
        // one.
        std::remove(temp.c_str());
        return true;
    }
    int e = errno;
    if (e != EEXIST) {
        if (std::filesystem::exists(std::filesystem::symlink_status(host, ec)))
            e = EEXIST;
        else if (std::rename(temp.c_str(), host.c_str()) == 0)
            return true;
        else
            e = errno;
    }
    std::remove(temp.c_str());
    return fail(e == EEXIST ? "exists already (a new disk never replaces a file)" : std::strerror(e ? e : EIO));
}
