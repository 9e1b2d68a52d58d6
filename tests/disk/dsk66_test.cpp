// The PC-6601's controller through its ports: the commands the system uses as a table of
// byte sequences and results, the background seek and its interrupt, transfers across
// sectors into the 1 KB buffer, sector status codes, protected disks, invalid commands, and
// the buffer ports while the controller owns the buffer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/schedule.h"
#include "d88_fixture.h"
#include "disk/d88.h"
#include "disk/dsk66.h"
#include "support/test_util.h"

namespace {

using d88fix::Pattern;
using d88fix::Sec;

// 4 clocks make one microsecond, so Update(4) advances 1 us and Update(40) advances 10 us.
constexpr int kClock = 4000000;

class Fdc : public ::testing::Test {
protected:
    // Two drives, numbered 0 and 1; the tests use drive 3 as one beyond the unit.
    Fdc() : sche_(kClock), fdc_(nullptr, MakeDeviceID("DISK"), &sche_) { fdc_.SetDrives(2); }

    // A failed assertion leaves only this helper, not the calling test, which then runs on without
    // the image.
    void Insert(const std::vector<BYTE>& image, int drive = 0) {
        auto img = std::make_unique<cD88>();
        ASSERT_TRUE(img->OpenBytes(image, "fdc.d88"));
        ASSERT_TRUE(fdc_.MountImage(drive, std::move(img)));
    }
    // Writes the bytes back to back without advancing the scheduler, so whatever a test sees right
    // after Send happened inside the port write itself.
    void Send(std::initializer_list<BYTE> bytes) {
        for (BYTE b : bytes) fdc_.OutCommand(0xDD, b);
    }
    // Runs until the result phase (at most a few seconds).
    void WaitResult() {
        // Both bits are needed: while a transfer runs, the high half of the status is 50H, so bit
        // 6 alone does not mean that a result is ready. At the limit the loop just ends, and the
        // comparison of the results has to fail.
        for (int i = 0; i < 4000000 && !(fdc_.InStatus(0xDC) & 0x40 && fdc_.InStatus(0xDC) & 0x80); i++) sche_.Update(40);
    }
    void WaitInterrupt() {
        for (int i = 0; i < 4000000 && !fdc_.fdc_intr; i++) sche_.Update(40);
    }
    // Reads for as long as bit 6 stays set. The longest result here has 7 bytes, so the cap of 12
    // ends the loop if the controller never leaves the result phase, and the surplus bytes fail
    // the comparison. After a transfer, call WaitResult first, because bit 6 is also set during
    // execution.
    std::vector<BYTE> Results() {
        std::vector<BYTE> out;
        for (int i = 0; i < 12 && (fdc_.InStatus(0xDC) & 0x40); i++) out.push_back(fdc_.InResult(0xDD));
        return out;
    }
    // The port's low byte selects the 256-byte page (D0H to D3H) and the high byte the offset in
    // it: 112H becomes port 12D1H.
    BYTE Buffer(int at) { return fdc_.InBuffer(((at & 0xFF) << 8) | 0xD0 | (at >> 8)); }
    std::vector<BYTE> BufferBytes(int from, int n) {
        std::vector<BYTE> out;
        for (int i = 0; i < n; i++) out.push_back(Buffer((from + i) & 0x3FF));
        return out;
    }
    // READ DATA / WRITE DATA of drive 0: C H R N EOT.
    void Transfer(BYTE code, BYTE c, BYTE r, BYTE eot, BYTE n = 1) { Send({code, 0, c, 0, r, n, eot, 0x1B, 0xFF}); }

    // Must stay before fdc_, which is constructed with its address; members are destroyed in
    // reverse order, so the scheduler also outlives the controller.
    cSche sche_;
    DSK66 fdc_;
};

TEST_F(Fdc, CommandLengthsByTheLowFourBits) {
    // Lengths count the command byte itself: a seek (0FH) is 3, code, drive and cylinder. The
    // codes with 0 take no parameters and are answered as invalid.
    const int lengths[16] = {0, 0, 9, 3, 2, 9, 9, 2, 1, 0, 0, 0, 0, 6, 0, 3};
    for (int code = 0; code < 256; code++) EXPECT_EQ(DSK66::CommandLength(static_cast<BYTE>(code)), lengths[code & 15]) << code;
}

TEST_F(Fdc, ASeekToThePresentCylinderEndsAtOnceAndSenseInterruptStatusReportsIt) {
    Insert(d88fix::Standard(3, 16));
    Send({0x0F, 0x00, 0x00});
    // No time has passed since Send, so the interrupt comes from the last command byte, not from a
    // scheduled event.
    EXPECT_TRUE(fdc_.fdc_intr);
    EXPECT_EQ(fdc_.InStatus(0xDC), 0x80);
    Send({0x08});
    // ST0 with the seek end bit (20H) and drive 0, then the present cylinder.
    EXPECT_EQ(Results(), (std::vector<BYTE>{0x20, 0x00}));
    EXPECT_EQ(fdc_.InStatus(0xDC), 0x80);  // back to the command phase
}

TEST_F(Fdc, ASeekRunsInTheBackgroundThenInterruptsAndPositionsTheImage) {
    Insert(d88fix::Standard(3, 16));
    Send({0x0F, 0x00, 0x02});
    EXPECT_FALSE(fdc_.fdc_intr);
    EXPECT_TRUE(fdc_.IsAccess(0));
    // (2 x SRT 5 + HUT 240 + HLT 38) x 2 ms
    long long us = 0;
    while (!fdc_.fdc_intr && us < 2000000) sche_.Update(4), us++;
    // (10 + 240 + 38) x 2000 = 576000 us; the margin of 2 covers the 1 us steps of the loop.
    EXPECT_NEAR(us, (2 * 5 + 240 + 38) * 2000, 2);
    // Bit 0 marks drive 0 as seeking and is still set after the interrupt, before SENSE INTERRUPT
    // STATUS is sent.
    EXPECT_EQ(fdc_.InStatus(0xDC) & 0x01, 0x01);
    Send({0x08});
    EXPECT_EQ(Results(), (std::vector<BYTE>{0x20, 0x02}));
    EXPECT_FALSE(fdc_.IsAccess(0));
    // The image is on cylinder 2 now: READ DATA finds its sectors.
    Transfer(0x46, 2, 5, 5);
    WaitResult();
    EXPECT_EQ(Results(), (std::vector<BYTE>{0x00, 0x00, 0x00, 0x02, 0x00, 0x05, 0x01}));
    // Standard seeds each sector with cylinder x 100 + sector, here 2 x 100 + 5.
    EXPECT_EQ(BufferBytes(0, 256), Pattern(256, 205));
}

struct SenseCase {
    const char* name;
    std::vector<BYTE> before;
    std::vector<BYTE> results;
};

TEST_F(Fdc, SenseInterruptStatusAndRecalibrateOnEveryDrive) {
    Insert(d88fix::Standard(1, 1));
    // The cases share one controller and run in order, each sense taking the interrupt of its own
    // seek. 69H is 40H abnormal end, 20H seek end, 08H not ready and drive 1; 6BH is the same for
    // drive 3. The cylinder comes back as 0, not the 5 asked for.
    for (const SenseCase& c : {
             SenseCase{"no finished seek", {}, {0x80}},
             SenseCase{"recalibrate drive 0", {0x07, 0x00}, {0x20, 0x00}},
             SenseCase{"seek on the empty drive 1", {0x0F, 0x01, 0x05}, {0x69, 0x00}},
             SenseCase{"seek on drive 3, beyond the drives", {0x0F, 0x03, 0x05}, {0x6B, 0x00}},
         }) {
        SCOPED_TRACE(c.name);
        // Sent by hand because Send takes only an initializer list.
        for (BYTE b : c.before) fdc_.OutCommand(0xDD, b);
        Send({0x08});
        EXPECT_EQ(Results(), c.results);
        EXPECT_EQ(fdc_.InStatus(0xDC) & 0xF0, 0x80);
    }
}

struct ReadCase {
    const char* name;
    BYTE r, eot;
    BYTE dab;  // port DAH: SendBytes = (15 - value) x 256
    int bytes;
    BYTE result_r;
};

// READ DATA runs from R to EOT or until SendBytes are in; R comes back as EOT when it
// stopped there, else as the next sector.
TEST_F(Fdc, ReadDataAcrossSectorsStopsAtEotOrAtTheTransferLength) {
    // "To EOT" allows 15 x 256 = 3840 bytes, so EOT ends it after sectors 2, 3 and 4, and R is 4.
    // "To the length" allows (15 - 13) x 256 = 512 bytes, so it ends after sectors 2 and 3, and R
    // is 4 as the next sector.
    for (const ReadCase c : {ReadCase{"to EOT", 2, 4, 0, 3 * 256, 4}, ReadCase{"to the length", 2, 9, 13, 2 * 256, 4},
                             ReadCase{"one sector", 7, 7, 0, 256, 7}}) {
        SCOPED_TRACE(c.name);
        Insert(d88fix::Standard(1, 16));
        fdc_.OutDAH(0xDA, c.dab);
        Transfer(0x46, 0, c.r, c.eot);
        EXPECT_EQ(fdc_.InStatus(0xDC) & 0xF0, 0x50);  // busy until the result is ready
        WaitResult();
        EXPECT_EQ(Results(), (std::vector<BYTE>{0x00, 0x00, 0x00, 0x00, 0x00, c.result_r, 0x01}));
        std::vector<BYTE> expected;
        for (int i = 0; i < c.bytes / 256; i++) {
            const std::vector<BYTE> p = Pattern(256, c.r + i);
            expected.insert(expected.end(), p.begin(), p.end());
        }
        EXPECT_EQ(BufferBytes(0, c.bytes), expected);
    }
}

TEST_F(Fdc, TheBufferWrapsAtOneKilobyte) {
    Insert(d88fix::Standard(1, 16));
    fdc_.OutDAH(0xDA, 0);  // 3840 bytes
    Transfer(0x46, 0, 1, 5);
    WaitResult();
    Results();
    // Five sectors are 1280 bytes, 256 more than the buffer holds, so the last one lands at offset
    // 0 again.
    EXPECT_EQ(BufferBytes(0, 256), Pattern(256, 5));  // the fifth sector over the first
    EXPECT_EQ(BufferBytes(256, 256), Pattern(256, 2));
}

struct StatusCase {
    BYTE status;
    std::vector<BYTE> st;  // st0, st1, st2 (st0 with the drive)
    bool data;
};

TEST_F(Fdc, TheSectorStatusDecidesTheResultAndWhetherDataCome) {
    for (const StatusCase& c : {StatusCase{0xB0, {0x40, 0x20, 0x20}, true}, StatusCase{0xA0, {0x40, 0x20, 0x00}, false},
                               StatusCase{0xC0, {0x40, 0x04, 0x00}, false}, StatusCase{0xE0, {0x40, 0x01, 0x00}, false},
                               StatusCase{0xF0, {0x40, 0x01, 0x01}, false}, StatusCase{0x10, {0x00, 0x00, 0x00}, true}}) {
        SCOPED_TRACE(int(c.status));
        Insert(d88fix::Build({{0, {Sec{0, 0, 1, 1, Pattern(256, 3), c.status}}}}));
        // Fills page 0 with a marker, so that a read without data can be told from one that
        // delivered, and nothing remains from the case before.
        for (int i = 0; i < 256; i++) fdc_.OutBuffer((i << 8) | 0xD0, 0x11);
        fdc_.OutDAH(0xDA, 14);
        Transfer(0x46, 0, 1, 1);
        WaitResult();
        EXPECT_EQ(Results(), (std::vector<BYTE>{c.st[0], c.st[1], c.st[2], 0x00, 0x00, 0x01, 0x01}));
        EXPECT_EQ(BufferBytes(0, 256), c.data ? Pattern(256, 3) : std::vector<BYTE>(256, 0x11));
    }
}

TEST_F(Fdc, AMissingSectorOrImageEndsWithoutData) {
    Insert(d88fix::Standard(1, 4));
    fdc_.OutDAH(0xDA, 14);
    Transfer(0x46, 0, 9, 9);
    WaitResult();
    // The status bytes stay 0 for a sector that is not on the track, and R comes back as
    // requested.
    EXPECT_EQ(Results(), (std::vector<BYTE>{0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x01}));
    // Drive 1 is empty: not ready, and the result is there at once.
    Send({0x46, 0x01, 0, 0, 1, 1, 1, 0x1B, 0xFF});
    EXPECT_TRUE(fdc_.fdc_intr);
    EXPECT_EQ(Results(), (std::vector<BYTE>{0x09, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01}));
}

TEST_F(Fdc, WriteDataLandsInTheSectorsOfTheFileUnlessTheDiskIsProtected) {
    for (BYTE protect : {BYTE{0}, BYTE{0x10}}) {
        SCOPED_TRACE(int(protect));
        testutil::TempDir dir;
        const std::vector<BYTE> bytes = d88fix::Standard(1, 16, protect);
        testutil::WriteFile(dir / "w.d88", bytes);
        ASSERT_TRUE(fdc_.Mount(0, dir / "w.d88"));
        // 512 bytes fill pages 0 and 1 of the buffer, the source for two sectors.
        for (int i = 0; i < 512; i++) fdc_.OutBuffer(((i & 0xFF) << 8) | 0xD0 | (i >> 8), static_cast<BYTE>(i ^ 0x5A));
        fdc_.OutDAH(0xDA, 13);  // 512 bytes
        Transfer(0x45, 0, 3, 16);
        WaitResult();
        std::vector<BYTE> expected = bytes;
        if (protect) {
            // ST1 02H is not writable; R stays at 3 because no sector was written.
            EXPECT_EQ(Results(), (std::vector<BYTE>{0x40, 0x02, 0x00, 0x00, 0x00, 0x03, 0x01}));
        } else {
            // EOT is 16, so the length ends the write after sectors 3 and 4, and R names the next
            // one, 5.
            EXPECT_EQ(Results(), (std::vector<BYTE>{0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01}));
            for (int s = 0; s < 2; s++) {
                const size_t at = d88fix::DataOffset(bytes, 0, 3 + s);
                for (int i = 0; i < 256; i++) expected[at + static_cast<size_t>(i)] = static_cast<BYTE>((s * 256 + i) ^ 0x5A);
            }
        }
        // Compared while the image is still mounted, so the bytes must be in the file without an
        // unmount.
        EXPECT_EQ(testutil::ReadBinary(dir / "w.d88"), expected);
        fdc_.Unmount(0);
    }
}

TEST_F(Fdc, ReadDiagnosticReadsTheFirstSectorWithItsGap) {
    Insert(d88fix::Standard(1, 16));
    Send({0x42, 0x00, 0, 0, 9, 1, 16, 0x1B, 0xFF});
    WaitResult();
    // R was sent as 9, but the command starts at the first sector of the track and reports 1.
    EXPECT_EQ(Results(), (std::vector<BYTE>{0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01}));
    EXPECT_EQ(BufferBytes(0, 256), Pattern(256, 1));
    // The data end at 256 and the two bytes behind them are not compared; the gap runs from 258 to
    // 311, the zeros from 312 to 323.
    EXPECT_EQ(BufferBytes(258, 54), std::vector<BYTE>(54, 0x4E));  // the sector gap of 256 bytes
    EXPECT_EQ(BufferBytes(312, 12), std::vector<BYTE>(12, 0x00));
}

// Commands the controller does not run get the chip's answer to an invalid command: one
// result byte 80H, and then the next command is taken.
TEST_F(Fdc, CommandsThatAreNotRunAreAnsweredAsInvalid) {
    // The seek that follows each invalid command needs a disk in drive 0, or its result would
    // carry the not ready bit.
    Insert(d88fix::Standard(1, 1));
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    for (const Case& c : {Case{"code 0", {0x00}}, Case{"code 1", {0x01}}, Case{"code 9", {0x09}}, Case{"code 10", {0x4A}},
                          Case{"code 11", {0x0B}}, Case{"code 12", {0x4C}}, Case{"code 14", {0x0E}},
                          Case{"sense drive status", {0x04, 0x00}}, Case{"format track", {0x4D, 0x00, 0x01, 0x10, 0x1B, 0xE5}},
                          Case{"scan equal", {0x11}}, Case{"bit 4 with a length", {0x1D, 0, 0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        for (BYTE b : c.bytes) fdc_.OutCommand(0xDD, b);
        EXPECT_EQ(Results(), (std::vector<BYTE>{0x80}));
        EXPECT_EQ(fdc_.InStatus(0xDC) & 0xF0, 0x80);
        // The controller takes the next command.
        Send({0x0F, 0x00, 0x00});
        Send({0x08});
        EXPECT_EQ(Results(), (std::vector<BYTE>{0x20, 0x00}));
    }
}

TEST_F(Fdc, SpecifySetsTheTimingsOfTheNextSeek) {
    Insert(d88fix::Standard(3, 1));
    // DFH splits into D, for SRT 16 - 13 = 3, and F, for HUT 15 x 16 = 240. 03H holds HLT 2 in its
    // upper bits and ND in bit 0.
    Send({0x03, 0xDF, 0x03});
    EXPECT_EQ(fdc_.fdc_SRT, 16 - 0x0D);
    EXPECT_EQ(fdc_.fdc_HUT, 0xF0);
    EXPECT_EQ(fdc_.fdc_HLT, 0x02);
    EXPECT_TRUE(fdc_.fdc_ND);
    EXPECT_EQ(Results(), std::vector<BYTE>{});
    Send({0x0F, 0x00, 0x01});
    long long us = 0;
    while (!fdc_.fdc_intr && us < 2000000) sche_.Update(4), us++;
    // One cylinder at the new timings: (3 + 240 + 2) x 2000 = 490000 us.
    EXPECT_NEAR(us, (1 * 3 + 0xF0 + 2) * 2000, 2);
}

TEST_F(Fdc, TheBufferPortsWhileTheControllerOwnsTheBuffer) {
    fdc_.OutBuffer(0x12D1, 0x34);  // page 1, offset 12H
    EXPECT_EQ(Buffer(0x112), 0x34);
    // Bit 2 gives the buffer to the controller: the CPU then reads FFH and its writes are dropped,
    // so 34H is still there afterwards.
    fdc_.OutB1H(0xB1, 0x04);
    EXPECT_EQ(fdc_.InBuffer(0x12D1), 0xFF);
    fdc_.OutBuffer(0x12D1, 0x56);
    fdc_.OutB1H(0xB1, 0x00);
    EXPECT_EQ(Buffer(0x112), 0x34);
    // Port B2H: the interrupt flag, or 0 with B2Dir.
    Send({0x0F, 0x01, 0x00});
    // The seek on the empty drive 1 has raised the interrupt at once.
    EXPECT_EQ(fdc_.InB2H(0xB2), 1);
    fdc_.OutB3H(0xB3, 0x01);
    EXPECT_EQ(fdc_.InB2H(0xB2), 0);
}

TEST_F(Fdc, TheSectionSavesAndLoadsAllOrNothing) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "s.d88", d88fix::Standard(1, 2));
    ASSERT_TRUE(fdc_.Mount(0, dir / "s.d88"));
    // Page 3, offset 40H, which the section stores at the start of key FDDBuf_3_40.
    fdc_.OutBuffer(0x40D3, 0x99);
    // Leaves an interrupt pending, so that the flag is saved as set.
    Send({0x0F, 0x00, 0x00});
    testutil::TempIni file;
    ASSERT_TRUE(fdc_.DokoSave(&file.ini));
    std::string text;
    ASSERT_TRUE(file.ini.GetString("P66DISK", "FDDBuf_3_40", text, ""));
    EXPECT_EQ(text.substr(0, 2), "99");
    EXPECT_TRUE(file.ini.GetString("P66DISK", "fdc_intr", text, ""));
    EXPECT_EQ(text, "Yes");
    cSche sche2(kClock);
    DSK66 other(nullptr, MakeDeviceID("DISK"), &sche2);
    // Starts with one drive, so the count of 2 checked below can only come from the load.
    other.SetDrives(1);
    ASSERT_TRUE(other.DokoLoad(&file.ini));
    EXPECT_EQ(other.FDDBuf, fdc_.FDDBuf);
    EXPECT_EQ(other.fdc_SeekSta, fdc_.fdc_SeekSta);
    EXPECT_EQ(other.GetDrives(), 2);
    EXPECT_EQ(other.GetPath(0), dir / "s.d88");
    // An index beyond the longest command of 9 bytes makes the whole section unacceptable.
    file.ini.PutValue("P66DISK", nullptr, "CmdOut_Index", "11");
    other.FDDBuf[0] = 0x42;
    EXPECT_FALSE(other.DokoLoad(&file.ini));
    // The marker written after the first load survives, so a refused load has not touched the
    // buffer.
    EXPECT_EQ(other.FDDBuf[0], 0x42);
}

}  // namespace
