// Start-up check that the ROM folder holds images for the configured model.
#pragma once

class CFG6;

// True when RomPath holds a file "*.<Model>" (error 0), or, failing that, one for 60, 62 or
// 66 (tried in this order): Model is switched to it, the INI file written, error 3 left set.
// False with error 4 when none is found.
bool CheckRomFiles(CFG6* cfg);
