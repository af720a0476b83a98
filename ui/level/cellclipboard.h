// Blocks of cells on the desktop clipboard, so that copy and paste work
// between Level windows and between two running programs: the text form a
// person can read and type, and a PNG picture of the block for programs
// that show pictures.
#pragma once

#include "document/cellops.h"

#include <QImage>
#include <QString>
#include <variant>

namespace korvane {

// The block's cells as `korvane-cli render` draws them without grid or lamps,
// `scale` screen pixels for each of its pixels.
QImage CellBlockPicture(const CellBlock& block, int scale = 1);

// Puts the block on the clipboard: its text form and its picture.
void PutCellsOnClipboard(const CellBlock& block);

// The block the clipboard's text holds, or why it holds none: one sentence
// for the status bar.
std::variant<CellBlock, QString> CellsFromClipboard();

} // namespace korvane
