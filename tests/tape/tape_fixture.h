// Small P6T files for the tape device tests.
#pragma once

#include <string>
#include <vector>

#include "support/test_util.h"
#include "tape/p6tfooter.h"

namespace tapefixture {

// One block of data with the given silence and pilot, and optional automatic start data.
inline std::vector<uint8_t> P6TFile(const std::vector<uint8_t>& data, int silence_ms, int pilot_ms) {
    P6TFooter footer;
    P6TFooterEntry entry;
    entry.silence_ms = static_cast<WORD>(silence_ms);
    entry.pilot_ms = static_cast<WORD>(pilot_ms);
    entry.size = static_cast<DWORD>(data.size());
    footer.entries.push_back(entry);
    std::vector<uint8_t> file = data;
    const std::vector<BYTE> tail = EncodeP6TFooter(footer, static_cast<DWORD>(data.size()));
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

}  // namespace tapefixture
