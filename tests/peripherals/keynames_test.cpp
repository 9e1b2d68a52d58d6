/*
 * Checks the name tables of host and P6 keys, the default map from one to the other and the
 * default colours. Names must survive a round trip from code to name and back, and codes without a
 * key must give nullptr or -1. The default map is tested for its order, its size and the pairs
 * that are not plain letter to letter.
 */
#include "peripherals/keynames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "video/colortable.h"

namespace {

TEST(KeyNames, NamesAndLookups) {
    EXPECT_STREQ(HostKeyName(K_BACKSPACE), "K_BACKSPACE");
    EXPECT_STREQ(HostKeyName(K_P_ENTER), "K_P_ENTER");
    EXPECT_STREQ(HostKeyDisplayName(K_BACKSPACE), "BackSpace");
    EXPECT_STREQ(HostKeyDisplayName(K_F12), "F12");
    EXPECT_STREQ(HostKeyDisplayName(K_Q), "Q");
    EXPECT_STREQ(HostKeyDisplayName(K_0), "0");
    EXPECT_STREQ(HostKeyDisplayName(K_YEN), "\\");
    EXPECT_STREQ(HostKeyDisplayName(K_HANZEN), "半角/全角");
    EXPECT_STREQ(HostKeyDisplayName(K_P_ENTER), "Enter(テンキー)");
    EXPECT_EQ(HostKeyDisplayName(K_UNKNOWN), nullptr);
    // Unassigned codes between the keys and codes outside the table are treated alike, so callers
    // must check for nullptr.
    for (int unassigned : {71, 80, -1, 121, 500}) {
        EXPECT_EQ(HostKeyName(unassigned), nullptr) << unassigned;
        EXPECT_EQ(HostKeyDisplayName(unassigned), nullptr) << unassigned;
    }
    EXPECT_STREQ(P6KeyName(K6_FN9), "K6_FN9");
    EXPECT_EQ(P6KeyName(kP6KeyCount), nullptr);

    // Case is ignored, but the name is not trimmed: the trailing space below makes the lookup
    // fail.
    EXPECT_EQ(HostKeyFromName("k_backslash"), K_BACKSLASH);
    EXPECT_EQ(P6KeyFromName("K6_pReTuRn"), K6_PRETURN);
    EXPECT_EQ(P6KeyFromName("K6_RETURN "), -1);
    EXPECT_EQ(P6KeyFromName(nullptr), -1);
    // K_LAST ends a key map and is no key, so its name is not accepted.
    EXPECT_EQ(HostKeyFromName("K_LAST"), -1);
    // Host codes have gaps, which are skipped. The P6 loop has no such test, so every P6 code must
    // have a name.
    for (int i = 0; i < kHostKeyCount; ++i)
        if (HostKeyName(i)) {
            EXPECT_EQ(HostKeyFromName(HostKeyName(i)), i);
        }
    for (int i = 0; i < kP6KeyCount; ++i) EXPECT_EQ(P6KeyFromName(P6KeyName(i)), i);
}

TEST(KeyNames, DefaultMap) {
    auto map = DefaultKeyMap();
    ASSERT_EQ(map.size(), 100u);
    std::set<int> hosts;
    int prev = 0;
    for (const KeyMapEntry& e : map) {
        // Strictly greater, so a host key listed twice fails too.
        EXPECT_GT(e.host, prev) << "rows are in host code order";
        prev = e.host;
        hosts.insert(e.host);
        EXPECT_NE(HostKeyDisplayName(e.host), nullptr);
    }
    for (int absent : {K_UNKNOWN, K_F6, K_F12, K_MUHENKAN, K_HENKAN, K_HIRAGANA}) EXPECT_EQ(hosts.count(absent), 0u);
    // Gives -1 when the host key has no row. K6_UNKNOWN means there is a row that leads to no P6
    // key, as for K_HANZEN.
    auto p6_of = [&](int host) {
        for (const KeyMapEntry& e : map)
            if (e.host == host) return e.p6;
        return -1;
    };
    EXPECT_EQ(p6_of(K_1), K6_1);
    EXPECT_EQ(p6_of(K_0), K6_0);
    EXPECT_EQ(p6_of(K_Z), K6_Z);
    EXPECT_EQ(p6_of(K_F5), K6_F5);
    // Two host keys may share one P6 key.
    EXPECT_EQ(p6_of(K_BACKSPACE), K6_DEL);
    EXPECT_EQ(p6_of(K_DELETE), K6_DEL);
    EXPECT_EQ(p6_of(K_END), K6_STOP);
    EXPECT_EQ(p6_of(K_PAGEDOWN), K6_MODE);
    EXPECT_EQ(p6_of(K_SCROLLLOCK), K6_CAPS);
    EXPECT_EQ(p6_of(K_PAUSE), K6_KANA);
    EXPECT_EQ(p6_of(K_HANZEN), K6_UNKNOWN);
    EXPECT_EQ(p6_of(K_BACKSLASH), K6_YEN);
    EXPECT_EQ(p6_of(K_MENU), K6_UNKNOWN);
    EXPECT_EQ(map.back().host, K_MENU);
}

TEST(ColorTable, DefaultsAndNames) {
    EXPECT_EQ(DefaultColor(8), (ColorRGB{0xC0, 0xC0, 0xC0}));
    EXPECT_EQ(DefaultColor(38), (ColorRGB{0x53, 0xF2, 0x37}));
    EXPECT_EQ(DefaultColorValue(64), 0x1E9764u);
    // A number outside the table gives a default ColorRGB.
    EXPECT_EQ(DefaultColor(81), ColorRGB{});
    EXPECT_EQ(DefaultColor(-1), ColorRGB{});
    EXPECT_EQ(ColorName(15), nullptr);
    EXPECT_EQ(ColorName(81), nullptr);
    EXPECT_STREQ(ColorName(16), "MODE1,2 黒(ボーダー)");
    // Set1 runs from 41 to 52 and Set2 from 53 to 64, so adding 12 to a Set1 number gives its Set2
    // partner.
    EXPECT_STREQ(ColorName(41), "MODE4 Set1 にじみ 赤");
    EXPECT_STREQ(ColorName(52), "MODE4 Set1 にじみ 暗緑");
    EXPECT_STREQ(ColorName(53), "MODE4 Set2 にじみ 赤");
    EXPECT_STREQ(ColorName(64), "MODE4 Set2 にじみ 暗緑");
    EXPECT_STREQ(ColorName(80), "mk2〜 白");
    // The Set1 and Set2 にじみ names run through the same twelve colours.
    for (int i = 0; i < 12; ++i)
        EXPECT_STREQ(ColorName(41 + i) + std::strlen("MODE4 Set1"), ColorName(53 + i) + std::strlen("MODE4 Set2"));
}

}  // namespace
