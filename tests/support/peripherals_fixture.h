// Readers of the fixture tables in fixtures/.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Both readers parse a text table line by line, skipping empty lines and those starting with '#'.
// A file that does not open or a malformed line is recorded as a non-fatal test failure, so the
// caller still gets a result.
struct KeyFixtureLine {
    int k6;
    std::string name;
    int pos;
    int code[8];
};

inline std::vector<KeyFixtureLine> ReadKeyFixture() {
    std::ifstream in(std::string(HARUNOKI_TESTS_DIR) + "/peripherals/fixtures/keytable.txt");
    EXPECT_TRUE(in.good());
    std::vector<KeyFixtureLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream ss(text);
        KeyFixtureLine l{};
        // std::hex stays set on the stream: k6 is read as decimal, but pos and the eight codes
        // after it as hexadecimal.
        ss >> l.k6 >> l.name >> std::hex >> l.pos;
        for (int& c : l.code) ss >> c;
        EXPECT_FALSE(ss.fail()) << text;
        lines.push_back(l);
    }
    return lines;
}

// 256 Shift-JIS codes indexed by machine code, 0 = none.
inline std::vector<unsigned> ReadShiftJISFixture() {
    std::ifstream in(std::string(HARUNOKI_TESTS_DIR) + "/peripherals/fixtures/sjis.txt");
    EXPECT_TRUE(in.good());
    std::vector<unsigned> table(256, 0);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream ss(text);
        unsigned row;
        ss >> std::hex >> row;
        // row is the machine code of the line's first cell: row 20 fills entries 0x20 to 0x2F.
        for (unsigned k = 0; k < 16; k++) ss >> table[row + k];
        EXPECT_FALSE(ss.fail()) << text;
    }
    return table;
}
