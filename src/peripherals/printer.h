// Printer on the parallel port: each strobe pulse appends the data byte to a text file.
#pragma once

#include <cstdio>
#include <string>

#include "base/types.h"

class cPRT {
public:
    cPRT() = default;
    virtual ~cPRT();
    cPRT(const cPRT&) = delete;
    cPRT& operator=(const cPRT&) = delete;

    // The output file ("printer" setting); closes a file still open for the old path.
    void SetFile(const std::string& path);
    const std::string& GetFile() const { return path_; }
    void SetData(BYTE data) { data_ = data; }
    BYTE GetData() const { return data_; }
    // A rising level appends the data byte (the file is opened for appending, never
    // truncated); a falling level closes it. A file that cannot be opened or written drops
    // the byte; the first such failure for a file is reported on stderr.
    void Strobe(bool on);
    // True once a byte for the current file was lost (cleared by SetFile).
    bool WriteFailed() const { return failed_; }

private:
    void Close();
    void Fail(const char* what, int err);

    std::string path_;
    std::FILE* fp_ = nullptr;
    BYTE data_ = 0;
    bool strobe_ = false;
    bool failed_ = false;
};
