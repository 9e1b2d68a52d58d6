// Files the user or the settings name that are not regular files: a FIFO under a ROM's or
// the settings file's name, /dev/zero as a typed-text file, a folder. Every reader refuses
// them at once, instead of waiting for a FIFO's writer or reading a device until the
// memory runs out; a typed-text file has a size limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "emulation/autotype.h"
#include "memory/mem60.h"
#include "memory/romimage.h"
#include "persistence/ini.h"
#include "support/memory_fixture.h"
#include "support/test_util.h"
#include "tape/tapefile.h"
#include "video/pngio.h"

namespace {

using testutil::TempDir;

// Runs read in a child process with a time limit: the old readers blocked forever on a FIFO
// or filled the memory from /dev/zero, and a hung test is worse than a failed one.
// 0: read returned false in time, 1: it returned true, -1: it hung or crashed.
int RefusedInTime(const std::function<bool()>& read) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        _exit(read() ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

const RomInfo kRom{"BASICROM.60", 0x4000, 0x12345678, 0xFF};

TEST(SpecialFiles, EveryReaderRefusesFifosDevicesAndFolders) {
    TempDir dir;
    const std::string fifo = dir / "fifo", folder = dir / "folder";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The ROM reader looks for the image by name in a folder: one folder per kind of target.
    TempDir fifo_roms, device_roms;
    ASSERT_EQ(mkfifo((fifo_roms / kRom.file).c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (device_roms / kRom.file).c_str()), 0);

    const struct Reader {
        const char* name;
        std::function<bool(const std::string&)> read;
    } readers[] = {
        {"typed text", [](const std::string& p) { return cAutoType().StartAutoTypeFile(p); }},
        {"settings", [](const std::string& p) { return cIni().Read(p); }},
        {"tape image",
         [](const std::string& p) {
             std::vector<BYTE> out;
             std::string why;
             return ReadTapeFile(p, 1 << 20, out, why);
         }},
        {"font image",
         [](const std::string& p) {
             Image8 img;
             return LoadPng8(p, img);
         }},
        {"extension ROM",
         [](const std::string& p) {
             memtest::RomFolder roms;
             auto m = memtest::MakeMem<MEM60>(roms, false);
             return m->MountExtRom(p);
         }},
    };
    for (const auto& r : readers) {
        for (const std::string& target : {fifo, std::string("/dev/zero"), folder}) {
            SCOPED_TRACE(std::string(r.name) + " " + target);
            EXPECT_EQ(RefusedInTime([&] { return r.read(target); }), 0);
        }
    }
    for (const std::string& roms : {fifo_roms.folder(), device_roms.folder()}) {
        SCOPED_TRACE("ROM in " + roms);
        EXPECT_EQ(RefusedInTime([&] {
                      std::vector<BYTE> buf;
                      return LoadRomImage(buf, kRom, roms, false) || Error::GetError() != Error::ErrRomSize;
                  }),
                  0);
    }
}

TEST(SpecialFiles, ATypedTextFileHasASizeLimitWithAMessage) {
    TempDir dir;
    const struct {
        size_t size;
        bool accepted;
    } cases[] = {{cAutoType::MaxFileSize, true}, {cAutoType::MaxFileSize + 1, false}, {8 << 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = dir / "text.txt";
        testutil::WriteFile(path, std::string(c.size, 'A'));
        cAutoType at;
        testing::internal::CaptureStderr();
        EXPECT_EQ(at.StartAutoTypeFile(path), c.accepted);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(at.IsActive(), c.accepted);
        if (c.accepted)
            EXPECT_EQ(err, "");
        else
            EXPECT_EQ(err, "auto-typing: " + path + ": too large (at most 1 MB)\n");
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cAutoType().StartAutoTypeFile("/dev/zero"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "auto-typing: /dev/zero: not a regular file\n");
}

}  // namespace
