/*
 * Draws a block of cells by rendering a whole layout with the block in its top-left corner and
 * copying out the block's pixels. It moves blocks to and from the system clipboard as text plus a
 * PNG picture. Reading back uses only the text.
 */
#include "ui/level/cellclipboard.h"

#include "render/levelpicture.h"
#include "render/levelpicture_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace korvane {

namespace {

LevelImage BlockImage(const CellBlock& block, int scale)
{
    LevelImage cut;
    // A block with no width or height gives an empty image of zero size.
    if (block.W <= 0 || block.H <= 0)
        return cut;
    // Everything drawn on a cell stays inside it, so the block drawn in the
    // top-left corner of a layout and cut out is the block's own picture.
    CellGrid cells{};
    // Cells sit at x + LayoutSide * y, and the rest of the grid keeps its default value.
    for (int y = 0; y < block.H; ++y)
        for (int x = 0; x < block.W; ++x)
            cells[static_cast<std::size_t>(x + LayoutSide * y)] = block.at(x, y);
    const LevelImage whole = RenderLayout(cells, LevelMarks{}, PictureOptions{scale, false, false});
    // For example, a block three cells wide at scale 2 is 3 * PictureCellPixels * 2 pixels wide.
    const int cell = PictureCellPixels * scale;
    cut.width = block.W * cell;
    cut.height = block.H * cell;
    cut.argb.reserve(static_cast<std::size_t>(cut.width) * static_cast<std::size_t>(cut.height));
    for (int y = 0; y < cut.height; ++y) {
        // Row y of the whole picture starts at y * whole.width, and only its first cut.width
        // pixels are taken.
        const auto row = whole.argb.begin() + static_cast<std::ptrdiff_t>(y) * whole.width;
        cut.argb.insert(cut.argb.end(), row, row + cut.width);
    }
    return cut;
}

} // namespace

QImage CellBlockPicture(const CellBlock& block, int scale)
{
    return AsQImage(BlockImage(block, scale)).copy();
}

void PutCellsOnClipboard(const CellBlock& block)
{
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(FormatCells(block)));
    // The text form always goes on the clipboard, and the picture only when PNG encoding succeeds.
    if (const auto png = EncodePng(BlockImage(block, 1)))
        data->setData(QStringLiteral("image/png"),
                      QByteArray(reinterpret_cast<const char*>(png->data()), static_cast<qsizetype>(png->size())));
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(data);
}

std::variant<CellBlock, QString> CellsFromClipboard()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return QStringLiteral("Nothing to paste: the clipboard holds no cells. Copy some with Ctrl+C first.");
    auto parsed = ParseCells(text.toStdString());
    // A parse failure adds its reason to the status bar sentence.
    if (auto* reason = std::get_if<std::string>(&parsed))
        return QStringLiteral("Nothing pasted: the clipboard holds no cells. %1").arg(QString::fromStdString(*reason));
    return std::get<CellBlock>(std::move(parsed));
}

} // namespace korvane
