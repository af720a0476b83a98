#include "render/levelpicture.h"

#include "document/savefile.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvane {

namespace {

// Green stands out against every cell colour (red, black, olive, white, maroon).
const QColor StartColour(0x00, 0xFF, 0x00);
const QColor BrightMonster(0xFF, 0xFF, 0x00);
const QColor DarkMonster(0x30, 0x90, 0xFF);
const QColor OtherMonster(0xA0, 0xA0, 0xA0);

// Fills rectangles given in scale-1 pixels, so that every scale is the
// scale-1 picture with each pixel made a K × K square. Boxes are gathered by
// colour and drawn a layer at a time: one call per colour costs a tenth of
// one call per box, which would be about a third of the whole render.
class Canvas {
public:
    Canvas(QImage& image, int scale) : painter_(&image), scale_(scale) { painter_.setPen(Qt::NoPen); }
    ~Canvas() { Flush(); }

    void Box(int x, int y, int w, int h, const QColor& colour)
    {
        const QRgb rgb = colour.rgb();
        auto it = std::find_if(layer_.begin(), layer_.end(), [rgb](const auto& c) { return c.first == rgb; });
        if (it == layer_.end())
            it = layer_.insert(layer_.end(), {rgb, {}});
        it->second.append(QRect(x * scale_, y * scale_, w * scale_, h * scale_));
    }

    // A frame `thickness` wide just inside the rectangle.
    void Frame(int x, int y, int w, int h, int thickness, const QColor& colour)
    {
        Box(x, y, w, thickness, colour);
        Box(x, y + h - thickness, w, thickness, colour);
        Box(x, y + thickness, thickness, h - 2 * thickness, colour);
        Box(x + w - thickness, y + thickness, thickness, h - 2 * thickness, colour);
    }

    // Draws what was gathered: everything after this covers it.
    void Flush()
    {
        for (const auto& [rgb, rects] : layer_) {
            painter_.setBrush(QColor::fromRgb(rgb));
            painter_.drawRects(rects.constData(), static_cast<int>(rects.size()));
        }
        layer_.clear();
    }

private:
    QPainter painter_;
    int scale_;
    std::vector<std::pair<QRgb, QVarLengthArray<QRect, 64>>> layer_;
};

bool OnLayout(int x, int y) { return x >= 0 && y >= 0 && x < LayoutSide && y < LayoutSide; }

void DrawCells(Canvas& canvas, std::span<const std::uint8_t> cells)
{
    for (int y = 0; y < LayoutSide; ++y) {
        for (int x = 0; x < LayoutSide;) {
            const auto at = [&](int cx) {
                const std::size_t i = static_cast<std::size_t>(cx + LayoutSide * y);
                return LayoutCellColour(i < cells.size() ? cells[i] : 0);
            };
            // Neighbours of one colour are one box.
            const QColor colour = at(x);
            int end = x + 1;
            while (end < LayoutSide && at(end) == colour)
                ++end;
            canvas.Box(x * PictureCellPixels, y * PictureCellPixels, (end - x) * PictureCellPixels,
                       PictureCellPixels, colour);
            x = end;
        }
    }
}

void DrawGrid(Canvas& canvas)
{
    // One-pixel lines at 0, 16, …, 368; the far edges get none.
    for (int k = 0; k < LayoutSide; ++k) {
        canvas.Box(k * PictureCellPixels, 0, 1, PicturePixels, Bgr(LayoutGridColour));
        canvas.Box(0, k * PictureCellPixels, PicturePixels, 1, Bgr(LayoutGridColour));
    }
}

void DrawLamps(Canvas& canvas)
{
    // The editor's filled circle of radius 2 on every cell where X - Y is a
    // multiple of 4, as its pixels.
    for (int y = 0; y < LayoutSide; ++y) {
        for (int x = y % 4; x < LayoutSide; x += 4) {
            const int cx = x * PictureCellPixels + 8, cy = y * PictureCellPixels + 8;
            canvas.Box(cx - 1, cy - 2, 3, 5, Bgr(LayoutLampColour));
            canvas.Box(cx - 2, cy - 1, 5, 3, Bgr(LayoutLampColour));
        }
    }
}

// Tall monsters get a tall frame, short ones a low wide one; bright and dark
// ones a light and a deeper colour. Both frames leave the middle of the cell,
// its centre pixel included, to the cell's colour.
void DrawMonster(Canvas& canvas, const MonsterMark& m)
{
    if (!OnLayout(m.x, m.y))
        return;
    const int left = m.x * PictureCellPixels, top = m.y * PictureCellPixels;
    const bool known = m.sizeShade >= 0 && m.sizeShade <= 3;
    const QColor colour = !known ? OtherMonster : (m.sizeShade % 2 == 1 ? BrightMonster : DarkMonster);
    if (!known)
        canvas.Frame(left + 1, top + 1, 14, 14, 1, colour);
    else if (m.sizeShade < 2)
        canvas.Frame(left + 3, top + 1, 10, 14, 2, colour);
    else
        canvas.Frame(left + 1, top + 6, 14, 9, 2, colour);
}

// An arrowhead against the edge the player faces, pointing out of the cell;
// with no known direction, a dot in each corner.
void DrawStart(Canvas& canvas, const StartMark& s)
{
    if (!OnLayout(s.x, s.y))
        return;
    const int left = s.x * PictureCellPixels, top = s.y * PictureCellPixels;
    // Row k of the arrowhead (k = 0 at its tip) is 2k + 2 pixels wide.
    for (int k = 0; k < 4; ++k) {
        const int across = 7 - k, width = 2 * k + 2, depth = 1 + k;
        switch (s.direction) {
        case 1: canvas.Box(left + across, top + depth, width, 1, StartColour); break;
        case 2: canvas.Box(left + across, top + 15 - depth, width, 1, StartColour); break;
        case 3: canvas.Box(left + 15 - depth, top + across, 1, width, StartColour); break;
        case 4: canvas.Box(left + depth, top + across, 1, width, StartColour); break;
        default: break;
        }
    }
    if (s.direction < 1 || s.direction > 4) {
        for (int cx : {1, 12})
            for (int cy : {1, 12})
                canvas.Box(left + cx, top + cy, 3, 3, StartColour);
    }
}

// The picture with a palette of its own few colours, when it has at most
// 256: a third of the bytes to compress, which makes the PNG about five
// times faster to write (about 1 ms against 5 ms at scale 1) and half the
// size. Every colour is kept exactly; a picture with more colours stays as
// it is.
QImage Paletted(const QImage& image)
{
    if (image.format() != QImage::Format_RGB32)
        return image;
    QImage out(image.size(), QImage::Format_Indexed8);
    QList<QRgb> palette;
    auto indexOf = [&palette](QRgb rgb) -> int {
        for (qsizetype i = 0; i < palette.size(); ++i)
            if (palette[i] == rgb)
                return static_cast<int>(i);
        if (palette.size() == 256)
            return -1;
        palette.append(rgb);
        return static_cast<int>(palette.size() - 1);
    };
    const int width = image.width(), height = image.height();
    const auto rowBytes = static_cast<std::size_t>(width) * sizeof(QRgb);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* line = out.scanLine(y);
        // Most rows repeat the one above: a cell is 16 rows of one pattern.
        if (y > 0 && std::memcmp(in, image.constScanLine(y - 1), rowBytes) == 0) {
            std::memcpy(line, out.constScanLine(y - 1), static_cast<std::size_t>(width));
            continue;
        }
        for (int x = 0; x < width;) {
            const QRgb rgb = in[x];
            const int index = indexOf(rgb);
            if (index < 0)
                return image;
            int end = x + 1;
            while (end < width && in[end] == rgb)
                ++end;
            std::memset(line + x, index, static_cast<std::size_t>(end - x));
            x = end;
        }
    }
    out.setColorTable(palette);
    return out;
}

} // namespace

LevelMarks MarksForLevel(const Patch& patch, int level)
{
    LevelMarks marks;
    for (const Resource& r : patch.Resources()) {
        if (r.Index != level)
            continue;
        if (r.Kind == StartingPosition && r.Length >= 2)
            marks.start = StartMark{r.at(0), r.at(1), r.Length > 2 ? r.at(2) : 0};
        if (r.Kind == LevelMonsters) {
            marks.monsters.clear();
            for (int m = 0; m < r.monsterCount(); ++m)
                marks.monsters.push_back(MonsterMark{r.at(1 + 4 * m + 2), r.at(1 + 4 * m + 3), r.at(1 + 4 * m)});
        }
    }
    return marks;
}

QImage RenderLayout(std::span<const std::uint8_t> cells, const LevelMarks& marks, const PictureOptions& options)
{
    const int scale = std::clamp(options.scale, 1, MaxPictureScale);
    QImage image(PicturePixels * scale, PicturePixels * scale, QImage::Format_RGB32);
    {
        Canvas canvas(image, scale);
        DrawCells(canvas, cells);
        canvas.Flush();
        if (options.grid)
            DrawGrid(canvas);
        canvas.Flush();
        if (options.lamps)
            DrawLamps(canvas);
        canvas.Flush();
        // Monsters one by one: of two on one cell the later shows.
        for (const MonsterMark& m : marks.monsters) {
            DrawMonster(canvas, m);
            canvas.Flush();
        }
        // The start last: the player stands on top of whatever else is there.
        if (marks.start)
            DrawStart(canvas, *marks.start);
    }
    return image;
}

std::optional<Message> SavePng(const QImage& image, const QString& path, const std::string& title)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // The fastest compression: the pictures are large flat areas, which it
    // packs nearly as well (4.3 KiB against 1.7 KiB for a level at scale 1)
    // in half the time (0.29 ms against 0.55 ms).
    writer.setQuality(80);
    if (!writer.write(Paletted(image)))
        return Message{"The picture could not be made.\r\n" + writer.errorString().toStdString(), title, Icon::Error};
    return WriteFileSafely(path,
                           std::span(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                     static_cast<std::size_t>(png.size())),
                           "The picture could not be written.", title);
}

} // namespace korvane
