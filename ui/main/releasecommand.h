// File ▸ Export Release…: the release folder of the open patch for the clean
// ROM the user picks (rom/release.h), after the level check's question.
#pragma once

class QString;

namespace korvane {

class MainWindow;

void ExportRelease(MainWindow& main);

} // namespace korvane
