// The tape writer: a saved file is the data and a one-block P6T footer, a second save in
// the same run goes to a file of its own, and a save that cannot be written is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_machine.h"
#include "support/test_util.h"
#include "tape/cmts.h"
#include "tape/p6t.h"

namespace {

// A file that cannot be opened gives an empty vector, so a missing save shows up as a size
// mismatch in the caller.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The top byte is widened to unsigned before its shift, since a value of 0x80 or more shifted by
// 24 would not fit a signed int. The caller makes sure that at + 3 lies inside the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// A failed ASSERT here leaves only this helper; the calling test runs on and fails at its own
// checks.
void Save(CMTS& w, const std::vector<uint8_t>& data) {
    ASSERT_TRUE(w.Open());
    for (uint8_t b : data) w.WriteByte(b);
    w.Close();
}

TEST(TapeWriter, ASaveOfNBytesIsNPlus48AndReadsBack) {
    testutil::TempDir dir;
    for (size_t n : {0u, 1u, 300u}) {
        SCOPED_TRACE(n);
        const std::string path = dir / ("s" + std::to_string(n) + ".p6t");
        std::vector<uint8_t> data(n);
        for (size_t i = 0; i < n; i++) data[i] = static_cast<uint8_t>(i ^ 0xA5);
        CMTS w(nullptr, MakeDeviceID("SAVE"));
        w.SetPath(path);
        w.SetBaud(600);
        Save(w, data);
        const std::vector<uint8_t> file = ReadAll(path);
        // Must be an ASSERT: the fixed offsets below index the vector without a bounds check.
        ASSERT_EQ(file.size(), n + 48);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin()));
        EXPECT_EQ(file[n], 'P');
        EXPECT_EQ(file[n + 1], '6');
        // The last four bytes give the offset where the footer starts, equal to the data length:
        // 300 is stored as 2C 01 00 00.
        EXPECT_EQ(Le32(file, file.size() - 4), n);
        EXPECT_EQ(file[n + 11 + 19] | (file[n + 11 + 20] << 8), 600);  // the entry's baud rate
        if (n > 0) {
            cP6T image;
            ASSERT_TRUE(image.Readf(path));
            EXPECT_EQ(image.GetSize(), static_cast<int>(n));
        }
    }
}

TEST(TapeWriter, LaterSavesGoToTheNextFreeNumberedFile) {
    testutil::TempDir dir;
    const std::string path = dir / "NAME.p6t";
    // Takes number 2 in advance: the second save has to skip to 3, and these 14 bytes must
    // survive.
    testutil::WriteFile(dir / "NAME-2.p6t", "someone else's");
    CMTS w(nullptr, MakeDeviceID("SAVE"));
    w.SetPath(path);
    Save(w, {1});
    Save(w, {2, 2});
    Save(w, {3, 3, 3});
    EXPECT_EQ(ReadAll(path).size(), 49u);
    EXPECT_EQ(ReadAll(dir / "NAME-2.p6t").size(), 14u);
    EXPECT_EQ(ReadAll(dir / "NAME-3.p6t").size(), 50u);
    EXPECT_EQ(ReadAll(dir / "NAME-4.p6t").size(), 51u);
    EXPECT_EQ(w.GetLastSaved(), dir / "NAME-4.p6t");
}

TEST(TapeWriter, NumberedNames) {
    EXPECT_EQ(CMTS::NumberedPath("a/b.p6t", 1), "a/b.p6t");
    EXPECT_EQ(CMTS::NumberedPath("a/b.p6t", 3), "a/b-3.p6t");
    // The dot belongs to the folder, so the number goes at the very end.
    EXPECT_EQ(CMTS::NumberedPath("a.d/b", 2), "a.d/b-2");
    EXPECT_EQ(CMTS::NumberedPath("_csave.p6t", 2), "_csave-2.p6t");
}

// Nothing shows under the final name until the save is complete, and the destructor (a
// rebuild or quit) completes an open save.
TEST(TapeWriter, AnOpenSaveIsCompletedByTheDestructor) {
    testutil::TempDir dir;
    const std::string path = dir / "q.p6t";
    {
        CMTS w(nullptr, MakeDeviceID("SAVE"));
        w.SetPath(path);
        ASSERT_TRUE(w.Open());
        w.WriteByte(7);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_EQ(ReadAll(path).size(), 49u);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST(TapeWriter, AFileThatCannotBeCreatedIsReported) {
    testutil::TempDir dir;
    std::vector<std::string> reports;
    // The callback holds a reference to reports, which is therefore declared before the writer and
    // outlives it.
    CMTS w(nullptr, MakeDeviceID("SAVE"), [&](const std::string& m) { reports.push_back(m); });
    w.SetPath(dir / "no-such-folder/x.p6t");
    EXPECT_FALSE(w.Open());
    w.WriteByte(1);  // dropped
    w.Close();
    // One report for the whole failed save: the write and the close add none.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("x.p6t"), std::string::npos);
}

// The sub-CPU's save commands reach the writer: open, bytes after 38H, baud, close.
TEST(TapeWriter, SubCpuCommandsWriteTheSaveSetting) {
    testutil::TempDir dir;
    const std::string path = dir / "cs.p6t";
    TestMachine m(60, {}, [&](CFG6& cfg) { cfg.SetSaveFile(path); });
    // Runs the machine after each byte so that the sub-CPU can take it before the next is sent.
    auto send = [&](BYTE b) {
        m.Command(b);
        m.Run(200);
    };
    send(0x3D);
    send(0x39);
    // The middle byte equals the prefix 38H itself and must be stored as data.
    for (BYTE b : {0x10, 0x38, 0x20}) {
        send(0x38);
        send(b);
    }
    send(0x3A);
    // The machine still exists here, so the close command, not the destructor, has to have
    // completed the file.
    const std::vector<uint8_t> file = ReadAll(path);
    ASSERT_EQ(file.size(), 3u + 48);
    EXPECT_EQ(file[0], 0x10);
    EXPECT_EQ(file[1], 0x38);
    EXPECT_EQ(file[2], 0x20);
    // Low byte of the baud rate, 0x58 for 600; 1200 would give 0xB0.
    EXPECT_EQ(file[3 + 11 + 19], 600 & 0xFF);
}

}  // namespace
