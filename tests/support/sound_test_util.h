// Shared fixtures of the sound tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/ini.h"
#include "support/test_util.h"

namespace soundtest {

// An empty INI file in a temporary folder.
using testutil::TempIni;

// Copies the entries of one section into another file, leaving out one key.
inline void CopySection(const cIni& from, const char* section, cIni& to, const std::string& skip = "") {
    bool in = false;
    for (const auto& line : from.Lines()) {
        if (line.kind == cIni::Kind::Section)
            in = line.name == section;
        else if (in && line.kind == cIni::Kind::Entry && line.name != skip)
            to.PutValue(section, nullptr, line.name.c_str(), line.value);
    }
}

// Frequency of a periodic signal from its rising crossings of the mean, with the crossing
// instants interpolated between samples. 0 when fewer than two crossings.
inline double MeasureFrequency(const std::vector<int>& s, int rate) {
    if (s.size() < 2) return 0.0;
    double mean = 0;
    for (int v : s) mean += v;
    mean /= static_cast<double>(s.size());
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); i++) {
        const double a = s[i - 1] - mean, b = s[i] - mean;
        if (a < 0 && b >= 0) {
            const double t = static_cast<double>(i - 1) + (-a) / (b - a);
            if (crossings == 0) first = t;
            last = t;
            crossings++;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * rate / (last - first);
}

}  // namespace soundtest
