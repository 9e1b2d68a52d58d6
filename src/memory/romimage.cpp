/*
 * Creates the memory device's buffers, filling each one and, for entries with a file, reading and
 * checking the ROM image. LoadRomImage drives the rest: FindRomFile resolves the name, RomCrc32
 * checks the contents and the detail helpers word the message passed to Error::SetError. On
 * failure the buffer is left empty, so a partly read image never reaches the caller.
 */
#include "memory/romimage.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "base/error.h"
#include "base/pathutil.h"
#include "base/regularfile.h"
#include "memory/memblock.h"

std::string RomFileDetail(const std::string& path) { return "ファイル: " + path; }

// found is the number of bytes actually read, or 0 when the path is not a regular file.
std::string RomSizeDetail(const std::string& path, size_t found, size_t expected) {
    return RomFileDetail(path) + " (" + std::to_string(found) + " バイト、必要なサイズ " + std::to_string(expected) +
           " バイト)";
}

DWORD RomCrc32(const BYTE* data, size_t size) {
    // With a null buffer zlib returns its starting value, which is also the result for size 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes the length as uInt; feed large buffers in pieces.
    while (size > 0) {
        const uInt n = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        crc = crc32(crc, data, n);
        data += n;
        size -= n;
    }
    return static_cast<DWORD>(crc);
}

// The exact name wins. Otherwise the first match in directory order is taken, and that order is
// unspecified if several names differ only in case.
std::string FindRomFile(const std::string& folder, const std::string& name) {
    std::string dir = folder;
    AddTrailingDelimiter(dir);
    const std::string exact = dir + name;
    std::error_code ec;
    if (std::filesystem::exists(ToHostEncoding(exact), ec)) return exact;

    std::filesystem::directory_iterator it(ToHostEncoding(dir), ec);
    // A folder that cannot be listed counts as having no such file.
    if (ec) return {};
    for (const auto& entry : it) {
        const std::string entry_name = entry.path().filename().string();
        if (StrCmpNoCase(entry_name.c_str(), name.c_str()) == 0) return dir + entry_name;
    }
    return {};
}

bool LoadRomImage(std::vector<BYTE>& buf, const RomInfo& info, const std::string& folder, bool check_crc) {
    buf.clear();
    try {
        // At least one full MemBlock page, so a block over a smaller image still reads inside the
        // buffer. Bytes beyond info.size stay 0, not the fill value.
        buf.assign(std::max<size_t>(info.size, MemBlock::Size), 0);
    } catch (const std::bad_alloc&) {
        buf = std::vector<BYTE>();
        Error::SetError(Error::ErrMemory);
        return false;
    } catch (const std::length_error&) {
        buf = std::vector<BYTE>();
        Error::SetError(Error::ErrMemory);
        return false;
    }
    std::fill_n(buf.begin(), info.size, info.fill);
    if (!info.file) return true;

    Error::Errno err = Error::ErrNone;
    std::string detail;
    const std::string path = FindRomFile(folder, info.file);
    // Starts as CannotOpen so that an empty path, which skips the open call, falls through to the
    // missing-file cases.
    FileReadStatus status = FileReadStatus::CannotOpen;
    FILE* fp = path.empty() ? nullptr : OpenRegularFile(ToHostEncoding(path), &status);
    if (status == FileReadStatus::NotRegular) {
        // A FIFO, device or folder under the image's name holds no image of a size: nothing is
        // read from it.
        err = Error::ErrRomSize;
        detail = RomSizeDetail(path, 0, info.size);
    } else if (fp) {
        const size_t got = std::fread(buf.data(), 1, info.size, fp);
        std::fclose(fp);
        if (got < info.size) {
            err = Error::ErrRomSize;
            detail = RomSizeDetail(path, got, info.size);
        } else if (check_crc && info.crc && RomCrc32(buf.data(), info.size) != info.crc) {
            err = Error::ErrRomCrc;
            detail = RomFileDetail(path);
        }
    } else if (info.crc) {
        // A nonzero CRC marks the image as required, even when check_crc is off.
        err = Error::ErrRomMissing;
        std::string expected = folder;
        AddTrailingDelimiter(expected);
        detail = RomFileDetail(path.empty() ? expected + info.file : path);
    } else {
        // An optional image may be absent: the filled buffer stands in for it.
        return true;
    }

    if (err != Error::ErrNone) {
        Error::SetError(err, detail);
        // Assigning a new vector also gives up the storage, which clear() would keep.
        buf = std::vector<BYTE>();
        return false;
    }
    return true;
}
