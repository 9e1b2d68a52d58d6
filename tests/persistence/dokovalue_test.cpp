#include "persistence/dokovalue.h"

#include <gtest/gtest.h>

#include "persistence/ini.h"
#include "support/test_util.h"

namespace {

class DokoValue : public ::testing::Test {
protected:
    void SetUp() override {
        testutil::WriteFile(dir_ / "state.ini",
                            "[S]\n"
                            "dec=42\nhex=0x2A\nneg=-1\nempty=\ntrail=12x\nhigh=256\nhuge=99999999999999999999\n"
                            "yes=Yes\nno=No\nodd=maybe\n"
                            "bytes=00a1FF\nshort=00A1\nbad=00G1FF\n");
        ASSERT_TRUE(ini_.Read(dir_ / "state.ini"));
    }
    testutil::TempDir dir_;
    cIni ini_;
};

TEST_F(DokoValue, RangedReadsKeepTheValueUnlessAValidOneIsPresent) {
    struct Case {
        const char* key;
        long long lo, hi;
        bool ok;
        long long value;  // what the variable holds afterwards (7 before)
    } cases[] = {
        {"missing", 0, 255, true, 7}, {"dec", 0, 255, true, 42},  {"hex", 0, 255, true, 42},
        {"neg", -1, 255, true, -1},   {"neg", 0, 255, false, 7},  {"empty", 0, 255, false, 7},
        {"trail", 0, 255, false, 7},  {"high", 0, 255, false, 7}, {"huge", 0, 0x7FFFFFFFFFFFFFFFLL, false, 7},
    };
    for (const Case& c : cases) {
        long long v = 7;
        EXPECT_EQ(doko::GetRanged(&ini_, "S", c.key, v, c.lo, c.hi), c.ok) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    unsigned char b = 7;
    EXPECT_TRUE(doko::GetRangedAs(&ini_, "S", "hex", b, 0, 0xFF));
    EXPECT_EQ(b, 42);
}

TEST_F(DokoValue, FlagsAndHexRuns) {
    bool a = false, b = true, c = true, d = false;
    doko::GetFlag(&ini_, "S", "yes", a);
    doko::GetFlag(&ini_, "S", "no", b);
    doko::GetFlag(&ini_, "S", "odd", c);
    doko::GetFlag(&ini_, "S", "missing", d);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c);
    EXPECT_FALSE(d);

    BYTE data[3] = {1, 2, 3};
    EXPECT_TRUE(doko::GetHex(&ini_, "S", "missing", data, 3));
    EXPECT_FALSE(doko::GetHex(&ini_, "S", "short", data, 3));
    EXPECT_FALSE(doko::GetHex(&ini_, "S", "bad", data, 3));
    EXPECT_EQ(data[0] | data[1] << 8 | data[2] << 16, 0x030201);
    EXPECT_TRUE(doko::GetHex(&ini_, "S", "bytes", data, 3));
    EXPECT_EQ(doko::ToHex(data, 3), "00A1FF");

    ASSERT_TRUE(doko::PutHex(&ini_, "T", "run", data, 3));
    ASSERT_TRUE(doko::PutFlag(&ini_, "T", "flag", true));
    std::string text;
    EXPECT_TRUE(ini_.GetString("T", "run", text, ""));
    EXPECT_EQ(text, "00A1FF");
    EXPECT_TRUE(ini_.GetString("T", "flag", text, ""));
    EXPECT_EQ(text, "Yes");
}

TEST_F(DokoValue, EventRecordKey) {
    EXPECT_EQ(doko::EventKey(0x1A), "Event0000001A");
    EXPECT_EQ(doko::EventKey(-1), "EventFFFFFFFF");
    EXPECT_FALSE(doko::HasEventRecord(&ini_, "T", 3));
    ASSERT_TRUE(ini_.PutValue("T", nullptr, "Event00000003", "1 2 3 4.0"));
    EXPECT_TRUE(doko::HasEventRecord(&ini_, "T", 3));
}

}  // namespace
