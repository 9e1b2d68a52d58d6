// The runner's debugging options: binaries placed into memory, the start address, and monitor
// command scripts whose console goes to standard output.
#pragma once

#include <string>

class EL6;
class VM6;

struct LoadRequest {
    std::string path;
    long address = 0;
};

// "1234", "0x1234" or "0X1234": a hexadecimal address 0000-FFFF.
bool ParseHexAddress(const char* text, long* address);
// "FILE@ADDR"; the last '@' separates them.
bool ParseLoadRequest(const char* text, LoadRequest* load);
// Writes the file's bytes into memory as the CPU sees it now; false with a message when the
// file cannot be read, is empty or does not fit below 10000H.
bool LoadBinary(VM6* vm, const LoadRequest& load, std::string* error);

// Runs the monitor commands of the script (one a line; "-" reads standard input) after the
// given frames, or at the first breakpoint hit when the script begins with breakpoints and a
// go; every later go runs up to that many frames again, until a breakpoint fires. The console
// is printed to standard output. symbols_path: a symbol file for the monitor (may be empty);
// present: every frame is converted for the screen, so that the last one can be saved.
// Returns false with a message when the script or the symbol file cannot be read.
bool RunMonitorScript(EL6& el, const std::string& script_path, const std::string& symbols_path, long frames,
                      bool present, std::string* error);
