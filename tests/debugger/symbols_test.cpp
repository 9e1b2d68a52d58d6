// Symbol lines of assembler listings, and the table they fill.
#include "debugger/symbols.h"

#include <gtest/gtest.h>

#include "support/test_util.h"

namespace {

// Each row is one line given to ParseLine. The accepted values show the notations: a trailing H, a
// leading $, 0x or #, and plain decimal. The refused ones include a sign, a value above FFFFH,
// text after the value, a prefix or suffix without digits, and a name that starts with a digit.
TEST(Symbols, LinesOfTheListingForms) {
    struct Case {
        const char* line;
        bool taken;
        const char* name;
        int value;
    } cases[] = {
        {"START\t\tEQU 0D000H", true, "START", 0xD000},      // pasmo
        {"loop:\tequ $0110", true, "loop", 0x0110},          // z80asm
        {"  MAX EQU 255 ; the limit", true, "MAX", 255},
        {"V equ 0x8000\r", true, "V", 0x8000},
        {"H# EQU 1", false, "", 0},
        {"_a.b@1 EQU #ffff", true, "_a.b@1", 0xFFFF},
        {"ZERO EQU 0", true, "ZERO", 0},
        {"BIG EQU 10000H", false, "", 0},        // beyond 16 bits
        {"BIG EQU 65536", false, "", 0},
        {"NEG EQU -1", false, "", 0},
        {"X EQU 12G", false, "", 0},
        {"X EQU 0AH junk", false, "", 0},
        {"X EQU", false, "", 0},
        {"X EQUATE 1", false, "", 0},
        {"XEQU 1", false, "", 0},
        {"1X EQU 1", false, "", 0},
        {"        LD A,(HL)", false, "", 0},
        {"0100 3E41      LD   A,41H", false, "", 0},
        {"", false, "", 0},
        {"X EQU $", false, "", 0},
        {"X EQU H", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string name;
        uint16_t value = 0;
        EXPECT_EQ(SymbolTable::ParseLine(c.line, &name, &value), c.taken) << c.line;
        // name and value are compared only for accepted lines; for the others the result alone
        // counts.
        if (c.taken) {
            EXPECT_EQ(name, c.name) << c.line;
            EXPECT_EQ(value, c.value) << c.line;
        }
    }
    const std::string long_name(SymbolTable::kMaxNameLength + 1, 'A');
    std::string name;
    uint16_t value = 0;
    EXPECT_FALSE(SymbolTable::ParseLine(long_name + " EQU 1", &name, &value));
    // Dropping one character leaves exactly kMaxNameLength, so the limit itself is still allowed.
    EXPECT_TRUE(SymbolTable::ParseLine(long_name.substr(1) + " EQU 1", &name, &value));
}

TEST(Symbols, TableFindsNamesAndValues) {
    SymbolTable t;
    // The result counts accepted lines and not distinct names: B, A and C twice make 4, while the
    // table holds 3.
    EXPECT_EQ(t.ParseListing("B EQU 10H\nA EQU 10H\nC EQU 20H\nnot a symbol\nC EQU 30H"), 4);
    EXPECT_EQ(t.Size(), 3u);
    ASSERT_NE(t.NameOf(0x10), nullptr);
    EXPECT_EQ(*t.NameOf(0x10), "A");  // the first name alphabetically
    EXPECT_EQ(t.NameOf(0x20), nullptr);  // C was redefined
    EXPECT_EQ(*t.NameOf(0x30), "C");
    // The table has only "C", so the lower-case name is found by the second, caseless search and
    // gives the redefined value 30H.
    EXPECT_EQ(t.Find("c"), 0x30);  // exact first, then regardless of case
    EXPECT_EQ(t.Find("D"), std::nullopt);
}

TEST(Symbols, FilesAreCheckedAndKeepTheTableOnFailure) {
    testutil::TempDir dir;
    const std::string good = dir.path() + "/good.sym", empty = dir.path() + "/empty.sym";
    testutil::WriteFile(good, "ONE EQU 1\nTWO EQU 2\n");
    // A readable file without a single symbol line is a failure too, so it cannot replace the
    // loaded table with an empty one.
    testutil::WriteFile(empty, "; nothing here\n");
    SymbolTable t;
    std::string error;
    EXPECT_TRUE(t.LoadFile(good, &error));
    EXPECT_EQ(t.Size(), 2u);
    EXPECT_FALSE(t.LoadFile(empty, &error));
    EXPECT_NE(error.find("no NAME EQU value line"), std::string::npos);
    EXPECT_FALSE(t.LoadFile(dir.path() + "/none.sym", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    EXPECT_FALSE(t.LoadFile(dir.path(), &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos);
    // After three failed loads the two symbols of the good file are still there.
    EXPECT_EQ(t.Size(), 2u);
}

}  // namespace
