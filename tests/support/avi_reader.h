// A small reader of AVI files for the tests: walks the RIFF structure, checks that every
// chunk lies inside its list, and collects the headers, the "movi" chunks and the index.
// Also an RLE8 decoder, so that compressed frames can be compared with their picture.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace avitest {

struct Chunk {
    std::string code;
    uint32_t size = 0;
    size_t data = 0;  // file offset of the payload
};

struct IndexEntry {
    std::string code;
    uint32_t flags = 0, offset = 0, size = 0;
};

struct Stream {
    std::vector<uint32_t> strh;  // 16 dwords
    std::vector<uint8_t> strf;
    std::string Type() const { return FourCC(strh.empty() ? 0 : strh[0]); }
    std::string Handler() const { return FourCC(strh.size() < 2 ? 0 : strh[1]); }
    static std::string FourCC(uint32_t v) {
        std::string s(4, ' ');
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
        return s;
    }
};

struct AviFile {
    std::string error;  // the first structural fault; empty for a sound file
    std::vector<uint8_t> bytes;
    uint32_t riff_size = 0;
    std::vector<uint32_t> avih;  // 14 dwords
    std::vector<Stream> streams;
    size_t movi_code = 0;  // file offset of "movi"
    uint32_t movi_size = 0;
    std::vector<Chunk> movi;
    bool has_idx1 = false;
    std::vector<IndexEntry> index;

    uint32_t U32(size_t at) const {
        return bytes[at] | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
    }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
    std::string Code(size_t at) const { return std::string(reinterpret_cast<const char*>(&bytes[at]), 4); }
    const uint8_t* Data(const Chunk& c) const { return bytes.data() + c.data; }
    int CountChunks(const std::string& code) const {
        int n = 0;
        for (const Chunk& c : movi) n += c.code == code;
        return n;
    }
};

namespace detail {

inline bool Walk(AviFile& f, size_t begin, size_t end, const std::string& list, Stream* stream) {
    size_t at = begin;
    while (at < end) {
        if (end - at < 8) {
            f.error = "a chunk header runs past the end of " + list;
            return false;
        }
        const std::string code = f.Code(at);
        const uint32_t size = f.U32(at + 4);
        const size_t data = at + 8;
        if (size > end - data) {
            f.error = "chunk " + code + " at " + std::to_string(at) + " runs past the end of " + list;
            return false;
        }
        if (code == "LIST") {
            if (size < 4) {
                f.error = "a LIST without its type";
                return false;
            }
            const std::string type = f.Code(data);
            if (type == "movi") {
                f.movi_code = data;
                f.movi_size = size;
            }
            if (type == "strl") f.streams.emplace_back();
            Stream* s = type == "strl" ? &f.streams.back() : stream;
            if (!Walk(f, data + 4, data + size, type, s)) return false;
        } else if (list == "movi") {
            f.movi.push_back({code, size, data});
        } else if (code == "avih") {
            for (uint32_t i = 0; i + 4 <= size; i += 4) f.avih.push_back(f.U32(data + i));
        } else if (code == "strh" && stream) {
            for (uint32_t i = 0; i + 4 <= size; i += 4) stream->strh.push_back(f.U32(data + i));
        } else if (code == "strf" && stream) {
            stream->strf.assign(f.bytes.begin() + data, f.bytes.begin() + data + size);
        } else if (code == "idx1") {
            f.has_idx1 = true;
            if (size % 16) {
                f.error = "idx1 size is not a multiple of 16";
                return false;
            }
            for (uint32_t i = 0; i < size; i += 16)
                f.index.push_back({f.Code(data + i), f.U32(data + i + 4), f.U32(data + i + 8), f.U32(data + i + 12)});
        }
        at = data + size + (size & 1);
    }
    if (at != end) {
        f.error = "the padding of the last chunk of " + list + " runs past its end";
        return false;
    }
    return true;
}

}  // namespace detail

inline AviFile ReadAvi(std::vector<uint8_t> bytes) {
    AviFile f;
    f.bytes = std::move(bytes);
    if (f.bytes.size() < 12 || f.Code(0) != "RIFF" || f.Code(8) != "AVI ") {
        f.error = "not a RIFF AVI file";
        return f;
    }
    f.riff_size = f.U32(4);
    if (uint64_t(f.riff_size) + 8 != f.bytes.size()) {
        f.error = "the RIFF size is not the file size - 8";
        return f;
    }
    detail::Walk(f, 12, f.bytes.size(), "RIFF", nullptr);
    return f;
}

// The faults of the index against the "movi" list: one entry per chunk in file order, with
// its code, the key-frame flag, the offset from the "movi" code and the size.
inline std::string IndexFaults(const AviFile& f) {
    if (f.index.size() != f.movi.size())
        return std::to_string(f.index.size()) + " index entries for " + std::to_string(f.movi.size()) + " chunks";
    for (size_t i = 0; i < f.index.size(); ++i) {
        const IndexEntry& e = f.index[i];
        const Chunk& c = f.movi[i];
        if (e.code != c.code || e.flags != 0x10 || e.size != c.size || f.movi_code + e.offset + 8 != c.data)
            return "index entry " + std::to_string(i) + " does not match its chunk";
    }
    return "";
}

// Standard RLE8: (count, value) runs, 00 00 end of line, 00 01 end of picture, 00 02 dx dy
// delta, 00 n (n >= 3) n literal bytes padded to a word. Rows come bottom-up. Returns false
// for a stream that leaves the picture or ends without an end-of-picture mark.
inline bool DecodeRle8(const uint8_t* p, size_t n, int width, int height, std::vector<uint8_t>& out) {
    out.assign(size_t(width) * height, 0);
    int x = 0, y = 0;
    size_t i = 0;
    while (i + 1 < n) {
        const uint8_t a = p[i], b = p[i + 1];
        i += 2;
        if (a > 0) {
            if (x + a > width || y >= height) return false;
            std::memset(&out[size_t(y) * width + x], b, a);
            x += a;
        } else if (b == 0) {
            x = 0;
            ++y;
        } else if (b == 1) {
            return i == n;
        } else if (b == 2) {
            if (i + 2 > n) return false;
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {
            if (x + b > width || y >= height || i + b > n) return false;
            std::memcpy(&out[size_t(y) * width + x], p + i, b);
            x += b;
            i += b + (b & 1);
        }
    }
    return false;
}

}  // namespace avitest
