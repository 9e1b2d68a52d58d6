/*
 * Checks the host layer's scripted dialogs, file kinds, font and icon resources, single-instance
 * lock and application folder without a user at the screen. The dialog tests feed answers through
 * environment variables and look at return values and stderr. The single-instance tests start this
 * same executable again with a filter for one probe test, and the child's exit code carries the
 * outcome. The environment and the folder given to SetApplicationFolder belong to the whole
 * process, so a test that depends on them sets its own values first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/host.h"
#include "host/window.h"

namespace fs = std::filesystem;

namespace {

// Removes what an earlier run left under the same name, so checks for missing files and stale
// locks begin from an empty folder.
fs::path FreshFolder(const char* name) {
    fs::path dir = fs::path(HARUNOKI_TEST_BINARY_DIR) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

class ScriptedTest : public ::testing::Test {
protected:
    // The variables belong to the process, so answers left behind would reach the dialogs of later
    // tests.
    void TearDown() override {
        unsetenv("HARUNOKI_TEST_ANSWERS");
        unsetenv("HARUNOKI_TEST_FILE");
        unsetenv("HARUNOKI_TEST_FOLDER");
    }
};

TEST_F(ScriptedTest, MessageBoxAnswersFromTheScript) {
    // Each ShowMessage call uses up one entry, and the blanks around ok must not keep it from
    // matching.
    setenv("HARUNOKI_TEST_ANSWERS", "yes,no, ok ,cancel", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessage("終了してよろしいですか?", "終了確認", MsgYesNo | MsgIconQuestion), MsgResultYes);
    // The script wins over the button flags: this box asks for no yes/no buttons and still returns
    // No.
    EXPECT_EQ(ShowMessage("a\nb", "Error", MsgIconCritical), MsgResultNo);
    EXPECT_EQ(ShowMessage("x", "t", 0), MsgResultOk);
    EXPECT_EQ(ShowMessage("x", "t", 0), MsgResultCancel);
    EXPECT_EQ(ShowMessage("x", "t", 0), MsgResultCancel);  // list exhausted
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("HARUNOKI-MESSAGE: 終了確認: 終了してよろしいですか?\n"), std::string::npos);
    // The line break inside the text is logged as a backslash and an n, which keeps the message on
    // one stderr line.
    EXPECT_NE(err.find("HARUNOKI-MESSAGE: Error: a\\nb\n"), std::string::npos);

    setenv("HARUNOKI_TEST_ANSWERS", "no", 1);  // a new script starts over
    EXPECT_EQ(ShowMessage("x", "t", MsgYesNo), MsgResultNo);
}

TEST_F(ScriptedTest, FileDialogFillsBothPathsOrLeavesThem) {
    setenv("HARUNOKI_TEST_ANSWERS", "", 1);
    std::string full = "old", folder = "/start/here";
    EXPECT_EQ(SelectFile(FileTapeLoad, &full, &folder), "");  // cancelled
    EXPECT_EQ(full, "old");
    EXPECT_EQ(folder, "/start/here");
    EXPECT_EQ(SelectFolder(), "");

    // The returned name is the last path component, found although the separators are backslashes,
    // and both strings receive the whole path with forward slashes.
    setenv("HARUNOKI_TEST_FILE", "C:\\tapes\\game.p6t", 1);
    EXPECT_EQ(SelectFile(FileTapeLoad, &full, &folder), "game.p6t");
    EXPECT_EQ(full, "C:/tapes/game.p6t");
    EXPECT_EQ(folder, "C:/tapes/game.p6t");
    EXPECT_EQ(SelectFile(FileDisk, nullptr, nullptr), "game.p6t");

    setenv("HARUNOKI_TEST_FOLDER", "/roms", 1);
    EXPECT_EQ(SelectFolder(), "/roms");
}

TEST(FileKinds, TitlesModesAndFilters) {
    EXPECT_STREQ(GetFileKindInfo(FileTapeSave).title, "TAPEイメージ選択(SAVE)");
    EXPECT_TRUE(GetFileKindInfo(FileTapeSave).save);
    EXPECT_STREQ(GetFileKindInfo(FileTapeSave).filter, GetFileKindInfo(FileTapeLoad).filter);
    EXPECT_FALSE(GetFileKindInfo(FileDokoLoad).save);
    EXPECT_STREQ(GetFileKindInfo(FileAviSave).filter, "AVIファイル (*.avi);;全てのファイル (*)");
    // Valid kinds run from 0 to 11, so 12 is the first value past the end; such values get the
    // generic open entry.
    for (int kind : {-1, 12, 99}) {
        EXPECT_FALSE(GetFileKindInfo(kind).save);
        EXPECT_STREQ(GetFileKindInfo(kind).title, "ファイル選択");
        EXPECT_STREQ(GetFileKindInfo(kind).filter, "全てのファイル (*)");
    }
    // Indexed by the numeric kind, so renumbering the kinds breaks this: 1, 4, 8, 10 and 11 are
    // the saving ones.
    const bool saves[] = {false, true, false, false, true, false, false, false, true, false, true, true};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(GetFileKindInfo(k).save, saves[k]) << k;
}

// Looks for a nonzero byte in the rectangle. It reads one byte per pixel, which fits the 8-bit
// formats checked below; in an indexed image that byte is a palette index and not a colour.
// Nothing is clipped, so the rectangle must lie inside the image.
bool HasInk(const QImage& img, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (img.constScanLine(y)[x] != 0) return true;
    return false;
}

TEST(Resources, FontImagesHaveTheirLayout) {
    fs::path dir = FreshFolder("fonts_out");
    std::string half = (dir / "h.png").string(), full = (dir / "z.png").string();
    ASSERT_TRUE(CreateFontFiles(half.c_str(), full.c_str()));
    QImage h(QString::fromStdString(half)), z(QString::fromStdString(full));
    // Half-width cells are 6 by 12 in two rows of 128 codes, 00H-7FH above 80H-FFH. Code B1H keeps
    // 31H after the mask, so its cell starts at x = 49 * 6 = 294, y = 12.
    ASSERT_EQ(h.size(), QSize(1152, 24));
    ASSERT_EQ(z.size(), QSize(1152, 1152));
    EXPECT_EQ(h.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(z.format(), QImage::Format_Indexed8);
    EXPECT_TRUE(HasInk(h, 0x41 * 6, 0, 6, 12));                               // 'A'
    EXPECT_TRUE(HasInk(h, (0xB1 & 0x7F) * 6, 12, 6, 12));                     // half-width katakana A
    EXPECT_FALSE(HasInk(h, 0x20 * 6, 0, 6, 12));                              // space
    EXPECT_FALSE(HasInk(h, 128 * 6, 0, 1152 - 128 * 6, 24));                  // unused columns
    // The second JIS byte picks the column and the first the row, both counted from 20H: 3021 is
    // column 1, row 16, so its cell starts at x = 12, y = 192.
    EXPECT_TRUE(HasInk(z, (0x21 - 0x20) * 12, (0x30 - 0x20) * 12, 12, 12));   // JIS 3021
    EXPECT_TRUE(HasInk(z, (0x22 - 0x20) * 12, (0x24 - 0x20) * 12, 12, 12));   // JIS 2422 (hiragana a)
    EXPECT_FALSE(HasInk(z, (0x21 - 0x20) * 12, (0x21 - 0x20) * 12, 12, 12));  // full-width space
    EXPECT_FALSE(HasInk(z, 0, 0, 1152, 12));                                  // row 20H

    EXPECT_FALSE(CreateFontFiles((dir / "no/such/folder.png").string().c_str(), nullptr));
    // A null path leaves that image out, so two nulls count as success.
    EXPECT_TRUE(CreateFontFiles(nullptr, nullptr));
}

TEST(Resources, EnsureFontFilesWritesOnlyMissingOnes) {
    fs::path dir = FreshFolder("ensure_app");
    SetApplicationFolder(dir.string());
    EXPECT_FALSE(EnsureFontFiles());  // no font folder to write into
    fs::create_directories(dir / "font");
    { std::ofstream(dir / "font" / "fonth12.png") << "mine"; }
    // The existing file is no image at all and is still kept, since its presence is enough; the
    // missing fontz12.png gets created.
    EXPECT_TRUE(EnsureFontFiles());
    std::ifstream kept(dir / "font" / "fonth12.png");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "mine");
    EXPECT_EQ(QImage(QString::fromStdString((dir / "font" / "fontz12.png").string())).size(), QSize(1152, 1152));
}

TEST(Resources, IconsLoadForEveryModel) {
    for (const char* name : {":/res/PC-6001.ico", ":/res/PC-6001mk2.ico", ":/res/PC-6601.ico"}) {
        QImage img = LoadResourceImage(name);
        ASSERT_FALSE(img.isNull()) << name;
        EXPECT_GE(img.width(), 32);
        EXPECT_FALSE(QPixmap(QString::fromUtf8(name)).isNull()) << name;  // as the dialogs load them
    }
    EXPECT_NE(LoadResourceImage(":/res/PC-6001.ico"), LoadResourceImage(":/res/PC-6601.ico"));
    SetVideoMode(64, 48, 16, false);
    SetWindowIcon(64);
    QImage shown = HostWindow::Get(false)->windowIcon().pixmap(48, 48).toImage();
    EXPECT_FALSE(shown.isNull());
}

// Run by the SingleInstance tests as a separate process: takes the lock, or with
// HARUNOKI_INSTANCE_NOTIFY tells the running instance about a later start (0 when it was
// told, 4 when nobody listens).
TEST(SingleInstanceChild, Probe) {
    const char* folder = std::getenv("HARUNOKI_INSTANCE_CHILD");
    if (!folder) GTEST_SKIP() << "only run as a child process";
    SetApplicationFolder(folder);
    // This branch leaves before the lock is tried, so a notifying child never takes it.
    if (std::getenv("HARUNOKI_INSTANCE_NOTIFY")) _exit(NotifyRunningInstance() ? 0 : 4);
    bool ok = AcquireSingleInstance();
    _exit(ok ? 0 : 3);  // no clean-up, as after a crash
}

// Runs the probe in a new process and returns its exit code, or -1 if it does not finish within 30
// seconds. The caller's event loop stands still meanwhile, so this does not suit a test where the
// parent has to react to the child.
int RunChild(const fs::path& folder, bool notify = false) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HARUNOKI_INSTANCE_CHILD", QString::fromStdString(folder.string()));
    if (notify) env.insert("HARUNOKI_INSTANCE_NOTIFY", "1");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SingleInstanceChild.Probe"});
    if (!p.waitForFinished(30000)) return -1;
    return p.exitCode();
}

TEST(SingleInstance, OneProcessAtATime) {
    fs::path dir = FreshFolder("instance_app");
    EXPECT_EQ(RunChild(dir), 0);  // got the lock and died holding it
    ASSERT_TRUE(fs::exists(dir / "harunoki.instance.lock"));
    SetApplicationFolder(dir.string());
    EXPECT_TRUE(AcquireSingleInstance());  // the dead process's lock is stale
    EXPECT_TRUE(AcquireSingleInstance());  // already ours
    EXPECT_EQ(RunChild(dir), 3);           // a second process is refused
}

// What stands at the lock's place decides the outcome; only a live holder means "another
// instance is running" (which ends quietly), anything else is a failure to report.
TEST(SingleInstance, LockOutcomes) {
    fs::path dir = FreshFolder("instance_outcomes");
    fs::create_directory(dir / "harunoki.instance.lock");  // a folder by the lock's name
    SetApplicationFolder(dir.string());
    std::string error;
    EXPECT_EQ(LockSingleInstance(&error), InstanceLock::Failed);
    EXPECT_EQ(error, (dir / "harunoki.instance.lock").string());
    // The bool form gives false for a failure as well as for a running instance; a caller that
    // must tell them apart needs LockSingleInstance.
    EXPECT_FALSE(AcquireSingleInstance());
    fs::remove(dir / "harunoki.instance.lock");
    EXPECT_EQ(LockSingleInstance(&error), InstanceLock::Acquired);
}

int g_raise_requests = 0;
void CountRaiseRequest() { ++g_raise_requests; }

// A later start reaches the running instance through the channel, and only while it listens.
TEST(SingleInstance, LaterStartReachesTheRunningOne) {
    fs::path dir = FreshFolder("instance_channel");
    SetApplicationFolder(dir.string());
    EXPECT_EQ(RunChild(dir, true), 4);  // nobody listens yet

    ASSERT_TRUE(ListenForLaterStarts(&CountRaiseRequest));
    g_raise_requests = 0;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HARUNOKI_INSTANCE_CHILD", QString::fromStdString(dir.string()));
    env.insert("HARUNOKI_INSTANCE_NOTIFY", "1");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SingleInstanceChild.Probe"});
    // Lets this process handle events while the child runs, which RunChild would not do. The count
    // of 1000 rounds keeps a stuck child from hanging the test.
    for (int i = 0; i < 1000 && p.state() != QProcess::NotRunning; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(10);
    }
    // Handles a request that came in just before the child ended.
    QCoreApplication::processEvents();
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(g_raise_requests, 1);

    StopListeningForLaterStarts();
    EXPECT_EQ(RunChild(dir, true), 4);
}

TEST(ApplicationFolder, ExecutableFolderWhenWritable) {
    std::string f = FindApplicationFolder();
    std::string exe_dir = QCoreApplication::applicationDirPath().toStdString() + "/";
    EXPECT_EQ(f, exe_dir);
}

}  // namespace
