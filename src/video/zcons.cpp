/*
 * Turns UTF-8 text into Shift-JIS and draws it cell by cell into an 8-bit surface, while cells_
 * records the byte and colours of each text cell. The printing calls end in PutSjis, which draws
 * each character with PutCharH or PutCharZ and lets AfterChar decide on wrapping and scrolling.
 * All of them share the cursor and the current colours. Init has to come first, because it makes
 * the surface and works out the text area the rest relies on.
 */
#include "video/zcons.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "video/sjis.h"

namespace {

std::string FormatV(const char* format, va_list args) {
    va_list copy;
    // The first vsnprintf uses up its list, so it gets a copy and args stays fresh for the second
    // pass.
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    // n leaves out the terminator: 255 characters still fit in small, 256 need this pass. The
    // extra byte takes the terminator and is cut off again below.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

constexpr int kFullColumns = 96, kFullRows = 96;

}  // namespace

ZCons::~ZCons() = default;

bool ZCons::Init(int width, int height, const char* caption, int bg) {
    // On failure the text area, cursor and cells keep their former values.
    if (!InitSurface(width, height, 8)) return false;
    fg_ = 15;
    bg_ = bg & 0xFF;
    Fill(static_cast<DWORD>(bg_));
    // A cell size of 0 would divide by zero below, so at least 1 is used.
    const int cw = HalfCellWidth() > 0 ? HalfCellWidth() : 1;
    const int ch = CellHeight() > 0 ? CellHeight() : 1;
    columns_ = std::max(0, (width - 4) / cw);
    rows_ = std::max(0, (height - 4) / ch);
    area_x_ = 2;
    area_y_ = 2;
    area_w_ = columns_ * cw;
    area_h_ = rows_ * ch;
    cx_ = cy_ = 0;
    caption_.clear();
    cells_.assign(static_cast<size_t>(columns_) * rows_, Cell{' ', static_cast<unsigned char>(fg_),
                                                             static_cast<unsigned char>(bg_)});
    if (caption) {
        // Two columns are left for the spaces DrawFrame puts around the caption.
        const size_t keep = static_cast<size_t>(std::clamp(columns_ - 2, 0, MaxCaption));
        caption_.assign(caption, std::min(std::strlen(caption), keep));
        // Has to run before the area shrinks, since the frame and caption are placed by the full
        // area.
        DrawFrame();
        columns_ = std::max(0, columns_ - 2);
        rows_ = std::max(0, rows_ - 2);
        area_x_ += cw;
        area_y_ += ch;
        area_w_ = columns_ * cw;
        area_h_ = rows_ * ch;
        cx_ = cy_ = 0;
        // The row length has changed, so the cells are made anew; this also drops the caption's
        // characters from the record.
        cells_.assign(static_cast<size_t>(columns_) * rows_, Cell{' ', static_cast<unsigned char>(fg_),
                                                                 static_cast<unsigned char>(bg_)});
    }
    return true;
}

bool ZCons::InitCells(int columns, int rows, const char* caption, int bg) {
    // Adds the margins that Init takes off: 20 x 3 cells of 6 x 12 dots need 124 x 40. With a
    // caption the text area is two cells smaller each way.
    return Init(columns * HalfCellWidth() + 4, rows * CellHeight() + 4, caption, bg);
}

// Fills a rectangle in the foreground colour and a second one, a dot smaller on each side, in the
// background colour, which leaves a one-dot line. The caption is drawn over its top edge.
void ZCons::DrawFrame() {
    VRect outer{area_x_, area_y_ + 4, area_w_, area_h_ - 8};
    VRect inner{area_x_ + 1, area_y_ + 5, area_w_ - 2, area_h_ - 10};
    Fill(static_cast<DWORD>(fg_), &outer);
    Fill(static_cast<DWORD>(bg_), &inner);
    cx_ = 1;
    cy_ = 0;
    // The caption goes on the frame's top row, before the text area shrinks inside it.
    // Appended piecewise: g++ 12 warns falsely (-Wrestrict) on " " + text + " ".
    std::string framed(1, ' ');
    framed.append(Utf8ToShiftJis(caption_));
    framed.push_back(' ');
    PutSjis(framed, Mode::Raw);
}

void ZCons::Locate(int x, int y) {
    // With 80 columns, -5 becomes 75. A value below -columns_ stays negative and so changes
    // nothing.
    if (x < 0 && columns_ + x >= 0) x += columns_;
    if (y < 0 && rows_ + y >= 0) y += rows_;
    if (x >= 0 && x < columns_) cx_ = x;
    if (y >= 0 && y < rows_) cy_ = y;
}

void ZCons::LocateRelative(int dx, int dy) {
    // Unlike Locate, this can leave the cursor one past the last column or row, where CellAt gives
    // null.
    cx_ = std::clamp(cx_ + dx, 0, columns_);
    cy_ = std::clamp(cy_ + dy, 0, rows_);
}

// Cells and dots hold one byte, hence the mask. The background stays as it was.
void ZCons::SetColor(int fg) { fg_ = fg & 0xFF; }

void ZCons::SetColor(int fg, int bg) {
    fg_ = fg & 0xFF;
    bg_ = bg & 0xFF;
}

void ZCons::Cls() {
    VRect area{area_x_, area_y_, area_w_, area_h_};
    Fill(static_cast<DWORD>(bg_), &area);
    for (Cell& c : cells_) c = Cell{' ', static_cast<unsigned char>(fg_), static_cast<unsigned char>(bg_)};
    cx_ = cy_ = 0;
}

ZCons::Cell* ZCons::CellAt(int x, int y) {
    if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return nullptr;
    return &cells_[static_cast<size_t>(y) * columns_ + x];
}

const ZCons::Cell* ZCons::CellAt(int x, int y) const { return const_cast<ZCons*>(this)->CellAt(x, y); }

// Writes ink and background dots alike, so a new character fully replaces the old one. When
// present is false the cell becomes plain background. gx and gy must not be negative for a present
// glyph, as only the upper bounds of the font are checked.
void ZCons::DrawGlyph(const Image8& font, int gx, int gy, int w, bool present) {
    const int ch = CellHeight();
    const int x0 = area_x_ + cx_ * HalfCellWidth(), y0 = area_y_ + cy_ * ch;
    // Text never draws outside its area (a caption row lies outside it, on the frame).
    const int right = area_x_ + area_w_;
    for (int y = 0; y < ch; ++y) {
        const int py = y0 + y;
        if (py < 0 || py >= Height()) continue;
        BYTE* row = Row(py);
        for (int x = 0; x < w; ++x) {
            const int px = x0 + x;
            if (px < 0 || px >= Width() || px >= right) continue;
            bool ink = false;
            if (present) {
                const int fx = gx + x, fy = gy + y;
                if (fx < font.width && fy < font.height)
                    ink = font.pixels[static_cast<size_t>(fy) * font.width + fx] != 0;
            }
            row[px] = static_cast<BYTE>(ink ? fg_ : bg_);
        }
    }
}

void ZCons::PutCharH(int code) {
    const int c = code & 0xFF;
    const Image8& font = HalfFont();
    const int cw = HalfCellWidth(), ch = CellHeight();
    // The font sheet holds 128 glyphs a row. With 6 x 12 cells, code 182 is column 54 of row 1, at
    // dot (324, 12).
    const int gx = (c & 0x7F) * cw, gy = (c >> 7) * ch;
    DrawGlyph(font, gx, gy, cw, !font.pixels.empty());
    if (Cell* cell = CellAt(cx_, cy_))
        *cell = Cell{static_cast<unsigned char>(c), static_cast<unsigned char>(fg_), static_cast<unsigned char>(bg_)};
    // Moves on even past the right edge; wrapping is left to AfterChar.
    ++cx_;
}

void ZCons::PutCharZ(int code) {
    const unsigned jis = ShiftJisToJis(static_cast<unsigned>(code) >> 8, static_cast<unsigned>(code));
    // The sheet starts at JIS 0x2020. JIS 0x2422 gives column 2, row 4, which is dot (24, 48) with
    // 12 x 12 cells.
    const int col = static_cast<int>(jis & 0xFF) - 0x20, row = static_cast<int>(jis >> 8) - 0x20;
    const Image8& font = FullFont();
    const int cw = FullCellWidth(), ch = CellHeight();
    const bool present = !font.pixels.empty() && col >= 0 && col < kFullColumns && row >= 0 && row < kFullRows;
    DrawGlyph(font, col * cw, row * ch, cw, present);
    const unsigned char lead = static_cast<unsigned char>(code >> 8), trail = static_cast<unsigned char>(code);
    // Lead and trail take a cell each, so RowText gives back the Shift-JIS bytes. In the last
    // column the trail has no cell and is not recorded.
    if (Cell* cell = CellAt(cx_, cy_))
        *cell = Cell{lead, static_cast<unsigned char>(fg_), static_cast<unsigned char>(bg_)};
    if (Cell* cell = CellAt(cx_ + 1, cy_))
        *cell = Cell{trail, static_cast<unsigned char>(fg_), static_cast<unsigned char>(bg_)};
    cx_ += 2;
}

void ZCons::ScrollUp() {
    // Without rows, end() - columns_ below would lie before the start of cells_.
    if (rows_ <= 0) return;
    const int ch = CellHeight();
    const size_t bytes = static_cast<size_t>(area_w_);
    // Goes from the top down, so each line is read before it is overwritten.
    for (int y = area_y_; y < area_y_ + area_h_ - ch; ++y)
        std::memmove(Row(y) + area_x_, Row(y + ch) + area_x_, bytes);
    VRect bottom{area_x_, area_y_ + area_h_ - ch, area_w_, ch};
    Fill(static_cast<DWORD>(bg_), &bottom);
    std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
    std::fill(cells_.end() - columns_, cells_.end(),
              Cell{' ', static_cast<unsigned char>(fg_), static_cast<unsigned char>(bg_)});
}

// Wraps as soon as a row is full, not at the next character: a text that just fills the last row
// scrolls at once, and a line feed after a full row leaves an empty one. In Raw mode the cursor
// may run past the edge, where DrawGlyph clips.
void ZCons::AfterChar(Mode mode) {
    if (mode == Mode::Raw) return;
    if (cx_ >= columns_) {
        cx_ = 0;
        ++cy_;
    }
    if (cy_ >= rows_) {
        cy_ = std::max(0, rows_ - 1);
        ScrollUp();
    }
}

void ZCons::PutSjis(std::string_view sjis, Mode mode) {
    for (size_t i = 0; i < sjis.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(sjis[i]);
        if (c == '\n') {
            if (mode == Mode::Raw) continue;
            cx_ = 0;
            ++cy_;
        } else if (IsSingleByteChar(c)) {
            PutCharH(c);
        } else {
            // A lead byte at the end of the text gets 0 as its trail, so nothing is read past the
            // end.
            const unsigned char trail = i + 1 < sjis.size() ? static_cast<unsigned char>(sjis[++i]) : 0;
            PutCharZ(c << 8 | trail);
        }
        AfterChar(mode);
    }
}

void ZCons::PutText(std::string_view utf8) { PutSjis(Utf8ToShiftJis(utf8), Mode::Wrap); }

void ZCons::PutTextRight(std::string_view utf8) {
    const std::string sjis = Utf8ToShiftJis(utf8);
    // A Shift-JIS byte count equals the width in columns, as full-width characters have two of
    // each: "ABC" starts at column 77 of 80. A text longer than the row leaves the column
    // unchanged.
    Locate(-static_cast<int>(sjis.size()), cy_);
    PutSjis(sjis, Mode::Raw);
}

void ZCons::PutTextRaw(std::string_view utf8) { PutSjis(Utf8ToShiftJis(utf8), Mode::Raw); }

// Formatting comes before the conversion, so widths such as %-16s count UTF-8 bytes, not columns.
void ZCons::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    PutText(text);
}

void ZCons::PrintRight(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    PutTextRight(text);
}

void ZCons::PrintRaw(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    PutTextRaw(text);
}

std::string ZCons::RowText(int y) const {
    std::string text;
    if (y < 0 || y >= rows_) return text;
    for (int x = 0; x < columns_; ++x) text.push_back(static_cast<char>(CellAt(x, y)->ch));
    return text;
}

int ZCons::CellForeground(int x, int y) const {
    const Cell* c = CellAt(x, y);
    return c ? c->fg : -1;
}

int ZCons::CellBackground(int x, int y) const {
    const Cell* c = CellAt(x, y);
    return c ? c->bg : -1;
}

void ZCons::Present(VSurface* screen, int x, int y, const PaletteEntry* colors, int count) const {
    BlitToScreen(screen, *this, x, y, colors, count);
}
