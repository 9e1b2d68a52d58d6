/*
 * Finds a model whose ROM images are present, trying the configured one before the fixed list, and
 * reports the outcome through the error code as well as the result.
 */
#include "config/romcheck.h"

#include <cstdio>

#include "base/error.h"
#include "base/pathutil.h"
#include "config/config.h"

namespace {

bool HasRomsFor(const std::string& rom_path, int model) {
    char pattern[32];
    // Model 62 gives "*.62", appended directly because GetRomPath ends in '/'.
    std::snprintf(pattern, sizeof(pattern), "*.%2d", model);
    return FileExists(rom_path + pattern);
}

}  // namespace

bool CheckRomFiles(CFG6* cfg) {
    if (!cfg) {
        Error::SetError(Error::ErrRomMissing);
        return false;
    }
    const std::string rom_path = cfg->GetRomPath();
    if (HasRomsFor(rom_path, cfg->GetModel())) {
        Error::SetError(Error::ErrNone);
        return true;
    }
    for (int model : {60, 62, 66}) {
        if (HasRomsFor(rom_path, model)) {
            cfg->SetModel(model);
            // Write's result is not examined, so the new model holds for this run even if saving
            // fails; error 3 is set afterwards to be the code left standing.
            cfg->Write();
            Error::SetError(Error::ErrRomModelChanged);
            return true;
        }
    }
    Error::SetError(Error::ErrRomMissing);
    return false;
}
