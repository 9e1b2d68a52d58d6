// The text console: half-width (6 x 12) and full-width (12 x 12) characters on an 8-bit
// surface, drawn with the shared console fonts. The status bar and the debug windows are
// built on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "video/jfont.h"
#include "video/vsurface.h"

class ZCons : public JFont, public VSurface {
public:
    static constexpr int MaxCaption = 128;

    ZCons() = default;
    ~ZCons() override;

    // An 8-bit surface of width x height dots filled with bg (its palette is set by the
    // owner); the text area is (width - 4) / cell width columns by (height - 4) / cell height
    // rows at (2, 2). A caption (an empty one too) draws a frame with the caption on top and
    // takes one cell on every side from the text area. False when the surface cannot be made.
    bool Init(int width, int height, const char* caption = nullptr, int bg = 0);
    bool InitCells(int columns, int rows, const char* caption = nullptr, int bg = 0);

    // Negative values count from the right or bottom; a coordinate outside the text area
    // leaves that one unchanged.
    void Locate(int x, int y);
    // Moves by (dx, dy), kept within 0..columns and 0..rows.
    void LocateRelative(int dx, int dy);
    void SetColor(int fg);
    void SetColor(int fg, int bg);
    int Foreground() const { return fg_; }
    int Background() const { return bg_; }
    // Fills the text area with the background colour and homes the cursor.
    void Cls();
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int CursorX() const { return cx_; }
    int CursorY() const { return cy_; }
    const std::string& Caption() const { return caption_; }

    // One half-width character at the cursor, which moves one column on.
    void PutCharH(int code);
    // One full-width character of a Shift-JIS code (lead << 8 | trail); two columns.
    void PutCharZ(int code);

    // Formats the text (UTF-8), then prints it as Shift-JIS: a line feed starts the next row,
    // the text wraps at the right edge and the area scrolls up below the last row.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // At the right end of the current row, without wrapping.
    void PrintRight(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // At the cursor, with no line feeds, wrapping or scrolling.
    void PrintRaw(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Print, PrintRight and PrintRaw of text taken as it is (never as a format).
    void PutText(std::string_view utf8);
    void PutTextRight(std::string_view utf8);
    void PutTextRaw(std::string_view utf8);
    // Moves the text area up by one row; the bottom row becomes background.
    void ScrollUp();

    // What the text area shows: row y as the Shift-JIS bytes of its cells, an empty cell
    // as a space. For checking the console's content without looking at dots.
    std::string RowText(int y) const;
    // The colours the cell was last drawn with.
    int CellForeground(int x, int y) const;
    int CellBackground(int x, int y) const;

    // Places the console onto the host's screen at (x, y), converting through colors.
    virtual void Present(VSurface* screen, int x, int y, const PaletteEntry* colors, int count) const;

private:
    struct Cell {
        unsigned char ch = ' ';
        unsigned char fg = 0, bg = 0;
    };
    enum class Mode { Wrap, Raw };
    void PutSjis(std::string_view sjis, Mode mode);
    void AfterChar(Mode mode);
    // Draws w x h dots of glyph (or background when the glyph is missing) at text cell (cx, cy).
    void DrawGlyph(const Image8& font, int gx, int gy, int w, bool present);
    void DrawFrame();
    Cell* CellAt(int x, int y);
    const Cell* CellAt(int x, int y) const;

    int area_x_ = 0, area_y_ = 0, area_w_ = 0, area_h_ = 0;
    int columns_ = 0, rows_ = 0;
    int cx_ = 0, cy_ = 0;
    int fg_ = 15, bg_ = 0;
    std::string caption_;
    std::vector<Cell> cells_;  // columns_ x rows_ of the text area
};
