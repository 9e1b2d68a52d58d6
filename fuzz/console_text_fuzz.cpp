// The text console on any text: names read from tape and disk images reach the status bar as
// they are. The first byte steers the run (bits 0-4: columns - 1; bits 5-6: rows - 1; bit 7: a
// frame with a caption), the rest is the text, printed wrapped, right-aligned and raw, and as
// the status bar's tape and disk names. The cursor must stay inside the text area and every
// row keep its width.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzcheck.h"
#include "video/sjis.h"
#include "video/wndstat.h"
#include "video/zcons.h"

namespace {

void CheckConsole(const ZCons& con, bool raw) {
    FuzzRequire(con.CursorY() >= 0 && con.CursorY() < std::max(1, con.Rows()), "the cursor left the rows");
    FuzzRequire(con.CursorX() >= 0, "the cursor went left of the text area");
    if (!raw) FuzzRequire(con.CursorX() < std::max(1, con.Columns()), "wrapped text left the cursor past the edge");
    for (int r = 0; r < con.Rows(); ++r)
        FuzzRequire(con.RowText(r).size() == static_cast<size_t>(con.Columns()), "a row changed its width");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int columns = (data[0] & 0x1F) + 1, rows = ((data[0] >> 5) & 3) + 1;
    const bool caption = data[0] & 0x80;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string sjis = Utf8ToShiftJis(text);
    FuzzRequire(sjis.size() <= text.size(), "Shift-JIS text longer than its UTF-8");
    for (size_t i = 0; i + 1 < sjis.size(); ++i) {
        const unsigned jis = ShiftJisToJis(static_cast<unsigned char>(sjis[i]), static_cast<unsigned char>(sjis[i + 1]));
        FuzzRequire(jis <= 0xFFFF, "a JIS code beyond two bytes");
    }

    ZCons con;
    if (!con.InitCells(columns + (caption ? 2 : 0), rows + (caption ? 2 : 0), caption ? text.c_str() : nullptr))
        return 0;
    FuzzRequire(con.Columns() == columns && con.Rows() == rows, "the text area has the wrong size");
    con.PutText(text);
    CheckConsole(con, false);
    con.PutTextRight(text);
    CheckConsole(con, true);
    con.Locate(0, -1);
    con.PutTextRaw(text);
    CheckConsole(con, true);
    // Raw text may leave the cursor beyond the edge; the next wrapped text starts afresh.
    con.Locate(0, 0);
    con.Print("%s", text.c_str());
    CheckConsole(con, false);

    cWndStat bar(nullptr);
    if (!bar.Init(columns * 6 + 4, 2)) return 0;
    bar.SetTape(text, data[0] & 1, static_cast<int>(size));
    bar.SetDisk(0, text, true, false);
    bar.SetDisk(1, text, false, true);
    bar.SetReplay(data[0] & 3);
    bar.Refresh();
    CheckConsole(bar, true);
    FuzzRequire(bar.Rows() == 3, "the bar lost a drive row");
    return 0;
}
