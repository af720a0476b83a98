/*
 * Draws a whole pack of levels onto one sheet whose pixels are palette numbers, ready to be
 * written as an 8-bit palette PNG. RenderPackSheet lays the levels out in a grid. Each level gets
 * a label with its number and password, drawn with a small built-in bitmap font, and below it the
 * RenderSmall picture, with frames when the patch changes the level or it differs from the game.
 * PackLevels builds the input for RenderPackSheet from a patch and a game image. Every colour
 * reaches the sheet through PackSheet::Ink, which grows the palette as new colours appear.
 */
#include "render/packsheet.h"

#include "document/charset.h"
#include "rom/levelcheck.h"
#include "rom/playedlevel.h"

#include <algorithm>
#include <array>

namespace korvane {

namespace {

// A bitmap font, because the sheet is drawn where no font engine is loaded
// (the command-line tool stays free of Qt Gui): five columns a glyph, each
// row a 5-bit number, bit 4 the leftmost.
struct Glyph {
    char ch;
    std::array<std::uint8_t, 7> rows;
};
// Seven rows a glyph, top to bottom. GlyphOf searches this table in order, so the order of entries
// carries no meaning.
constexpr Glyph Font[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},    {'2', {14, 17, 1, 2, 4, 8, 31}},
    {'3', {31, 2, 4, 2, 1, 17, 14}},     {'4', {2, 6, 10, 18, 31, 2, 2}},   {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},     {'8', {14, 17, 17, 14, 17, 17, 14}},
    {'9', {14, 17, 17, 15, 1, 2, 12}},   {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {28, 18, 17, 17, 17, 18, 28}}, {'E', {31, 16, 16, 30, 16, 16, 31}},
    {'F', {31, 16, 16, 30, 16, 16, 16}}, {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},    {'K', {17, 18, 20, 24, 20, 18, 17}},
    {'L', {16, 16, 16, 16, 16, 16, 31}}, {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}},
    {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}}, {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}}, {'W', {17, 17, 17, 21, 21, 21, 10}},
    {'X', {17, 17, 10, 4, 10, 17, 17}},  {'Y', {17, 17, 17, 10, 4, 4, 4}},  {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},        {'-', {0, 0, 0, 31, 0, 0, 0}},     {'?', {14, 17, 1, 2, 4, 0, 4}},
    {'!', {4, 4, 4, 4, 4, 0, 4}},        {'.', {0, 0, 0, 0, 0, 12, 12}},    {'*', {0, 4, 21, 14, 21, 4, 0}},
};
// The glyph for any character the font lacks, including the '\x01' that Label passes in place of
// every non-ASCII character.
constexpr std::array<std::uint8_t, 7> UnknownGlyph = {31, 17, 17, 17, 17, 17, 31};

// Folds lowercase to uppercase before the search, because the font has capitals only. The returned
// reference points into static tables, so it stays valid.
const std::array<std::uint8_t, 7>& GlyphOf(char ch)
{
    if (ch >= 'a' && ch <= 'z')
        ch = static_cast<char>(ch - 'a' + 'A');
    for (const Glyph& g : Font)
        if (g.ch == ch)
            return g.rows;
    return UnknownGlyph;
}

// The sheet is drawn in palette numbers, a thumbnail in colours: the
// drawing below serves both.
std::vector<std::uint32_t>& PixelsOf(LevelImage& image) { return image.argb; }
// These overloads let Fill, Frame and Label write either colours into a LevelImage or palette
// numbers into a PackSheet.
std::vector<std::uint8_t>& PixelsOf(PackSheet& sheet) { return sheet.pixels; }

// Clips the rectangle to the image, so a caller may draw partly or wholly off the edge. For
// example, x = -3 and w = 5 fill columns 0 and 1 only. The max(…, 0) stops a negative count when x
// lies beyond the width.
template <class Image, class Ink>
void Fill(Image& image, int x, int y, int w, int h, Ink colour)
{
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, image.width), y1 = std::min(y + h, image.height);
    for (int row = y0; row < y1; ++row)
        std::fill_n(PixelsOf(image).begin() + static_cast<std::ptrdiff_t>(row) * image.width + x0,
                    std::max(x1 - x0, 0), colour);
}

// Four strips of thickness t lying inside the rectangle's outer edge; they overlap at the corners.
template <class Image, class Ink>
void Frame(Image& image, int x, int y, int w, int h, int t, Ink colour)
{
    Fill(image, x, y, w, t, colour);
    Fill(image, x, y + h - t, w, t, colour);
    Fill(image, x, y, t, h, colour);
    Fill(image, x + w - t, y, t, h, colour);
}

// Whole pixels with alpha, not the 0xBBGGRR form the layout colours use.
constexpr std::uint32_t SheetBackground = 0xFF303030;
constexpr std::uint32_t LabelColour = 0xFFE0E0E0;
constexpr std::uint32_t ChangedColour = 0xFFFFC000;
// Each glyph is therefore 10 × 14 pixels, and the label advances 12 pixels a character.
constexpr int LabelScale = 2;
// Space around the sheet's edge and between pictures; the frames drawn outside a picture live in
// it.
constexpr int Gap = 14;

} // namespace

// A start needs at least two bytes. A missing third byte gives direction 0, which the marks read
// as no known direction.
LevelMarks MarksForData(const LevelData& data)
{
    LevelMarks marks;
    if (const auto& s = data[StartingPosition]; s && s->size() >= 2)
        marks.start = StartMark{(*s)[0], (*s)[1], s->size() >= 3 ? (*s)[2] : 0};
    if (const auto& m = data[LevelMonsters])
        for (int i = 0; i < MonsterCount(*m); ++i) {
            const MonsterRecord r = ReadMonster(*m, i);
            marks.monsters.push_back(MonsterMark{r.x, r.y, r.sizeShade});
        }
    return marks;
}

// Marks each listed cell, a row-major index into the layout, with a triangle in its top-right
// corner. Its side is a third of the cell, and at least 1. With 8-pixel cells the side is 2: row 0
// fills 2 pixels from left + 6, and row 1 fills 1 pixel at left + 7.
void MarkDifferences(LevelImage& image, int cellPixels, const std::vector<int>& cells, int offsetX, int offsetY)
{
    const int side = std::max(cellPixels / 3, 1);
    for (int i : cells) {
        const int left = offsetX + (i % LayoutSide) * cellPixels, top = offsetY + (i / LayoutSide) * cellPixels;
        // Rows of the triangle shorten towards the cell's middle.
        for (int k = 0; k < side; ++k)
            Fill(image, left + cellPixels - side + k, top + k, side - k, 1, DifferenceColour);
    }
}

namespace {

// Each glyph takes 5 columns plus one blank column. The return value is the width used: a
// 3-character text at scale 2 gives 36.
template <class Image, class Ink>
int Label(Image& image, int x, int y, const std::string& text, Ink colour, int scale)
{
    int at = x;
    for (char ch : text) {
        // One glyph a character of the UTF-8 text: a password's accented
        // letter is two bytes, and drawn as two boxes it pushed the label
        // into the next level's.
        if ((static_cast<unsigned char>(ch) & 0xC0) == 0x80)
            continue;
        // A non-ASCII lead byte becomes '\x01', so it is drawn as the unknown glyph.
        const auto& rows = GlyphOf(static_cast<unsigned char>(ch) < 0x80 ? ch : '\x01');
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (rows[static_cast<std::size_t>(row)] >> (4 - col) & 1)
                    Fill(image, at + col * scale, y + row * scale, scale, scale, colour);
        at += 6 * scale;
    }
    return at - x;
}

} // namespace

// The colour-pixel form of Label, for pictures outside this file.
int DrawLabel(LevelImage& image, int x, int y, const std::string& text, std::uint32_t colour, int scale)
{
    return Label(image, x, y, text, colour, scale);
}

// Returns an existing entry on an exact match. Otherwise it appends the colour while the palette
// has fewer than 256 entries, and once it is full it returns the entry nearest by squared red,
// green and blue difference, ignoring alpha. Each call is a linear search, which is why
// RenderPackSheet looks colours up only where they change.
std::uint8_t PackSheet::Ink(std::uint32_t argb)
{
    for (std::size_t k = 0; k < palette.size(); ++k)
        if (palette[k] == argb)
            return static_cast<std::uint8_t>(k);
    if (palette.size() < 256) {
        palette.push_back(argb);
        return static_cast<std::uint8_t>(palette.size() - 1);
    }
    const auto distance = [argb](std::uint32_t c) {
        int d = 0;
        for (int shift : {0, 8, 16}) {
            const int e = static_cast<int>(argb >> shift & 0xFF) - static_cast<int>(c >> shift & 0xFF);
            d += e * e;
        }
        return d;
    };
    return static_cast<std::uint8_t>(std::min_element(palette.begin(), palette.end(), [&](std::uint32_t a, std::uint32_t b) {
                                          return distance(a) < distance(b);
                                      })
                                      - palette.begin());
}

// Turns the palette numbers back into colour pixels for display. The result holds no palette
// numbers.
LevelImage PackSheet::Argb() const
{
    LevelImage image;
    image.width = width;
    image.height = height;
    image.argb.reserve(pixels.size());
    for (std::uint8_t k : pixels)
        image.argb.push_back(palette[k]);
    return image;
}

std::optional<std::vector<std::uint8_t>> EncodePng(const PackSheet& sheet)
{
    return EncodePalettePng(sheet.width, sheet.height, sheet.pixels, sheet.palette);
}

// With LabelScale 2 the label band is 20 pixels high. columns and rows are both at least 1, so an
// empty list still gives a sheet of one background slot.
PackSheet RenderPackSheet(const std::vector<PackLevel>& levels)
{
    const int side = LayoutSide * SheetCellPixels;
    const int labelHeight = 7 * LabelScale + 6;
    const int pitchX = side + Gap, pitchY = side + labelHeight + Gap;
    const int count = static_cast<int>(levels.size());
    const int columns = std::clamp(count, 1, SheetColumns);
    const int rows = std::max((count + SheetColumns - 1) / SheetColumns, 1);
    PackSheet sheet;
    sheet.width = Gap + columns * pitchX;
    sheet.height = Gap + rows * pitchY;
    // The background is inked first, so it takes the palette's first free entry.
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height),
                        sheet.Ink(SheetBackground));
    const std::uint8_t label = sheet.Ink(LabelColour), changed = sheet.Ink(ChangedColour),
                       differs = sheet.Ink(DifferenceColour);
    for (int i = 0; i < count; ++i) {
        const PackLevel& l = levels[static_cast<std::size_t>(i)];
        const int left = Gap + (i % SheetColumns) * pitchX, top = Gap + (i / SheetColumns) * pitchY;
        std::string text = std::to_string(l.level) + "  " + l.password;
        if (l.changed)
            text += " *";
        Label(sheet, left, top, text, l.changed ? changed : label, LabelScale);
        const int pictureTop = top + labelHeight;
        // The small picture is side × side pixels, which is why each of its rows starts at y ×
        // side.
        LevelImage small = RenderSmall(l.cells, l.marks, SheetCellPixels);
        MarkDifferences(small, SheetCellPixels, l.differences);
        // Runs of one colour are the rule: look up only changes.
        std::uint32_t last = small.argb.front();
        std::uint8_t ink = sheet.Ink(last);
        for (int y = 0; y < side; ++y) {
            const std::uint32_t* in = small.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(side);
            std::uint8_t* out = sheet.pixels.data() + static_cast<std::size_t>(pictureTop + y) * static_cast<std::size_t>(sheet.width)
                                + static_cast<std::size_t>(left);
            for (int x = 0; x < side; ++x) {
                if (in[x] != last) {
                    last = in[x];
                    ink = sheet.Ink(last);
                }
                out[x] = ink;
            }
        }
        // The two frames lie 3 and 6 pixels outside the picture, each 2 pixels thick, so a level
        // both changed and differing shows both. The outer frame starts at pictureTop - 6, which
        // is top + 14, just below the 14-pixel-high label.
        if (l.changed)
            Frame(sheet, left - 3, pictureTop - 3, side + 6, side + 6, 2, changed);
        if (l.differs)
            Frame(sheet, left - 6, pictureTop - 6, side + 12, side + 12, 2, differs);
    }
    return sheet;
}

// Keeps at most four bytes and pads them with spaces to four: the bytes "ABC" become "ABC ". A
// missing password gives an empty string.
std::string PasswordText(const std::optional<std::vector<std::uint8_t>>& password)
{
    if (!password)
        return {};
    std::string bytes(password->begin(), password->begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(password->size(), 4)));
    bytes.resize(4, ' ');
    return FromAnsi(bytes).toStdString();
}

// Lists either only the levels the patch touches or every level. Each is read as it would be
// played, with the patch over the game image.
std::vector<PackLevel> PackLevels(const Patch& patch, std::span<const std::uint8_t> image, bool patchLevelsOnly,
                                  bool compare)
{
    std::vector<int> levels;
    if (patchLevelsOnly) {
        levels = PatchLevels(patch);
    } else {
        for (int level = 0; level < LevelCount; ++level)
            levels.push_back(level);
    }
    std::vector<PackLevel> out;
    for (int level : levels) {
        const PlayedLevel played = LevelAsPlayed(patch, level, image);
        PackLevel p;
        p.level = level;
        p.password = PasswordText(played.data[LevelPassword]);
        p.cells = PlayedCells(played.data);
        p.marks = MarksForData(played.data);
        const LevelResources own = FindLevelResources(patch, level);
        // A level counts as changed when the patch holds any of its resources, of any kind.
        p.changed = std::any_of(own.byKind.begin(), own.byKind.end(), [](int n) { return n != 0; });
        // Comparing with the game is optional; without it, differs stays at its default and no
        // cells are marked.
        if (compare) {
            LevelDifferences d = CompareWithGame(played.data, level, image);
            p.differs = d.Any();
            p.differences = std::move(d.cells);
        }
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace korvane
