// The Level windows open at one time: the workspace (one for the document,
// which Ctrl+L brings up on the level asked for) and any further window the
// user opened with View ▸ New Window to compare two levels. Opening one,
// finding it, storing what their panels hold typed, closing them all.
#pragma once

class QWidget;

namespace korvane {

class Document;
class LevelWindow;

// Resource ▸ Edit Whole Level…: asks for the level in the "Whole level"
// dialog (prefilled with `suggested`) and shows it in the workspace (see
// OpenLevelWindow). Returns the window, nullptr when cancelled.
LevelWindow* EditWholeLevel(Document& document, int suggested, QWidget* mainWindow);
// A window showing `level`, if any (the last active first).
LevelWindow* FindLevelWindow(int level);
// The Level window last active, if any is open.
LevelWindow* ActiveLevelWindow();
// Stores what was typed into any Level window's panel and not yet stored:
// every command of the program runs it first, as it runs the editor's commit.
void CommitLevelWindows();
// Closes every Level window at once (the program ends, or the document goes).
void CloseLevelWindows();
// Shows `level` without asking: in a window showing it already, else in the
// Level window last active, else in a new one that takes the screen's work
// area; the window comes to the front.
LevelWindow* OpenLevelWindow(Document& document, int level, QWidget* mainWindow);
// View ▸ New Window: a further window on `level`, offset from `from` so that
// both title bars show.
LevelWindow* OpenNewLevelWindow(Document& document, int level, QWidget* from);

} // namespace korvane
