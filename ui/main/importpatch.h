// Resource ▸ Import from Patch…: the resources of another patch file brought
// into the open one, as korvane-cli combine puts patches together, as one
// undo step.
#pragma once

namespace korvane {

class MainWindow;

void ImportFromPatch(MainWindow& main);

} // namespace korvane
