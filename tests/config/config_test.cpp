/*
 * Checks the settings store CFG6 against its ini file, from the first start to the write on quit.
 * A test typically puts text into harunoki.ini in a folder of its own, lets Init read it and fill
 * the gaps in memory, then compares the getters, or writes the store and reads the file again with
 * cIni or a second store. The application folder and the error number are global, so the fixture
 * sets both before a store is made. A store may write when it is destroyed, which is why many
 * tests end with SetSaveQuit(false).
 */
#include "config/config.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "base/error.h"
#include "base/pathutil.h"
#include "config/romcheck.h"
#include "persistence/ini.h"
#include "support/test_util.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

const char* const kGolden = HARUNOKI_TEST_SOURCE_DIR "/golden/harunoki_default.ini";
// Takes the place of the temporary folder, which differs between runs, in the default paths of the
// file. Both end in a slash, so the rest of a path stays as it is.
const char* const kFakeAppFolder = "/opt/hk/";

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at each position and
// the loop would not end.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
    return s;
}

// gtest makes a new fixture for each test, so dir_ is a new folder too. Stores that are locals of
// a test body are destroyed before dir_, so a write from their destructor still has its folder.
class Config : public ::testing::Test {
protected:
    void SetUp() override {
        SetApplicationFolder(dir_.path());
        // The error number outlives a test; without this a test could see the one left by the test
        // before.
        Error::SetError(0);
    }
    std::string IniPath() const { return dir_ / "harunoki.ini"; }
    // A store on a file with the given text (after the program's own header).
    std::unique_ptr<CFG6> Open(const std::string& text) {
        WriteFile(IniPath(), text);
        auto cfg = std::make_unique<CFG6>();
        // A fatal ASSERT needs a function that returns nothing, so a failed Init is recorded here
        // and the store is returned all the same.
        EXPECT_TRUE(cfg->Init());
        return cfg;
    }
    TempDir dir_;
};

TEST_F(Config, FirstStartWritesTheGoldenFile) {
    {
        CFG6 cfg;
        ASSERT_TRUE(cfg.Init());
        EXPECT_TRUE(cfg.IsNewFile());
        cfg.SetSaveQuit(false);  // keep the destructor from touching the file
    }
    std::string text = ReplaceAll(ReadFile(IniPath()), dir_.path(), kFakeAppFolder);
    // With the variable set, the golden file is rewritten from this run and then compared with
    // itself, so that run passes the comparison whatever the text.
    if (std::getenv("HARUNOKI_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(kGolden).parent_path());
        WriteFile(kGolden, text);
    }
    EXPECT_EQ(text, ReadFile(kGolden));

    // Structure: header, blank line, the sections in order, every entry commented.
    cIni ini;
    ASSERT_TRUE(ini.Read(IniPath()));
    const auto& lines = ini.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].comment, " === TANPOPO 初期設定ファイル ===");
    EXPECT_EQ(lines[1].comment, "");
    std::vector<std::string> sections;
    size_t entries = 0;
    for (size_t i = 2; i < lines.size(); ++i) {
        if (lines[i].kind == cIni::Kind::Section) sections.push_back(lines[i].name);
        ASSERT_NE(lines[i].kind, cIni::Kind::Comment) << "line " << i;
        if (lines[i].kind == cIni::Kind::Entry) {
            ++entries;
            EXPECT_TRUE(lines[i].has_comment && !lines[i].comment.empty()) << lines[i].name;
        }
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"CONFIG", "DISPLAY", "SOUND", "MOVIE", "FILES", "PATH", "CHECK",
                                                  "OPTION", "COLOR", "KEY"}));
    // The 65 are the colours COL016 to COL080 and the 100 are the keys; the getter's key map has
    // 101 rows because of its closing K_LAST.
    EXPECT_EQ(entries, 41u + 65u + 1u + 100u);
}

TEST_F(Config, SecondStartReadsWithoutWriting) {
    {
        CFG6 first;
        ASSERT_TRUE(first.Init());
        first.SetSaveQuit(false);
    }
    const std::string before = ReadFile(IniPath());
    CFG6 cfg;
    ASSERT_TRUE(cfg.Init());
    EXPECT_FALSE(cfg.IsNewFile());
    EXPECT_EQ(cfg.GetModel(), 60);
    EXPECT_EQ(cfg.GetRomPath(), dir_.path() + "rom/");
    EXPECT_EQ(cfg.GetSaveFile(), dir_.path() + "tape/_csave.p6t");
    EXPECT_EQ(cfg.GetPrinterFile(), dir_.path() + "printer.txt");
    EXPECT_EQ(cfg.GetExtRomFile(), "");
    EXPECT_EQ(ReadFile(IniPath()), before);
}

TEST_F(Config, MissingEntriesAreFilledInPlaceAndOthersKept) {
    const std::string text =
        "; my notes\n[DISPLAY]\nScrBpp = 24\nUnknownKey = keep me ; mine\n\n[MYSECTION]\nx = 1\n"
        "[CONFIG]\nModel = 66\n";
    auto cfg = Open(text);
    EXPECT_EQ(ReadFile(IniPath()), text);  // filling happens in memory only
    EXPECT_EQ(cfg->GetScrBpp(), 24);
    EXPECT_EQ(cfg->GetModel(), 66);
    ASSERT_TRUE(cfg->Write());

    cIni ini;
    ASSERT_TRUE(ini.Read(IniPath()));
    const auto& lines = ini.Lines();
    auto index_of = [&](cIni::Kind kind, const std::string& name) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == kind && lines[i].name == name) return static_cast<int>(i);
        return -1;
    };
    int display = index_of(cIni::Kind::Section, "DISPLAY");
    int mine = index_of(cIni::Kind::Section, "MYSECTION");
    int full = index_of(cIni::Kind::Entry, "FullScreen");
    // The missing DISPLAY entries land at the end of DISPLAY, after the blank line.
    EXPECT_EQ(index_of(cIni::Kind::Entry, "FrameSkip"), mine - 1);
    EXPECT_GT(full, index_of(cIni::Kind::Entry, "UnknownKey") + 1);
    EXPECT_GT(full, display);
    EXPECT_EQ(lines[full].value, "No");
    EXPECT_EQ(lines[full].comment, "フルスクリーンモード Yes:有効 No:無効");
    EXPECT_EQ(lines[0].comment, " my notes");
    std::string s;
    EXPECT_TRUE(ini.GetString("DISPLAY", "UnknownKey", s, ""));
    EXPECT_EQ(s, "keep me");
    EXPECT_TRUE(ini.GetString("MYSECTION", "x", s, ""));
    // Missing sections follow the existing ones, in the filling order.
    EXPECT_LT(index_of(cIni::Kind::Section, "CONFIG"), index_of(cIni::Kind::Section, "SOUND"));
    EXPECT_LT(index_of(cIni::Kind::Section, "SOUND"), index_of(cIni::Kind::Section, "KEY"));
    // CONFIG held Model alone and its first filled entry is FDD, so the two are neighbours.
    EXPECT_EQ(index_of(cIni::Kind::Entry, "FDD"), index_of(cIni::Kind::Entry, "Model") + 1);
}

// Init fails here, yet the store stays usable: getters give fallbacks, setters hold in memory, and
// a second failed Init keeps what was set. The error is ErrIniReadDefaults and not ErrIniWrite,
// which the tests below expect when a file could not be created.
TEST_F(Config, UnreadableFileGivesErrorFallbacksAndDefaultFolders) {
    // Permission bits would not stop root, but a directory cannot be read as a file by root
    // either.
    std::filesystem::create_directory(IniPath());  // exists, but cannot be read
    CFG6 cfg;
    EXPECT_FALSE(cfg.Init());
    EXPECT_EQ(Error::GetError(), Error::ErrIniReadDefaults);
    EXPECT_FALSE(cfg.IsNewFile());
    EXPECT_FALSE(cfg.IsLoaded());
    EXPECT_EQ(cfg.GetModel(), 60);
    EXPECT_EQ(cfg.GetSampleRate(), 44100);
    EXPECT_EQ(cfg.GetKeyRepeat(), 70);
    EXPECT_TRUE(cfg.GetUseExtRam());
    EXPECT_FALSE(cfg.GetSaveQuit());   // fallback differs from the default
    EXPECT_TRUE(cfg.GetUseSoldier());  // likewise
    // The folders and files are the defaults a new file would receive.
    EXPECT_EQ(cfg.GetTapePath(), dir_.path() + "tape");
    EXPECT_EQ(cfg.GetRomPath(), dir_.path() + "rom/");
    EXPECT_EQ(cfg.GetImgPath(), dir_.path() + "img");
    EXPECT_EQ(cfg.GetSaveFile(), dir_.path() + "tape/_csave.p6t");
    EXPECT_EQ(cfg.GetPrinterFile(), dir_.path() + "printer.txt");
    EXPECT_EQ(cfg.GetExtRomFile(), "");
    EXPECT_EQ(cfg.GetTapeFile(), "");
    EXPECT_EQ(cfg.GetColor(17), (ColorRGB{0x32, 0xEE, 0x0F}));

    // What the user sets holds for this run, with no file behind it.
    cfg.SetModel(62);
    EXPECT_EQ(cfg.GetModel(), 62);
    cfg.SetScanLine(false);
    EXPECT_FALSE(cfg.GetScanLine());
    const std::string chosen = dir_ / "chosen";
    std::filesystem::create_directory(chosen);
    // Named after the model set above: with 62 chosen, this one file is enough for CheckRomFiles
    // to accept the folder.
    WriteFile(chosen + "/BASICROM.62", "rom");
    cfg.SetRomPath(chosen + "/");
    EXPECT_EQ(cfg.GetRomPath(), chosen + "/");
    EXPECT_TRUE(CheckRomFiles(&cfg));  // so the ROM-folder question is not asked again
    EXPECT_FALSE(cfg.Write());
    EXPECT_TRUE(cfg.WriteOnQuit());  // SaveQuit's fallback is No: nothing to save
    EXPECT_TRUE(std::filesystem::is_directory(IniPath()));

    // Read again (a restart) and still unreadable: the store goes on with what it holds.
    EXPECT_FALSE(cfg.Init());
    EXPECT_EQ(cfg.GetModel(), 62);
    EXPECT_EQ(cfg.GetRomPath(), chosen + "/");
    EXPECT_EQ(cfg.GetTapePath(), dir_.path() + "tape");

    // A store that was never initialised knows no folder yet.
    CFG6 fresh;
    EXPECT_EQ(fresh.GetTapePath(), "");
    // The getter adds the separator itself, so an empty folder comes out as a single slash.
    EXPECT_EQ(fresh.GetRomPath(), "/");
    EXPECT_EQ(fresh.GetModel(), 60);
}

// Writes beyond `limit` bytes fail (EFBIG), as on a full disk, while the object lives.
class FileSizeLimit {
public:
    // SIGXFSZ ends the process by default, so it is ignored before the limit is set; a write past
    // the limit then fails with EFBIG. Just the soft limit is lowered, because a process may raise
    // it again up to the hard one without privileges. The limit holds for the whole process, so
    // other files written meanwhile are limited as well.
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        lim.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // The limit goes back first: with the order turned round, a write in between would meet the
    // old handler with the small limit still in force.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = SIG_DFL;
};

TEST_F(Config, FirstStartOnAFullDiskLeavesNoFile) {
    {
        // Made before cfg and so destroyed after it: the store's destructor still runs under the
        // limit and must not leave a file either.
        FileSizeLimit full(200);  // room for the header, not for the defaults
        CFG6 cfg;
        EXPECT_FALSE(cfg.Init());
        EXPECT_EQ(Error::GetError(), Error::ErrIniWrite);
        EXPECT_FALSE(cfg.IsLoaded());
    }
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));  // no temporary file either
    // With room again, the next start creates the whole file.
    CFG6 cfg;
    ASSERT_TRUE(cfg.Init());
    EXPECT_TRUE(cfg.IsNewFile());
    EXPECT_EQ(ReplaceAll(ReadFile(IniPath()), dir_.path(), kFakeAppFolder), ReadFile(kGolden));
    cfg.SetSaveQuit(false);
}

// In the last case the path cannot be written and the call still succeeds, which shows that no
// write was tried.
TEST_F(Config, WriteOnQuitReportsAFailedWrite) {
    struct Case {
        const char* name;
        bool save_quit;
        bool writable;
        bool ok;
    } cases[] = {
        {"saved", true, true, true},
        {"cannot be written", true, false, false},
        {"not asked to save", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(IniPath());
        auto cfg = Open("");
        cfg->SetSaveQuit(c.save_quit);
        cfg->SetFrameSkip(4);
        if (!c.writable) {
            // This has to come after Init, which would fail on the directory and leave a store
            // that is not loaded.
            std::filesystem::remove(IniPath());
            std::filesystem::create_directory(IniPath());  // the rename cannot replace it
        }
        Error::SetError(Error::ErrNone);
        EXPECT_EQ(cfg->WriteOnQuit(), c.ok);
        EXPECT_EQ(Error::GetError(), c.ok ? Error::ErrNone : Error::ErrIniWrite);
        if (c.writable) {
            EXPECT_NE(ReadFile(IniPath()).find("FrameSkip\t\t= 4"), std::string::npos);
        }
        // Done once: neither a second call nor the destructor writes again.
        if (c.writable) std::filesystem::remove(IniPath());
        EXPECT_TRUE(cfg->WriteOnQuit());
        cfg.reset();
        // After a good write the file was taken away and must stay away; in the other two cases
        // the directory made above must still be there.
        EXPECT_EQ(std::filesystem::exists(IniPath()), !c.writable);
    }
}

// Text that is no whole number gives the fallback, while a number outside the range goes to the
// nearest end: volume 150 becomes 100 and -3 becomes 0, but 12abc becomes 70. 080 fails because 8
// is no octal digit, whereas 010 is 8. ScrBpp differs, as it has a set of values and not a range:
// 32 and 15 both give 16.
TEST_F(Config, NumbersOutsideWhatTheProgramUses) {
    struct Case {
        const char* section;
        const char* key;
        int (CFG6::*get)() const;
        const char* text;
        int expect;
    } cases[] = {
        // Only a whole number counts; a leading 0 still means octal.
        {"SOUND", "MasterVolume", &CFG6::GetMasterVolume, "080", 70},
        {"SOUND", "MasterVolume", &CFG6::GetMasterVolume, "010", 8},
        {"SOUND", "MasterVolume", &CFG6::GetMasterVolume, "0x20", 32},
        {"SOUND", "MasterVolume", &CFG6::GetMasterVolume, " 55 ", 55},
        {"SOUND", "MasterVolume", &CFG6::GetMasterVolume, "12abc", 70},
        {"SOUND", "MasterVolume", &CFG6::GetMasterVolume, "abc", 70},
        {"SOUND", "MasterVolume", &CFG6::GetMasterVolume, "", 70},
        {"SOUND", "MasterVolume", &CFG6::GetMasterVolume, "-", 70},
        {"SOUND", "MasterVolume", &CFG6::GetMasterVolume, "150", 100},
        {"SOUND", "MasterVolume", &CFG6::GetMasterVolume, "-3", 0},
        {"SOUND", "PsgVolume", &CFG6::GetPsgVolume, "101", 100},
        {"SOUND", "VoiceVolume", &CFG6::GetVoiceVolume, "-1", 0},
        {"SOUND", "TapeVolume", &CFG6::GetTapeVolume, "99999999999", 100},
        {"DISPLAY", "ScanLineBr", &CFG6::GetScanLineBr, "200", 100},
        {"CONFIG", "OverClock", &CFG6::GetOverClock, "0", 1},
        {"CONFIG", "OverClock", &CFG6::GetOverClock, "-50", 1},
        {"CONFIG", "OverClock", &CFG6::GetOverClock, "5000", 1000},
        {"CONFIG", "OverClock", &CFG6::GetOverClock, "1000", 1000},
        {"CONFIG", "OverClock", &CFG6::GetOverClock, "1", 1},
        {"CONFIG", "OverClock", &CFG6::GetOverClock, "1e3", 100},
        {"DISPLAY", "ScrBpp", &CFG6::GetScrBpp, "8", 8},
        {"DISPLAY", "ScrBpp", &CFG6::GetScrBpp, "24", 24},
        {"DISPLAY", "ScrBpp", &CFG6::GetScrBpp, "32", 16},
        {"DISPLAY", "ScrBpp", &CFG6::GetScrBpp, "0", 16},
        {"DISPLAY", "ScrBpp", &CFG6::GetScrBpp, "15", 16},
        {"DISPLAY", "ScrBpp", &CFG6::GetScrBpp, "", 16},
        {"SOUND", "SampleRate", &CFG6::GetSampleRate, "22050 Hz", 44100},
        {"KEY", "KeyRepeat", &CFG6::GetKeyRepeat, "0x", 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        auto cfg = Open("[" + std::string(c.section) + "]\n" + c.key + " = " + c.text + "\n");
        // The outer parentheses are needed, because a call binds tighter than the .* operator.
        EXPECT_EQ(((*cfg).*c.get)(), c.expect);
        cfg->SetSaveQuit(false);
    }

    // Setters keep to the same limits, in the store and in the file.
    auto cfg = Open("");
    cfg->SetOverClock(0);
    cfg->SetScrBpp(32);
    cfg->SetMasterVolume(500);
    EXPECT_EQ(cfg->GetOverClock(), 1);
    EXPECT_EQ(cfg->GetScrBpp(), 16);
    EXPECT_EQ(cfg->GetMasterVolume(), 100);
    ASSERT_TRUE(cfg->Write());
    cIni ini;
    ASSERT_TRUE(ini.Read(IniPath()));
    int v = 0;
    // The fallback 0 differs from the three expected values, so a missing entry cannot pass for a
    // right one.
    ini.GetInt("CONFIG", "OverClock", v, 0);
    EXPECT_EQ(v, 1);
    ini.GetInt("DISPLAY", "ScrBpp", v, 0);
    EXPECT_EQ(v, 16);
    ini.GetInt("SOUND", "MasterVolume", v, 0);
    EXPECT_EQ(v, 100);
    cfg->SetSaveQuit(false);
}

// The emulation layer asks for these on every frame; a huge hand-made file still gives its
// values (how long the calls take is measured by bench/config, not here).
TEST_F(Config, FrameGettersReadTheValuesOfAHugeFile) {
    // ScanLine stands behind 120000 useless entries, more than 3 MiB of text, so the file has to
    // be read to its end to find the No.
    std::string text = "[JUNK]\n";
    for (int i = 0; i < 120000; ++i) text += "entry" + std::to_string(i) + " = some value of a useless entry\n";
    text += "[DISPLAY]\nScanLine = No\n";
    ASSERT_GT(text.size(), 3u << 20);
    auto cfg = Open(text);
    int seen = 0;
    for (int frame = 0; frame < 100; ++frame) {
        seen += cfg->GetScanLine() + cfg->GetDispNTSC() + cfg->GetFullScreen() + cfg->GetDispStatus() +
                cfg->GetFrameSkip() + cfg->GetModel();
    }
    // One frame adds up to 62: DispNTSC 1, DispStatus 1 and Model 60, the other three being 0; 100
    // frames give 6200.
    EXPECT_EQ(seen, 100 * (0 + 1 + 0 + 1 + 0 + 60));
    cfg->SetSaveQuit(false);
}

TEST_F(Config, UncreatableFileGivesError13) {
    // Init does not create missing folders, so the new file has nowhere to go.
    SetApplicationFolder(dir_ / "no/such/folder");
    CFG6 cfg;
    EXPECT_FALSE(cfg.Init());
    EXPECT_EQ(Error::GetError(), Error::ErrIniWrite);
}

// The word off is read as No, like the program's own spelling. Numbers may be hexadecimal or
// octal: 0x20 is 32 and 010 is 8. FDD is not limited to the two drives that can hold a file, so
// the 8 is kept.
TEST_F(Config, HandEditedValues) {
    auto cfg = Open(
        "[CONFIG]\nExtRam = on\nTurboTAPE = maybe\nCheckCRC = off\nOverClock = 0x20\nFDD = 010\n"
        "[DISPLAY]\nScanLineBr = 0x20\nScrBpp =\n");
    EXPECT_TRUE(cfg->GetUseExtRam());
    EXPECT_TRUE(cfg->GetTurboTAPE());  // unrecognised: the fallback Yes
    EXPECT_FALSE(cfg->GetCheckCRC());
    EXPECT_EQ(cfg->GetScanLineBr(), 32);
    EXPECT_EQ(cfg->GetFddNum(), 8);
    EXPECT_EQ(cfg->GetScrBpp(), 16);  // empty: not a number, the fallback
    cfg->SetSaveQuit(false);
}

// Model is written with two digits, 2 as 02, and FrameSkip as it is. Entries keep their comment
// when a setter replaces the value.
TEST_F(Config, SettersWriteFormatsAndComments) {
    auto cfg = Open("");
    cfg->SetModel(2);
    cfg->SetFrameSkip(3);
    cfg->SetFullScreen(true);
    cfg->SetBoostUp(true);
    ASSERT_TRUE(cfg->Write());
    cIni ini;
    ASSERT_TRUE(ini.Read(IniPath()));
    std::string s;
    ini.GetString("CONFIG", "Model", s, "");
    EXPECT_EQ(s, "02");
    ini.GetString("DISPLAY", "FrameSkip", s, "");
    EXPECT_EQ(s, "3");
    ini.GetString("DISPLAY", "FullScreen", s, "");
    EXPECT_EQ(s, "Yes");
    EXPECT_EQ(cfg->GetModel(), 2);
    EXPECT_TRUE(cfg->GetBoostUp());
    for (const cIni::Line& l : ini.Lines())
        if (l.kind == cIni::Kind::Entry) {
            EXPECT_TRUE(l.has_comment) << l.name;
        }
    cfg->SetSaveQuit(false);
}

// Stored text goes through neither a format string nor the comment rule: %s%d, a ; in the middle,
// quotes and a blank at the end survive. Separators are the exception: backslashes become slashes
// and those at the end are cut, /data/roms/// to /data/roms. GetRomPath puts one back.
TEST_F(Config, PathsAreStoredVerbatim) {
    auto cfg = Open("");
    struct Case {
        std::string in, out;
    } cases[] = {
        {"/home/u/100%s%d/roms", "/home/u/100%s%d/roms"},
        {"/data/roms///", "/data/roms"},
        {"C:\\roms\\", "C:/roms"},
        {"/a;b/\"q\" ", "/a;b/\"q\" "},
        {"/日本語/ロム", "/日本語/ロム"},
        {std::string(1000, 'p'), std::string(1000, 'p')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        cfg->SetTapePath(c.in);
        cfg->SetRomPath(c.in);
        cfg->SetTapeFile(c.in);
        ASSERT_TRUE(cfg->Write());
        CFG6 again;
        ASSERT_TRUE(again.Init());
        EXPECT_EQ(again.GetTapePath(), c.out);
        EXPECT_EQ(again.GetTapeFile(), c.out);
        EXPECT_EQ(again.GetRomPath(), c.out + "/");
        again.SetSaveQuit(false);
    }
    cfg->SetExtRomFile("/x/ext/");
    EXPECT_EQ(cfg->GetExtRomFile(), "/x/ext/");  // the only one that keeps its separator
    cfg->SetSaveQuit(false);
}

// Drives are numbered 1 and 2. Setting 0 or 3 does nothing, which the unchanged file text shows,
// and reading drive 3 gives an empty name.
TEST_F(Config, DiskDrives) {
    auto cfg = Open("");
    cfg->SetDiskFile(1, "/d/one.d88");
    cfg->SetDiskFile(2, "/d/two.d88");
    ASSERT_TRUE(cfg->Write());
    const std::string text = ReadFile(IniPath());
    cfg->SetDiskFile(3, "/d/three.d88");
    cfg->SetDiskFile(0, "/d/zero.d88");
    ASSERT_TRUE(cfg->Write());
    EXPECT_EQ(ReadFile(IniPath()), text);
    EXPECT_EQ(cfg->GetDiskFile(1), "/d/one.d88");
    EXPECT_EQ(cfg->GetDiskFile(2), "/d/two.d88");
    EXPECT_EQ(cfg->GetDiskFile(3), "");
    cfg->SetSaveQuit(false);
}

// Numbers without a machine of their own, here 61 and -1, get the PC-6001 caption.
TEST_F(Config, CaptionPerModel) {
    struct Case {
        int model;
        const char* caption;
    } cases[] = {{60, "HARUNOKI (PC-6001) Ver.1.01"},      {62, "HARUNOKI (PC-6001mk2) Ver.1.01"},
                 {64, "HARUNOKI (PC-6001mk2SR) Ver.1.01"}, {66, "HARUNOKI (PC-6601) Ver.1.01"},
                 {68, "HARUNOKI (PC-6601SR) Ver.1.01"},    {61, "HARUNOKI (PC-6001) Ver.1.01"},
                 {-1, "HARUNOKI (PC-6001) Ver.1.01"}};
    auto cfg = Open("");
    for (const Case& c : cases) {
        cfg->SetModel(c.model);
        EXPECT_EQ(cfg->GetCaption(), c.caption);
    }
    cfg->SetSaveQuit(false);
}

// Entries are hexadecimal, with or without 0x. The text zz gives black, and of 1234567 the low six
// digits count: 23 45 67. Numbers outside the table, here 81, -1 and 1000, give black too.
TEST_F(Config, Colors) {
    auto cfg = Open("[COLOR]\nCOL010 = 123456\nCOL017 = FF8000\nCOL018 = zz\nCOL019 = 1234567\nCOL020 = 0x00ff00\n");
    struct Case {
        int n;
        ColorRGB c;
    } cases[] = {
        {0, {0, 0, 0}},           {8, {0xC0, 0xC0, 0xC0}}, {10, {0, 0xFF, 0}},  // fixed, whatever the file says
        {16, {0x1E, 0x1E, 0x1E}},                                               // filled default
        {17, {0xFF, 0x80, 0}},    {18, {0, 0, 0}},         {19, {0x23, 0x45, 0x67}}, {20, {0, 0xFF, 0}},
        {80, {0xFF, 0xFF, 0xFF}}, {81, {0, 0, 0}},         {-1, {0, 0, 0}},          {1000, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(cfg->GetColor(c.n), c.c);
    }
    cfg->SetColor(21, ColorRGB{1, 2, 0xAB});
    // A null colour changes nothing: COL022 keeps its filled default EAE004.
    cfg->SetColor(22, nullptr);
    ASSERT_TRUE(cfg->Write());
    cIni ini;
    ASSERT_TRUE(ini.Read(IniPath()));
    std::string s;
    ini.GetString("COLOR", "COL021", s, "");
    EXPECT_EQ(s, "0102AB");
    ini.GetString("COLOR", "COL022", s, "");
    EXPECT_EQ(s, "EAE004");
    for (const cIni::Line& l : ini.Lines())
        if (l.name == "COL021") {
            EXPECT_EQ(l.comment, "MODE2 緑");
        }
    cfg->SetSaveQuit(false);
}

// Names match in upper or lower case, as k6_space and k_b show. An unknown target name gives
// K6_UNKNOWN, not the default for that key.
TEST_F(Config, KeyMap) {
    auto cfg = Open("[KEY]\nK_A = k6_space\nk_b = K6_NOSUCH\nK_BACKSPACE = K6_UNKNOWN\n");
    std::vector<KeyMapEntry> map = cfg->GetKeyMap();
    ASSERT_EQ(map.size(), 101u);
    EXPECT_EQ(map.back().host, K_LAST);
    EXPECT_EQ(map.back().p6, 0);
    auto defaults = DefaultKeyMap();
    for (size_t i = 0; i < defaults.size(); ++i) {
        EXPECT_EQ(map[i].host, defaults[i].host);
        int expect = defaults[i].p6;
        if (defaults[i].host == K_A) expect = K6_SPACE;
        if (defaults[i].host == K_B || defaults[i].host == K_BACKSPACE) expect = K6_UNKNOWN;
        EXPECT_EQ(map[i].p6, expect) << HostKeyName(map[i].host);
    }

    std::unique_ptr<CFG6> none = std::make_unique<CFG6>();  // never initialised: no file read
    // Without a loaded file the rows hold 0 and not the default keys.
    for (const KeyMapEntry& e : none->GetKeyMap()) EXPECT_EQ(e.p6, 0);

    // The written rows carry the display names; the comment ';' of K_SEMICOLON survives.
    ASSERT_TRUE(cfg->Write());
    cIni ini;
    ASSERT_TRUE(ini.Read(IniPath()));
    std::string s;
    EXPECT_TRUE(ini.GetString("KEY", "K_SEMICOLON", s, ""));
    EXPECT_EQ(s, "K6_SEMICOLON");
    for (const cIni::Line& l : ini.Lines()) {
        // The first ; opens the comment and the second is its text.
        if (l.name == "K_SEMICOLON") {
            EXPECT_EQ(l.comment, ";");
        }
        if (l.name == "K_YEN") {
            EXPECT_EQ(l.comment, "\\");
        }
    }
    cfg->SetSaveQuit(false);
}

// Four stores share one file. The first saves FrameSkip 5 when destroyed, since SaveQuit is Yes.
// The second sets it to No and has to call Write, as the destructor would no longer store that.
// The third sets 7 and drops it, so the last one reads 5.
TEST_F(Config, DestructorWritesOnlyWithSaveQuit) {
    {
        auto cfg = Open("[CHECK]\nSaveQuit = Yes\n");
        cfg->SetFrameSkip(5);
    }
    {
        CFG6 cfg;
        ASSERT_TRUE(cfg.Init());
        EXPECT_EQ(cfg.GetFrameSkip(), 5);
        cfg.SetSaveQuit(false);
        ASSERT_TRUE(cfg.Write());
    }
    {
        CFG6 cfg;
        ASSERT_TRUE(cfg.Init());
        cfg.SetFrameSkip(7);
    }
    CFG6 cfg;
    ASSERT_TRUE(cfg.Init());
    EXPECT_EQ(cfg.GetFrameSkip(), 5);
    EXPECT_FALSE(cfg.GetSaveQuit());
}

TEST_F(Config, RuntimeValuesAreNotStored) {
    auto cfg = Open("");
    EXPECT_FALSE(cfg->IsMonitorMode());
    EXPECT_EQ(cfg->GetDokoFile(), "");
    cfg->SetMonitorMode(true);
    cfg->SetDokoFile("/s/state.dds");
    // Reading the file again must not reset the two, since they have no entry there to come back
    // from.
    ASSERT_TRUE(cfg->Init());  // the runtime values live as long as the store
    EXPECT_TRUE(cfg->IsMonitorMode());
    EXPECT_EQ(cfg->GetDokoFile(), "/s/state.dds");
    ASSERT_TRUE(cfg->Write());
    EXPECT_EQ(ReadFile(IniPath()).find("state.dds"), std::string::npos);
    cfg->SetSaveQuit(false);
}

TEST_F(Config, DokoGlobalSection) {
    auto cfg = Open("[CONFIG]\nModel = 64\n");
    const std::string state = dir_ / "s.dds";
    WriteFile(state, "; === TANPOPO どこでもSAVEファイル ===\n\n");
    cIni save;
    ASSERT_TRUE(save.Read(state));
    ASSERT_TRUE(cfg->DokoSave(save));
    EXPECT_EQ(save.ToText(),
              "; === TANPOPO どこでもSAVEファイル ===\n\n[GLOBAL]\nVersion\t\t\t= 1.01\nP6Model\t\t\t= 64\n");

    struct Case {
        std::string text;
        bool ok;
        int model;
    } cases[] = {
        {"[GLOBAL]\nVersion = 1.01\nP6Model = 62\n", true, 62},
        {"[GLOBAL]\nVersion = 1.01   \nP6Model = 66\n", true, 66},
        {"[GLOBAL]\nVersion = 1.00\nP6Model = 62\n", false, 64},
        {"[GLOBAL]\nVersion = 1.011\nP6Model = 62\n", false, 64},
        {"[GLOBAL]\nP6Model = 62\n", false, 64},
        {"[GLOBAL]\nVersion = 1.01\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cfg->SetModel(64);
        // Set beforehand to a value that success must leave alone and a wrong version must
        // replace.
        Error::SetError(Error::ErrDokoLoad);
        WriteFile(state, c.text);
        cIni load;
        ASSERT_TRUE(load.Read(state));
        EXPECT_EQ(cfg->DokoLoad(load), c.ok);
        EXPECT_EQ(Error::GetError(), c.ok ? Error::ErrDokoLoad : Error::ErrDokoVersion);
        EXPECT_EQ(cfg->GetModel(), c.model);
    }
    cfg->SetSaveQuit(false);
}

}  // namespace

TEST_F(Config, RecentFilesKeepTheLastFiveNewestFirstAcrossAWrite) {
    auto Load = [] {
        auto cfg = std::make_unique<CFG6>();
        EXPECT_TRUE(cfg->Init());
        cfg->SetSaveQuit(false);
        return cfg;
    };
    {
        auto cfg = Load();
        EXPECT_TRUE(cfg->GetRecentFiles(CFG6::Recent::Tape).empty());
        // After /f.p6t the list is f e d c b, with a pushed out. Adding c again moves it to the
        // front instead of listing it twice, and the empty name is ignored: c f e d b. Disks have
        // a list of their own.
        for (const char* f : {"/a.p6t", "/b.p6t", "/c.p6t", "/d.p6t", "/e.p6t", "/f.p6t", "/c.p6t", ""})
            cfg->AddRecentFile(CFG6::Recent::Tape, f);
        cfg->AddRecentFile(CFG6::Recent::Disk, "/x y;z.d88");
        EXPECT_EQ(cfg->GetRecentFiles(CFG6::Recent::Tape),
                  (std::vector<std::string>{"/c.p6t", "/f.p6t", "/e.p6t", "/d.p6t", "/b.p6t"}));
        ASSERT_TRUE(cfg->Write());
    }
    auto again = Load();
    EXPECT_EQ(again->GetRecentFiles(CFG6::Recent::Tape),
              (std::vector<std::string>{"/c.p6t", "/f.p6t", "/e.p6t", "/d.p6t", "/b.p6t"}));
    EXPECT_EQ(again->GetRecentFiles(CFG6::Recent::Disk), (std::vector<std::string>{"/x y;z.d88"}));
}
