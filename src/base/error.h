// One current error code with a fixed message per code.
#pragma once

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
Errno SetError(int code);
Errno GetError();
// The message of the current code (UTF-8).
const char* GetErrorText();
// The message of any code (UTF-8); ErrUnknown's text for codes outside the table.
const char* ErrorText(int code);

}  // namespace Error
