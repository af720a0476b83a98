/*
 * Checks the level picture drawn from a layout's cells and marks: cell colours at cell centres,
 * the purple grid and white lamps, start and monster marks, scaling and arbitrary cell sides,
 * partial redraws, PNG encoding, and the render and render-rom command-line tools. Most tests fill
 * a layout with TableLayout, draw it through Picture and probe pixels by cell with Centre or
 * MarkedPixels, comparing against ExpectedColour. The command-line tests write a patch or a
 * patched ROM into a temporary directory, run Cli on it, and compare the PNG it writes with a
 * picture drawn directly from the same resources and MarksForLevel.
 */
#include "document/patchfile.h"
#include "render/levelpicture_qt.h"
#include "document/bytes.h"
#include "rom/levelreader.h"
#include "rom/rompatcher.h"
#include "support/clitest.h"
#include "support/leveltest.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The layout editor's colours, written out again as 0xRRGGBB.
QRgb ExpectedColour(std::uint8_t value)
{
    // Only 1, 3, 4 and 5 have colours of their own; every other value, such as 0, 2, 6, 100 or 255
    // from Values, falls to black.
    switch (value) {
    case 1: return 0xFF0000;
    case 3: return 0x808000;
    case 4: return 0xFFFFFF;
    case 5: return 0x800000;
    default: return 0x000000;
    }
}
// Purple is where the grid tests expect a grid line and White where they expect a lamp.
const QRgb Purple = 0x800080;
const QRgb White = 0xFFFFFF;

// At scale 1 each cell is 16 pixels on a side and at scale s it is 16·s, so the centre of cell (x,
// y) is pixel ((16x + 8)·s, (16y + 8)·s); for cell (2, 1) at scale 2 that is (80, 48). The mask
// drops the alpha byte so the result compares with the 0xRRGGBB constants.
QRgb Centre(const QImage& image, int x, int y, int scale)
{
    return image.pixel((16 * x + 8) * scale, (16 * y + 8) * scale) & 0xFFFFFF;
}

// Cell i holds the i-th value of the table, over and over.
Bytes TableLayout(const std::vector<std::uint8_t>& values)
{
    // Values repeat with a period of values.size(): with the 11 entries of Values, cell 29 holds
    // Values[29 % 11], which is Values[7], and that is 7. Every caller here passes at least one
    // value, as the modulo needs.
    Bytes cells(LayoutCells);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = values[i % values.size()];
    return cells;
}

// The picture as the windows see it, in pixels of its own.
QImage Picture(std::span<const std::uint8_t> cells, const LevelMarks& marks, const PictureOptions& options)
{
    // copy() gives the QImage pixel data of its own, so it does not depend on the LevelImage
    // returned by RenderLayout, a temporary that ends with this statement.
    return AsQImage(RenderLayout(cells, marks, options)).copy();
}

// Covers each colour case of ExpectedColour and values well outside it; 24 is not a multiple of
// 11, so each row of a TableLayout starts two entries further into the table than the row above.
const std::vector<std::uint8_t> Values = {0, 1, 2, 3, 4, 5, 6, 7, 100, 254, 255};

// The cells of one cell square that differ from its centre pixel.
int MarkedPixels(const QImage& image, int x, int y)
{
    // Works at scale 1 only. The loops start one pixel in and cover 15 × 15 pixels, so the grid
    // line on the cell's first row and column is never counted; the count is at most 225.
    const QRgb centre = image.pixel(16 * x + 8, 16 * y + 8);
    int n = 0;
    for (int py = 16 * y + 1; py < 16 * y + 16; ++py)
        for (int px = 16 * x + 1; px < 16 * x + 16; ++px)
            n += image.pixel(px, py) != centre;
    return n;
}

} // namespace

// With the grid on at every scale, the centres must still show the plain cell colour, because grid
// lines lie only on cell edges.
TEST(Render, CentrePixelsShowTheCellColours)
{
    const Bytes cells = TableLayout(Values);
    for (int scale : {1, 2, 5, 8}) {
        SCOPED_TRACE(scale);
        const QImage image = Picture(cells, {}, PictureOptions{scale, true, false});
        // 24 cells of 16 pixels give 384 pixels a side at scale 1, and 384·s at scale s, for
        // example 3072 at scale 8.
        ASSERT_EQ(image.size(), QSize(384 * scale, 384 * scale));
        for (int i = 0; i < LayoutCells; ++i)
            ASSERT_EQ(Centre(image, i % 24, i / 24, scale), ExpectedColour(cells[static_cast<std::size_t>(i)]) & 0xFFFFFF)
                << "cell " << i << " value " << int(cells[static_cast<std::size_t>(i)]);
    }
    // A layout cut short from a patch file: the missing cells read as walls,
    // as the check and both windows read them.
    const QImage cut = Picture(std::span(cells).first(30), {}, {});
    // With only 30 cells, cell 29 at (5, 1) is the last one given, and cell 30 at (6, 1) lies past
    // the span.
    EXPECT_EQ(Centre(cut, 5, 1, 1), ExpectedColour(cells[29]) & 0xFFFFFF);
    EXPECT_EQ(Centre(cut, 6, 1, 1), ExpectedColour(WallCell) & 0xFFFFFF);
}

TEST(Render, GridAndLampsAsTheEditorDrawsThem)
{
    // Every cell is 1, so any pixel that is neither grid nor lamp must show that one colour.
    const Bytes walls(LayoutCells, 1);
    const QImage plain = Picture(walls, {}, {});
    const QImage grid = Picture(walls, {}, PictureOptions{1, true, false});
    const QImage lamps = Picture(walls, {}, PictureOptions{1, false, true});
    for (int k = 0; k < 24; ++k) {
        // Column and row 16k carry the grid for every k from 0 to 23, and the pixel at (16k + 1,
        // 101) lies inside a cell.
        EXPECT_EQ(grid.pixel(16 * k, 100) & 0xFFFFFF, Purple);
        EXPECT_EQ(grid.pixel(100, 16 * k) & 0xFFFFFF, Purple);
        EXPECT_EQ(grid.pixel(16 * k + 1, 101) & 0xFFFFFF, ExpectedColour(1) & 0xFFFFFF);
    }
    EXPECT_EQ(grid.pixel(383, 100) & 0xFFFFFF, ExpectedColour(1) & 0xFFFFFF); // no line on the far edge
    // Without the grid the left edge is plain cell colour.
    EXPECT_EQ(plain.pixel(0, 100) & 0xFFFFFF, ExpectedColour(1) & 0xFFFFFF);

    int lampCells = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // Lamps sit where x − y is a multiple of 4. The remainder of a negative difference is
            // negative in C++, but a zero remainder still compares true, so (0, 4) counts as a
            // lamp.
            const bool lamp = (x - y) % 4 == 0;
            lampCells += lamp;
            EXPECT_EQ(Centre(lamps, x, y, 1) == White, lamp) << x << ", " << y;
        }
    // Each of the 24 rows has 6 such cells, so 24 × 6 = 144.
    EXPECT_EQ(lampCells, 144);
    // Radius 2: the centre row reaches two pixels out, the corners stay red.
    EXPECT_EQ(lamps.pixel(8 + 2, 8) & 0xFFFFFF, White);
    // Three pixels right of the centre is past the radius.
    EXPECT_EQ(lamps.pixel(8 + 3, 8) & 0xFFFFFF, ExpectedColour(1) & 0xFFFFFF);
    // The diagonal point two pixels across and two down must stay wall colour, so the lamp is not
    // drawn as a square.
    EXPECT_EQ(lamps.pixel(8 + 2, 8 + 2) & 0xFFFFFF, ExpectedColour(1) & 0xFFFFFF);
}

TEST(Render, MarksLeaveTheCentreInTheCellColour)
{
    const Bytes cells = TableLayout(Values);
    LevelMarks marks;
    // Every direction and every size and shade, on cells of several values.
    for (int d = 0; d <= 5; ++d) {
        // The start is at (d, 3) and the monsters at (10 + s, d), so no mark shares a cell with
        // another.
        LevelMarks one;
        one.start = StartMark{d, 3, d};
        for (int s = 0; s <= 4; ++s)
            one.monsters.push_back(MonsterMark{s + 10, d, s});
        const QImage image = Picture(cells, one, {});
        for (const MonsterMark& m : one.monsters) {
            EXPECT_EQ(Centre(image, m.x, m.y, 1), ExpectedColour(cells[std::size_t(m.x + 24 * m.y)]) & 0xFFFFFF);
            // More than 20 changed pixels shows a monster mark was drawn, while the check above
            // shows it leaves the centre pixel alone.
            EXPECT_GT(MarkedPixels(image, m.x, m.y), 20);
        }
        // Index d + 72 is cell (d, 3), since 72 = 3 × 24.
        EXPECT_EQ(Centre(image, d, 3, 1), ExpectedColour(cells[std::size_t(d + 72)]) & 0xFFFFFF);
        EXPECT_GT(MarkedPixels(image, d, 3), 10) << "direction " << d;
    }
    // A direction the game does not have is a solid mark around the middle,
    // seen at scale 1, not specks in the corners.
    for (int d : {0, 5, 0x66}) {
        // Every cell is 2, so the background is one colour and any pixel that differs belongs to
        // the start mark at (4, 4).
        const QImage image = Picture(Bytes(LayoutCells, 2), LevelMarks{StartMark{4, 4, d}, {}}, {});
        const QRgb cell = image.pixel(16 * 4 + 8, 16 * 4 + 8);
        int middle = 0;
        // Pixels 4 to 11 of the cell in both directions make the 8 × 8 middle, 64 pixels, of which
        // at least 40 must differ from the cell colour.
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                middle += image.pixel(16 * 4 + x, 16 * 4 + y) != cell;
        EXPECT_GE(middle, 40) << "direction " << d;
    }
    // Each direction and each size and shade looks different.
    auto cellPixels = [&](const LevelMarks& m, int x, int y) {
        // Copies out the 16 × 16 block of cell (x, y) from a scale-1 picture.
        return Picture(Bytes(LayoutCells, 2), m, {}).copy(16 * x, 16 * y, 16, 16);
    };
    std::vector<QImage> looks;
    // Four start directions and four monster sizes and shades give eight blocks, and each is
    // compared with every other.
    for (int d = 1; d <= 4; ++d)
        looks.push_back(cellPixels(LevelMarks{StartMark{0, 0, d}, {}}, 0, 0));
    for (int s = 0; s <= 3; ++s)
        looks.push_back(cellPixels(LevelMarks{std::nullopt, {MonsterMark{0, 0, s}}}, 0, 0));
    for (std::size_t a = 0; a < looks.size(); ++a)
        for (std::size_t b = a + 1; b < looks.size(); ++b)
            EXPECT_NE(looks[a], looks[b]) << a << " and " << b;
    // Marks off the layout are not drawn.
    const QImage off = Picture(Bytes(LayoutCells, 2), LevelMarks{StartMark{24, 0, 1}, {MonsterMark{0, 200, 1}}}, {});
    EXPECT_EQ(off, Picture(Bytes(LayoutCells, 2), {}, {}));
}

TEST(Render, EveryScaleIsTheFirstBlownUp)
{
    LevelMarks marks{StartMark{5, 6, 3}, {MonsterMark{1, 2, 0}, MonsterMark{7, 7, 3}}};
    const QImage one = Picture(TableLayout(Values), marks, PictureOptions{1, true, true});
    const QImage three = Picture(TableLayout(Values), marks, PictureOptions{3, true, true});
    // FastTransformation repeats pixels without blending, so scale 3 must equal each scale-1 pixel
    // copied into a 3 × 3 block, marks, grid and lamps included.
    EXPECT_EQ(three, one.scaled(one.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// A canvas's cell of any side is the scale-1 cell with each pixel the one
// under it: column and row c * 16 / side of the cell's 16 × 16.
TEST(Render, AnyCellSideShowsThePixelUnderIt)
{
    const LevelMarks marks{StartMark{5, 6, 3}, {MonsterMark{1, 2, 0}, MonsterMark{7, 7, 3}}};
    const QImage one = Picture(TableLayout(Values), marks, PictureOptions{1, true, true});
    for (int side : {MinCellPixels, 7, 27, 41, 100, MaxCellPixels}) {
        SCOPED_TRACE(side);
        // With scale 1, the fourth PictureOptions field gives the cell side, so the picture is 24
        // × side pixels wide.
        const QImage image = Picture(TableLayout(Values), marks, PictureOptions{1, true, true, side});
        ASSERT_EQ(image.width(), 24 * side);
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                wrong += image.pixel(x, y) != one.pixel(x / side * 16 + x % side * 16 / side,
                                                        y / side * 16 + y % side * 16 / side);
        EXPECT_EQ(wrong, 0);
    }
}

// The layout editor keeps one picture and redraws the cells it paints.
TEST(Render, RedrawnCellsMatchAWholeNewPicture)
{
    Bytes cells = TableLayout(Values);
    const LevelMarks marks{StartMark{5, 6, 3}, {MonsterMark{1, 2, 0}, MonsterMark{7, 7, 3}}};
    for (int scale : {1, 3}) {
        SCOPED_TRACE(scale);
        const PictureOptions options{scale, true, true};
        // kept is drawn once from the original cells and then updated in place by RedrawCells.
        LevelImage kept = RenderLayout(cells, marks, options);
        Bytes changed = cells;
        for (int x = 4; x <= 8; ++x)
            for (int y = 5; y <= 7; ++y)
                changed[std::size_t(x + 24 * y)] = static_cast<std::uint8_t>(x + y);
        changed[0] = 4; // outside the area: stays as it was drawn
        // CellArea gives two corners, both included: columns 4 to 8 and rows 5 to 7, the cells
        // changed above.
        RedrawCells(kept, changed, marks, options, CellArea{4, 5, 8, 7});
        // Cell 0 is put back before comparing, since RedrawCells must not have drawn its new
        // value.
        changed[0] = cells[0];
        EXPECT_EQ(kept, RenderLayout(changed, marks, options));
        // An area reaching past the layout is cut to it.
        RedrawCells(kept, changed, {}, options, CellArea{-3, -3, 40, 40});
        EXPECT_EQ(kept, RenderLayout(changed, {}, options));
    }
}

// What a PNG file holds must be the picture, pixel for pixel, whether it
// was drawn here (written as the palette numbers the drawing kept) or put
// together elsewhere (a palette of its own colours, or plain colours when
// it has too many).
TEST(Render, PngFilesHoldThePictureExactly)
{
    const LevelMarks marks{StartMark{5, 6, 3}, {MonsterMark{1, 2, 0}, MonsterMark{7, 7, 3}, MonsterMark{9, 1, 7}}};
    // A 3 × 2 image of four distinct ARGB colours, built by hand rather than by RenderLayout.
    LevelImage handMade{3, 2, {0xFF102030, 0xFF102030, 0xFFFFFFFF, 0xFF000000, 0xFF102030, 0xFF00FF00}, {}};
    LevelImage manyColours{20, 20, {}, {}};
    for (std::uint32_t k = 0; k < 400; ++k)
        manyColours.argb.push_back(0xFF000000u | k * 0x010203u);
    struct Case {
        const char* name;
        LevelImage image;
        int bitDepth, colourType; // of the file's header
    };
    // Drawn pictures are expected at bit depth 4, so they fit in 16 palette entries; the hand-made
    // image takes an 8-bit palette and the 400-colour one plain RGB.
    const Case cases[] = {
        {"drawn, every mark, grid and lamps", RenderLayout(TableLayout(Values), marks, {1, true, true}), 4, 3},
        {"drawn at scale 3, no grid", RenderLayout(TableLayout(Values), marks, {3, false, true}), 4, 3},
        {"drawn at the largest scale", RenderLayout(TableLayout({1, 2, 3, 4, 5}), {}, {MaxPictureScale, true, false}), 4, 3},
        {"put together elsewhere", handMade, 8, 3},
        {"more than 256 colours", manyColours, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto png = EncodePng(c.image);
        ASSERT_TRUE(png.has_value());
        // Bytes 24 and 25 are the IHDR bit depth and colour type, after the 8-byte signature and
        // the chunk's length, type, width and height; colour type 3 is a palette and 2 is plain
        // RGB.
        ASSERT_GT(png->size(), 26u);
        EXPECT_EQ((*png)[24], c.bitDepth);
        EXPECT_EQ((*png)[25], c.colourType);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(png->data(), static_cast<int>(png->size()), "PNG"));
        // Converting to RGB32 compares every pixel's colour whatever format the decoder picked.
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), AsQImage(c.image));
    }
}

TEST(Render, MarksComeFromTheLastResourceOfTheLevel)
{
    Patch p;
    // Two starting positions for level 4: the later one, of length 2, must win, and without a
    // third byte its direction reads as 0. The resource for level 9 is not taken.
    p.AppendRaw(MakeRes(StartingPosition, 4, {1, 2, 3}));
    p.AppendRaw(MakeRes(StartingPosition, 4, {5, 6}));
    p.AppendRaw(MakeRes(StartingPosition, 9, {7, 7, 1}));
    p.AppendRaw(MakeRes(LevelMonsters, 4, {2, 0, 0, 1, 1}));
    // After the first byte, each monster takes four bytes with the size and shade first and X and
    // Y last; the trailing 99 is too short to be a monster, so only two are read.
    p.AppendRaw(MakeRes(LevelMonsters, 4, {2, 3, 0, 8, 9, 1, 0, 10, 11, 99}));
    const LevelMarks m = MarksForLevel(p, 4);
    ASSERT_TRUE(m.start.has_value());
    EXPECT_EQ(m.start->x, 5);
    EXPECT_EQ(m.start->y, 6);
    EXPECT_EQ(m.start->direction, 0);
    ASSERT_EQ(m.monsters.size(), 2u);
    EXPECT_EQ(m.monsters[0].x, 8);
    EXPECT_EQ(m.monsters[0].y, 9);
    EXPECT_EQ(m.monsters[0].sizeShade, 3);
    EXPECT_EQ(m.monsters[1].sizeShade, 1);
    // No resource names level 5, so it has no start.
    EXPECT_FALSE(MarksForLevel(p, 5).start.has_value());
}

TEST(Render, CommandLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Patch p;
    // Resource 1 is a layout for level 7 whose cell 0 is 4, resource 2 a password, and resource 3
    // a start at (3, 0).
    const int layout = p.AddResource(LevelLayout);
    p.Res(layout).Index = 7;
    p.Res(layout).set(0, 4);
    p.AddResource(LevelPassword);
    p.AppendRaw(MakeRes(StartingPosition, 7, {3, 0, 2}));
    const QString orl = dir.filePath("p.orl");
    ASSERT_EQ(SavePatchFile(p, orl), Status::Ok());

    const QString png = dir.filePath("level.png");
    // The argument "1" is the number of the layout resource, not the level; the errors below speak
    // of resources in the same way.
    const CliRun rendered = Cli({"render", orl, "1", png, "--scale", "2", "--grid"});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    QImage image(png);
    // Scale 2 gives 768 = 384 × 2 pixels a side.
    ASSERT_EQ(image.size(), QSize(768, 768));
    EXPECT_EQ(image, Picture(p.Res(layout).Data, MarksForLevel(p, 7), PictureOptions{2, true, false})
                         .convertToFormat(image.format()));
    // Cell 0 holds 4, which ExpectedColour maps to white.
    EXPECT_EQ(Centre(image, 0, 0, 2), White);
    EXPECT_EQ(Centre(image, 1, 0, 2), ExpectedColour(1) & 0xFFFFFF);
    // x = 32 is the left edge of cell 1 at scale 2, where a grid line lies.
    EXPECT_EQ(image.pixel(2 * 16, 100) & 0xFFFFFF, Purple);

    struct Case {
        QStringList args;
        int rc;
        std::string err;
    };
    const QString other = dir.filePath("other.png");
    // Exit code 1 marks a refused render and 2 a bad command line; no case may leave the output
    // file behind.
    const std::vector<Case> cases = {
        {{"render", orl, "2", other}, 1, "Can't render level: Resource 2 (level password #0) is not a level layout."},
        {{"render", orl, "4", other}, 1, "Can't render level: There is no resource 4 in this patch: it has 3 resources."},
        {{"render", orl, "0", other}, 1, "There is no resource 0"},
        {{"render", orl, "x", other}, 1, "There is no resource x"},
        {{"render", orl, "1", other, "--scale", "9"}, 2, "--scale takes a whole number from 1 to 8"},
        {{"render", orl, "1", other, "--scale", "0"}, 2, "--scale takes a whole number from 1 to 8"},
        {{"render", orl, "1", other, "--frame"}, 2, "unknown option '--frame'"},
        {{"render", orl, "1"}, 2, "wrong number of arguments"},
        {{"render", orl, "1", dir.filePath("no/such/dir.png")}, 1, "Can't render level: The picture could not be written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.rc);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(QFileInfo::exists(other));
    }
}

TEST(Render, RomLevelLooksLikeThePatchThatMadeIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Patch p;
    const int layout = p.AddResource(LevelLayout);
    p.Res(layout).Index = 7;
    // Cells cycle through values 0 to 5.
    for (int i = 0; i < LayoutCells; ++i)
        p.Res(layout).set(i, static_cast<std::uint8_t>(i % 6));
    p.AppendRaw(MakeRes(StartingPosition, 7, {4, 9, 3}));
    p.AppendRaw(MakeRes(LevelMonsters, 7, {1, 2, 0, 5, 5, 1, 0, 20, 21}));
    // The game's own lists lie away from where the patch packs its list.
    Bytes image = GameRom(0xF0000);
    ASSERT_TRUE(PatchImage(p, image).ok());
    const QString rom = dir.filePath("patched.vb");
    WriteFile(rom, image);

    const QString png = dir.filePath("level7.png");
    // render-rom takes the level number itself, 7, where render takes a resource number.
    const CliRun rendered = Cli({"render-rom", rom, "7", png, "--lamps"});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    // The picture read back from the ROM, marks included, must match one drawn straight from the
    // patch.
    EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_RGB32),
              Picture(p.Res(layout).Data, MarksForLevel(p, 7), PictureOptions{1, false, true}));

    // A 100-byte file is far too short to be read as a ROM.
    WriteFile(dir.filePath("short.vb"), Bytes(100, 0));
    const QString other = dir.filePath("other.png");
    struct Case {
        QStringList args;
        int rc;
        std::string err;
    };
    for (const Case& c : std::vector<Case>{
             {{"render-rom", rom, "46", other}, 2, "'46' is not a level number: the game's levels are numbered 0 to 45"},
             {{"render-rom", rom, "-1", other}, 2, "'-1' is not a level number"},
             {{"render-rom", dir.filePath("short.vb"), "1", other}, 1,
              "Can't read ROM: " + dir.filePath("short.vb").toStdString() + ": Only unpadded ROMs can be read."},
             {{"render-rom", rom, "1", other, "--scale"}, 2, "option '--scale' needs a value"},
         }) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.rc);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(QFileInfo::exists(other));
    }
}

TEST(Render, RomLevelWhoseMonsterListCannotBeReadIsDrawnWithoutMonsters)
{
    QTemporaryDir dir;
    Bytes img = GameRom();
    // Level 7's list: a monster whose X has a high byte.
    const std::size_t list = bytes::GetLe32(img.data() + 0x42450 + 4 * 7) - 0x07000000;
    // Each list entry keeps X as two bytes at offsets 2 and 3, so byte 3 is X's high byte and 1
    // makes X at least 256.
    img[list + 3] = 1;
    const QString rom = dir.filePath("rom.vb"), png = dir.filePath("seven.png");
    WriteFile(rom, img);
    const CliRun r = Cli({"render-rom", rom, "7", png});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("Level 7 cannot be read from the ROM: monster 0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The level is drawn without monsters."), std::string::npos) << r.err;
    std::vector<Resource> level;
    // The expected picture is drawn from the layout and start read back from the ROM, with no
    // monster resource, so MarksForLevel finds no monsters.
    for (std::uint8_t kind : {LevelLayout, StartingPosition})
        level.push_back(ReadLevelResource(img, 7, kind).value());
    Patch withoutMonsters;
    for (Resource& res : level)
        withoutMonsters.AppendRaw(std::move(res));
    EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_RGB32),
              Picture(withoutMonsters.Res(1).Data, MarksForLevel(withoutMonsters, 7), PictureOptions{}));
}
