/*
 * Turns a file path into a filled tape image by choosing between two readers. ReadTapeImage asks
 * IsTapeRecording first: a recording goes through ReadRecording, which decodes the sound to
 * blocks, logs the result and hands the blocks to the image, while other files go straight to the
 * image's own reader. Both routes report failure through why. The header and footer probes open
 * and close the file themselves, so they can be called in any order.
 */
#include "tape/tapeimage.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/pathutil.h"
#include "tape/p6t.h"
#include "tape/p6tfooter.h"
#include "tape/tapewav.h"

namespace {

bool HasWavExtension(const std::string& path) {
    const std::string name = FileNamePart(path);
    // Without this guard size() - 4 would wrap round for short names. A file called just ".wav"
    // still counts.
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".wav";
}

std::string StemOf(const std::string& path) {
    std::string name = FileNamePart(path);
    // Only the last extension goes: "a.b.wav" gives "a.b". A dot in first place is kept, so ".wav"
    // does not become an empty name.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

bool ReadRecording(const std::string& path, cP6T& image, std::string& why) {
    std::vector<TapeBlock> blocks;
    TapeDecodeReport report;
    if (!DecodeTapeWav(path, blocks, report)) {
        why = report.error;
        // A recording that opened but gave no byte: say so in the same terms as a decoded one.
        if (report.rate > 0) why += " (0 bytes, " + std::to_string(report.doubtful) + " doubtful)";
        std::fprintf(stderr, "tape recording %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    std::fprintf(stderr, "tape recording %s: %zu block(s), %zu bytes, %d doubtful, %d baud\n", path.c_str(),
                 blocks.size(), report.bytes, report.doubtful, report.baud);
    // At most five doubtful bytes are logged; the summary line above carries the full count.
    for (size_t i = 0; i < report.doubtful_at.size() && i < 5; ++i) {
        const DoubtfulByte& d = report.doubtful_at[i];
        std::fprintf(stderr, "tape recording %s: doubtful byte %zu of block %d at %.3f s\n", path.c_str(), d.index,
                     d.block + 1, report.rate > 0 ? double(d.sample) / report.rate : 0.0);
    }
    if (!image.ReadBlocks(blocks, StemOf(path))) {
        why = image.GetReadError();
        return false;
    }
    return true;
}

}  // namespace

bool HasWavHeader(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[12] = {};
    const bool whole = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    return whole && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

bool HasP6TFooter(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool found = false;
    BYTE tail[p6t::kTailSize] = {};
    char signature[2] = {};
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size >= p6t::kTailSize && std::fseek(f, size - p6t::kTailSize, SEEK_SET) == 0 &&
            std::fread(tail, 1, sizeof tail, f) == sizeof tail) {
            // The offset is stored low byte first: 34 12 00 00 means 0x1234.
            const unsigned long footer =
                static_cast<unsigned long>(tail[0]) | static_cast<unsigned long>(tail[1]) << 8 |
                static_cast<unsigned long>(tail[2]) << 16 | static_cast<unsigned long>(tail[3]) << 24;
            // Both signature bytes must lie inside the file: with 100 bytes, 98 is the last offset
            // accepted.
            found = footer + 2 <= static_cast<unsigned long>(size) &&
                    std::fseek(f, static_cast<long>(footer), SEEK_SET) == 0 && std::fread(signature, 1, 2, f) == 2 &&
                    signature[0] == 'P' && signature[1] == '6';
        }
    }
    std::fclose(f);
    return found;
}

// The extension alone decides for .wav names, without opening the file, so such a file is never
// tried as a P6T image.
bool IsTapeRecording(const std::string& path) { return HasWavExtension(path) || HasWavHeader(path); }

bool ReadTapeImage(const std::string& path, cP6T& image, std::string& why) {
    if (IsTapeRecording(path)) return ReadRecording(path, image, why);
    if (image.Readf(path)) return true;
    why = image.GetReadError();
    return false;
}
