/*
 * Converts cassette recordings to tape images and back, without an emulated machine. Both ways the
 * data passes through a vector of TapeBlock: the WAV decoder fills it for cP6T to store, or the
 * groups of a cP6T are flattened into it for the encoder. The converters return the exit code of
 * the program, 0 or 1, and explain a failure on stderr.
 */
#include "tapeconvert.h"

#include <cstdio>
#include <vector>

#include "base/pathutil.h"
#include "tape/fskencoder.h"
#include "tape/p6t.h"
#include "tape/tapewav.h"

namespace {

// A newline at the end adds no empty line, one in the middle does: "a\n\nb\n" prints a, an empty
// line and b.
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
    // Cuts the last extension alone, "game.side1.wav" to "game.side1"; dot > 0 keeps a name such
    // as ".wav" from becoming empty.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    cP6T image;
    if (!image.ReadBlocks(blocks, name)) {
        std::fprintf(stderr, "harunoki-run: %s: %s\n", wav.c_str(), image.GetReadError().c_str());
        return 1;
    }
    if (!image.WriteP6T(p6t)) {
        std::fprintf(stderr, "harunoki-run: cannot write %s\n", p6t.c_str());
        return 1;
    }
    std::printf("harunoki-run: wrote %s\n", p6t.c_str());
    return 0;
}

int ConvertP6TToWav(const std::string& image, const std::string& wav) {
    cP6T tape;
    if (!tape.Readf(image)) {
        std::fprintf(stderr, "harunoki-run: %s\n", tape.GetReadError().c_str());
        return 1;
    }
    std::vector<TapeBlock> blocks;
    // The groups are lost in the flat list, so each block carries the baud of its own.
    for (int g = 0; g < tape.GetGroupCount(); ++g)
        for (const cP6T::Block& b : tape.GetGroup(g).blocks)
            blocks.push_back({b.data, b.silence_ms, b.pilot_ms, tape.GetGroup(g).baud});
    // The recording runs at one speed throughout: the first group's.
    const int baud = blocks.front().baud;
    FskEncodeOptions options;
    options.baud = baud;
    std::string error;
    if (!WriteTapeWav(wav, blocks, options, error)) {
        std::fprintf(stderr, "harunoki-run: %s\n", error.c_str());
        return 1;
    }
    std::printf("harunoki-run: wrote %s (%zu block(s), %d baud, %d Hz)\n", wav.c_str(), blocks.size(), baud,
                options.rate);
    return 0;
}
