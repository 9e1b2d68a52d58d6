// One current error code with a fixed message per code.
#pragma once

#include <string>

namespace Error {

enum Errno {
    ErrNone = 0,
    ErrUnknown,
    ErrMemory,
    ErrRomModelChanged,
    ErrRomMissing,
    ErrRomSize,
    ErrRomCrc,
    ErrLibraryInit,
    ErrInit,
    ErrFontLoad,
    ErrFontCreate,
    ErrIniReadDefaults,
    ErrIniRead,
    ErrIniWrite,
    ErrTapeMount,
    ErrDiskMount,
    ErrExtRomMount,
    ErrDokoLoad,
    ErrDokoSave,
    ErrDokoVersion,
    ErrReplayPlay,
    ErrReplayRecord,
    ErrReplayNoData,
    ErrCount
};

// Makes the code current and returns it. Codes outside the table are stored as ErrUnknown.
// Clears the detail line.
Errno SetError(int code);
// Sets the code and a detail line (which file, what was found) shown under its message.
Errno SetError(int code, const std::string& detail);
Errno GetError();
// The message of the current code (UTF-8).
const char* GetErrorText();
// The detail line of the current error; empty when it has none.
std::string GetErrorDetail();
// The current message, followed by the detail line when there is one: what the user sees.
std::string GetErrorMessage();
// The message of any code (UTF-8); ErrUnknown's text for codes outside the table.
const char* ErrorText(int code);

}  // namespace Error
