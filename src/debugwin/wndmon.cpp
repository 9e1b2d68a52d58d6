/*
 * Puts one mutex around the console operations, so that printing and Present cannot overlap. Each
 * of them locks for itself and then uses the base console directly; calling one from another would
 * lock the mutex twice.
 */
#include "debugwin/wndmon.h"

bool cWndMon::Init() {
    std::lock_guard<std::mutex> hold(lock_);
    return InitConsole(CellColumns, CellRows, "");
}

void cWndMon::Print(std::string_view text) {
    std::lock_guard<std::mutex> hold(lock_);
    PutText(text);
}

void cWndMon::NewLine() {
    std::lock_guard<std::mutex> hold(lock_);
    PutText("\n");
}

void cWndMon::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    Cls();
}

void cWndMon::Scroll() {
    std::lock_guard<std::mutex> hold(lock_);
    ScrollUp();
}

void cWndMon::SetTextColor(int fg) {
    std::lock_guard<std::mutex> hold(lock_);
    SetColor(fg);
}

void cWndMon::SetKeyHandler(KeyHandler handler) { key_handler_ = std::move(handler); }

// The handler runs without lock_ held, so it may print to this window.
void cWndMon::KeyIn(int key, bool shift, int ch) {
    if (key_handler_) key_handler_(key, shift, ch);
}

void cWndMon::Present(VSurface* screen, int x, int y, const PaletteEntry* colors, int count) const {
    std::lock_guard<std::mutex> hold(lock_);
    ZCons::Present(screen, x, y, colors, count);
}

void cWndMon::EraseLeft() {
    std::lock_guard<std::mutex> hold(lock_);
    // At column 0 nothing is erased, and the cursor does not return to the row above.
    if (CursorX() == 0) return;
    LocateRelative(-1, 0);
    PutTextRaw(" ");
    LocateRelative(-1, 0);
}
