// A small reader of AVI files for the tests: walks the RIFF structure, checks that every
// chunk lies inside its list, and collects the headers, the "movi" chunks and the index.
// Also an RLE8 decoder, so that compressed frames can be compared with their picture.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace avitest {

struct Chunk {
    std::string code;
    uint32_t size = 0;
    size_t data = 0;  // file offset of the payload
    int part = 0;     // the RIFF list it is in: 0 the "AVI " list, 1... the "AVIX" lists
};

// An OpenDML index: a super index ("indx", entries of offset, size, duration) or the index
// chunk of one part ("ix##": base offset and entries of offset, size).
struct OdmlIndex {
    uint16_t longs_per_entry = 0;
    uint8_t sub_type = 0, type = 0;
    std::string chunk_id;
    uint64_t base = 0;
    std::vector<uint64_t> offsets;   // super: index chunk offsets; chunks: data offsets + base
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> durations;  // super only
};

struct IndexEntry {
    std::string code;
    uint32_t flags = 0, offset = 0, size = 0;
};

struct Stream {
    std::vector<uint32_t> strh;  // 16 dwords
    std::vector<uint8_t> strf;
    bool has_indx = false;
    OdmlIndex indx;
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
    size_t movi_code = 0;  // file offset of the first "movi"
    uint32_t movi_size = 0;
    std::vector<Chunk> movi;
    bool has_idx1 = false;
    std::vector<IndexEntry> index;
    int parts = 0;                     // RIFF lists
    bool has_dmlh = false;
    uint32_t dmlh_frames = 0;
    std::map<size_t, OdmlIndex> ix;    // index chunks by file offset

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

inline OdmlIndex ReadOdmlIndex(const AviFile& f, size_t data, uint32_t size) {
    OdmlIndex x;
    if (size < 24) return x;
    x.longs_per_entry = f.U16(data);
    x.sub_type = f.bytes[data + 2];
    x.type = f.bytes[data + 3];
    const uint32_t n = f.U32(data + 4);
    x.chunk_id = f.Code(data + 8);
    x.base = f.U32(data + 12) | uint64_t(f.U32(data + 16)) << 32;
    const uint32_t entry = x.type == 0 ? 16 : 8;
    for (uint32_t i = 0; i < n && 24 + uint64_t(i + 1) * entry <= size; ++i) {
        const size_t at = data + 24 + size_t(i) * entry;
        if (x.type == 0) {
            x.offsets.push_back(f.U32(at) | uint64_t(f.U32(at + 4)) << 32);
            x.sizes.push_back(f.U32(at + 8));
            x.durations.push_back(f.U32(at + 12));
        } else {
            x.offsets.push_back(x.base + f.U32(at));
            x.sizes.push_back(f.U32(at + 4));
        }
    }
    return x;
}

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
            if (type == "movi" && f.parts == 1) {  // the first part's list
                f.movi_code = data;
                f.movi_size = size;
            }
            if (type == "strl") f.streams.emplace_back();
            Stream* s = type == "strl" ? &f.streams.back() : stream;
            if (!Walk(f, data + 4, data + size, type, s)) return false;
        } else if (list == "movi" && code.compare(0, 2, "ix") == 0) {
            f.ix[at] = ReadOdmlIndex(f, data, size);
        } else if (list == "movi") {
            f.movi.push_back({code, size, data, f.parts - 1});
        } else if (code == "indx" && stream) {
            stream->has_indx = true;
            stream->indx = ReadOdmlIndex(f, data, size);
        } else if (code == "dmlh" && size >= 4) {
            f.has_dmlh = true;
            f.dmlh_frames = f.U32(data);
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
    // The first RIFF list, then any number of "AVIX" lists to the end of the file.
    size_t at = 0;
    while (at < f.bytes.size()) {
        if (f.bytes.size() - at < 12 || f.Code(at) != "RIFF" || f.Code(at + 8) != (f.parts ? "AVIX" : "AVI ")) {
            f.error = "no RIFF list at " + std::to_string(at);
            return f;
        }
        const uint32_t size = f.U32(at + 4);
        if (size < 4 || size > f.bytes.size() - at - 8) {
            f.error = "the RIFF list at " + std::to_string(at) + " runs past the end of the file";
            return f;
        }
        ++f.parts;
        if (!detail::Walk(f, at + 12, at + 8 + size, "RIFF", nullptr)) return f;
        at += 8 + size + (size & 1);
    }
    if (at != f.bytes.size()) f.error = "the last RIFF list's padding runs past the end of the file";
    return f;
}

// The faults of the index against the "movi" list: one entry per chunk in file order, with
// its code, the key-frame flag, the offset from the "movi" code and the size.
// Only the chunks of the first RIFF list are in idx1.
inline std::string IndexFaults(const AviFile& f) {
    size_t chunks = 0;
    while (chunks < f.movi.size() && f.movi[chunks].part == 0) ++chunks;
    if (f.index.size() != chunks)
        return std::to_string(f.index.size()) + " index entries for " + std::to_string(chunks) + " chunks";
    for (size_t i = 0; i < f.index.size(); ++i) {
        const IndexEntry& e = f.index[i];
        const Chunk& c = f.movi[i];
        if (e.code != c.code || e.flags != 0x10 || e.size != c.size || f.movi_code + e.offset + 8 != c.data)
            return "index entry " + std::to_string(i) + " does not match its chunk";
    }
    return "";
}

// The faults of the OpenDML indexes: each stream's super index points, part by part, at an
// index chunk of that stream, whose entries are the stream's chunks in file order (offset of
// the data, size, key frame), and the durations add up to the stream's frames or samples.
inline std::string OdmlFaults(const AviFile& f) {
    if (!f.has_dmlh) return "no OpenDML header";
    for (size_t s = 0; s < f.streams.size() && s < 2; ++s) {
        const Stream& st = f.streams[s];
        const std::string tag = "stream " + std::to_string(s) + ": ";
        if (!st.has_indx) return tag + "no super index";
        const std::string ix_code = s == 0 ? "ix00" : "ix01";
        std::vector<const Chunk*> chunks;
        for (const Chunk& c : f.movi)
            if ((s == 0) == (c.code != "01wb")) chunks.push_back(&c);
        size_t next = 0;
        uint64_t duration = 0;
        for (size_t i = 0; i < st.indx.offsets.size(); ++i) {
            const auto it = f.ix.find(st.indx.offsets[i]);
            if (it == f.ix.end() || f.Code(it->first) != ix_code) return tag + "a super index entry misses its chunk";
            if (st.indx.sizes[i] != f.U32(it->first + 4) + 8) return tag + "a super index entry has the wrong size";
            const OdmlIndex& x = it->second;
            if (x.type != 1 || x.longs_per_entry != 2) return tag + "not an index of chunks";
            for (size_t e = 0; e < x.offsets.size(); ++e, ++next) {
                if (next >= chunks.size()) return tag + "more index entries than chunks";
                if (x.offsets[e] != chunks[next]->data || x.sizes[e] != chunks[next]->size)
                    return tag + "index entry " + std::to_string(next) + " does not match its chunk";
                if (x.chunk_id != chunks[next]->code) return tag + "an index chunk of the wrong stream";
            }
            duration += st.indx.durations[i];
        }
        if (next != chunks.size()) return tag + "chunks missing from the index";
        const uint64_t expected = s == 0 ? chunks.size() : [&] {
            uint64_t n = 0;
            for (const Chunk* c : chunks) n += c->size / 2;
            return n;
        }();
        if (duration != expected) return tag + "the durations do not add up";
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
