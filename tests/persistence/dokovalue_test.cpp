/*
 * Checks the conversions under the save-state sections: numbers held to a range, hex runs of a
 * fixed length and the key names of scheduler events, with a refused text leaving its target as it
 * was.
 */
#include "persistence/dokovalue.h"

#include <gtest/gtest.h>

#include "persistence/ini.h"
#include "support/test_util.h"

namespace {

TEST(DokoValue, RangedNumbersAreWholeNumbersInTheirRange) {
    struct Case {
        const char* text;
        long long lo, hi;
        bool ok;
        long long value;  // what the variable holds afterwards (7 before)
    } cases[] = {
        {"42", 0, 255, true, 42},  {"0x2A", 0, 255, true, 42},
        {"-1", -1, 255, true, -1}, {"-1", 0, 255, false, 7},
        {"", 0, 255, false, 7},    {"12x", 0, 255, false, 7},
        {"256", 0, 255, false, 7}, {"99999999999999999999", 0, 0x7FFFFFFFFFFFFFFFLL, false, 7},
    };
    // Twenty nines overflow 64 bits. The upper bound there is the largest long long, so a parser
    // that clamped would pass the range check; the overflow itself has to be refused.
    for (const Case& c : cases) {
        long long v = 7;
        EXPECT_EQ(doko::ParseRanged(c.text, v, c.lo, c.hi), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(DokoValue, HexRuns) {
    BYTE data[3] = {1, 2, 3};
    EXPECT_FALSE(doko::FromHex("00A1", data, 3));
    EXPECT_FALSE(doko::FromHex("00G1FF", data, 3));
    // The second text failed only at its G, after a good 00, yet no byte may have changed.
    EXPECT_EQ(data[0] | data[1] << 8 | data[2] << 16, 0x030201);
    EXPECT_TRUE(doko::FromHex("00a1FF", data, 3));
    EXPECT_EQ(doko::ToHex(data, 3), "00A1FF");

    testutil::TempDir dir;
    testutil::WriteFile(dir / "state.ini", "");
    cIni ini;
    ASSERT_TRUE(ini.Read(dir / "state.ini"));
    ASSERT_TRUE(doko::PutHex(&ini, "T", "run", data, 3));
    std::string text;
    EXPECT_TRUE(ini.GetString("T", "run", text, ""));
    EXPECT_EQ(text, "00A1FF");
}

TEST(DokoValue, EventRecordKey) {
    EXPECT_EQ(doko::EventKey(0x1A), "Event0000001A");
    EXPECT_EQ(doko::EventKey(-1), "EventFFFFFFFF");
}

}  // namespace
