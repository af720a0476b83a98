// The Level windows open at one time, at most one a level: opening one,
// finding it, storing what their panels hold typed, closing them all.
#pragma once

class QWidget;

namespace korvane {

class Document;
class LevelWindow;

// Resource ▸ Edit Whole Level…: asks for the level in the "Whole level"
// dialog (prefilled with `suggested`) and opens its window, or brings the
// one open for it to the front. Returns the window, nullptr when cancelled.
LevelWindow* EditWholeLevel(Document& document, int suggested, QWidget* mainWindow);
// The window open for `level`, if any.
LevelWindow* FindLevelWindow(int level);
// Stores what was typed into any Level window's panel and not yet stored:
// every command of the program runs it first, as it runs the editor's commit.
void CommitLevelWindows();
// Closes every Level window at once (the program ends, or the document goes).
void CloseLevelWindows();
// Opens (or raises) the window for `level` without asking.
LevelWindow* OpenLevelWindow(Document& document, int level, QWidget* mainWindow);

} // namespace korvane
