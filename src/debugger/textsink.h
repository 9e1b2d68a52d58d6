// Where the monitor's text goes: the monitor window's console, or standard output in headless
// runs. Text is UTF-8 and never holds a line break; NewLine starts the next line.
#pragma once

#include <string_view>

class IMonitorTextSink {
public:
    virtual ~IMonitorTextSink() = default;
    virtual void Print(std::string_view text) = 0;
    virtual void NewLine() = 0;
    virtual void Clear() = 0;
    // Console colour numbers: 12 errors, 14 break reports, 15 normal text.
    virtual void SetColor(int color) = 0;
    // Moves the cursor one column left, blanks that column and stays there (Backspace).
    virtual void EraseLeft() = 0;
};
