// The monitor window: the console the monitor's command line prints to. Its operations are
// safe to call from the main thread while the emulation thread shows the window.
#pragma once

#include <functional>
#include <mutex>
#include <string_view>

#include "debugwin/debugwindow.h"

class cWndMon : public cWndBase {
public:
    static constexpr int CellColumns = 100, CellRows = 30;  // with the frame
    // One key press in monitor mode: the K_* code, a Shift key held, the character typed.
    using KeyHandler = std::function<void(int key, bool shift, int ch)>;

    using cWndBase::cWndBase;
    bool Init();

    // Text as it is (UTF-8, never a format); wraps at the right edge, scrolls at the bottom.
    void Print(std::string_view text);
    void NewLine();
    // Empties the console and homes the cursor.
    void Clear();
    // Moves the text up by one row.
    void Scroll();
    void SetTextColor(int fg);
    // Backspace: one column left, blanked, the cursor staying there.
    void EraseLeft();

    // Keys reach the handler; without one they are dropped.
    void SetKeyHandler(KeyHandler handler);
    void KeyIn(int key, bool shift, int ch);

    void Present(VSurface* screen, int x, int y, const PaletteEntry* colors, int count) const override;

private:
    mutable std::mutex lock_;
    KeyHandler key_handler_;
};
