#include "render/levelpicture.h"

#include "document/savefile.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>

namespace korvane {

namespace {

// Green stands out against every cell colour (red, black, olive, white,
// maroon); a black rim round every mark keeps it apart from a cell of a
// like colour (olive under yellow, white under grey) at every size.
constexpr std::uint32_t StartColour = 0xFF00FF00;
constexpr std::uint32_t BrightMonster = 0xFFFFFF00;
constexpr std::uint32_t DarkMonster = 0xFF3090FF;
constexpr std::uint32_t OtherMonster = 0xFFA0A0A0;
constexpr std::uint32_t MarkRim = 0xFF000000;

// The palette is known before anything is drawn, so the drawing works in
// its numbers and a PNG file takes them as they are: finding each pixel's
// colour among those of the picture cost more than compressing it.
struct Palette {
    std::uint32_t colour[16] = {};
    int size = 0;

    constexpr void Add(std::uint32_t argb)
    {
        for (int k = 0; k < size; ++k)
            if (colour[k] == argb)
                return;
        colour[size++] = argb;
    }
    constexpr std::uint8_t Of(std::uint32_t argb) const
    {
        for (int k = 0; k < size; ++k)
            if (colour[k] == argb)
                return static_cast<std::uint8_t>(k);
        return 0xFF; // not in it: fails the build where used as a constant
    }
};

constexpr Palette MakePalette()
{
    Palette p;
    for (int value = 0; value < 256; ++value)
        p.Add(Argb(CellColour(static_cast<std::uint8_t>(value))));
    for (std::uint32_t c : {Argb(LayoutGridColour), Argb(LayoutLampColour), StartColour, BrightMonster, DarkMonster,
                            OtherMonster, MarkRim})
        p.Add(c);
    return p;
}
constexpr Palette kPalette = MakePalette();
static_assert(kPalette.size <= 16, "a level picture's pixels are written four bits each");

// A palette number that is used as a constant must be in the palette.
consteval std::uint8_t Ink(std::uint32_t argb)
{
    const std::uint8_t k = kPalette.Of(argb);
    if (k >= kPalette.size)
        throw "a colour missing from the palette";
    return k;
}

constexpr std::array<std::uint8_t, 256> MakeCellInks()
{
    std::array<std::uint8_t, 256> inks{};
    for (int value = 0; value < 256; ++value)
        inks[static_cast<std::size_t>(value)] = kPalette.Of(Argb(CellColour(static_cast<std::uint8_t>(value))));
    return inks;
}
constexpr std::array<std::uint8_t, 256> kCellInks = MakeCellInks();

// One cell at scale 1, in palette numbers. Everything the picture shows lies
// inside one cell (the grid line on its top and left edges, its lamp, its
// marks), so a cell is drawn alone and then blown up into the picture: one
// piece of drawing for every scale and for a redraw of a few cells alike.
struct Tile {
    std::uint8_t px[PictureCellPixels][PictureCellPixels];

    void Box(int x, int y, int w, int h, std::uint8_t colour)
    {
        const int x1 = std::min(x + w, PictureCellPixels), y1 = std::min(y + h, PictureCellPixels);
        for (int row = std::max(y, 0); row < y1; ++row)
            std::fill(px[row] + std::max(x, 0), px[row] + std::max(x1, 0), colour);
    }

    // A frame `thickness` wide just inside the rectangle.
    void Frame(int x, int y, int w, int h, int thickness, std::uint8_t colour)
    {
        Box(x, y, w, thickness, colour);
        Box(x, y + h - thickness, w, thickness, colour);
        Box(x, y + thickness, thickness, h - 2 * thickness, colour);
        Box(x + w - thickness, y + thickness, thickness, h - 2 * thickness, colour);
    }
};

// Tall monsters get a tall frame, short ones a low wide one; bright and dark
// ones a light and a deeper colour, each frame in black rims. Both
// frames leave the middle of the cell, its centre pixel included, to the
// cell's colour.
void DrawMonster(Tile& tile, const MonsterMark& m)
{
    const bool known = m.sizeShade >= 0 && m.sizeShade <= 3;
    const std::uint8_t colour =
        !known ? Ink(OtherMonster) : (m.sizeShade % 2 == 1 ? Ink(BrightMonster) : Ink(DarkMonster));
    if (!known) {
        tile.Frame(0, 0, 16, 16, 1, Ink(MarkRim));
        tile.Frame(1, 1, 14, 14, 2, colour);
        tile.Frame(3, 3, 10, 10, 1, Ink(MarkRim));
    } else if (m.sizeShade < 2) {
        tile.Frame(2, 0, 12, 16, 1, Ink(MarkRim));
        tile.Frame(3, 1, 10, 14, 2, colour);
        tile.Frame(5, 3, 6, 10, 1, Ink(MarkRim));
    } else {
        // No inner rim: it would cross the centre row.
        tile.Frame(0, 5, 16, 11, 1, Ink(MarkRim));
        tile.Frame(1, 6, 14, 9, 2, colour);
    }
}

// A broad arrowhead against the edge the player faces, pointing out of the
// cell, in a black rim; with no known direction, a thick ring round the
// middle of the cell. The centre pixel stays the cell's.
void DrawStart(Tile& tile, const StartMark& s)
{
    // Row k of the arrowhead (k = 0 at its tip, one pixel in from the edge)
    // is 2k + 2 pixels wide; the rim is the same shape one pixel larger.
    const auto row = [&](int k, int grow, std::uint8_t colour) {
        const int across = 7 - k - grow, width = 2 * k + 2 + 2 * grow, depth = 1 + k;
        switch (s.direction) {
        case 1: tile.Box(across, depth, width, 1, colour); break;
        case 2: tile.Box(across, 15 - depth, width, 1, colour); break;
        case 3: tile.Box(15 - depth, across, 1, width, colour); break;
        case 4: tile.Box(depth, across, 1, width, colour); break;
        default: break;
        }
    };
    if (s.direction >= 1 && s.direction <= 4) {
        constexpr int Rows = 5;
        row(-1, 1, Ink(MarkRim)); // the rim beyond the tip, on the cell's edge
        for (int k = 0; k <= Rows; ++k)
            row(k, 1, Ink(MarkRim));
        for (int k = 0; k < Rows; ++k)
            row(k, 0, Ink(StartColour));
        return;
    }
    tile.Frame(3, 3, 10, 10, 1, Ink(MarkRim));
    tile.Frame(4, 4, 8, 8, 2, Ink(StartColour));
    tile.Frame(6, 6, 4, 4, 1, Ink(MarkRim));
}

// Layer by layer as the eye expects them: cell, grid, lamp, monsters in
// their order (of two on one cell the later shows), and the player on top.
void DrawCell(Tile& tile, int x, int y, std::span<const std::uint8_t> cells, const LevelMarks& marks,
              const PictureOptions& options)
{
    const auto i = static_cast<std::size_t>(x + LayoutSide * y);
    tile.Box(0, 0, PictureCellPixels, PictureCellPixels, kCellInks[i < cells.size() ? cells[i] : MissingCell]);
    if (options.grid) {
        // One-pixel lines at 0, 16, …, 368; the far edges get none.
        tile.Box(0, 0, 1, PictureCellPixels, Ink(Argb(LayoutGridColour)));
        tile.Box(0, 0, PictureCellPixels, 1, Ink(Argb(LayoutGridColour)));
    }
    if (options.lamps && (x - y) % 4 == 0) {
        // A filled circle of radius 2 on every cell where X - Y is a
        // multiple of 4, as its pixels, so that it is the same everywhere.
        tile.Box(7, 6, 3, 5, Ink(Argb(LayoutLampColour)));
        tile.Box(6, 7, 5, 3, Ink(Argb(LayoutLampColour)));
    }
    for (const MonsterMark& m : marks.monsters)
        if (m.x == x && m.y == y)
            DrawMonster(tile, m);
    if (marks.start && marks.start->x == x && marks.start->y == y)
        DrawStart(tile, *marks.start);
}

std::size_t IndexedRowBytes(int width) { return (static_cast<std::size_t>(width) + 1) / 2; }

// The tile blown up into the picture's cell (x, y). At a side of 16 × K each
// pixel is a K × K square, and the picture keeps its palette numbers too (a
// cell is then an even number of pixels wide, so its numbers start on a byte
// of their own in every row): that is every picture a PNG file is made of.
// At any other side, a view's zoom, each pixel is the tile's pixel under it.
void PutTile(LevelImage& image, const Tile& tile, int x, int y, int side)
{
    const auto width = static_cast<std::size_t>(image.width);
    const std::size_t rowBytes = IndexedRowBytes(image.width);
    std::uint32_t* first = image.argb.empty() ? nullptr
                                              : image.argb.data() + static_cast<std::size_t>(y * side) * width
                                                    + static_cast<std::size_t>(x * side);
    if (side % PictureCellPixels == 0 && image.indexed.size() == rowBytes * static_cast<std::size_t>(image.height)) {
        const int scale = side / PictureCellPixels;
        std::uint8_t* firstIndexed = image.indexed.data() + static_cast<std::size_t>(y * side) * rowBytes
                                     + static_cast<std::size_t>(x * side / 2);
        std::uint8_t run[PictureCellPixels * MaxPictureScale];
        const bool argb = !image.argb.empty();
        for (int row = 0; row < PictureCellPixels; ++row) {
            std::uint32_t* line = argb ? first + static_cast<std::size_t>(row * scale) * width : nullptr;
            std::uint8_t* indexedLine = firstIndexed + static_cast<std::size_t>(row * scale) * rowBytes;
            if (!argb) {
                if (scale == 1)
                    std::copy_n(tile.px[row], PictureCellPixels, run);
                else
                    for (int col = 0; col < PictureCellPixels; ++col)
                        std::fill_n(run + col * scale, scale, tile.px[row][col]);
            } else if (scale == 1) {
                // The scale of every command-line picture unless asked: plain
                // stores, which the compiler turns into a few wide ones.
                for (int col = 0; col < PictureCellPixels; ++col) {
                    line[col] = kPalette.colour[tile.px[row][col]];
                    run[col] = tile.px[row][col];
                }
            } else {
                for (int col = 0; col < PictureCellPixels; ++col) {
                    std::fill_n(line + col * scale, scale, kPalette.colour[tile.px[row][col]]);
                    std::fill_n(run + col * scale, scale, tile.px[row][col]);
                }
            }
            for (int k = 0; k < side / 2; ++k)
                indexedLine[k] = static_cast<std::uint8_t>(run[2 * k] << 4 | run[2 * k + 1]);
            for (int copy = 1; copy < scale; ++copy) {
                if (argb)
                    std::memcpy(line + static_cast<std::size_t>(copy) * width, line, static_cast<std::size_t>(side) * 4);
                std::memcpy(indexedLine + static_cast<std::size_t>(copy) * rowBytes, indexedLine,
                            static_cast<std::size_t>(side / 2));
            }
        }
        return;
    }
    int lastSource = -1;
    std::uint32_t* lastLine = nullptr;
    for (int row = 0; row < side; ++row) {
        std::uint32_t* line = first + static_cast<std::size_t>(row) * width;
        const int source = row * PictureCellPixels / side;
        if (source == lastSource) {
            std::memcpy(line, lastLine, static_cast<std::size_t>(side) * 4);
            continue;
        }
        // Tile column c covers the columns col with col * 16 / side == c,
        // from ceil(c * side / 16): one fill a tile pixel, not a division
        // for every pixel of a maximised canvas.
        for (int c = 0, from = 0; c < PictureCellPixels; ++c) {
            const int to = ((c + 1) * side + PictureCellPixels - 1) / PictureCellPixels;
            std::fill(line + from, line + to, kPalette.colour[tile.px[source][c]]);
            from = to;
        }
        lastSource = source;
        lastLine = line;
    }
}

int ScaleOf(const PictureOptions& options) { return std::clamp(options.scale, 1, MaxPictureScale); }

} // namespace

int CellSideOf(const PictureOptions& options)
{
    return options.cellPixels > 0 ? std::clamp(options.cellPixels, MinCellPixels, MaxCellPixels)
                                  : PictureCellPixels * ScaleOf(options);
}

namespace {

struct PngSink {
    std::vector<std::uint8_t> bytes;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + length);
}

// The one error that can happen to a picture made here is running out of
// memory; the caller's message says the picture could not be made.
void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// A palette of the picture's own few colours when it has at most 256 (it
// has about ten): a third of the bytes to compress, which makes the file
// several times faster to write and half the size. Empty when there are more.
std::vector<std::uint32_t> PaletteOf(const LevelImage& image)
{
    std::vector<std::uint32_t> palette;
    std::uint32_t last = 0;
    for (std::uint32_t pixel : image.argb) {
        if ((pixel == last && !palette.empty()) || std::find(palette.begin(), palette.end(), pixel) != palette.end()) {
            last = pixel;
            continue;
        }
        if (palette.size() == 256)
            return {};
        palette.push_back(pixel);
        last = pixel;
    }
    return palette;
}

bool HasIndexedRows(const LevelImage& image)
{
    return image.indexed.size() == IndexedRowBytes(image.width) * static_cast<std::size_t>(image.height);
}

// libpng reports errors by a long jump back here: nothing in this function
// lives across the jump, and everything it fills belongs to the caller.
bool WritePng(png_structp png, png_infop info, const LevelImage& image, const std::vector<std::uint32_t>& palette,
              const std::vector<png_color>& colours, std::vector<png_byte>& row)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    // The fastest compression: the pictures are large flat areas, which it
    // packs nearly as well in half the time.
    png_set_compression_level(png, 1);
    // Palette rows gain nothing from filtering; saying so spares libpng
    // trying the filters on every row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // Every palette number written is one of the palette's (the drawing
    // has no others): libpng's search of each row for one past its end
    // cost more than the drawing.
    png_set_check_for_invalid_index(png, 0);
    const bool indexed = HasIndexedRows(image);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 indexed ? 4 : 8, palette.empty() ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!colours.empty())
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    if (indexed) {
        const std::size_t rowBytes = IndexedRowBytes(image.width);
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, image.indexed.data() + static_cast<std::size_t>(y) * rowBytes);
        png_write_end(png, nullptr);
        return true;
    }
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* in = &image.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width)];
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t c = in[x];
            const auto at = static_cast<std::size_t>(x);
            if (palette.empty()) {
                row[3 * at] = png_byte(c >> 16);
                row[3 * at + 1] = png_byte(c >> 8);
                row[3 * at + 2] = png_byte(c);
            } else if (x > 0 && c == in[x - 1]) {
                // Runs of one colour are the rule: look up only changes.
                row[at] = row[at - 1];
            } else {
                row[at] = png_byte(std::find(palette.begin(), palette.end(), c) - palette.begin());
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return true;
}

// One libpng writing session into bytes: `write` sets the header and writes
// the rows with the colours of `palette`, and says whether libpng let it.
template <class Write>
std::optional<std::vector<std::uint8_t>> PngSession(std::span<const std::uint32_t> palette, Write write)
{
    PngSink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngError, PngWarning);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &sink, PngWrite, nullptr);
    std::vector<png_color> colours;
    for (std::uint32_t c : palette)
        colours.push_back(png_color{png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
    const bool ok = info && write(png, info, colours);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok)
        return std::nullopt;
    return std::move(sink.bytes);
}

} // namespace

std::span<const std::uint32_t> PicturePalette()
{
    return {kPalette.colour, static_cast<std::size_t>(kPalette.size)};
}

LevelMarks MarksForLevel(const Patch& patch, int level)
{
    LevelMarks marks;
    const LevelResources found = FindLevelResources(patch, level);
    if (const int n = found[StartingPosition])
        if (const std::optional<StartPlace> start = ReadStart(patch.Res(n)))
            marks.start = StartMark{start->x, start->y, start->direction};
    if (const int n = found[LevelMonsters]) {
        const Resource& r = patch.Res(n);
        for (int m = 0; m < r.monsterCount(); ++m) {
            const MonsterRecord monster = ReadMonster(r, m);
            marks.monsters.push_back(MonsterMark{monster.x, monster.y, monster.sizeShade});
        }
    }
    return marks;
}

LevelImage RenderLayout(std::span<const std::uint8_t> cells, const LevelMarks& marks, const PictureOptions& options)
{
    LevelImage image;
    image.width = image.height = LayoutSide * CellSideOf(options);
    // Palette numbers only where a file can take them: at a view's zoom of
    // another side they would not fill whole bytes.
    const bool indexed = CellSideOf(options) % PictureCellPixels == 0;
    if (!(options.fileOnly && indexed))
        image.argb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    if (indexed)
        image.indexed.resize(IndexedRowBytes(image.width) * static_cast<std::size_t>(image.height));
    RedrawCells(image, cells, marks, options, CellArea{});
    return image;
}

void RedrawCells(LevelImage& image, std::span<const std::uint8_t> cells, const LevelMarks& marks,
                 const PictureOptions& options, CellArea area)
{
    const int side = CellSideOf(options);
    if (image.width != LayoutSide * side || image.height != LayoutSide * side)
        return;
    const int x0 = std::max(area.x0, 0), x1 = std::min(area.x1, LayoutSide - 1);
    const int y0 = std::max(area.y0, 0), y1 = std::min(area.y1, LayoutSide - 1);
    Tile tile;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            DrawCell(tile, x, y, cells, marks, options);
            PutTile(image, tile, x, y, side);
        }
    }
}

std::optional<std::vector<std::uint8_t>> EncodePng(const LevelImage& image)
{
    // A picture drawn here has its palette already; one put together
    // elsewhere gets one of its own colours, when they are few enough.
    const std::vector<std::uint32_t> palette =
        HasIndexedRows(image) ? std::vector<std::uint32_t>(PicturePalette().begin(), PicturePalette().end())
                              : PaletteOf(image);
    std::vector<png_byte> row(HasIndexedRows(image) ? 0 : static_cast<std::size_t>(image.width) * (palette.empty() ? 3 : 1));
    return PngSession(palette, [&](png_structp png, png_infop info, const std::vector<png_color>& colours) {
        return WritePng(png, info, image, palette, colours, row);
    });
}

Status SavePng(const LevelImage& image, const QString& path, const std::string& title)
{
    const auto png = EncodePng(image);
    if (!png)
        return Message{"The picture could not be made.", title, Icon::Error};
    return WriteFileSafely(path, *png, "The picture could not be written.", title);
}

} // namespace korvane

namespace korvane {

LevelImage RenderSmall(std::span<const std::uint8_t> cells, const LevelMarks& marks, int cellPixels)
{
    if (cellPixels < 1 || cellPixels > PictureCellPixels || PictureCellPixels % cellPixels != 0)
        cellPixels = 4;
    const int f = PictureCellPixels / cellPixels;
    LevelImage out;
    out.width = out.height = LayoutSide * cellPixels;
    const auto width = static_cast<std::size_t>(out.width);
    out.argb.resize(width * width);
    std::array<bool, LayoutCells> marked{};
    const auto mark = [&marked](int x, int y) {
        if (x >= 0 && x < LayoutSide && y >= 0 && y < LayoutSide)
            marked[static_cast<std::size_t>(x + LayoutSide * y)] = true;
    };
    for (const MonsterMark& m : marks.monsters)
        mark(m.x, m.y);
    if (marks.start)
        mark(marks.start->x, marks.start->y);
    Tile tile;
    for (int y = 0; y < LayoutSide; ++y) {
        std::uint32_t* top = out.argb.data() + static_cast<std::size_t>(y * cellPixels) * width;
        // The unmarked cells' first row, copied down the cell row; the
        // marked cells' squares are then written over it.
        for (int x = 0; x < LayoutSide; ++x) {
            const auto i = static_cast<std::size_t>(x + LayoutSide * y);
            std::fill_n(top + x * cellPixels, cellPixels, kPalette.colour[kCellInks[i < cells.size() ? cells[i] : MissingCell]]);
        }
        for (int row = 1; row < cellPixels; ++row)
            std::memcpy(top + static_cast<std::size_t>(row) * width, top, width * 4);
        for (int x = 0; x < LayoutSide; ++x) {
            if (!marked[static_cast<std::size_t>(x + LayoutSide * y)])
                continue;
            DrawCell(tile, x, y, cells, marks, PictureOptions{});
            for (int sy = 0; sy < cellPixels; ++sy)
                for (int sx = 0; sx < cellPixels; ++sx) {
                    unsigned r = 0, g = 0, b = 0;
                    for (int dy = 0; dy < f; ++dy)
                        for (int dx = 0; dx < f; ++dx) {
                            const std::uint32_t c = kPalette.colour[tile.px[sy * f + dy][sx * f + dx]];
                            r += c >> 16 & 0xFF;
                            g += c >> 8 & 0xFF;
                            b += c & 0xFF;
                        }
                    const unsigned area = static_cast<unsigned>(f * f);
                    top[static_cast<std::size_t>(sy) * width + static_cast<std::size_t>(x * cellPixels + sx)] =
                        0xFF000000u | (r / area) << 16 | (g / area) << 8 | (b / area);
                }
        }
    }
    return out;
}

} // namespace korvane

namespace korvane {

namespace {

// As WritePng: nothing lives across libpng's long jump back here.
bool WritePaletteRows(png_structp png, png_infop info, int width, int height, std::span<const std::uint8_t> rows,
                      const std::vector<png_color>& colours)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // The rows hold only numbers their palette was made of (a sheet adds a
    // colour or takes the nearest one), so libpng's search for one past the
    // palette's end would find nothing.
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::optional<std::vector<std::uint8_t>> EncodePalettePng(int width, int height, std::span<const std::uint8_t> rows,
                                                          std::span<const std::uint32_t> palette)
{
    if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256
        || rows.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return std::nullopt;
    return PngSession(palette, [&](png_structp png, png_infop info, const std::vector<png_color>& colours) {
        return WritePaletteRows(png, info, width, height, rows, colours);
    });
}

} // namespace korvane
