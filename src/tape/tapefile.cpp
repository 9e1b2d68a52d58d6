/*
 * Loads a whole tape image into memory under a size limit, and saves one through a temporary file
 * renamed over the target. A failed load leaves the output empty and gives a reason.
 */
#include "tape/tapefile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/regularfile.h"

bool ReadTapeFile(const std::string& path, std::size_t max_size, std::vector<BYTE>& out, std::string& why) {
    out.clear();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        why = "not a file: " + path;
        return false;
    }
    FileReadStatus status;
    std::FILE* f = OpenRegularFile(path, &status);
    if (!f) {
        why = (status == FileReadStatus::NotRegular ? "not a file: " : "cannot open the tape image: ") + path;
        return false;
    }
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (!ok) {
        why = "cannot read the tape image: " + path;
    } else if (static_cast<unsigned long>(size) > max_size) {
        why = "the tape image is too large (" + std::to_string(size) + " bytes): " + path;
        ok = false;
    } else {
        // Memory is claimed only once the size has passed the limit. An empty file reads zero
        // bytes and counts as success.
        out.resize(static_cast<std::size_t>(size));
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
        if (!ok) {
            why = "cannot read the tape image: " + path;
            out.clear();
        }
    }
    std::fclose(f);
    return ok;
}

bool WriteTapeFileAtomically(const std::string& path, const std::vector<BYTE>& bytes) {
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The calls stand left of && ok so that they run even after a failed write; otherwise the file
    // would stay open.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        // This reuses ec, but the result is already settled as a failure.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}
