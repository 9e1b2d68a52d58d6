#include "tape/tapeimage.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/pathutil.h"
#include "tape/p6t.h"
#include "tape/tapewav.h"

namespace {

bool HasWavExtension(const std::string& path) {
    const std::string name = FileNamePart(path);
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".wav";
}

bool HasWavHeader(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[12] = {};
    const bool whole = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    return whole && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

std::string StemOf(const std::string& path) {
    std::string name = FileNamePart(path);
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

bool IsTapeRecording(const std::string& path) { return HasWavExtension(path) || HasWavHeader(path); }

bool ReadTapeImage(const std::string& path, cP6T& image, std::string& why) {
    if (IsTapeRecording(path)) return ReadRecording(path, image, why);
    if (image.Readf(path)) return true;
    why = image.GetReadError();
    return false;
}
