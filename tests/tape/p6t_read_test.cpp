// Reading tape images: the P6T footer field by field, the grouping of its entries, footers
// that lie about offsets and sizes, and the raw form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "p6t_fixture.h"
#include "support/test_util.h"
#include "tape/p6t.h"

namespace {

using tapetest::Build;
using tapetest::Bytes;
using tapetest::Entry;
using tapetest::Image;
using tapetest::Play;

// The footer of the format, written out by hand rather than through a builder.
TEST(P6TRead, AHandLaidFooterGivesEveryField) {
    // Numbers are stored low byte first: 0x58, 0x02 is 600 and 0xE8, 0x03 is 1000. The name field
    // is 16 bytes, five letters and eleven zeros, the last three of them on the next row. The
    // closing four bytes give the footer's position, 3, which is also the length of the data.
    const std::vector<uint8_t> file = {
        'A', 'B', 'C',                                                            // data
        'P', '6', 2,    1,    1,    2,    3,                                      // version, count, start, mode, page
        2,   0,   'X',  '\r',                                                     // start command
        1,   0,   0x99,                                                           // extension
        'T', 'I', 5,    'H',  'E',  'L',  'L',  'O',  0,    0, 0, 0, 0, 0, 0, 0,  // ID, name...
        0,   0,   0,    0x58, 0x02, 0xE8, 0x03, 0xF4, 0x01,                       // ..., baud 600, 1000 ms, 500 ms
        0,   0,   0,    0,    3,    0,    0,    0,                                // offset 0, size 3
        3,   0,   0,    0,                                                        // footer at 3
    };
    cP6T tape;
    ASSERT_TRUE(tape.ReadfBytes(file, "/some/where/game.p6t")) << tape.GetReadError();
    // The image itself gets no name here, although a path is passed in; a raw image is named after
    // its file instead.
    EXPECT_STREQ(tape.GetName(), "");
    EXPECT_EQ(tape.GetVersion(), 2);
    EXPECT_TRUE(tape.IsAutoStart());
    EXPECT_EQ(tape.GetBASIC(), 2);
    EXPECT_EQ(tape.GetPage(), 3);
    EXPECT_EQ(tape.GetStartCommand(), Bytes("X\r"));
    EXPECT_EQ(tape.GetStartCommandLength(), 2);
    EXPECT_EQ(tape.GetExtension(), std::vector<uint8_t>{0x99});
    ASSERT_EQ(tape.GetGroupCount(), 1);
    const cP6T::Group& g = tape.GetGroup(0);
    EXPECT_EQ(g.id, 0) << "IDs are renumbered";
    EXPECT_STREQ(g.name, "HELLO");
    EXPECT_EQ(g.baud, 600);
    ASSERT_EQ(g.blocks.size(), 1u);
    EXPECT_EQ(g.blocks[0].silence_ms, 1000);
    EXPECT_EQ(g.blocks[0].pilot_ms, 500);
    EXPECT_EQ(tape.GetSize(), 3);
    // The countdowns run in steps of 10 ms, so 1000 ms of silence becomes 100 steps and the 500 ms
    // pilot 50.
    EXPECT_EQ(tape.GetSilenceWait(), 100);
    EXPECT_EQ(tape.GetPilotWait(), 50);
    EXPECT_EQ(Play(tape, 3), (tapetest::Trace{100, 50, Bytes("ABC")}));
}

TEST(P6TRead, AStartFlagIsOnForAnyNonZeroValueAndANameOf16CharactersIsTerminated) {
    Image img;
    img.data = Bytes("xy");
    // A non-zero value with its lowest bit clear, which a test of that bit alone would take for
    // off.
    img.autostart = 0x80;
    // The name fills all 16 bytes of its field and leaves no zero in the file, so the reader has
    // to supply the terminator that the string comparison below relies on.
    img.entries = {{0, "ABCDEFGHIJKLMNOP", 1200, 0, 0, 0, 2}};
    cP6T tape;
    ASSERT_TRUE(tape.ReadfBytes(Build(img), "t.p6t"));
    EXPECT_TRUE(tape.IsAutoStart());
    EXPECT_STREQ(tape.GetGroup(0).name, "ABCDEFGHIJKLMNOP");
}

// Footers whose entries the reader groups, cuts or drops. Each block of the data area is
// named by a letter so that the groups show which bytes they hold.
struct GroupCase {
    // Also becomes the last part of the test's name, so it has to be unique and made of letters
    // and digits. One of these names is compared in the test body, and renaming that case means
    // changing both places.
    const char* name;
    std::vector<Entry> entries;
    std::vector<std::string> groups;  // per group its blocks' bytes, blocks separated by '|'
};

// Writes the groups as one line so that a single comparison covers IDs, order and bytes: two
// groups, the first with two blocks, give "0:AAAA|BBBB / 1:CCCC".
std::string Describe(const cP6T& tape) {
    std::string s;
    for (int i = 0; i < tape.GetGroupCount(); i++) {
        const cP6T::Group& g = tape.GetGroup(i);
        if (i) s += " / ";
        s += std::to_string(g.id) + ":";
        for (size_t b = 0; b < g.blocks.size(); b++) {
            if (b) s += "|";
            s += std::string(g.blocks[b].data.begin(), g.blocks[b].data.end());
        }
    }
    return s;
}

// Builds the same form as Describe, but takes each ID from the position in the list. A match
// therefore also proves that groups are numbered from 0 without gaps, whatever IDs the entries
// had: 7, 7, 3 must come out as groups 0 and 1.
std::string Expected(const std::vector<std::string>& groups) {
    std::string s;
    for (size_t i = 0; i < groups.size(); i++) s += (i ? " / " : "") + std::to_string(i) + ":" + groups[i];
    return s;
}

// The data area: "AAAA" at 0, "BBBB" at 4, "CCCC" at 8; the footer starts at 12.
const GroupCase kGroupCases[] = {
    {"AlternatingIdsFormThreeGroups",
     {{0, "", 1200, 0, 0, 0, 4}, {1, "", 1200, 0, 0, 4, 4}, {0, "", 1200, 0, 0, 8, 4}},
     {"AAAA", "BBBB", "CCCC"}},
    {"RepeatedIdsShareAGroup",
     {{7, "", 1200, 0, 0, 0, 4}, {7, "", 1200, 0, 0, 4, 4}, {3, "", 1200, 0, 0, 8, 4}},
     {"AAAA|BBBB", "CCCC"}},
    {"BlocksMayComeInAnyOrderAndOverlap", {{0, "", 1200, 0, 0, 8, 4}, {0, "", 1200, 0, 0, 2, 4}}, {"CCCC|AABB"}},
    {"AnOffsetPastTheEndDropsTheBlock",
     {{0, "", 1200, 0, 0, 0, 4}, {0, "", 1200, 0, 0, 0xFFFFFFF0u, 4}, {1, "", 1200, 0, 0, 1000, 1}},
     {"AAAA"}},
    {"ASizePastTheEndIsCutToTheFile", {{0, "", 1200, 0, 0, 8, 0xFFFFFFFFu}}, {"CCCCP6"}},
    {"AnEmptyBlockIsDropped", {{0, "", 1200, 0, 0, 4, 0}, {0, "", 1200, 0, 0, 4, 4}}, {"BBBB"}},
    // An ID change after a group whose blocks were all dropped starts no new group: the
    // grouping is that of the entries as written.
    {"AGroupLeftEmptyIsDropped", {{0, "", 1200, 0, 0, 999, 4}, {1, "", 1200, 0, 0, 0, 4}}, {"AAAA"}},
};

class P6TGroups : public testing::TestWithParam<GroupCase> {};

// Builds a file from the case's entries over the same 12 data bytes, reads it and compares the two
// descriptions. A read that drops or cuts entries still has to succeed, as long as one block is
// left.
TEST_P(P6TGroups, EntriesBecomeTheseGroups) {
    Image img;
    img.data = Bytes("AAAABBBBCCCC");
    img.entries = GetParam().entries;
    std::vector<uint8_t> file = Build(img);
    cP6T tape;
    ASSERT_TRUE(tape.ReadfBytes(file, "g.p6t")) << tape.GetReadError();
    std::string got = Describe(tape);
    // This block starts at 8 with a size of 0xFFFFFFFF, a sum that would wrap to 7 in 32 bits. The
    // file is 12 data bytes and 48 of footer, so the block has to hold 60 - 8 = 52 bytes.
    if (std::string(GetParam().name) == "ASizePastTheEndIsCutToTheFile") {
        // The block runs to the end of the file, through the footer.
        ASSERT_EQ(tape.GetGroup(0).blocks[0].data.size(), file.size() - 8);
        // Only "0:" and the first six bytes are compared, since the rest of the block is the
        // footer's binary fields.
        EXPECT_EQ(got.substr(0, 8), "0:CCCCP6");
    } else {
        EXPECT_EQ(got, Expected(GetParam().groups));
    }
}

// The generator names each test after its case, so a failure shows the case and not just an index.
INSTANTIATE_TEST_SUITE_P(Footers, P6TGroups, testing::ValuesIn(kGroupCases),
                         [](const testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

TEST(P6TRead, AGroupTakesNameAndBaudFromItsFirstEntry) {
    Image img;
    img.data = Bytes("AAAABBBB");
    // The second entry has the same ID, so its name and baud have no place of their own in the
    // group, while its silence, pilot and offset stay with its block.
    img.entries = {{4, "FIRST", 600, 10, 20, 0, 4}, {4, "SECOND", 1200, 30, 40, 4, 4}};
    cP6T tape;
    ASSERT_TRUE(tape.ReadfBytes(Build(img), "n.p6t"));
    ASSERT_EQ(tape.GetGroupCount(), 1);
    const cP6T::Group& g = tape.GetGroup(0);
    EXPECT_STREQ(g.name, "FIRST");
    EXPECT_EQ(g.baud, 600);
    ASSERT_EQ(g.blocks.size(), 2u);
    EXPECT_EQ(g.blocks[1].silence_ms, 30);
    EXPECT_EQ(g.blocks[1].pilot_ms, 40);
    EXPECT_EQ(g.blocks[1].offset, 4u);
}

// However the entries overlap, the blocks together never hold more bytes than the file.
TEST(P6TRead, EntriesRepeatingTheWholeFileTakeNoMoreThanTheFile) {
    // The file is 3000 + 11 + 200 * 33 + 4 = 9615 bytes and each entry asks for all of it, nearly
    // two million bytes in total. The first block alone uses up the allowance, which the last two
    // checks pin down: it has the full file size, and the total is no larger. The entry count is a
    // single byte, so 200 still fits.
    Image img;
    img.data = std::vector<uint8_t>(3000, 0x5A);
    for (int i = 0; i < 200; i++) img.entries.push_back({0, "", 1200, 0, 0, 0, 0xFFFFFFFFu});
    const std::vector<uint8_t> file = Build(img);
    cP6T tape;
    ASSERT_TRUE(tape.ReadfBytes(file, "o.p6t"));
    EXPECT_LE(static_cast<size_t>(tape.GetSize()), file.size());
    EXPECT_EQ(tape.GetGroup(0).blocks[0].data.size(), file.size());
}

TEST(P6TRead, ALastEntryCutShortIsIgnored) {
    Image img;
    img.data = Bytes("AAAA");
    img.entries = {{0, "", 1200, 0, 0, 0, 4}, {1, "", 1200, 0, 0, 0, 4}};
    // The count in the footer still says 2 after the cut, but only 25 of the second entry's 33
    // bytes remain. The footer's position stays right because nothing before it moves.
    std::vector<uint8_t> file = Build(img);
    // Drop the second entry's size and offset fields, keeping the footer offset at the end.
    file.erase(file.end() - 4 - 8, file.end() - 4);
    cP6T tape;
    ASSERT_TRUE(tape.ReadfBytes(file, "c.p6t"));
    EXPECT_EQ(Describe(tape), "0:AAAA");
}

// Footers that cannot describe a playable tape are refused, and not played as raw bytes.
struct RefusedCase {
    const char* name;
    // A function instead of the bytes, so a file is built when its test calls it.
    std::vector<uint8_t> (*file)();
};

// The footer is complete and found by its signature, but has a count of 0, so there is no block to
// play.
std::vector<uint8_t> NoEntries() {
    Image img;
    img.data = Bytes("AAAA");
    return Build(img);
}
// Both offsets lie beyond the 85 bytes of the file. In the second entry offset plus size would
// wrap in 32 bits, so a bound checked on the sum alone could be misled.
std::vector<uint8_t> OnlyEntriesPastTheEnd() {
    Image img;
    img.data = Bytes("AAAA");
    img.entries = {{0, "", 1200, 0, 0, 5000, 4}, {1, "", 1200, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}};
    return Build(img);
}
// A length field of 65535 in a footer that ends after a few bytes.
std::vector<uint8_t> CommandLengthPastTheEnd() {
    std::vector<uint8_t> f = Bytes("AAAA");
    f.insert(f.end(), {'P', '6', 2, 0, 0, 1, 1, 0xFF, 0xFF, 'x', 'y'});
    // Position 4 is right behind the data, where the signature stands, so the file counts as a P6T
    // image and may not fall back to the raw form.
    tapetest::Put32(f, 4);
    return f;
}
std::vector<uint8_t> ExtensionLengthPastTheEnd() {
    std::vector<uint8_t> f = Bytes("AAAA");
    // The command length is a valid 0 here, which brings the reader to the extension length; only
    // two bytes and the footer position follow it.
    f.insert(f.end(), {'P', '6', 2, 0, 0, 1, 1, 0, 0, 0xFF, 0xFF, 'T', 'I'});
    tapetest::Put32(f, 4);
    return f;
}
std::vector<uint8_t> HeadCutShort() {
    std::vector<uint8_t> f = Bytes("AAAA");
    // Four bytes of a head that needs 11 up to the end of its length fields. Even with the four
    // bytes of the footer position behind them there are too few.
    f.insert(f.end(), {'P', '6', 2, 0});
    tapetest::Put32(f, 4);
    return f;
}

const RefusedCase kRefused[] = {
    {"NoEntries", NoEntries},
    {"OnlyEntriesPastTheEnd", OnlyEntriesPastTheEnd},
    {"CommandLengthPastTheEnd", CommandLengthPastTheEnd},
    {"ExtensionLengthPastTheEnd", ExtensionLengthPastTheEnd},
    {"HeadCutShort", HeadCutShort},
};

class P6TRefused : public testing::TestWithParam<RefusedCase> {};

// Goes through a real file because Readf takes a path. A refusal has to show in four places: the
// return value, the reason kept in the object, the same reason in the log, and the global error
// code.
TEST_P(P6TRefused, TheImageIsRefusedWithAReason) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "bad.p6t", GetParam().file());
    // The error code is shared by the whole program, so a value left by an earlier case would let
    // the check below pass by itself.
    Error::SetError(Error::ErrNone);
    cP6T tape;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(tape.Readf(dir / "bad.p6t"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(tape.GetReadError().empty());
    EXPECT_NE(log.find(tape.GetReadError()), std::string::npos) << log;
    EXPECT_EQ(Error::GetError(), Error::ErrTapeMount);
    // After a refusal the object is an empty tape that can still be called, with no blocks left
    // from the failed read.
    EXPECT_EQ(tape.GetSize(), 0);
    EXPECT_EQ(tape.GetGroupCount(), 0);
    EXPECT_EQ(tape.NextByte(), 0) << "an empty image plays nothing, safely";
}

INSTANTIATE_TEST_SUITE_P(Footers, P6TRefused, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(P6TRead, LengthsOf65535ThatTheFileHoldsAreReadAndTheStartCommandIsCut) {
    Image img;
    img.data = Bytes("AAAA");
    // 65535 is the largest length a 16-bit field can give.
    img.command = std::vector<uint8_t>(65535, 'R');
    img.extension = std::vector<uint8_t>(65535, 0xE7);
    img.entries = {{0, "", 1200, 0, 0, 0, 4}};
    cP6T tape;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(tape.ReadfBytes(Build(img), "l.p6t"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tape.GetStartCommandLength(), cP6T::StartCommandMax);
    EXPECT_EQ(tape.GetStartCommand(), std::vector<uint8_t>(cP6T::StartCommandMax, 'R'));
    EXPECT_NE(log.find("cut"), std::string::npos) << log;
    // The extension and the entry lie behind the command in the file. Finding them intact shows
    // that the reader steps over all 65535 stored bytes and not just over the part it keeps.
    EXPECT_EQ(tape.GetExtension().size(), 65535u);
    EXPECT_EQ(Describe(tape), "0:AAAA");
}

// The cut never separates a pause (17H N) or a graphic character (14H C) from its second byte.
TEST(P6TRead, AStartCommandIsCutAtACharacterBoundary) {
    // The cases are built around the limit itself, so they stay right if its value changes.
    const int max = cP6T::StartCommandMax;
    struct Case {
        std::vector<uint8_t> command;
        int kept;
    } cases[] = {
        {std::vector<uint8_t>(max, 'A'), max},  // fits exactly: nothing logged
        {std::vector<uint8_t>(max + 1, 'A'), max},
        {[&] {
             // The pause starts at the last byte that fits, and its second byte would be the first
             // one cut off. The whole pair has to go, which leaves max - 1.
             std::vector<uint8_t> c(max - 1, 'A');
             c.insert(c.end(), {0x17, 0x32, 'B'});
             return c;
         }(),
         max - 1},
        {[&] {
             // Here the pair ends exactly at the limit, so it stays and only the 'B' is lost.
             std::vector<uint8_t> c(max - 2, 'A');
             c.insert(c.end(), {0x14, 0x35, 'B'});
             return c;
         }(),
         max},
        {[&] {
             std::vector<uint8_t> c;
             while (static_cast<int>(c.size()) < max + 10) c.insert(c.end(), {0x17, 0x10});
             // The single byte in front puts each pair at an odd offset, so only odd lengths end
             // between characters. With a limit of 4 the cut would split the pair at 3 and 4, and
             // 3 bytes would be kept; with a limit of 5 all 5 would be.
             c.insert(c.begin(), 'A');
             return c;
         }(),
         max % 2 ? max : max - 1},  // 'A', then pairs from offset 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.size());
        Image img;
        img.data = Bytes("AAAA");
        img.command = c.command;
        img.entries = {{0, "", 1200, 0, 0, 0, 4}};
        cP6T tape;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(tape.ReadfBytes(Build(img), "s.p6t"));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(tape.GetStartCommandLength(), c.kept);
        EXPECT_TRUE(std::equal(tape.GetStartCommand().begin(), tape.GetStartCommand().end(), c.command.begin()));
        // The log has to be empty exactly when nothing was cut, so a command that just fits must
        // not cause a message.
        EXPECT_EQ(log.empty(), c.kept == static_cast<int>(c.command.size())) << log;
    }
}

// Files that are not P6T images: read as one raw block.
struct RawCase {
    const char* name;
    std::vector<uint8_t> file;
};

// Appends the four bytes that the reader takes as the footer's position, so a case can point
// anywhere without having a footer there.
std::vector<uint8_t> WithTail(std::vector<uint8_t> f, uint32_t footer) {
    tapetest::Put32(f, footer);
    return f;
}

// What the cases share is that no signature is found where the last four bytes point. One byte is
// too short to hold a position at all, "P7" is a near miss at offset 2, and in the last case
// position 6 is the file's own length, so nothing can follow it.
const RawCase kRaw[] = {
    {"PlainBytes", Bytes("\xD3\xD3\xD3\xD3\xD3\xD3\xD3\xD3\xD3\xD3GAME  \x00\x00")},
    {"OneByte", {0x42}},
    {"FooterOffsetPastTheEnd", WithTail(Bytes("P6\x02\x00\x00\x01\x01"), 8)},
    {"FooterOffsetFarPastTheEnd", WithTail(Bytes("P6\x02\x00"), 0xFFFFFFFFu)},
    {"NoSignatureAtTheFooterOffset", WithTail(Bytes("ABP7\x02\x00"), 2)},
    {"SignatureInTheTailItself", WithTail(Bytes("xy"), 6)},
};

class P6TRaw : public testing::TestWithParam<RawCase> {};

// With no footer to read, the fields take fixed defaults, and the whole file, including the bytes
// tried as a footer position, becomes the data of one group.
TEST_P(P6TRaw, TheWholeFileIsOneBlockWithSilenceAndCarrierFirst) {
    testutil::TempDir dir;
    const std::vector<uint8_t>& file = GetParam().file;
    cP6T tape;
    testutil::WriteFile(dir / "game.cas", file);
    ASSERT_TRUE(tape.Readf(dir / "game.cas")) << tape.GetReadError();
    EXPECT_STREQ(tape.GetName(), "game.cas");
    EXPECT_EQ(tape.GetVersion(), 2);
    EXPECT_FALSE(tape.IsAutoStart());
    EXPECT_EQ(tape.GetBASIC(), 1);
    EXPECT_EQ(tape.GetPage(), 1);
    EXPECT_EQ(tape.GetStartCommandLength(), 0);
    EXPECT_TRUE(tape.GetExtension().empty());
    ASSERT_EQ(tape.GetGroupCount(), 1);
    EXPECT_STREQ(tape.GetGroup(0).name, "BetaImage");
    EXPECT_EQ(tape.GetGroup(0).baud, 1200);
    EXPECT_EQ(tape.GetSize(), static_cast<int>(file.size()));
    // At 10 ms a step this is 3400 ms of silence and 6800 ms of pilot before the first byte.
    EXPECT_EQ(Play(tape, static_cast<int>(file.size())), (tapetest::Trace{340, 680, file}));
}

INSTANTIATE_TEST_SUITE_P(Files, P6TRaw, testing::ValuesIn(kRaw),
                         [](const testing::TestParamInfo<RawCase>& info) { return info.param.name; });

TEST(P6TRead, ARawImageIsNamedByAtMost16CharactersOfItsFileName) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "a-rather-long-file-name.p6", std::string("data"));
    cP6T tape;
    ASSERT_TRUE(tape.Readf(dir / "a-rather-long-file-name.p6"));
    // The extension counts as part of the name and is lost with the rest of it after 16
    // characters.
    EXPECT_STREQ(tape.GetName(), "a-rather-long-fi");
}

TEST(P6TRead, AnEmptyOrMissingFileIsRefused) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "empty.cas", std::string());
    // The third path is the folder itself, which exists but cannot be read as a file.
    for (const std::string& path : {dir / "empty.cas", dir / "missing.cas", dir.folder()}) {
        SCOPED_TRACE(path);
        cP6T tape;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(tape.Readf(path));
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(tape.GetReadError().empty());
        EXPECT_FALSE(tape.ReadRaw(path));
    }
}

TEST(P6TRead, TheReadersOfOneFormEach) {
    testutil::TempDir dir;
    Image img;
    img.data = Bytes("AAAA");
    img.entries = {{0, "", 1200, 0, 0, 0, 4}};
    const std::vector<uint8_t> p6t = Build(img);
    testutil::WriteFile(dir / "t.p6t", p6t);
    testutil::WriteFile(dir / "t.cas", Bytes("RAWDATA"));
    cP6T tape;
    testing::internal::CaptureStderr();
    // Readf would take this file as a raw block; ReadP6T has no such fallback and fails.
    EXPECT_FALSE(tape.ReadP6T(dir / "t.cas"));
    testing::internal::GetCapturedStderr();
    // The same object is used again after the failure, so a refused read must not hinder the next
    // one.
    ASSERT_TRUE(tape.ReadP6T(dir / "t.p6t"));
    EXPECT_EQ(tape.GetSize(), 4);
    // The raw reader takes a P6T file as it is, footer and all.
    ASSERT_TRUE(tape.ReadRaw(dir / "t.p6t"));
    // The new image replaces the one of 4 bytes: 4 of data, 11 of head, 33 of entry and 4 of
    // footer position make 52.
    EXPECT_EQ(tape.GetSize(), static_cast<int>(p6t.size()));
    EXPECT_STREQ(tape.GetGroup(0).name, "BetaImage");
}

}  // namespace
