/*
 * Decides what a file is from its name and, failing that, from its content. ClassifyDroppedFile
 * settles the state and replay extensions first, then asks ClassifyMediaFile, and tries its
 * remaining extensions only when that refuses.
 */
#include "emulation/mediafile.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/pathutil.h"
#include "disk/d88.h"
#include "tape/tapeimage.h"

namespace {

std::string LowerExtension(const std::string& path) {
    const std::string name = FileNamePart(path);
    const size_t dot = name.rfind('.');
    // A name that only starts with a dot, such as ".cas", has no extension.
    if (dot == std::string::npos || dot == 0) return std::string();
    // The dot stays in the result: "Game.P6T" gives ".p6t".
    std::string ext = name.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

MediaFile ClassifyMediaFile(const std::string& path) {
    const std::string ext = LowerExtension(path);
    for (const char* tape : {".p6t", ".cas", ".p6", ".wav"})
        if (ext == tape) return {MediaKind::Tape, std::string()};
    if (ext == ".d88") return {MediaKind::Disk, std::string()};

    // With an error code the check does not throw; a missing path or a directory is simply
    // refused.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {MediaKind::Refused, "cannot open " + path};
    if (HasP6TFooter(path) || HasWavHeader(path)) return {MediaKind::Tape, std::string()};
    if (cD88::HasD88Header(path)) return {MediaKind::Disk, std::string()};
    return {MediaKind::Refused,
            "not a file HARUNOKI can mount (a tape image .p6t .cas .p6, a .wav recording or a .d88 disk image): " +
                path};
}

MediaFile ClassifyDroppedFile(const std::string& path) {
    const std::string extension = LowerExtension(path);
    if (extension == ".dds") return {MediaKind::State, std::string()};
    if (extension == ".ddr") return {MediaKind::Replay, std::string()};
    // Content wins over the extensions below: a .bin file with a WAV header is a tape, not an
    // extension ROM.
    MediaFile media = ClassifyMediaFile(path);
    if (media.kind != MediaKind::Refused) return media;
    const std::string ext = LowerExtension(path);
    std::error_code ec;
    // A file that cannot be opened keeps its "cannot open" message even if it ends in .rom or
    // .txt.
    if (!std::filesystem::is_regular_file(path, ec)) return media;
    if (ext == ".rom" || ext == ".bin") return {MediaKind::ExtRom, std::string()};
    if (ext == ".txt" || ext == ".bas") return {MediaKind::Text, std::string()};
    return media;
}
