// The P6T footer: what follows the data bytes of a P6T file and describes them.
//
// Layout (little-endian): "P6", version, entry count, automatic start flag, BASIC mode, page
// count, 2-byte length + start command, 2-byte length + extension data, then one 33-byte entry
// per data block ("TI", ID, 16-byte name, baud, silence ms, pilot ms, 4-byte offset, 4-byte
// size), and last the 4-byte offset of the footer in the file.
#pragma once

#include <array>
#include <cstdio>
#include <vector>

#include "base/types.h"

struct P6TFooterEntry {
    BYTE id = 0;
    std::array<BYTE, 16> name{};  // zero-padded, not terminated when 16 characters long
    WORD baud = 1200;
    WORD silence_ms = 0;
    WORD pilot_ms = 0;
    DWORD offset = 0;  // file offset of the block's data
    DWORD size = 0;
};

struct P6TFooter {
    BYTE version = 2;
    bool autostart = false;
    BYTE basic_mode = 1;
    BYTE page = 1;
    std::vector<BYTE> command;    // at most 65535 bytes are written
    std::vector<BYTE> extension;  // at most 65535 bytes are written
    std::vector<P6TFooterEntry> entries;
};

namespace p6t {
constexpr int kHeadSize = 11;   // the footer up to the start command, plus the extension length
constexpr int kEntrySize = 33;  // one data block entry
constexpr int kTailSize = 4;    // the footer offset at the end of the file
}  // namespace p6t

// The footer as bytes, the trailing footer offset included.
std::vector<BYTE> EncodeP6TFooter(const P6TFooter& footer, DWORD footer_offset);

// The footer the tape writer closes a saved file with: version 2, no automatic start, one
// block of data_size bytes at offset 0 with 3400 ms of silence and 3400 ms of pilot.
P6TFooter SavedTapeFooter(DWORD data_size, WORD baud);

// Appends SavedTapeFooter(data_size, baud) at the current end of an open file whose first
// data_size bytes are the data. False when a write fails.
bool WriteP6TFooter(std::FILE* file, DWORD data_size, WORD baud);
