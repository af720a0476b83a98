/*
 * Implements the cell tools over a CellGrid and moves grids in and out of layout resources.
 * ReadLayout copies a resource into a grid, a tool changes that grid and reports whether any cell
 * changed, and StoreLayout writes the grid back. StoreLayout grows a short layout only when a
 * missing cell took a new value. Painting goes through Put and PasteBlock, which skip cells
 * outside the maze, so shapes may reach past its edges. FormatCells and ParseCells turn a
 * CellBlock into clipboard text and back.
 */
#include "document/cellops.h"

#include <algorithm>
#include <cstdlib>

namespace korvane {

namespace {

bool Inside(int x, int y) { return x >= 0 && x < LayoutSide && y >= 0 && y < LayoutSide; }

// Row by row: cell (3, 2) is at 3 + 24·2 = 51.
int Index(int x, int y) { return x + LayoutSide * y; }

// The part of the rectangle inside the maze; Left > Right when there is none.
CellRect Clipped(CellRect r)
{
    // Each edge is clamped on its own: (-2, 5, 30, 7) becomes (0, 5, 23, 7), and (-5, 0, -2, 3),
    // wholly left of the maze, becomes (0, 0, -2, 3), which Empty reports as having no cells.
    return {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, LayoutSide - 1),
            std::min(r.Bottom, LayoutSide - 1)};
}

bool Empty(const CellRect& r) { return r.Left > r.Right || r.Top > r.Bottom; }

// Returns true only when the cell took a new value; this is how every painting tool learns whether
// it changed anything.
bool Put(CellGrid& g, int x, int y, std::uint8_t value)
{
    if (!Inside(x, y))
        return false;
    std::uint8_t& cell = g[static_cast<std::size_t>(Index(x, y))];
    if (cell == value)
        return false;
    cell = value;
    return true;
}

} // namespace

CellRect CellRect::Spanned(CellPos a, CellPos b)
{
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

CellGrid ReadLayout(const Resource& r)
{
    CellGrid g;
    g.fill(MissingCell);
    // At most 576 bytes are copied. Content past them is ignored, and a shorter layout leaves
    // MissingCell in the rest.
    const auto have = std::min<std::size_t>(ContentLength(r), LayoutCells);
    std::copy_n(r.Data.begin(), have, g.begin());
    return g;
}

void CompleteLayout(Resource& r)
{
    const auto have = std::min<std::size_t>(ContentLength(r), LayoutCells);
    if (have == LayoutCells)
        return;
    // The length never drops below what it was. Only the cells from `have` up to 576 are set to
    // MissingCell; content already there is kept.
    r.SetLength(std::max<int>(r.Length, LayoutCells));
    std::fill(r.Data.begin() + static_cast<std::ptrdiff_t>(have), r.Data.begin() + LayoutCells, MissingCell);
}

bool StoreLayout(Resource& r, const CellGrid& grid)
{
    const auto have = std::min<std::size_t>(ContentLength(r), LayoutCells);
    bool changed = false;
    // Cells the layout holds are compared one by one, so writing an equal value counts as no
    // change.
    for (std::size_t i = 0; i < have; ++i)
        if (r.Data[i] != grid[i]) {
            r.Data[i] = grid[i];
            changed = true;
        }
    // The missing cells were shown as walls: the layout grows only when one
    // of them became something else, and then all of it is written.
    if (std::any_of(grid.begin() + static_cast<std::ptrdiff_t>(have), grid.end(),
                    [](std::uint8_t v) { return v != MissingCell; })) {
        // Every cell past `have` is copied, walls included, so the grown layout holds exactly what
        // was shown.
        r.SetLength(std::max<int>(r.Length, LayoutCells));
        std::copy(grid.begin() + static_cast<std::ptrdiff_t>(have), grid.end(),
                  r.Data.begin() + static_cast<std::ptrdiff_t>(have));
        changed = true;
    }
    return changed;
}

std::vector<CellPos> LineCells(CellPos from, CellPos to)
{
    // dy is kept negative so one error term serves both axes. From (0,0) to (3,1): dx 3, dy -1,
    // err 2; the loop yields (0,0), (1,0), then a diagonal step to (2,1), then (3,1).
    const int dx = std::abs(to.X - from.X);
    const int dy = -std::abs(to.Y - from.Y);
    const int sx = from.X < to.X ? 1 : -1;
    const int sy = from.Y < to.Y ? 1 : -1;
    std::vector<CellPos> cells;
    // A line of this kind has exactly max(|dx|, |dy|) + 1 cells.
    cells.reserve(static_cast<std::size_t>(std::max(dx, -dy)) + 1);
    int err = dx + dy;
    for (CellPos p = from;;) {
        cells.push_back(p);
        if (p == to)
            break;
        // Both tests can pass in the same turn, which moves diagonally.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            p.X += sx;
        }
        if (e2 <= dx) {
            err += dx;
            p.Y += sy;
        }
    }
    return cells;
}

bool PaintLine(CellGrid& g, CellPos from, CellPos to, std::uint8_t value)
{
    return PaintEach(g, LineCells(from, to), value);
}

bool PaintEach(CellGrid& g, const std::vector<CellPos>& cells, std::uint8_t value)
{
    bool changed = false;
    // The loop goes on after the first change, so every cell is painted.
    for (const CellPos& p : cells)
        changed |= Put(g, p.X, p.Y, value);
    return changed;
}

bool PaintRect(CellGrid& g, CellRect rect, std::uint8_t value, bool borderOnly)
{
    // The border test uses the unclipped rectangle, so an edge outside the maze draws nothing. For
    // (-3, 2, 5, 6) with borderOnly, column 5 and rows 2 and 6 are painted, and column 0 only
    // where it meets those rows.
    const CellRect c = Clipped(rect);
    bool changed = false;
    for (int y = c.Top; y <= c.Bottom; ++y)
        for (int x = c.Left; x <= c.Right; ++x)
            if (!borderOnly || x == rect.Left || x == rect.Right || y == rect.Top || y == rect.Bottom)
                changed |= Put(g, x, y, value);
    return changed;
}

bool Fill(CellGrid& g, CellPos at, std::uint8_t value)
{
    if (!Inside(at.X, at.Y))
        return false;
    // Returning when the value is already there is needed: otherwise visit would find `old` in
    // cells it had just set and push them forever.
    const std::uint8_t old = g[static_cast<std::size_t>(Index(at.X, at.Y))];
    if (old == value)
        return false;
    // A cell takes the new value as it is pushed, which also marks it seen,
    // so no cell is pushed twice and the stack never holds more than the maze.
    std::array<std::uint16_t, LayoutCells> stack;
    // The stack holds indexes, since 576 fits in 16 bits.
    int top = 0;
    auto visit = [&](int i) {
        if (g[static_cast<std::size_t>(i)] == old) {
            g[static_cast<std::size_t>(i)] = value;
            stack[static_cast<std::size_t>(top++)] = static_cast<std::uint16_t>(i);
        }
    };
    visit(Index(at.X, at.Y));
    while (top > 0) {
        const int i = stack[static_cast<std::size_t>(--top)];
        const int x = i % LayoutSide;
        const int y = i / LayoutSide;
        // Each neighbour is guarded by its own edge test, so i - 1 never wraps onto the end of the
        // row above.
        if (x > 0)
            visit(i - 1);
        if (x < LayoutSide - 1)
            visit(i + 1);
        if (y > 0)
            visit(i - LayoutSide);
        if (y < LayoutSide - 1)
            visit(i + LayoutSide);
    }
    // The start cell changed, so the result is always true here.
    return true;
}

CellBlock CopyBlock(const CellGrid& g, CellRect rect)
{
    const CellRect c = Clipped(rect);
    if (Empty(c))
        return {};
    // The size comes from the clipped rectangle: (20, 0, 27, 1) gives a 4×2 block.
    CellBlock b{c.Width(), c.Height(), {}};
    b.Values.reserve(static_cast<std::size_t>(b.W * b.H));
    for (int y = c.Top; y <= c.Bottom; ++y)
        for (int x = c.Left; x <= c.Right; ++x)
            b.Values.push_back(g[static_cast<std::size_t>(Index(x, y))]);
    return b;
}

void FlipBlock(CellBlock& b, Flip how)
{
    // Only half the columns or rows are swapped, and the middle one of an odd size stays: a width
    // of 5 swaps 0↔4 and 1↔3.
    auto cell = [&](int x, int y) -> std::uint8_t& { return b.Values[static_cast<std::size_t>(x + b.W * y)]; };
    if (how == Flip::Horizontal) {
        for (int y = 0; y < b.H; ++y)
            for (int x = 0; x < b.W / 2; ++x)
                std::swap(cell(x, y), cell(b.W - 1 - x, y));
    } else {
        for (int y = 0; y < b.H / 2; ++y)
            for (int x = 0; x < b.W; ++x)
                std::swap(cell(x, y), cell(x, b.H - 1 - y));
    }
}

bool FlipCells(CellGrid& g, CellRect rect, Flip how)
{
    // The flip turns about the clipped rectangle, because the block is pasted back at the clipped
    // corner.
    const CellRect c = Clipped(rect);
    if (Empty(c))
        return false;
    CellBlock b = CopyBlock(g, c);
    FlipBlock(b, how);
    return PasteBlock(g, b, c.Left, c.Top);
}

bool PasteBlock(CellGrid& g, const CellBlock& b, int x, int y)
{
    // Only the rows and columns that land in the maze are visited, so a block
    // pushed far off it costs nothing.
    const int x0 = std::max(0, -x);
    // x0 and x1 bound the block's columns that land in the maze: with x = -2 and W = 5, columns 2
    // to 4 reach maze columns 0 to 2. With x = 22, columns 0 and 1 reach 22 and 23. With x ≥ 24
    // the loop never runs.
    const int x1 = std::min(b.W, LayoutSide - x);
    const int y0 = std::max(0, -y);
    const int y1 = std::min(b.H, LayoutSide - y);
    bool changed = false;
    for (int by = y0; by < y1; ++by)
        for (int bx = x0; bx < x1; ++bx) {
            std::uint8_t& cell = g[static_cast<std::size_t>(Index(x + bx, y + by))];
            const std::uint8_t v = b.at(bx, by);
            // The comparison comes before the write, so an equal value is not counted as a change.
            changed |= cell != v;
            cell = v;
        }
    return changed;
}

// --- text form -----------------------------------------------------------------

namespace {

constexpr std::string_view Magic = "korvane-cells";

// Returns -1 for anything else. ParseCells checks for that before it uses a digit's value.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Takes the next line off `text` without its "\n" or "\r\n"; false when the
// text is used up.
bool NextLine(std::string_view& text, std::string_view& line)
{
    if (text.empty())
        return false;
    const auto end = text.find('\n');
    // A last line without "\n" is still returned, and a final "\n" leaves the text empty. So
    // "0A\n" gives one line, not a second empty one.
    if (end == std::string_view::npos) {
        line = text;
        text = {};
        return true;
    }
    line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    text.remove_prefix(end + 1);
    return true;
}

// A decimal number at the front of `s`, taken off it; -1 when there is none.
// Long runs of digits saturate rather than overflow: they are out of range anyway.
int TakeNumber(std::string_view& s)
{
    std::size_t n = 0;
    int v = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
        // The cap keeps v·10 + 9 far below int's limit. "99999" yields 1000, which the range check
        // then refuses.
        v = std::min(v * 10 + (s[n] - '0'), 1000);
        ++n;
    }
    s.remove_prefix(n);
    return n == 0 ? -1 : v;
}

} // namespace

std::string FormatCells(const CellBlock& b)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    // A 2×1 block holding 0x0A and 0xFF becomes "korvane-cells 2 1\n0A FF\n".
    std::string out = std::string(Magic) + ' ' + std::to_string(b.W) + ' ' + std::to_string(b.H) + '\n';
    // Each value takes three characters: two digits and a space or newline.
    out.reserve(out.size() + static_cast<std::size_t>(3 * b.W * b.H));
    for (int y = 0; y < b.H; ++y)
        for (int x = 0; x < b.W; ++x) {
            const std::uint8_t v = b.at(x, y);
            out += Digits[v >> 4];
            out += Digits[v & 15];
            out += x + 1 < b.W ? ' ' : '\n';
        }
    return out;
}

std::variant<CellBlock, std::string> ParseCells(std::string_view text)
{
    const std::string form = "The first line must read \"korvane-cells W H\" with the width and height in decimal.";
    std::string_view line;
    if (!NextLine(text, line) || !line.starts_with(Magic))
        return "The text does not begin with \"korvane-cells\".";
    line.remove_prefix(Magic.size());
    // Exactly one space must follow the magic word. "korvane-cells  3 2" fails at TakeNumber, and
    // "korvane-cellsX" fails here.
    if (!line.starts_with(' '))
        return form;
    line.remove_prefix(1);
    const int w = TakeNumber(line);
    if (w < 0 || !line.starts_with(' '))
        return form;
    line.remove_prefix(1);
    const int h = TakeNumber(line);
    if (h < 0 || !line.empty())
        return form;
    // Syntax is checked before range, so "0" parses but is refused here.
    if (w < 1 || w > LayoutSide || h < 1 || h > LayoutSide)
        return "The width and height must be from 1 to 24.";

    CellBlock b{w, h, {}};
    b.Values.reserve(static_cast<std::size_t>(w * h));
    for (int row = 1; row <= h; ++row) {
        if (!NextLine(text, line))
            return "The text ends before row " + std::to_string(row) + " of " + std::to_string(h) + ".";
        if (line.empty())
            return "Row " + std::to_string(row) + " is empty.";
        int count = 0;
        // The row is split on single spaces. "0A  FF" and a row ending in a space both produce an
        // empty field, which is refused.
        for (std::size_t at = 0;; ++at) {
            const auto end = std::min(line.find(' ', at), line.size());
            const std::string_view value = line.substr(at, end - at);
            ++count;
            if (value.empty())
                return "Row " + std::to_string(row) + " has a space too many: values are separated by single spaces.";
            if (value.size() != 2 || HexDigit(value[0]) < 0 || HexDigit(value[1]) < 0)
                return "Value " + std::to_string(count) + " of row " + std::to_string(row) +
                       " is not two hexadecimal digits.";
            // Values past the width are still checked but not stored, so the error below reports
            // the row's full count.
            if (count <= w)
                b.Values.push_back(static_cast<std::uint8_t>(16 * HexDigit(value[0]) + HexDigit(value[1])));
            at = end;
            if (at == line.size())
                break;
        }
        if (count != w)
            return "Row " + std::to_string(row) + " holds " + std::to_string(count) + (count == 1 ? " value" : " values") +
                   "; the first line gives the width as " + std::to_string(w) + ".";
    }
    // A blank line after the last row is refused too, since the last row's "\n" already ended the
    // text.
    if (!text.empty())
        return "The text goes on after the last row, row " + std::to_string(h) + ".";
    return b;
}

} // namespace korvane
