#include "tapeconvert.h"

#include <cstdio>
#include <vector>

#include "base/pathutil.h"
#include "tape/fskencoder.h"
#include "tape/p6tblocks.h"
#include "tape/tapewav.h"

namespace {

void PrintLines(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::printf("harunoki-run: %s\n", text.substr(at, end - at).c_str());
        at = end + 1;
    }
}

}  // namespace

int ConvertTapeToP6T(const std::string& wav, const std::string& p6t) {
    std::vector<TapeBlock> blocks;
    TapeDecodeReport report;
    if (!DecodeTapeWav(wav, blocks, report)) {
        std::fprintf(stderr, "harunoki-run: %s: %s\n", wav.c_str(), report.error.c_str());
        return 1;
    }
    PrintLines(wav + ": " + FormatTapeDecodeReport(report, blocks));
    std::string name = FileNamePart(wav);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    std::string error;
    if (!WriteP6TBlocks(p6t, blocks, report.baud, name, error)) {
        std::fprintf(stderr, "harunoki-run: %s\n", error.c_str());
        return 1;
    }
    std::printf("harunoki-run: wrote %s\n", p6t.c_str());
    return 0;
}

int ConvertP6TToWav(const std::string& image, const std::string& wav) {
    std::vector<TapeBlock> blocks;
    int baud = 1200;
    std::string error;
    if (!ReadP6TBlocks(image, blocks, baud, error)) {
        std::fprintf(stderr, "harunoki-run: %s\n", error.c_str());
        return 1;
    }
    FskEncodeOptions options;
    options.baud = baud;
    if (!WriteTapeWav(wav, blocks, options, error)) {
        std::fprintf(stderr, "harunoki-run: %s\n", error.c_str());
        return 1;
    }
    std::printf("harunoki-run: wrote %s (%zu block(s), %d baud, %d Hz)\n", wav.c_str(), blocks.size(), baud,
                options.rate);
    return 0;
}
