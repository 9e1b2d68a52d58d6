/*
 * Compares the P6 key table, line by line, with the positions and codes in a fixture, and then
 * checks that keys the fixture does not list are empty.
 */
#include <gtest/gtest.h>

#include <set>

#include "peripherals/keynames.h"
#include "peripherals/keytable6.h"
#include "support/peripherals_fixture.h"

TEST(KeyTable, EveryLineMatchesTheFixture) {
    const auto lines = ReadKeyFixture();
    ASSERT_EQ(lines.size(), 88u);
    std::set<int> listed;
    for (const auto& l : lines) {
        SCOPED_TRACE(l.name);
        EXPECT_STREQ(P6KeyName(l.k6), l.name.c_str());
        const P6KeyLine& t = P6KeyTableLine(l.k6);
        EXPECT_EQ(t.pos, l.pos);
        for (int c = 0; c < KC_COUNT; c++) EXPECT_EQ(t.code[c], l.code[c]) << "column " << c;
        // The reverse lookup must lead back to the same key, so no two keys may share a position.
        EXPECT_EQ(P6KeyAtPosition(l.pos), l.k6);
        listed.insert(l.k6);
    }
    // K6_UNKNOWN and K6_FN1..K6_FN9 have neither a position nor codes.
    for (int k = 0; k < kP6KeyCount; k++) {
        if (listed.count(k)) continue;
        SCOPED_TRACE(P6KeyName(k));
        EXPECT_TRUE(k == K6_UNKNOWN || (k >= K6_FN1 && k <= K6_FN9));
        EXPECT_EQ(P6KeyTableLine(k).pos, 0);
        for (int c = 0; c < KC_COUNT; c++) EXPECT_EQ(P6KeyTableLine(k).code[c], 0);
    }
    // 0x00 is also the pos of keys that are not on the matrix; looking it up must give -1, not one
    // of those.
    for (int pos : {0x74, 0x77, 0x97, 0x00, 0xC0, -1, 256}) EXPECT_EQ(P6KeyAtPosition(pos), -1) << pos;
    EXPECT_EQ(P6KeyTableLine(-1).pos, 0);
    EXPECT_EQ(P6KeyTableLine(kP6KeyCount).pos, 0);
}
