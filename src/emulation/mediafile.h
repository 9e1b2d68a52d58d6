// What a file named on the command line is, so start-up knows where to mount it.
#pragma once

#include <string>

enum class MediaKind {
    Tape,     // a tape image or a cassette recording for the tape reader
    Disk,     // a D88 disk image for the drives
    State,    // a save state (.dds; dropped files only)
    Replay,   // a replay (.ddr; dropped files only)
    ExtRom,   // an extension ROM image (dropped files only)
    Text,     // a text file to type in (dropped files only)
    Refused,  // nothing this machine can mount
};

struct MediaFile {
    MediaKind kind = MediaKind::Refused;
    std::string message;  // why a file is refused
};

// By extension first (.p6t .cas .p6 .wav, .d88, any case), else by content (a P6T footer, a
// RIFF/WAVE header or a D88 header whose disk size is the file's). A file with a known
// extension is not opened here: mounting it reports what is wrong with it.
MediaFile ClassifyMediaFile(const std::string& path);

// A file dropped on the window: a save state (.dds) or replay (.ddr), what ClassifyMediaFile
// says, and besides an extension ROM (.rom .bin) or a text file to type in (.txt .bas).
MediaFile ClassifyDroppedFile(const std::string& path);
