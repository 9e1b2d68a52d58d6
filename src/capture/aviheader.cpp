#include "capture/aviheader.h"

#include <cstring>

#include "capture/riffbytes.h"

namespace {

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Code(const char* four) { PutCode(out_, four); }
    void U16(uint32_t v) { PutU16(out_, v); }
    void U32(uint32_t v) { PutU32(out_, v); }
    void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }

private:
    std::vector<uint8_t>& out_;
};

// Chunk payload sizes.
constexpr uint32_t kMainHeader = 56;
constexpr uint32_t kStreamHeader = 64;
constexpr uint32_t kBitmapHeader = 40;
constexpr uint32_t kColorTable = 1024;
constexpr uint32_t kAudioFormat = 20;

constexpr uint32_t kSuperIndexHeader = 24;
constexpr uint32_t kSuperIndexEntry = 16;
constexpr uint32_t kOdmlList = 4 + 8 + 4;  // "odml", then "dmlh" with the total frames

uint32_t VideoFormatBytes(const AviFormat& f) { return kBitmapHeader + (f.depth == 8 ? kColorTable : 0); }

// Padding of the plain header: what the OpenDML header has for its additions.
uint32_t PlainJunk(const AviFormat& f) {
    const uint32_t video_list = 4 + 8 + kStreamHeader + 8 + VideoFormatBytes(f);
    const uint32_t audio_list = 4 + 8 + kStreamHeader + 8 + kAudioFormat;
    const uint32_t hdrl = 4 + 8 + kMainHeader + 8 + video_list + 8 + audio_list;
    return kAviHeaderBytes - 12 - (8 + hdrl) - 8 - 12;
}

void SuperIndex(ByteWriter& b, const char* chunk_id, const std::vector<AviSuperEntry>& entries, int capacity) {
    b.Code("indx");
    b.U32(kSuperIndexHeader + kSuperIndexEntry * static_cast<uint32_t>(capacity));
    b.U16(4);  // dwords per entry
    b.U16(0);  // sub type 0, type 0: an index of indexes
    b.U32(static_cast<uint32_t>(entries.size()));
    b.Code(chunk_id);
    b.Zeros(12);
    for (int i = 0; i < capacity; ++i) {
        const AviSuperEntry e = i < int(entries.size()) ? entries[i] : AviSuperEntry{};
        b.U32(static_cast<uint32_t>(e.offset));
        b.U32(static_cast<uint32_t>(e.offset >> 32));
        b.U32(e.size);
        b.U32(e.duration);
    }
}

}  // namespace

int AviSuperIndexCapacity(const AviFormat& f) {
    // Two super indexes and the OpenDML list in the padding, with a padding chunk of at
    // least its header left over.
    const uint32_t room = 8 + PlainJunk(f) - 2 * (8 + kSuperIndexHeader) - (8 + kOdmlList) - 8;
    return static_cast<int>(room / (2 * kSuperIndexEntry));
}

std::vector<uint8_t> BuildAviHeader(const AviFormat& f, const AviTotals& t, const AviOpenDml* odml) {
    const bool indexed = f.depth == 8;
    const uint32_t w = static_cast<uint32_t>(f.width), h = static_cast<uint32_t>(f.height);
    const uint32_t fps = f.fps > 0 ? static_cast<uint32_t>(f.fps) : 1;
    const uint32_t rate = static_cast<uint32_t>(f.sample_rate);
    const uint32_t frame_bytes = f.FrameBytes();

    const int capacity = odml ? AviSuperIndexCapacity(f) : 0;
    const uint32_t super_index = odml ? 8 + kSuperIndexHeader + kSuperIndexEntry * static_cast<uint32_t>(capacity) : 0;
    const uint32_t video_format = VideoFormatBytes(f);
    const uint32_t video_list = 4 + 8 + kStreamHeader + 8 + video_format + super_index;
    const uint32_t audio_list = 4 + 8 + kStreamHeader + 8 + kAudioFormat + super_index;
    const uint32_t odml_list = odml ? 8 + kOdmlList : 0;
    const uint32_t hdrl = 4 + 8 + kMainHeader + 8 + video_list + 8 + audio_list + odml_list;
    // Padding so that the "movi" list opens at the same place for every depth.
    const uint32_t junk = kAviHeaderBytes - 12 - (8 + hdrl) - 8 - 12;

    std::vector<uint8_t> out;
    out.reserve(kAviHeaderBytes);
    ByteWriter b(out);
    b.Code("RIFF");
    b.U32(t.riff_size);
    b.Code("AVI ");
    b.Code("LIST");
    b.U32(hdrl);
    b.Code("hdrl");

    b.Code("avih");
    b.U32(kMainHeader);
    b.U32(1000000 / fps);
    b.U32(0);                                 // max bytes per second
    b.U32(0);                                 // padding granularity
    b.U32(t.has_index ? 0x110 : 0x100);       // has index, interleaved
    b.U32(t.frames);
    b.U32(0);                                 // initial frames
    b.U32(2);                                 // streams
    b.U32(frame_bytes);
    b.U32(w);
    b.U32(h);
    b.Zeros(16);

    b.Code("LIST");
    b.U32(video_list);
    b.Code("strl");
    b.Code("strh");
    b.U32(kStreamHeader);
    b.Code("vids");
    b.Code(f.Compressed() ? "RLE " : "DIB ");
    b.U32(0);  // flags
    b.U32(0);  // priority and language
    b.U32(0);  // initial frames
    b.U32(10000);
    b.U32(fps * 10000);
    b.U32(0);  // start
    b.U32(odml ? odml->total_frames : t.frames);
    b.U32(frame_bytes);
    b.U32(0);  // quality
    b.U32(0);  // sample size
    b.U32(0);
    b.U32(0);
    b.U32(w - 1);
    b.U32(h - 1);
    b.Code("strf");
    b.U32(video_format);
    b.U32(kBitmapHeader);
    b.U32(w);
    b.U32(h);  // positive: rows bottom-up
    b.U16(1);
    b.U16(static_cast<uint32_t>(f.depth));
    b.U32(f.Compressed() ? 1 : 0);
    b.U32(frame_bytes);
    b.U32(0);
    b.U32(0);
    b.U32(indexed ? 256 : 0);
    b.U32(0);
    if (indexed) {
        for (int i = 0; i < 256; ++i) {
            const PaletteEntry c = f.palette ? f.palette[i] : PaletteEntry{0, 0, 0, 0};
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
            out.push_back(0);
        }
    }
    if (odml) SuperIndex(b, f.Compressed() ? "00dc" : "00db", odml->video, capacity);

    b.Code("LIST");
    b.U32(audio_list);
    b.Code("strl");
    b.Code("strh");
    b.U32(kStreamHeader);
    b.Code("auds");
    b.U32(1);  // handler
    b.U32(0);  // flags
    b.U32(0);  // priority and language
    b.U32(0);  // initial frames
    b.U32(2);
    b.U32(rate * 2);
    b.U32(0);  // start
    b.U32(t.samples);
    b.U32(rate / fps * 2);
    b.U32(0);  // quality
    b.U32(2);  // sample size
    b.Zeros(16);
    b.Code("strf");
    b.U32(kAudioFormat);
    b.U16(1);  // PCM
    b.U16(1);  // mono
    b.U32(rate);
    b.U32(rate * 2);
    b.U16(2);   // block align
    b.U16(16);  // bits per sample
    b.U16(0);   // extra size
    b.Zeros(2);
    if (odml) {
        SuperIndex(b, "01wb", odml->audio, capacity);
        b.Code("LIST");
        b.U32(kOdmlList);
        b.Code("odml");
        b.Code("dmlh");
        b.U32(4);
        b.U32(odml->total_frames);
    }

    b.Code("JUNK");
    b.U32(junk);
    b.Zeros(junk);

    b.Code("LIST");
    b.U32(t.movi_size);
    b.Code("movi");
    return out;
}
