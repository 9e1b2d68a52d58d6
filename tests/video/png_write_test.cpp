// Files replaced by a rename (snapshots, tape images): the temporary file gets the mode of
// any new file without the process-wide umask being touched (another thread may be
// creating files at that moment), and a device, FIFO or folder under the final name is
// refused instead of being swapped for a regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/test_util.h"
#include "tape/replacefile.h"
#include "video/pngio.h"
#include "video/vsurface.h"

namespace {
int umask_calls = 0;
}  // namespace

// Counts every call from the code under test, then does what the C library would.
extern "C" mode_t umask(mode_t mask) {
    ++umask_calls;
    return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace {

using testutil::TempDir;
namespace fs = std::filesystem;

bool SaveSmallPng(const std::string& path) {
    VSurface s;
    if (!s.InitSurface(4, 2, 8)) return false;
    return SavePng(path, s);
}

bool SaveWithReplaceFile(const std::string& path) {
    ReplaceFile f(path);
    if (f.TempPath().empty()) return false;
    std::ofstream(f.TempPath(), std::ios::binary) << "tape";
    return f.Commit();
}

const struct Writer {
    const char* name;
    std::function<bool(const std::string&)> save;
} kWriters[] = {{"snapshot", SaveSmallPng}, {"tape file", SaveWithReplaceFile}};

TEST(ReplacedFiles, GetTheUsualModeWithoutTouchingTheUmask) {
    const mode_t old = static_cast<mode_t>(syscall(SYS_umask, 027));
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempDir dir;
        umask_calls = 0;
        ASSERT_TRUE(w.save(dir / "out"));
        EXPECT_EQ(umask_calls, 0);
        struct stat st;
        ASSERT_EQ(stat((dir / "out").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        // Nothing is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.folder()), fs::directory_iterator()), 1);
    }
    syscall(SYS_umask, old);
}

TEST(ReplacedFiles, ADeviceFifoOrFolderUnderTheNameIsRefused) {
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempDir dir;
        const std::string fifo = dir / "fifo", folder = dir / "folder", link = dir / "link";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        fs::create_directory(folder);
        fs::create_symlink(fifo, link);
        for (const std::string& target : {fifo, folder, link}) {
            SCOPED_TRACE(target);
            EXPECT_FALSE(w.save(target));
        }
        EXPECT_TRUE(fs::is_fifo(fifo));
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.folder()), fs::directory_iterator()), 3)
            << "no temporary file left";
        // A regular file and a new name are written.
        std::ofstream(dir / "old") << "old";
        EXPECT_TRUE(w.save(dir / "old"));
        EXPECT_TRUE(w.save(dir / "new"));
    }
}

}  // namespace
