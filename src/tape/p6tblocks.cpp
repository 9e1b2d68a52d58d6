/*
 * Converts between a list of tape blocks and a P6T file, holding the whole file in memory either
 * way. Writing grows the data and the footer side by side, then puts both into a temporary file
 * that replaces the target on commit. Reading looks for a footer first and falls back to one raw
 * block when none is recognised.
 */
#include "tape/p6tblocks.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "base/pathutil.h"
#include "tape/replacefile.h"

namespace {

constexpr size_t kEntrySize = 33, kNameSize = 16;

void PutLE(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Does no range check of its own: callers keep at + bytes inside the string. The cast to uint8_t
// stops a byte such as 0xFF from being sign-extended over the higher ones.
uint32_t GetLE(const std::string& in, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(static_cast<uint8_t>(in[at + static_cast<size_t>(i)])) << (8 * i);
    return v;
}

// Saturates instead of wrapping in the 16-bit field: 70000 ms is stored as 65535, a negative time
// as 0.
uint32_t Ms(int ms) { return static_cast<uint32_t>(std::clamp(ms, 0, 0xFFFF)); }

// The entries of a P6T footer; false when the file is no P6T.
bool ParseP6T(const std::string& file, std::vector<TapeBlock>& blocks, int& baud) {
    if (file.size() < 4) return false;
    const size_t footer = GetLE(file, file.size() - 4, 4);
    // The order matters: the first test keeps the subtraction in the second from wrapping, and the
    // second guarantees the 11 fixed bytes that the reads below rely on.
    if (footer > file.size() - 4 || file.size() - 4 - footer < 11 || file.compare(footer, 2, "P6") != 0) return false;
    const size_t end = file.size() - 4;
    size_t at = footer + 7;
    at += 2 + GetLE(file, at, 2);  // the start command
    if (at + 2 > end) return false;
    at += 2 + GetLE(file, at, 2);  // extension data
    baud = 1200;
    // The entry count in the footer is not consulted. Entries run until fewer than 33 bytes remain
    // before the trailing offset or "TI" is absent, so lists longer than 255 are read whole.
    for (bool first = true; at + kEntrySize <= end && file.compare(at, 2, "TI") == 0; at += kEntrySize, first = false) {
        if (first) baud = GetLE(file, at + 19, 2) == 600 ? 600 : 1200;
        const size_t offset = GetLE(file, at + 25, 4), size = GetLE(file, at + 29, 4);
        TapeBlock b{{}, int(GetLE(file, at + 21, 2)), int(GetLE(file, at + 23, 2))};
        // With offset 90 and size 50 in a 100-byte file, 10 bytes are taken. An offset past the
        // end still yields a block, with its times but no data.
        if (offset < file.size()) {
            const size_t n = std::min(size, file.size() - offset);
            b.data.assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                          file.begin() + static_cast<std::ptrdiff_t>(offset + n));
        }
        blocks.push_back(std::move(b));
    }
    return true;
}

}  // namespace

bool WriteP6TBlocks(const std::string& path, const std::vector<TapeBlock>& blocks, int baud, const std::string& name,
                    std::string& error) {
    std::string data, footer = "P6";
    PutLE(footer, 2, 1);  // version
    PutLE(footer, static_cast<uint32_t>(std::min<size_t>(blocks.size(), 0xFF)), 1);
    PutLE(footer, 0, 1);  // no automatic start
    PutLE(footer, 1, 1);  // BASIC mode
    PutLE(footer, 1, 1);  // pages
    PutLE(footer, 0, 2);  // start command
    PutLE(footer, 0, 2);  // extension data
    std::string padded = name.substr(0, kNameSize);
    padded.resize(kNameSize, '\0');
    for (size_t i = 0; i < blocks.size(); ++i) {
        footer += "TI";
        PutLE(footer, static_cast<uint32_t>(i & 0xFF), 1);
        footer += padded;
        PutLE(footer, baud == 600 ? 600 : 1200, 2);
        PutLE(footer, Ms(blocks[i].silence_ms), 2);
        PutLE(footer, Ms(blocks[i].pilot_ms), 2);
        // The offset is taken before this block's bytes are appended: blocks of 100 and 50 bytes
        // get offsets 0 and 100, and the footer lands at 150.
        PutLE(footer, static_cast<uint32_t>(data.size()), 4);
        PutLE(footer, static_cast<uint32_t>(blocks[i].data.size()), 4);
        data.append(blocks[i].data.begin(), blocks[i].data.end());
    }
    if (data.size() > 0x7FFFFFFF) {
        error = "too much data for a P6T file";
        return false;
    }
    const uint32_t footer_at = static_cast<uint32_t>(data.size());
    ReplaceFile target(path);
    bool ok = !target.TempPath().empty();
    if (ok) {
        std::ofstream f(target.TempPath(), std::ios::binary | std::ios::trunc);
        PutLE(footer, footer_at, 4);
        f.write(data.data(), static_cast<std::streamsize>(data.size()));
        f.write(footer.data(), static_cast<std::streamsize>(footer.size()));
        // Closing flushes the stream, so a late write error shows in good() before Commit can
        // replace the old file.
        f.close();
        ok = f.good() && target.Commit();
    }
    if (!ok) error = "cannot write " + path;
    return ok;
}

bool ReadP6TBlocks(const std::string& path, std::vector<TapeBlock>& blocks, int& baud, std::string& error) {
    blocks.clear();
    std::ifstream f(ToHostEncoding(path), std::ios::binary);
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    const std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!ParseP6T(file, blocks, baud)) {
        blocks = {TapeBlock{std::vector<uint8_t>(file.begin(), file.end()), 3400, 6800}};
        baud = 1200;
    }
    size_t bytes = 0;
    for (const TapeBlock& b : blocks) bytes += b.data.size();
    // Covers both paths: an empty raw file, and a recognised P6T whose entries yield no bytes,
    // which is not retried as raw.
    if (bytes == 0) {
        blocks.clear();
        error = path + " holds no tape data";
        return false;
    }
    return true;
}
