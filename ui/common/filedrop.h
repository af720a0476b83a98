// Files dropped on a window: which drags a window takes, and the hand-over of
// the one file to the command that reads it.
#pragma once

#include <QString>
#include <Qt>
#include <functional>

class QMimeData;
class QWidget;

namespace korvane {

// The path of the one local file a drag carries when its name ends in the
// suffix (".orl", any case); empty for anything else: several files, a
// folder, a device, a web address, plain text.
QString DroppedFile(const QMimeData* data, const QString& suffix);

// Why a drag of `data` is refused by a window that takes one file with the
// suffix, `what` naming such a file ("an Ombrelane patch (.orl)"); empty when
// it is not refused.
QString DropRefusal(const QMimeData* data, const QString& suffix, const QString& what, Qt::DropActions actions,
                    bool windowFree);

// Makes the window take drops of one such file and hand its path to open.
// Any other drag is refused: the cursor says so before the button is let go,
// and a note beside the pointer says why. A disabled window (a dialog is up)
// refuses everything.
void AcceptFileDrops(QWidget* window, const QString& suffix, const QString& what,
                     std::function<void(const QString&)> open);

} // namespace korvane
