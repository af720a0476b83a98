// The small pictures of the levels panel and the pack sheet, and
// korvane-cli render-pack.
#include "document/patchfile.h"
#include "render/levelpicture_qt.h"
#include "render/packsheet.h"
#include "rom/playedlevel.h"
#include "support/clitest.h"
#include "support/leveltest.h"
#include "support/testfiles.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvane;
using namespace romtest;

namespace {

// The scale-1 picture shrunk, each pixel the mean of the square it stands
// for: what a small picture must show.
LevelImage Shrunk(std::span<const std::uint8_t> cells, const LevelMarks& marks, int cellPixels)
{
    // The reference is the full-size picture with default options, so the small picture must equal
    // its block averages.
    const LevelImage full = RenderLayout(cells, marks, PictureOptions{});
    // Each small pixel stands for an f × f square of the full picture. The integer division
    // assumes cellPixels divides PictureCellPixels.
    const int f = PictureCellPixels / cellPixels;
    LevelImage out;
    out.width = out.height = LayoutSide * cellPixels;
    out.argb.resize(static_cast<std::size_t>(out.width * out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Channel sums are unsigned and kept per square; alpha is not summed at all.
            unsigned r = 0, g = 0, b = 0;
            for (int dy = 0; dy < f; ++dy)
                for (int dx = 0; dx < f; ++dx) {
                    const std::uint32_t c = full.pixel(x * f + dx, y * f + dy);
                    r += c >> 16 & 0xFF;
                    g += c >> 8 & 0xFF;
                    b += c & 0xFF;
                }
            // The mean truncates: with f = 2 and reds 255, 255, 0, 0 the result is 510 / 4 = 127.
            const unsigned area = static_cast<unsigned>(f * f);
            // Alpha is forced opaque whatever the source pixels held.
            out.argb[static_cast<std::size_t>(y * out.width + x)] =
                0xFF000000u | (r / area) << 16 | (g / area) << 8 | (b / area);
        }
    return out;
}

} // namespace

TEST(SmallPicture, IsTheLevelPictureShrunkAtEverySize)
{
    // Since 7 ≡ 1 (mod 6), the fill is just i mod 6: 0, 1, 2, 3, 4, 5, 0, and so on, so
    // neighbouring cells differ.
    std::vector<std::uint8_t> cells(LayoutCells);
    for (int i = 0; i < LayoutCells; ++i)
        cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 % 6);
    cells.resize(LayoutCells - 30); // the last cells missing: walls
    LevelMarks marks;
    marks.start = StartMark{5, 5, 3};
    // Every size and shade, one unknown, two on one cell, one on the start,
    // one in the last cell and one outside the maze.
    marks.monsters = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 9},
                      {6, 6, 1}, {6, 6, 2}, {5, 5, 0}, {23, 23, 3}, {30, 2, 1}};
    // Each drawable size is checked separately; SCOPED_TRACE names the size in any failure.
    for (int cellPixels : {1, 2, 4, 8, 16}) {
        SCOPED_TRACE(cellPixels);
        const LevelImage small = RenderSmall(cells, marks, cellPixels);
        EXPECT_EQ(small, Shrunk(cells, marks, cellPixels));
    }
    // A second set of marks with only a start placed, at a different position, is checked at one
    // size.
    LevelMarks noDirection;
    noDirection.start = StartMark{0, 23, 0};
    EXPECT_EQ(RenderSmall(cells, noDirection, 4), Shrunk(cells, noDirection, 4));
    EXPECT_EQ(RenderSmall(cells, marks, 3), Shrunk(cells, marks, 4)) << "a size it cannot draw is taken as 4";
}

TEST(RenderPack, WritesTheSheetOfThePackOverTheGame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<std::uint8_t> game = GameRom();
    Patch p;
    Resource layout = NewResourceFromGame(LevelLayout, 12, game);
    // Cell 100 of level 12 is flipped between 1 and 2, so the layout differs from the game's in
    // exactly that one cell, whatever it held.
    layout.Data[100] = static_cast<std::uint8_t>(layout.Data[100] == 1 ? 2 : 1);
    p.AppendRaw(layout);
    p.AppendRaw(NewResource(LevelPassword, 3));
    const QString orl = dir.filePath("p.orl"), rom = dir.filePath("game.vb");
    ASSERT_EQ(SavePatchFile(p, orl), Status::Ok());
    WriteFile(rom, game);
    // The patch file's bytes are kept so the last check can prove no run rewrote it.
    const QByteArray saved = ReadAll(orl);

    struct Case {
        QStringList options;
        bool patchLevels, compare;
    };
    // Three runs: plain, --compare and --patch-levels. Each PNG must equal what RenderPackSheet
    // draws from PackLevels with the matching two flags.
    const Case cases[] = {{{}, false, false}, {{"--compare"}, false, true}, {{"--patch-levels"}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString png = dir.filePath("pack.png");
        // Every run writes to the same PNG path, so each comparison sees only that run's output.
        const CliRun r = Cli(QStringList{"render-pack", orl, rom, png} + c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const LevelImage sheet = RenderPackSheet(PackLevels(p, game, c.patchLevels, c.compare)).Argb();
        // The loaded PNG is converted to 32-bit RGB so it compares pixel for pixel with the image
        // built from the library's sheet.
        EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_RGB32), AsQImage(sheet));
    }
    // Level 12's changed cell is marked only when comparing.
    const auto levels = PackLevels(p, game, false, true);
    // The only difference listed is cell 100, the one flipped above.
    EXPECT_EQ(levels[12].differences, std::vector<int>{100});
    EXPECT_TRUE(levels[12].changed);
    // The patch holds no layout for level 11, so neither flag may be set for it.
    EXPECT_FALSE(levels[11].changed || levels[11].differs);

    // No refused run may create this file.
    const QString other = dir.filePath("other.png");
    const struct {
        QStringList args;
        int rc;
        std::string err;
    } refused[] = {
        {{"render-pack", orl, other, "--compare"}, 2, "--compare needs the game's ROM image"},
        {{"render-pack", orl}, 2, "wrong number of arguments"},
        {{"render-pack", orl, rom, orl}, 1, "Can't render pack"},
        {{"render-pack", orl, rom, dir.filePath("no/such/dir.png")}, 1, "could not be written"},
    };
    // Exit code 2 comes where the arguments themselves are refused, and 1 where they are accepted
    // but rendering or writing fails. Only a substring of the error text is required.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.rc);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(QFileInfo::exists(other));
    }
    EXPECT_EQ(ReadAll(orl), saved) << "the patch is untouched";
}

// A password's accented letters are one glyph each (a box), so a label
// keeps to its level's column.
TEST(PackSheet, ALabelHasOneGlyphACharacter)
{
    LevelImage image;
    image.width = 200;
    image.height = 16;
    image.argb.assign(static_cast<std::size_t>(image.width * image.height), 0xFF000000u);
    // Counted by character rather than by byte, the text is eight characters, so the width
    // returned is 8 × 6 pixels × scale 2 = 96.
    EXPECT_EQ(DrawLabel(image, 0, 0, "12  \xC3\x85\xE2\x82\xAC\xC3\xA9!", 0xFFFFFFFFu, 2), 8 * 6 * 2);
    // The first multi-byte character is character 4, and 4 × 12 pixels puts its box edge at x 48.
    EXPECT_EQ(image.pixel(4 * 12, 0), 0xFFFFFFFFu) << "the box of the first accented letter";
    // Two pixels in from that edge lies the box's hollow, still the black background.
    EXPECT_EQ(image.pixel(4 * 12 + 2, 2), 0xFF000000u) << "inside the box";
}
