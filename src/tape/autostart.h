// The text a tape's automatic start types: the answers to the BASIC start-up questions for
// the model, then the image's start command. Pauses are 17H N (N frames), 0DH is Return, 0AH
// Return and wait for the cassette relay to open.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "base/types.h"

struct AutoStartRequest {
    int model = 60;                 // 60, 62, 64, 66 or 68
    int basic_mode = 1;             // 1..5
    int pages = 1;                  // page count
    std::span<const BYTE> command;  // typed after the answers
    // The mode answer is followed by a Return of its own when a disk BASIC asks for the
    // number of files: on the mkII when the machine has a drive, on the 6601 when drive 1
    // holds a disk.
    bool has_drives = false;
    bool drive1_loaded = false;
};

// The composed text, at most AutoStartCapacity bytes and ending before its first 00H. A start
// command that does not fit is cut before the pair (17H N, 14H c) or byte it would split, and
// truncated is set.
constexpr std::size_t AutoStartCapacity = 268;
std::vector<BYTE> ComposeAutoStart(const AutoStartRequest& request, bool* truncated = nullptr);
