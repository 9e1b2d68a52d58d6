// The application as a fresh installation in a test folder: its work folders, the settings
// file loaded, and a zero-filled ROM set of every model in its ROM folder (so the CRC check
// is off). Machines and emulation layers built on cfg then run from there.
#pragma once

#include <gtest/gtest.h>

#include "base/pathutil.h"
#include "config/config.h"
#include "support/romset_fixture.h"
#include "support/test_util.h"

namespace testutil {

inline void PrepareScratchApp(const TempDir& dir, CFG6& cfg) {
    SetApplicationFolder(dir.path());
    ASSERT_TRUE(CreateWorkFolders());
    ASSERT_TRUE(cfg.Init());
    romset::WriteAllSets(cfg.GetRomPath());
    cfg.SetCheckCRC(false);
}

}  // namespace testutil
