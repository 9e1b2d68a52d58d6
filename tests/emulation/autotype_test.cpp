#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulation/autotype.h"
#include "support/peripherals_fixture.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;

// The characters of the following frames, 0 for a frame without one.
Bytes Frames(cAutoType& at, int n, bool relay = false) {
    Bytes out;
    for (int i = 0; i < n; i++) out.push_back(at.NextAutoTypeChar(relay));
    return out;
}

bool Start(cAutoType& at, const std::string& s) {
    return at.StartAutoType(reinterpret_cast<const BYTE*>(s.data()), static_cast<int>(s.size()));
}

TEST(AutoType, StartsAfterOneSecondAndEnds) {
    cAutoType at;
    EXPECT_FALSE(at.IsActive());
    ASSERT_TRUE(Start(at, "AB"));
    EXPECT_TRUE(at.IsActive());
    EXPECT_EQ(Frames(at, 60), Bytes(60, 0));
    EXPECT_EQ(Frames(at, 2), (Bytes{'A', 'B'}));
    EXPECT_FALSE(at.IsActive()) << "the host keyboard is free again";
    EXPECT_EQ(at.NextAutoTypeChar(false), 0);
    EXPECT_FALSE(at.IsActive());
    EXPECT_EQ(at.NextAutoTypeChar(false), 0);
}

TEST(AutoType, LineEndsAndPauses) {
    cAutoType at;
    ASSERT_TRUE(Start(at, "A\rB"));
    Frames(at, 60);
    Bytes expect = {'A', 0x0D};
    expect.insert(expect.end(), 9, 0);
    expect.push_back('B');
    EXPECT_EQ(Frames(at, 12), expect);

    // LF: a CR, then nothing while the relay is on, then the usual 9 frames.
    ASSERT_TRUE(Start(at, "\nB"));
    Frames(at, 60);
    EXPECT_EQ(at.NextAutoTypeChar(false), 0x0D);
    EXPECT_EQ(Frames(at, 30, true), Bytes(30, 0));
    EXPECT_EQ(Frames(at, 9), Bytes(9, 0));
    EXPECT_EQ(at.NextAutoTypeChar(false), 'B');

    // 17H N pauses N frames; 50 is also the digit 2, which is not typed.
    ASSERT_TRUE(Start(at, std::string("\x17") + char(50) + "C"));
    Frames(at, 60);
    EXPECT_EQ(Frames(at, 51), Bytes(51, 0));
    EXPECT_EQ(at.NextAutoTypeChar(false), 'C');

    // 17H as the last byte pauses nothing and ends the text.
    ASSERT_TRUE(Start(at, "D\x17"));
    Frames(at, 60);
    EXPECT_EQ(Frames(at, 3), (Bytes{'D', 0, 0}));
    EXPECT_FALSE(at.IsActive());
}

TEST(AutoType, ACharacterHeldBackIsOfferedAgain) {
    cAutoType at;
    ASSERT_TRUE(Start(at, "X\rY"));
    Frames(at, 60);
    EXPECT_EQ(at.NextAutoTypeChar(false), 'X');
    at.HoldBack();
    EXPECT_EQ(at.NextAutoTypeChar(false), 'X');
    EXPECT_EQ(at.NextAutoTypeChar(false), 0x0D);
    at.HoldBack();
    EXPECT_EQ(at.NextAutoTypeChar(false), 0x0D) << "the line end comes again, then its pause";
    EXPECT_EQ(Frames(at, 9), Bytes(9, 0));
    at.HoldBack();  // nothing was returned: no effect
    EXPECT_EQ(at.NextAutoTypeChar(false), 'Y');
}

// The emulation thread's loop: each frame one character to the sub-CPU; a refused one is
// held back. The main CPU here only takes interrupts every fourth frame, so the sub-CPU is
// often busy, and still every character arrives once, in order.
TEST(AutoType, CharactersWaitWhileTheSubCpuIsBusy) {
    TestMachine vm;
    cAutoType at;
    ASSERT_TRUE(Start(at, "HELLO\r"));
    std::string received;
    for (int frame = 0; frame < 200 && (at.IsActive() || frame < 70); frame++) {
        const BYTE c = at.NextAutoTypeChar(false);
        if (c && !vm.sub->RequestKeyIntr(0, c)) at.HoldBack();
        for (auto [vector, data] : vm.Run(kFrame, frame % 4 == 0)) {
            EXPECT_EQ(vector, 0x02);
            received.push_back(static_cast<char>(data));
        }
    }
    for (auto [vector, data] : vm.Run(kFrame)) received.push_back(static_cast<char>(data));
    EXPECT_EQ(received, "HELLO\r");
}

TEST(AutoType, ShiftJISTableMatchesTheFixture) {
    const auto table = ReadShiftJISFixture();
    for (int c = 0; c < 256; c++) {
        if (!table[c]) continue;
        SCOPED_TRACE(c);
        // Lowest machine code first: 8140H (space) is 20H, not 7FH.
        int first = c;
        for (int d = 0; d < c; d++)
            if (table[d] == table[c]) first = d;
        EXPECT_EQ(cAutoType::MachineCode(table[c]), first);
    }
    EXPECT_EQ(cAutoType::MachineCode(0x8140), 0x20);
    EXPECT_EQ(cAutoType::MachineCode(0x889F), -1);
    EXPECT_EQ(cAutoType::MachineCode(0), -1);
}

TEST(AutoType, ConversionOfShiftJISText) {
    struct Case {
        const char* note;
        Bytes in, out;
    };
    const Case cases[] = {
        {"ASCII and half-width kana", {'a', 'Z', ' ', 0xB1, 0xDF}, {'a', 'Z', ' ', 0xB1, 0xDF}},
        {"line ends", {'1', 0x0D, 0x0A, '2', 0x0A, '3', 0x0D, 0x0D, '4'}, {'1', 0x0D, '2', 0x0D, '3', 0x0D, 0x0D, '4'}},
        {"TAB kept, other controls dropped", {0x09, 0x01, 0x00, 0x1B, 'x'}, {0x09, 'x'}},
        {"ga: ka + voiced mark", {0x82, 0xAA}, {0x96, 0xDE}},
        {"pa: ha + semi-voiced mark", {0x82, 0xCF}, {0xEA, 0xDF}},
        {"katakana GA", {0x83, 0x4B}, {0xB6, 0xDE}},
        {"vu: u + voiced mark", {0x83, 0x94}, {0xB3, 0xDE}},
        {"full-width letters", {0x82, 0x60, 0x82, 0x81}, {'A', 'a'}},
        {"graphic character (moon, code 01H)", {0x8C, 0x8E}, {0x14, 0x31}},
        {"graphic character 1FH", {0x8F, 0xAC}, {0x14, 0x4F}},
        {"no machine code: dropped", {0x88, 0x9F, 'k'}, {'k'}},
        {"lead byte at the end", {'e', 0x82}, {'e'}},
        {"E0H-EFH are single bytes", {0xE0, 0x41}, {0xE0, 0x41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(cAutoType::ConvertShiftJIS(c.in.data(), c.in.size()), c.out);
    }
}

TEST(AutoType, FileWithPairsAcrossThe1023ByteBoundary) {
    const fs::path file = fs::path(HARUNOKI_TEST_BINARY_DIR) / "autotype.txt";
    std::string text(1022, 'A');
    text += "\x82\xAA";  // が: lead byte at 1022, trail byte at 1023
    text += std::string(1021, 'B');
    text += "\r\n";  // CR at 2045, LF at 2046
    text += "10 PRINT\t\x8C\x8E\x83\x94\r\n";
    { std::ofstream(file, std::ios::binary) << text; }

    cAutoType at;
    ASSERT_TRUE(at.StartAutoTypeFile(file.string()));
    Bytes expect(1022, 'A');
    expect.insert(expect.end(), {0x96, 0xDE});
    expect.insert(expect.end(), 1021, 'B');
    expect.push_back(0x0D);
    for (char c : std::string("10 PRINT\t")) expect.push_back(static_cast<BYTE>(c));
    expect.insert(expect.end(), {0x14, 0x31, 0xB3, 0xDE, 0x0D});

    Frames(at, 60);
    Bytes typed;
    while (at.IsActive()) {
        const BYTE c = at.NextAutoTypeChar(false);
        if (c) typed.push_back(c);
    }
    EXPECT_EQ(typed, expect);

    EXPECT_FALSE(at.StartAutoTypeFile((fs::path(HARUNOKI_TEST_BINARY_DIR) / "no-such-file.txt").string()));
    EXPECT_FALSE(at.IsActive());
    EXPECT_FALSE(at.StartAutoTypeFile(HARUNOKI_TEST_BINARY_DIR)) << "a folder";
    EXPECT_FALSE(at.IsActive());
}

TEST(AutoType, ANewStartReplacesTheRunningText) {
    cAutoType at;
    ASSERT_TRUE(Start(at, "first"));
    Frames(at, 62);
    ASSERT_TRUE(Start(at, "Z"));
    EXPECT_EQ(Frames(at, 61), [] {
        Bytes b(60, 0);
        b.push_back('Z');
        return b;
    }());
    // Bytes after a 00H in the given length are not typed.
    const BYTE raw[] = {'a', 0, 'b'};
    ASSERT_TRUE(at.StartAutoType(raw, 3));
    Frames(at, 60);
    EXPECT_EQ(Frames(at, 3), (Bytes{'a', 0, 0}));
}

}  // namespace
