/*
 * Runs CheckRomFiles against temporary application folders holding a chosen mix of ROM files and a
 * small ini, then checks its result, the error code, the configured model and what ends up on
 * disk. A table drives the runs, and the application folder is set before the configuration is
 * initialised. A separate test passes no configuration and expects the missing-ROM error.
 */
#include "config/romcheck.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "persistence/ini.h"
#include "support/test_util.h"

using testutil::TempDir;
using testutil::WriteFile;

namespace {

struct RomCase {
    const char* name;
    int model;
    std::vector<std::string> files;    // created in the ROM folder
    std::vector<std::string> folders;  // likewise, as folders
    bool ok;
    int error;
    int model_after;
};

TEST(CheckRomFiles, Cases) {
    // The rows show names matched by extension: X.66 and Y.60 both qualify as ROMs when model 68
    // has none, and 60 is chosen.
    const RomCase cases[] = {
        {"model found", 62, {"BASICROM.62", "CGROM60.62"}, {}, true, Error::ErrNone, 62},
        {"upper-case pattern match", 60, {"basicrom.60"}, {}, true, Error::ErrNone, 60},
        {"64 falls back to 62", 64, {"BASICROM.62"}, {}, true, Error::ErrRomModelChanged, 62},
        {"60 preferred over 66", 68, {"X.66", "Y.60"}, {}, true, Error::ErrRomModelChanged, 60},
        {"folders do not count", 60, {"readme.txt"}, {"x.60", "y.62"}, false, Error::ErrRomMissing, 60},
        {"nothing", 66, {}, {}, false, Error::ErrRomMissing, 66},
    };
    for (const RomCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        SetApplicationFolder(dir.path());
        std::filesystem::create_directory(dir / "rom");
        for (const auto& f : c.files) WriteFile(dir / ("rom/" + f), "rom");
        for (const auto& f : c.folders) std::filesystem::create_directory(dir / ("rom/" + f));
        WriteFile(dir / "harunoki.ini", "[CONFIG]\nModel = " + std::to_string(c.model) + "\n[CHECK]\nSaveQuit = No\n");
        CFG6 cfg;
        ASSERT_TRUE(cfg.Init());
        // Start from a code that no row expects, so the ErrNone rows pass only if the call sets
        // the error itself.
        Error::SetError(Error::ErrUnknown);
        EXPECT_EQ(CheckRomFiles(&cfg), c.ok);
        EXPECT_EQ(Error::GetError(), c.error);
        EXPECT_EQ(cfg.GetModel(), c.model_after);
        // The switched model reaches the file at once; otherwise the file is left alone.
        cIni ini;
        ASSERT_TRUE(ini.Read(dir / "harunoki.ini"));
        int on_disk = 0;
        ini.GetInt("CONFIG", "Model", on_disk, 0);
        EXPECT_EQ(on_disk, c.error == Error::ErrRomModelChanged ? c.model_after : c.model);
        // The ini written above has 4 lines, so more than 10 shows that the whole configuration
        // was saved.
        EXPECT_EQ(ini.Lines().size() > 10, c.error == Error::ErrRomModelChanged);
    }
}

TEST(CheckRomFiles, NoStore) {
    EXPECT_FALSE(CheckRomFiles(nullptr));
    EXPECT_EQ(Error::GetError(), Error::ErrRomMissing);
}

}  // namespace
