// Tape blocks to and from P6T files, for converting recordings: every block is a data group
// of its own (block IDs 0, 1, 2, ... so that no two neighbours share one), no automatic start.
#pragma once

#include <string>
#include <vector>

#include "tape/tapeblocks.h"

// name: up to 16 characters stored in every entry; baud: 1200 or 600. The file is written
// under a temporary name and renamed when complete.
bool WriteP6TBlocks(const std::string& path, const std::vector<TapeBlock>& blocks, int baud, const std::string& name,
                    std::string& error);

// The blocks of a P6T file (entries that do not fit the file are cut to what it holds), or of
// any other file as one raw block after 3400 ms of silence and 6800 ms of carrier. baud: the
// first group's.
bool ReadP6TBlocks(const std::string& path, std::vector<TapeBlock>& blocks, int& baud, std::string& error);
