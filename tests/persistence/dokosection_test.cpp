// The field lists and sections every device's save state is built from: the text of each
// form, what a load accepts, and that a load changes nothing unless every key is good.
#include "persistence/dokosection.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "persistence/ini.h"
#include "support/test_util.h"

namespace {

using testutil::TempIni;

struct Pair {
    WORD W = 0;
};

struct Chip {
    bool flag = false;
    BYTE byte = 0;
    WORD word = 0;
    int count = 0;
    int wide = 0;  // an int written as 8 hex digits
    DWORD dword = 0;
    int64_t clock = 0;
    Pair reg;
    BYTE regs[3] = {};
    BYTE block[4] = {};
};

using F = doko::Field<Chip>;
constexpr F kChip[] = {
    F::Flag<&Chip::flag>("Flag"),
    F::Hex2<&Chip::byte>("Byte"),
    F::Hex4<&Chip::word>("Word"),
    F::Dec<&Chip::count>("Count", -5, 100),
    F::Hex8<&Chip::wide>("Wide", 0, 0xFFFFFFFFLL),
    F::Hex8<&Chip::dword>("Dword"),
    F::Dec<&Chip::clock>("Clock", 0, INT_MAX),
    F::Hex4<&Chip::reg, &Pair::W>("Reg", INT_MIN, INT_MAX),  // wider than the member: truncated
    F::Hex2At<&Chip::regs, 1>("Reg_1", 0, 0x0F),
    F::Bytes<&Chip::block>("Block"),
};

// A second object with a list of its own, for the all-or-nothing cases across parts.
struct Other {
    int value = 7;
};
constexpr doko::Field<Other> kOther[] = {doko::Field<Other>::Dec<&Other::value>("Value", 0, 9)};

Chip Sample() {
    Chip c;
    c.flag = true;
    c.byte = 0xA5;
    c.word = 0x0102;
    c.count = -3;
    c.wide = -1;
    c.dword = 0xDEADBEEF;
    c.clock = 123456;
    c.reg.W = 0xFFFF;
    c.regs[1] = 0x0C;
    c.block[0] = 0x00;
    c.block[1] = 0x1F;
    c.block[2] = 0xA0;
    c.block[3] = 0xFF;
    return c;
}

std::string Saved(Chip& c, Other* o = nullptr) {
    TempIni f;
    doko::Section s("S");
    s.Fields(c, kChip);
    if (o) s.Fields(*o, kOther);
    EXPECT_TRUE(s.Save(&f.ini));
    return f.ini.ToText();
}

void Put(cIni& ini, const char* key, const char* value) { ASSERT_TRUE(ini.PutValue("S", nullptr, key, value)); }

TEST(DokoSection, SaveWritesEveryFieldInOrderInItsForm) {
    Chip c = Sample();
    TempIni f;
    doko::Section s("S");
    s.Fields(c, kChip);
    ASSERT_TRUE(s.Save(&f.ini));
    std::vector<std::pair<std::string, std::string>> entries;
    for (const cIni::Line& l : f.ini.Lines())
        if (l.kind == cIni::Kind::Entry) entries.push_back({l.name, l.value});
    const std::vector<std::pair<std::string, std::string>> want = {
        {"Flag", "Yes"},         {"Byte", "0xA5"},    {"Word", "0x0102"}, {"Count", "-3"},   {"Wide", "0xFFFFFFFF"},
        {"Dword", "0xDEADBEEF"}, {"Clock", "123456"}, {"Reg", "0xFFFF"},  {"Reg_1", "0x0C"}, {"Block", "001FA0FF"},
    };
    EXPECT_EQ(entries, want);

    cIni unloaded;  // never read: every write fails
    EXPECT_FALSE(s.Save(&unloaded));
    EXPECT_FALSE(s.Save(nullptr));
}

TEST(DokoSection, LoadTakesEverySpellingAndKeepsWhatIsMissing) {
    TempIni f;
    Put(f.ini, "flag", "off");     // keys match whatever their letter case
    Put(f.ini, "Byte", "165");     // decimal for a hex field
    Put(f.ini, "Word", "0x00ff");  // lower-case hex digits
    Put(f.ini, "Count", "-5");
    Put(f.ini, "Wide", "0xFFFFFFFF");
    Put(f.ini, "Reg", "0x12345");  // truncated to the register's width
    Put(f.ini, "Reg_1", "010");    // a leading 0 reads as octal
    Put(f.ini, "Block", "a0b1c2d3");
    Chip c = Sample();
    doko::Section s("S");
    s.Fields(c, kChip);
    ASSERT_TRUE(s.Load(&f.ini));
    EXPECT_FALSE(c.flag);
    EXPECT_EQ(c.byte, 0xA5);
    EXPECT_EQ(c.word, 0x00FF);
    EXPECT_EQ(c.count, -5);
    EXPECT_EQ(c.wide, -1);
    EXPECT_EQ(c.reg.W, 0x2345);
    EXPECT_EQ(c.regs[1], 8);
    EXPECT_EQ(c.block[0], 0xA0);
    EXPECT_EQ(c.block[3], 0xD3);
    // Missing keys keep the values they had.
    EXPECT_EQ(c.dword, 0xDEADBEEF);
    EXPECT_EQ(c.clock, 123456);

    for (const char* spelling : {"1", "yes", "ON", "True"}) {
        TempIni g;
        Put(g.ini, "Flag", spelling);
        c.flag = false;
        ASSERT_TRUE(s.Load(&g.ini)) << spelling;
        EXPECT_TRUE(c.flag) << spelling;
    }
}

TEST(DokoSection, ABadValueAnywhereFailsTheLoadAndChangesNothing) {
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"Flag", "maybe"},
        {"Flag", ""},
        {"Byte", "0x100"},
        {"Byte", "-1"},
        {"Word", "0x10000"},
        {"Count", "101"},
        {"Count", "-6"},
        {"Count", "12x"},
        {"Count", ""},
        {"Count", " "},
        {"Wide", "0x100000000"},
        {"Dword", "-1"},
        {"Clock", "2147483648"},
        {"Reg", "2147483648"},
        {"Reg", "zz"},
        {"Reg_1", "0x10"},
        {"Block", "001FA0F"},
        {"Block", "001FA0FF00"},
        {"Block", "001FA0FG"},
        {"Value", "10"},
        {"Value", "99999999999999999999"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.key << " = \"" << k.value << "\"");
        Chip c = Sample();
        Other o;
        const std::string before = Saved(c, &o);
        TempIni f;
        // Good values for both objects ahead of and after the bad one: none may be applied.
        Put(f.ini, "Byte", "0x11");
        Put(f.ini, "Value", "3");
        Put(f.ini, "Block", "00000000");
        Put(f.ini, k.key, k.value);
        Put(f.ini, "Flag", k.key == std::string("Flag") ? k.value : "No");
        doko::Section s("S");
        s.Fields(c, kChip).Fields(o, kOther);
        EXPECT_FALSE(s.Load(&f.ini));
        EXPECT_EQ(Saved(c, &o), before);
    }
}

TEST(DokoSection, RulesSeeTheValuesTheLoadWouldLeave) {
    Chip c = Sample();  // count -3
    Other o;            // value 7
    TempIni f;
    Put(f.ini, "Count", "8");
    // Value: the staged count for a present key, the current one for a missing key.
    std::vector<long long> seen;
    doko::Section s("S");
    s.Fields(c, kChip).Fields(o, kOther);
    s.Check([&](const doko::Section& v) {
        seen = {v.Value("Count"), v.Value("Value"), v.Value("Flag"), v.Value("NoSuchKey")};
        return v.Value("Count") <= v.Value("Value");
    });
    const std::string before = Saved(c, &o);
    EXPECT_FALSE(s.Load(&f.ini));  // 8 > 7
    EXPECT_EQ(seen, (std::vector<long long>{8, 7, 1, 0}));
    EXPECT_EQ(Saved(c, &o), before);

    Put(f.ini, "Value", "9");
    EXPECT_TRUE(s.Load(&f.ini));
    EXPECT_EQ(c.count, 8);
    EXPECT_EQ(o.value, 9);
}

TEST(DokoSection, KeysListEveryFieldWithWhatItAccepts) {
    Chip c;
    Other o;
    doko::Section s("S");
    s.Fields(c, kChip).Fields(o, kOther);
    const std::vector<doko::KeyInfo> keys = s.Keys();
    ASSERT_EQ(keys.size(), std::size(kChip) + 1);
    EXPECT_EQ(keys[0].key, "Flag");
    EXPECT_EQ(keys[0].form, doko::Form::Flag);
    EXPECT_EQ(keys[1].form, doko::Form::Hex2);
    EXPECT_EQ(keys[1].hi, 0xFF);  // the member's whole range
    EXPECT_EQ(keys[2].hi, 0xFFFF);
    EXPECT_EQ(keys[3].lo, -5);
    EXPECT_EQ(keys[5].hi, 0xFFFFFFFFLL);
    EXPECT_EQ(keys[9].form, doko::Form::Bytes);
    EXPECT_EQ(keys[9].size, 4u);
    EXPECT_EQ(keys.back().key, "Value");
}

// Entries are found the way cIni finds them: the first section of the name, the first entry
// of a key, letter case ignored, nothing from the next section.
TEST(DokoSection, SectionViewFindsWhatTheIniFinds) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "s.ini", "[Other]\nA=1\n[s]\na=2\nA=3\nB=4\n[S]\nB=5\nC=6\n[Next]\nD=7\n");
    cIni ini;
    ASSERT_TRUE(ini.Read(dir / "s.ini"));
    const doko::SectionView view(ini, "S");
    for (const char* key : {"A", "a", "B", "C", "D"}) {
        std::string want;
        const bool found = ini.GetString("S", key, want, "");
        const std::string* got = view.Find(key);
        ASSERT_EQ(got != nullptr, found) << key;
        if (got) {
            EXPECT_EQ(*got, want) << key;
        }
    }
}

}  // namespace
