// The disks of the settings at start-up: mounted in drives 1 and 2, a disk that cannot be
// read leaves its drive empty with error 15 while the machine runs, and a system disk in
// either drive holds the tape's automatic start back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../disk/d88_fixture.h"
#include "base/error.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "core/iobus.h"
#include "disk/dsk6.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "machine/vm6.h"
#include "support/romset_fixture.h"
#include "support/test_util.h"
#include "tape/p6tfooter.h"

namespace {

// A tape that asks for an automatic start.
std::vector<uint8_t> AutoStartTape() {
    std::vector<uint8_t> file = {1, 2, 3};
    P6TFooter footer;
    footer.autostart = true;
    footer.command = {'R', 'U', 'N', 0x0D};
    P6TFooterEntry entry;
    entry.size = 3;
    footer.entries.push_back(entry);
    const std::vector<BYTE> tail = EncodeP6TFooter(footer, 3);
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

// A disk whose first sector starts with "SYS" (or not).
std::vector<BYTE> Disk(bool system) {
    std::vector<BYTE> image = d88fix::Standard(1, 2);
    if (system) {
        const size_t at = d88fix::DataOffset(image, 0, 1);
        image[at] = 'S', image[at + 1] = 'Y', image[at + 2] = 'S';
    }
    return image;
}

class DiskMount : public ::testing::Test {
protected:
    void SetUp() override {
        SetApplicationFolder(dir_.path());
        ASSERT_TRUE(CreateWorkFolders());
        ASSERT_TRUE(cfg_.Init());
        romset::WriteAllSets(cfg_.GetRomPath(), {});
        cfg_.SetCheckCRC(false);
        testutil::WriteFile(dir_ / "auto.p6t", AutoStartTape());
        testutil::WriteFile(dir_ / "sys.d88", Disk(true));
        testutil::WriteFile(dir_ / "plain.d88", Disk(false));
        testutil::WriteFile(dir_ / "broken.d88", std::vector<uint8_t>(40, 0));
    }
    testutil::TempDir dir_;
    CFG6 cfg_;
    HeadlessHost host_;
};

struct StartCase {
    const char* name;
    int model;
    const char* disk1;
    const char* disk2;
    bool typed;
};

TEST_F(DiskMount, ASystemDiskInEitherDriveHoldsTheTapesAutomaticStartBack) {
    for (const StartCase& c : {StartCase{"no disk", 62, "", "", true}, StartCase{"plain disk", 60, "plain.d88", "", true},
                               StartCase{"system disk in drive 1", 60, "sys.d88", "", false},
                               StartCase{"system disk in drive 2", 62, "plain.d88", "sys.d88", false},
                               StartCase{"system disk on the PC-6601", 66, "sys.d88", "", false}}) {
        SCOPED_TRACE(c.name);
        cfg_.SetModel(c.model);
        cfg_.SetFddNum(2);
        cfg_.SetTapeFile(dir_ / "auto.p6t");
        cfg_.SetDiskFile(1, *c.disk1 ? dir_ / c.disk1 : "");
        cfg_.SetDiskFile(2, *c.disk2 ? dir_ / c.disk2 : "");
        EL6 el(&host_);
        ASSERT_TRUE(el.Init(&cfg_));
        EXPECT_EQ(el.Machine()->disk->IsMounted(0), *c.disk1 != 0);
        EXPECT_EQ(el.Machine()->disk->IsMounted(1), *c.disk2 != 0);
        EXPECT_EQ(el.IsAutoTyping(), c.typed);
    }
}

TEST_F(DiskMount, ADiskThatCannotBeMountedLeavesItsDriveEmptyAndTheMachineRuns) {
    cfg_.SetModel(66);
    cfg_.SetFddNum(2);
    cfg_.SetDiskFile(1, dir_ / "broken.d88");
    cfg_.SetDiskFile(2, dir_ / "plain.d88");
    EL6 el(&host_);
    ASSERT_TRUE(el.Init(&cfg_));
    EXPECT_FALSE(el.Machine()->disk->IsMounted(0));
    EXPECT_TRUE(el.Machine()->disk->IsMounted(1));
    EXPECT_EQ(Error::GetError(), Error::ErrDiskMount);
    EXPECT_NE(Error::GetErrorDetail().find("broken.d88"), std::string::npos);
    // The same file cannot go into the other drive while it is mounted.
    EXPECT_FALSE(el.MountDisk(0, dir_ / "plain.d88"));
    EXPECT_NE(Error::GetErrorDetail().find("already mounted in drive 2"), std::string::npos);
    EXPECT_TRUE(el.MountDisk(0, dir_ / "sys.d88"));
    EXPECT_TRUE(el.Machine()->disk->IsSystemDisk(0));
    EXPECT_FALSE(el.MountDisk(2, dir_ / "sys.d88")) << "only two drives";
}

// Without "FDD" the PC-6001 and mkII have no drive to mount into, and the settings' disks
// wait for one.
TEST_F(DiskMount, WithoutDrivesTheUnitsMachinesMountNothing) {
    for (int model : {60, 62}) {
        SCOPED_TRACE(model);
        cfg_.SetModel(model);
        cfg_.SetFddNum(0);
        cfg_.SetDiskFile(1, dir_ / "plain.d88");
        EL6 el(&host_);
        ASSERT_TRUE(el.Init(&cfg_));
        EXPECT_EQ(el.Machine()->disk->GetDrives(), 0);
        EXPECT_FALSE(el.Machine()->disk->IsMounted(0));
        EXPECT_EQ(Error::GetError(), Error::ErrNone) << "a disk setting without a drive is no error";
        EXPECT_EQ(el.Machine()->iobus->In(0xD2), 0xFF);
    }
}

}  // namespace
