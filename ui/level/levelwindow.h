// The whole level in one window: the canvas with its tools beside the
// level's panel (ui/level/levelpanel.h), all over the one document. Every
// change is one named step of the document's history; every change of the
// document, made here, in another window or by undo, shows here at once.
// Opening, looking and closing change nothing.
#pragma once

#include "document/document.h"
#include "ui/level/historysite.h"
#include "ui/level/levelcanvas.h"
#include "ui/level/openlevelwindows.h"

#include <QMainWindow>

class QDockWidget;
class QMenu;
class QScrollArea;

namespace korvane {

class FindingsPanel;
class LevelPanel;

class LevelWindow : public QMainWindow {
    Q_OBJECT
public:
    LevelWindow(Document& document, int level, QWidget* parent = nullptr);
    ~LevelWindow() override;

    int Level() const { return level_; }
    LevelCanvas* Canvas() const { return canvas_; }
    LevelPanel* Panel() const { return panel_; }
    FindingsPanel* Findings() const;

    // Stores a value typed into the panel's focused box, if any: the shared
    // commands call it before they run, as they run an editor's commit step.
    Q_INVOKABLE void CommitTyped();

    // The largest zoom at which the whole window fits the screen's available
    // area, at least 50 %.
    int FittingZoom() const;
    // The window's size without its frame that shows the whole maze at
    // `zoom` beside the whole panel.
    QSize SizeAt(int zoom) const;
    // Resizes the window to SizeAt(zoom), but no taller than `room` (the
    // screen's area less the frame): the panel then scrolls.
    void ResizeWithin(int zoom, QSize room);

    // --- the workspace's levels (the levels panel plugs in through these) ---
    // Shows `level` in the canvas, the panel and the title.
    void ShowLevel(int level);
    // The window's Level and View menus, made on first use.
    QMenu* LevelMenu();
    QMenu* ViewMenu();
    void AddDock(QDockWidget* dock, Qt::DockWidgetArea area);
    // The room the docks beside the canvas take.
    int DocksWidth() const;

signals:
    void LevelShown(int level);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FollowDocument(const DocumentChange& change);
    void ShowStatus(const QString& text);

    Document& doc_;
    int level_;
    HistorySite site_;
    LevelCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    LevelPanel* panel_ = nullptr;
    QMenu* levelMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
};

} // namespace korvane
