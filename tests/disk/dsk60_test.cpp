// The external mini-disk unit through its ports: the handshake of a command and its
// parameters, reads and writes of whole sectors with their timing, attention in the middle of
// a transfer, the bounds of the sector count, and protected disks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/schedule.h"
#include "d88_fixture.h"
#include "disk/d88.h"
#include "disk/dsk60.h"
#include "support/test_util.h"

namespace {

constexpr int kClock = 4000000;  // 4 clocks per microsecond

class Unit : public ::testing::Test {
protected:
    Unit() : sche_(kClock), disk_(nullptr, MakeDeviceID("DISK"), &sche_) { disk_.SetDrives(1); }

    void Insert(const std::vector<BYTE>& image) {
        auto img = std::make_unique<cD88>();
        ASSERT_TRUE(img->OpenBytes(image, "unit.d88"));
        ASSERT_TRUE(disk_.MountImage(0, std::move(img)));
    }

    // Runs the scheduler for us microseconds.
    void Run(long long us) {
        for (long long done = 0; done < us; done += 10) sche_.Update(40);
    }
    // Microseconds until the unit is ready for the next byte (at most limit).
    long long UntilReady(long long limit = 2000000) {
        long long us = 0;
        while (!disk_.mdisk_RFD && us < limit) {
            sche_.Update(4);
            us++;
        }
        return us;
    }
    void Attention() {
        disk_.OutD3H(0xD3, 0x0F);  // bit 7 set
        disk_.OutD3H(0xD3, 0x0E);
    }
    // Sends a byte and waits until the unit has taken it.
    void Send(BYTE b) {
        disk_.OutD1H(0xD1, b);
        UntilReady();
    }
    // The main CPU's ready-for-data line: the unit puts its data valid.
    BYTE Receive() {
        disk_.OutD3H(0xD3, 0x0B);  // bit 5 set: data valid from the unit
        const BYTE b = disk_.InD0H(0xD0);
        disk_.OutD3H(0xD3, 0x0A);
        disk_.OutD3H(0xD3, 0x0D);  // bit 6 set: data taken
        disk_.OutD3H(0xD3, 0x0C);
        return b;
    }
    void Command(std::initializer_list<BYTE> bytes) {
        Attention();
        for (BYTE b : bytes) Send(b);
    }

    cSche sche_;
    DSK60 disk_;
};

TEST_F(Unit, ResetStateAndPortCReflectsTheUnitsLines) {
    EXPECT_EQ(disk_.mdisk_command, 0xFF);
    EXPECT_EQ(disk_.InD2H(0xD2), 0x08);
    Attention();
    EXPECT_EQ(disk_.InD2H(0xD2) & 0x0F, 0x0A);  // ready for data
    disk_.OutD2H(0xD2, 0xF5);
    EXPECT_EQ(disk_.InD2H(0xD2), 0xFA);  // only the high half is the main CPU's
    EXPECT_EQ(disk_.InD0H(0xD0), 0xFF);  // data valid is off
}

// A read of 2 sectors: 100 us plus the head movement plus 2 x 11904 us, then 512 bytes
// through command 3, after which the unit waits for a command again.
TEST_F(Unit, ATwoSectorReadTakesItsTimeAndDeliversFiveHundredTwelveBytes) {
    Insert(d88fix::Standard(3, 16));
    Command({0x02, 2, 0, 2});
    disk_.OutD1H(0xD1, 3);  // sector 3
    EXPECT_EQ(disk_.mdisk_busy, 1);
    EXPECT_TRUE(disk_.IsAccess(0));
    const long long head = std::abs(0 - 2 * 2) / 2;
    const long long wait = UntilReady();
    EXPECT_GE(wait, 100 + head + 23808 - 2);
    EXPECT_LE(wait, 100 + head + 23808 + 2);
    EXPECT_EQ(disk_.mdisk_busy, 0);
    Command({0x03});
    std::vector<BYTE> got;
    for (int i = 0; i < 512; i++) got.push_back(Receive());
    std::vector<BYTE> expected = d88fix::Pattern(256, 203);
    const std::vector<BYTE> next = d88fix::Pattern(256, 204);
    expected.insert(expected.end(), next.begin(), next.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(disk_.mdisk_command, 0xFF);
    EXPECT_EQ(disk_.mdisk_step, 0);
    EXPECT_EQ(Receive(), 0xFF);
}

TEST_F(Unit, ASectorCountAboveSixteenReadsSixteenSectors) {
    Insert(d88fix::Standard(1, 16));
    Command({0x02, 200, 0, 0, 1});
    EXPECT_EQ(disk_.mdisk_blk, 16);
    EXPECT_EQ(disk_.mdisk_size, 4096);
    EXPECT_EQ(disk_.mdisk_rsize, 4096);
    Command({0x03});
    for (int r = 1; r <= 16; r++) {
        std::vector<BYTE> got;
        for (int i = 0; i < 256; i++) got.push_back(Receive());
        ASSERT_EQ(got, d88fix::Pattern(256, r)) << r;
    }
    EXPECT_EQ(disk_.mdisk_command, 0xFF);
}

TEST_F(Unit, AttentionDuringATransferReturnsToTheCommandPhase) {
    Insert(d88fix::Standard(1, 16));
    Command({0x02, 1, 0});
    EXPECT_EQ(disk_.mdisk_step, 3);
    Attention();
    EXPECT_EQ(disk_.mdisk_command, 0xFF);
    // The next byte is a command again: result status, with nothing read.
    Send(0x06);
    EXPECT_EQ(Receive(), 0x00);
}

TEST_F(Unit, AWriteLandsInTheSectorAndTheResultTellsWhetherTheDiskTookIt) {
    for (BYTE protect : {BYTE{0}, BYTE{0x10}}) {
        SCOPED_TRACE(int(protect));
        testutil::TempDir dir;
        const std::vector<BYTE> bytes = d88fix::Standard(2, 16, protect);
        testutil::WriteFile(dir / "w.d88", bytes);
        ASSERT_TRUE(disk_.Mount(0, dir / "w.d88"));
        Command({0x01, 1, 0, 1, 1});
        for (int i = 0; i < 255; i++) disk_.OutD1H(0xD1, static_cast<BYTE>(i ^ 0x5A)), UntilReady();
        disk_.OutD1H(0xD1, 255 ^ 0x5A);
        const long long wait = UntilReady();
        EXPECT_GE(wait, 100 + 1 + 11904 - 2);  // from track 0 to track 2: 1 us
        Command({0x06});
        std::vector<BYTE> expected = bytes;
        if (!protect) {
            const size_t at = d88fix::DataOffset(bytes, 2, 1);
            for (int i = 0; i < 256; i++) expected[at + static_cast<size_t>(i)] = static_cast<BYTE>(i ^ 0x5A);
        }
        EXPECT_EQ(Receive() & 0x01, protect ? 0x01 : 0x00);
        EXPECT_EQ(testutil::ReadBinary(dir / "w.d88"), expected);
        disk_.Unmount(0);
    }
}

// A write of no sectors takes one data byte, drops it and ends: the buffer never overflows.
TEST_F(Unit, AWriteOfNoSectorsEndsAfterOneByte) {
    Insert(d88fix::Standard(1, 1));
    Command({0x01, 0, 0, 0, 1});
    disk_.OutD1H(0xD1, 0x77);
    UntilReady();
    EXPECT_EQ(disk_.mdisk_step, 0);
    Command({0x02, 1, 0, 0, 1});
    Command({0x03});
    EXPECT_EQ(Receive(), d88fix::Pattern(256, 1)[0]);
}

struct DriveCase {
    int drive;
    const char* why;
};

// Commands for a drive without an image, or beyond the unit's drives, complete with nothing.
TEST_F(Unit, AReadFromAnEmptyOrMissingDriveTransfersNothing) {
    for (const DriveCase c : {DriveCase{1, "empty"}, DriveCase{3, "not there"}, DriveCase{255, "far off"}}) {
        SCOPED_TRACE(c.why);
        Command({0x02, 1, static_cast<BYTE>(c.drive), 0, 1});
        EXPECT_EQ(disk_.mdisk_rsize, 0);
        Command({0x06});
        EXPECT_EQ(Receive(), 0x00);
    }
}

TEST_F(Unit, InitialisationWaitsForTheMainCpusDataValidLine) {
    disk_.SetDrives(2);
    Attention();
    disk_.OutD1H(0xD1, 0x00);
    Run(500100 + 500000 + 600000);
    EXPECT_FALSE(disk_.mdisk_RFD);  // still checking: bit 4 is off
    disk_.OutD3H(0xD3, 0x09);       // bit 4 set
    EXPECT_LE(UntilReady(), 500000);
    EXPECT_EQ(disk_.mdisk_busy, 0);
}

TEST_F(Unit, TheSectionSavesAndLoadsTheInterfaceBuffersAndDrives) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "s.d88", d88fix::Standard(2, 16));
    ASSERT_TRUE(disk_.Mount(0, dir / "s.d88"));
    Command({0x02, 2, 0, 1, 5});
    testutil::TempIni file;
    ASSERT_TRUE(disk_.DokoSave(&file.ini));
    std::string text;
    ASSERT_TRUE(file.ini.GetString("P60DISK", "RBuf_0000", text, ""));
    EXPECT_EQ(text.size(), 128u);
    EXPECT_TRUE(file.ini.GetString("P60DISK", "DISK_0_FileName", text, ""));

    cSche sche2(kClock);
    DSK60 other(nullptr, MakeDeviceID("DISK"), &sche2);
    ASSERT_TRUE(other.DokoLoad(&file.ini));
    EXPECT_EQ(other.GetDrives(), 1);
    EXPECT_EQ(other.RBuf, disk_.RBuf);
    EXPECT_EQ(other.mdisk_rsize, 512);
    EXPECT_EQ(other.GetPath(0), dir / "s.d88");
    testutil::TempIni again;
    ASSERT_TRUE(other.DokoSave(&again.ini));
    // The image comes back on its saved track; a load positions it on the track's first or
    // second sector only, so the sector counter is the one key that may differ.
    auto without_secno = [](std::string text) { return text.substr(0, text.find("DISK_0_secno")); };
    EXPECT_EQ(without_secno(again.ini.ToText()), without_secno(file.ini.ToText()));
}

}  // namespace
