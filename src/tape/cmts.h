// The tape writer "SAVE": the bytes the sub-CPU takes from the main CPU for saving go to a
// file, closed with a one-block P6T footer.
//
// A CSAVE does not overwrite the one before it in the same run: the first save of a machine
// writes the "save" path, every later one the next free numbered file beside it
// ("NAME-2.p6t", "NAME-3.p6t", ...). A file is written under a temporary name and renamed
// when it is complete, so a half-written save never replaces a good one; the destructor
// closes an open save, so rebuilding the machine or quitting right after CSAVE keeps it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "core/device.h"

class CMTS : public P6DEVICE {
public:
    // A save that cannot be written; the text names the file and what failed.
    using ErrorReport = std::function<void(const std::string& message)>;

    // id: "SAVE". report: where failures go (empty: a line on stderr).
    CMTS(VM6* vm, DeviceID id, ErrorReport report = {});
    ~CMTS() override;

    // The "save" setting; an empty path keeps the current one.
    void SetPath(const std::string& path);
    // Command 39H: closes an open file, then starts a new one. False (reported) when the file
    // cannot be created; the bytes until the next Open are then dropped.
    bool Open();
    // The byte after command 38H; dropped without an open file.
    void WriteByte(BYTE data);
    // Commands 3DH and 3EH: 600 or 1200.
    void SetBaud(int rate);
    // Command 3AH: footer, close, rename to the final name. Nothing without an open file.
    void Close();

    bool IsOpen() const { return fp_ != nullptr; }
    int GetBaud() const { return baud_; }
    // The file the next Open writes ("" when there is no save path).
    std::string NextPath() const;
    // The file the last Close completed ("" before the first).
    const std::string& GetLastSaved() const { return last_saved_; }

    // "NAME.p6t" with number 1 is itself; 2 and above give "NAME-2.p6t" etc. (before the
    // extension, or at the end when the file name has none).
    static std::string NumberedPath(const std::string& path, int number);

private:
    void Report(const std::string& message) const;

    std::string path_;    // the "save" setting
    int saves_ = 0;       // files completed since SetPath
    std::string target_;  // the open file's final name
    std::string temp_;    // the name it is written under
    std::FILE* fp_ = nullptr;
    int baud_ = 1200;
    std::string last_saved_;
    const ErrorReport report_;
};
