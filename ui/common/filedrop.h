// Files dropped on a window: which drags a window takes, and the hand-over of
// the one file to the command that reads it.
#pragma once

#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace korvane {

// The path of the one local file a drag carries when its name ends in the
// suffix (".orl", any case); empty for anything else: several files, a
// folder, a device, a web address, plain text.
QString DroppedFile(const QMimeData* data, const QString& suffix);

// Makes the window take drops of one such file and hand its path to open.
// Any other drag is refused, so the cursor says so before the button is let
// go. A disabled window (a dialog is up) refuses everything.
void AcceptFileDrops(QWidget* window, const QString& suffix, std::function<void(const QString&)> open);

} // namespace korvane
