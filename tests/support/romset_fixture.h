// A complete ROM set of each model in a test folder: the BASIC ROM starts with a given
// program, everything else is zero. Its CRCs are not the real ones, so machines built
// from it run with the CRC check off.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "memory/memory.h"
#include "support/test_util.h"

namespace romset {

inline void WriteSet(const std::string& folder, const RomInfo* set, int count, const std::vector<uint8_t>& program) {
    for (int i = 0; i < count; ++i) {
        if (!set[i].file) continue;
        std::vector<uint8_t> data(set[i].size, 0);
        if (std::string(set[i].file).rfind("BASICROM", 0) == 0)
            std::copy(program.begin(), program.begin() + std::min(program.size(), data.size()), data.begin());
        testutil::WriteFile(folder + "/" + set[i].file, data);
    }
}

// Writes the ROM sets of the PC-6001, the PC-6001mkII and the PC-6601 into folder.
inline void WriteAllSets(const std::string& folder, const std::vector<uint8_t>& program = {}) {
    WriteSet(folder, MEM60::rom_set, MEM60::rom_set_count, program);
    WriteSet(folder, MEM62::rom_set, MEM62::rom_set_count, program);
    WriteSet(folder, MEM66::rom_set, MEM66::rom_set_count, program);
}

}  // namespace romset
