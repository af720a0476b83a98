// The workspace: one level of the document at a time, its maze large in the
// middle (fitted to the window), the level's panel docked at the right, a
// menu bar and a toolbar of its own. Every change is one named step of the
// document's history; every change of the document, made here, in another
// window or by undo, shows here at once. Opening, looking and closing change
// nothing.
#pragma once

#include "document/document.h"
#include "ui/level/historysite.h"
#include "ui/level/levelcanvas.h"
#include "ui/level/openlevelwindows.h"

#include <QMainWindow>

class QActionGroup;
class QDockWidget;
class QMenu;
class QScrollArea;
class QToolBar;

namespace korvane {

class FindingsPanel;
class LevelPanel;

class LevelWindow : public QMainWindow {
    Q_OBJECT
public:
    LevelWindow(Document& document, int level, QWidget* parent = nullptr);
    ~LevelWindow() override;

    int Level() const { return site_.Level(); }
    // Shows another level in place: the canvas, the panel, the findings and
    // the title follow; LevelShown tells it.
    void ShowLevel(int level);
    Document& Doc() const { return doc_; }

    LevelCanvas* Canvas() const { return canvas_; }
    LevelPanel* Panel() const { return panel_; }
    FindingsPanel* Findings() const;
    QToolBar* ToolBar() const { return toolBar_; }
    QMenu* LevelMenu() const { return levelMenu_; }
    QMenu* ViewMenu() const { return viewMenu_; }
    QMenu* CellMenu() const { return cellMenu_; }
    // Docks `dock` at `area` and puts its toggle into the View menu. The
    // left side is kept for a dock of the pack's levels.
    void AddDock(QDockWidget* dock, Qt::DockWidgetArea area);

    // Stores a value typed into the panel's focused box, if any: the shared
    // commands call it before they run, as they run an editor's commit step.
    Q_INVOKABLE void CommitTyped();

    // The zoom commands: whole pixels a cell more or fewer around the cell
    // cursor (or the view's middle), fit, 100 %.
    void ZoomIn() { StepZoomAround(1); }
    void ZoomOut() { StepZoomAround(-1); }
    void ZoomToFit();
    // Level ▸ Save Level as PNG…: the level shown, as `render` draws it.
    void SaveLevelPng();
    QScrollArea* CanvasView() const { return scroll_; }

signals:
    void LevelShown(int level);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildPanel();
    void BuildMenus();
    void BuildToolBar();
    void BuildCellMenu();
    void FollowDocument(const DocumentChange& change);
    void ShowStatus(const QString& text);
    void ShowTitle();
    void StepZoomAround(int steps);
    void KeepInView(QPointF fraction, QPoint inView);
    // Runs a key of the Select tool (copy, flips…), choosing the tool first
    // for those that work from any tool.
    void SelectKey(int key, Qt::KeyboardModifiers mods);

    Document& doc_;
    HistorySite site_;
    LevelCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QScrollArea* panelScroll_ = nullptr;
    QDockWidget* panelDock_ = nullptr;
    LevelPanel* panel_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* levelMenu_ = nullptr;
    QMenu* cellMenu_ = nullptr;
    QActionGroup* toolActions_ = nullptr;
    QActionGroup* valueActions_ = nullptr;
    QAction* fit_ = nullptr;
};

} // namespace korvane
