#include "ui/level/levelwindow.h"

#include "render/levelpicture.h"
#include "ui/common/commands.h"
#include "ui/common/keyboard.h"
#include "ui/common/platform.h"
#include "ui/level/findingspanel.h"
#include "ui/level/historydock.h"
#include "ui/level/levelpanel.h"
#include "ui/level/levelspanel.h"
#include "ui/level/toolicons.h"
#include "ui/level/tools/selecttool.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

namespace korvane {

namespace {

// The canvas's view: the maze in the middle, fitted to it on every resize
// while the canvas fits.
class FittingView : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    LevelCanvas* canvas = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        if (canvas && canvas->Fitting())
            canvas->FitTo(maximumViewportSize());
    }
};

// The frame round the canvas shows whether it has the keyboard focus: the
// tool and value keys act anywhere but in a text box, the arrows and Space
// only on the canvas.
void ShowCanvasFocus(QScrollArea* view, bool focused)
{
    view->setStyleSheet(focused ? QStringLiteral("QScrollArea#levelCanvasView { border: 2px solid palette(highlight); }")
                                : QStringLiteral("QScrollArea#levelCanvasView { border: 2px solid transparent; }"));
}

QAction* AddCommand(QMenu* menu, CommandId id)
{
    QAction* action = CommandAction(id);
    if (!action)
        return nullptr;
    if (CommandPlaceOf(id).separatorBefore && !menu->isEmpty())
        menu->addSeparator();
    menu->addAction(action);
    return action;
}

// Every command of the table's menu `which`, in the table's order.
void AddCommandsOf(QMenu* menu, MenuId which, const std::function<void(CommandId)>& before = {})
{
    for (std::size_t i = 0; i < CommandCount; ++i) {
        const auto id = static_cast<CommandId>(i);
        if (CommandPlaceOf(id).menu != which)
            continue;
        if (before)
            before(id);
        AddCommand(menu, id);
    }
}

} // namespace

LevelWindow::LevelWindow(Document& document, int level, QWidget* parent)
    : QMainWindow(parent), doc_(document), site_(document, level)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("levelWindow"));
    setProperty(CommandsWindowProperty, true);
    setDockNestingEnabled(true);

    auto* view = new FittingView;
    scroll_ = view;
    scroll_->setObjectName(QStringLiteral("levelCanvasView"));
    scroll_->setAlignment(Qt::AlignCenter);
    canvas_ = new LevelCanvas(site_);
    canvas_->SetGridAndLamps(doc_.ShowGrid, doc_.ShowLamps);
    scroll_->setWidget(canvas_);
    view->canvas = canvas_;
    ShowCanvasFocus(scroll_, false);
    setCentralWidget(scroll_);
    statusBar()->setObjectName(QStringLiteral("levelStatus"));

    BuildPanel();
    BuildToolBar();
    BuildMenus();
    BuildCellMenu();
    AddDock(new HistoryDock(doc_, this), Qt::RightDockWidgetArea);
    auto* history = findChild<QDockWidget*>(QStringLiteral("historyDock"));
    history->toggleViewAction()->setText(QStringLiteral("&History"));
    history->hide();

    connect(canvas_, &LevelCanvas::StatusChanged, this, &LevelWindow::ShowStatus);
    connect(canvas_, &LevelCanvas::Refused, this, [this](const QString& text) { statusBar()->showMessage(text, 5000); });
    connect(canvas_, &LevelCanvas::ZoomedAround, this, &LevelWindow::KeepInView);
    connect(canvas_, &LevelCanvas::FocusChanged, this, [this](bool focused) { ShowCanvasFocus(scroll_, focused); });
    connect(canvas_, &LevelCanvas::ZoomChanged, this, [this] { fit_->setChecked(canvas_->Fitting()); });
    connect(&doc_, &Document::Changed, this, &LevelWindow::FollowDocument);

    // The document tells its changes but not its saves: the title's mark
    // and file name are looked at a few times a second.
    auto* titleTimer = new QTimer(this);
    connect(titleTimer, &QTimer::timeout, this, &LevelWindow::ShowTitle);
    titleTimer->start(300);
    ShowTitle();

    // The tool and value keys reach the tool from anywhere in the window but
    // a text box (the toolbar's actions are window shortcuts; a text box
    // takes its printable keys first). After Space or Enter on a button the
    // focus stays on it: the next key is the user's next choice.
    canvas_->setFocus();
    InstallLevelsPanel(*this, doc_);
}

LevelWindow::~LevelWindow()
{
    // The base class hides the window as it goes, and a box losing the focus
    // then would call this window's store functions after this part of it is
    // gone: the boxes stop talking to it first.
    for (QLineEdit* box : panel_->findChildren<QLineEdit*>())
        box->disconnect(panel_);
    // The same for every signal of the window's own parts that reaches this
    // window: the canvas losing the focus as the window hides, for one.
    for (QObject* part : findChildren<QObject*>())
        QObject::disconnect(part, nullptr, this, nullptr);
    // A drag cut off by the window closing keeps what it did as its step.
    site_.CloseStep();
}

void LevelWindow::BuildPanel()
{
    if (panel_) {
        for (QLineEdit* box : panel_->findChildren<QLineEdit*>())
            box->disconnect(panel_);
        panel_->deleteLater();
    }
    panel_ = new LevelPanel(doc_, site_, *canvas_);
    panel_->setObjectName(QStringLiteral("levelPanel"));
    connect(canvas_, &LevelCanvas::ZoomChanged, panel_, &LevelPanel::ShowZoom);
    connect(panel_, &LevelPanel::CellChosen, this, [this](CellPos cell) {
        canvas_->SetCursor(cell);
        scroll_->ensureVisible(canvas_->CellBounds(cell).center().x(), canvas_->CellBounds(cell).center().y());
        canvas_->setFocus();
    });
    panel_->ShowZoom(canvas_->Zoom());
    if (!panelScroll_) {
        // The panel scrolls both ways when a large font on a small screen
        // makes it larger than its dock, so that every row stays in reach.
        panelScroll_ = new QScrollArea;
        panelScroll_->setObjectName(QStringLiteral("levelPanelScroll"));
        panelScroll_->setFrameShape(QFrame::NoFrame);
        panelScroll_->setWidgetResizable(true);
        panelDock_ = new QDockWidget(QStringLiteral("Level panel"), this);
        panelDock_->setObjectName(QStringLiteral("levelPanelDock"));
        panelDock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                                | QDockWidget::DockWidgetClosable);
        panelDock_->setWidget(panelScroll_);
        addDockWidget(Qt::RightDockWidgetArea, panelDock_);
    }
    panelScroll_->setWidget(panel_);
    // The panel's own width where the screen has room, never more than a
    // third of it: the maze comes first, and the panel scrolls sideways.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int third = screen ? screen->availableGeometry().width() / 3 : 400;
    // Where the panel's own width does not fit the room: two buttons to a
    // row, and the lists and choices narrower, down to the least at which
    // no row cuts what it holds; scrolled sideways only below that.
    // The panel's vertical scroll bar and the frames round it.
    const int slack = style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                      + 2 * style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth) + 2 * panelScroll_->frameWidth()
                      + 8;
    int width = panel_->sizeHint().width();
    if (width + slack > third) {
        panel_->SetButtonColumns(2);
        panel_->layout()->activate();
        width = std::max(panel_->minimumSizeHint().width(), std::min(panel_->sizeHint().width(), third - slack));
    }
    panel_->setMinimumWidth(width);
    panelScroll_->setMinimumWidth(std::min(width + slack, third));
    resizeDocks({panelDock_}, {panelScroll_->minimumWidth()}, Qt::Horizontal);
}

void LevelWindow::AddDock(QDockWidget* dock, Qt::DockWidgetArea area)
{
    addDockWidget(area, dock);
    if (viewMenu_)
        viewMenu_->addAction(dock->toggleViewAction());
}

void LevelWindow::BuildToolBar()
{
    toolBar_ = addToolBar(QStringLiteral("Tools"));
    toolBar_->setObjectName(QStringLiteral("levelToolBar"));
    toolBar_->setIconSize(QSize(24, 24));
    toolActions_ = new QActionGroup(this);
    for (const auto& tool : canvas_->Tools()) {
        LevelTool* t = tool.get();
        QAction* a = toolBar_->addAction(ToolIcon(t->Key()), t->Name());
        a->setObjectName(QStringLiteral("tool%1").arg(t->Name()));
        a->setCheckable(true);
        a->setChecked(t == canvas_->CurrentTool());
        a->setShortcut(QKeySequence(t->Key()));
        a->setToolTip(t->ToolTip());
        toolActions_->addAction(a);
        connect(a, &QAction::triggered, this, [this, t] { canvas_->ChooseTool(t); });
        connect(canvas_, &LevelCanvas::ToolChosen, a, [a, t](LevelTool* chosen) { a->setChecked(chosen == t); });
    }
    toolBar_->addSeparator();
    valueActions_ = new QActionGroup(this);
    for (const CellValueInfo& value : CellValues) {
        const std::uint8_t v = value.value;
        const QString name = QString::fromUtf8(value.name.data(), static_cast<qsizetype>(value.name.size()));
        QAction* a = toolBar_->addAction(CellSwatch(v, 24), name);
        a->setObjectName(QStringLiteral("value%1").arg(v));
        a->setCheckable(true);
        a->setChecked(v == canvas_->Context().cellValue);
        a->setShortcut(QKeySequence(Qt::Key_0 + v));
        a->setToolTip(QStringLiteral("%1 (%2): the value the left button paints").arg(name).arg(v));
        valueActions_->addAction(a);
        connect(a, &QAction::triggered, this, [this, v] { canvas_->ChooseCellValue(v); });
        connect(canvas_, &LevelCanvas::CellValueChosen, a, [a, v](std::uint8_t chosen) { a->setChecked(chosen == v); });
    }
}

void LevelWindow::BuildMenus()
{
    QMenuBar* bar = menuBar();
    const auto menu = [&](const char* caption, const char* name) {
        QMenu* m = bar->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromLatin1(name));
        StoreTypedWhenOpened(m);
        return m;
    };
    const auto local = [this](QMenu* m, const char* caption, const char* name, QKeySequence keys,
                              std::function<void()> run) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };

    QMenu* file = menu("&File", "lvlFile");
    AddCommandsOf(file, MenuId::File, [&](CommandId id) {
        if (id == CommandId::Exit) {
            file->addSeparator();
            local(file, "Close &Window", "lvlFileClose", QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });
        }
    });

    QMenu* edit = menu("&Edit", "lvlEdit");
    AddCommandsOf(edit, MenuId::Edit);
    edit->addSeparator();
    local(edit, "Cu&t", "lvlEditCut", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { SelectKey(Qt::Key_X, Qt::ControlModifier); });
    local(edit, "&Copy", "lvlEditCopy", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { SelectKey(Qt::Key_C, Qt::ControlModifier); });
    local(edit, "&Paste", "lvlEditPaste", QKeySequence(Qt::CTRL | Qt::Key_V), [this] { SelectKey(Qt::Key_V, Qt::ControlModifier); });
    local(edit, "&Delete", "lvlEditDelete", QKeySequence(Qt::Key_Delete), [this] { SelectKey(Qt::Key_Delete, Qt::NoModifier); });
    local(edit, "Select &All", "lvlEditSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { SelectKey(Qt::Key_A, Qt::ControlModifier); });
    edit->addSeparator();
    local(edit, "Flip &Horizontally", "lvlEditFlipH", QKeySequence(Qt::Key_H), [this] { SelectKey(Qt::Key_H, Qt::NoModifier); });
    local(edit, "Flip &Vertically", "lvlEditFlipV", QKeySequence(Qt::Key_V), [this] { SelectKey(Qt::Key_V, Qt::NoModifier); });

    viewMenu_ = menu("&View", "lvlView");
    local(viewMenu_, "Zoom &In", "lvlViewZoomIn", QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { ZoomIn(); });
    local(viewMenu_, "Zoom &Out", "lvlViewZoomOut", QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { ZoomOut(); });
    fit_ = local(viewMenu_, "&Fit", "lvlViewFit", QKeySequence(Qt::CTRL | Qt::Key_Slash), [this] { ZoomToFit(); });
    fit_->setCheckable(true);
    fit_->setChecked(true);
    local(viewMenu_, "&Actual Size", "lvlViewActual", QKeySequence(Qt::CTRL | Qt::Key_0), [this] { canvas_->SetZoom(100); fit_->setChecked(false); });
    // Ctrl+= is where + is without Shift on most keyboards.
    auto* equal = new QAction(this);
    equal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    connect(equal, &QAction::triggered, this, [this] { ZoomIn(); });
    addAction(equal);
    viewMenu_->addSeparator();
    QAction* grid = local(viewMenu_, "&Grid", "lvlViewGrid", {}, [] {});
    grid->setCheckable(true);
    grid->setChecked(doc_.ShowGrid);
    QAction* lamps = local(viewMenu_, "La&mps", "lvlViewLamps", {}, [] {});
    lamps->setCheckable(true);
    lamps->setChecked(doc_.ShowLamps);
    const auto viewChanged = [this, grid, lamps] {
        doc_.ShowGrid = grid->isChecked();
        doc_.ShowLamps = lamps->isChecked();
        canvas_->SetGridAndLamps(doc_.ShowGrid, doc_.ShowLamps);
    };
    connect(grid, &QAction::toggled, this, viewChanged);
    connect(lamps, &QAction::toggled, this, viewChanged);
    connect(canvas_, &LevelCanvas::ViewOptionsChanged, this, [this, grid, lamps] {
        const QSignalBlocker g(grid), l(lamps);
        grid->setChecked(canvas_->ShowGrid());
        lamps->setChecked(canvas_->ShowLamps());
    });
    QAction* problems = local(viewMenu_, "Show &Problems", "lvlViewProblems", {}, [] {});
    problems->setCheckable(true);
    problems->setChecked(true);
    connect(problems, &QAction::toggled, this, [this](bool on) { Findings()->ShowProblems()->setChecked(on); });
    connect(this, &LevelWindow::LevelShown, this, [this, problems] { Findings()->ShowProblems()->setChecked(problems->isChecked()); });
    viewMenu_->addSeparator();
    local(viewMenu_, "&New Window", "lvlViewNewWindow", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
          [this] { OpenNewLevelWindow(doc_, Level(), this); });
    viewMenu_->addSeparator();
    viewMenu_->addAction(toolBar_->toggleViewAction());
    viewMenu_->addAction(panelDock_->toggleViewAction());
    toolBar_->toggleViewAction()->setText(QStringLiteral("&Tools"));
    panelDock_->toggleViewAction()->setText(QStringLiteral("L&evel Panel"));

    levelMenu_ = menu("&Level", "lvlLevel");
    local(levelMenu_, "&Save Level as PNG…", "lvlLevelSavePng", {}, [this] { SaveLevelPng(); });
    AddCommandsOf(levelMenu_, MenuId::Level);
    levelMenu_->addSeparator();
    AddCommand(levelMenu_, CommandId::TestPlayLevel);

    QMenu* help = menu("&Help", "lvlHelp");
    AddCommandsOf(help, MenuId::Help);
}

void LevelWindow::BuildCellMenu()
{
    cellMenu_ = new QMenu(this);
    cellMenu_->setObjectName(QStringLiteral("lvlCellMenu"));
    StoreTypedWhenOpened(cellMenu_);
    const auto toolAt = [this](Qt::Key key) -> LevelTool* {
        for (const auto& tool : canvas_->Tools())
            if (tool->Key() == key)
                return tool.get();
        return nullptr;
    };
    // Each is one click of its tool at the cell, as the keyboard's Space.
    const auto clickWith = [this, toolAt](Qt::Key key, Qt::MouseButton button) {
        if (LevelTool* tool = toolAt(key)) {
            canvas_->ChooseTool(tool);
            canvas_->ClickAtCursor(button);
        }
    };
    auto* start = cellMenu_->addAction(QStringLiteral("Put the &Start Here"));
    start->setObjectName(QStringLiteral("lvlCellStart"));
    connect(start, &QAction::triggered, this, [clickWith] { clickWith(Qt::Key_A, Qt::LeftButton); });
    auto* add = cellMenu_->addAction(QStringLiteral("&Add a Monster Here"));
    add->setObjectName(QStringLiteral("lvlCellAddMonster"));
    connect(add, &QAction::triggered, this, [clickWith] { clickWith(Qt::Key_O, Qt::LeftButton); });
    auto* remove = cellMenu_->addAction(QStringLiteral("&Remove the Monster Here"));
    remove->setObjectName(QStringLiteral("lvlCellRemoveMonster"));
    connect(remove, &QAction::triggered, this, [clickWith] { clickWith(Qt::Key_O, Qt::RightButton); });
    cellMenu_->addSeparator();
    auto* copy = cellMenu_->addAction(QStringLiteral("&Copy"));
    copy->setObjectName(QStringLiteral("lvlCellCopy"));
    // The selection when the cell is in it, else the cell alone: the menu
    // was opened on this cell.
    connect(copy, &QAction::triggered, this, [this, toolAt, clickWith] {
        const auto* select = dynamic_cast<const SelectTool*>(toolAt(Qt::Key_S));
        const CellPos at = canvas_->Cursor().value_or(CellPos{0, 0});
        const std::optional<CellRect> chosen = select ? select->Selection() : std::nullopt;
        if (!chosen || at.X < chosen->Left || at.X > chosen->Right || at.Y < chosen->Top || at.Y > chosen->Bottom)
            clickWith(Qt::Key_S, Qt::LeftButton);
        SelectKey(Qt::Key_C, Qt::ControlModifier);
    });
    // Put down at once with its top-left corner on the cell, one step, as a
    // paste that follows the cursor is when it is clicked.
    auto* paste = cellMenu_->addAction(QStringLiteral("&Paste Here"));
    paste->setObjectName(QStringLiteral("lvlCellPaste"));
    connect(paste, &QAction::triggered, this, [this, toolAt] {
        SelectKey(Qt::Key_V, Qt::ControlModifier);
        if (const auto* select = dynamic_cast<const SelectTool*>(toolAt(Qt::Key_S)); select && select->PasteArea())
            canvas_->ClickAtCursor(Qt::LeftButton);
    });
    AddCommandsOf(cellMenu_, MenuId::Cell);
    // The menu key may come as a key and as a context menu event both.
    connect(canvas_, &LevelCanvas::CellMenuRequested, this, [this](CellPos, QPoint global) {
        if (!cellMenu_->isVisible())
            cellMenu_->popup(global);
    });
}

void LevelWindow::SelectKey(int key, Qt::KeyboardModifiers mods)
{
    // Copy, cut, delete and the flips work on the Select tool's cells; from
    // another tool they choose it first, as Select All and Paste do.
    for (const auto& tool : canvas_->Tools())
        if (tool->Key() == Qt::Key_S)
            canvas_->ChooseTool(tool.get());
    canvas_->ToolKeyFromMenu(key, mods);
}

FindingsPanel* LevelWindow::Findings() const { return panel_->Findings(); }

void LevelWindow::ShowLevel(int level)
{
    if (level < 0 || level >= LevelCount || level == Level())
        return;
    CommitTyped();
    site_.SetLevel(level);
    canvas_->ShowOtherLevel();
    BuildPanel();
    ShowTitle();
    emit LevelShown(level);
}

void LevelWindow::FollowDocument(const DocumentChange& change)
{
    // A monster is chosen by its place in the list, which another list may
    // give to another monster.
    if (change.replaced || change.removedCount || change.insertedCount)
        canvas_->Context().selectedMonster.reset();
    canvas_->Follow(change);
    panel_->Follow();
    // Once the step the change belongs to has closed (a click's stroke
    // closes at the release).
    QTimer::singleShot(0, this, &LevelWindow::ShowTitle);
}

void LevelWindow::ShowTitle()
{
    const QString file =
        doc_.FileName.isEmpty() ? QStringLiteral("untitled") : QFileInfo(doc_.FileName).fileName();
    const QString title = QStringLiteral("Level %1 — %2[*]").arg(Level()).arg(file);
    if (windowTitle() != title)
        setWindowTitle(title);
    // A stroke's step is kept when it closes; it counts as soon as it opens.
    setWindowModified(doc_.IsModified() || doc_.History().IsOpen());
}

void LevelWindow::ShowStatus(const QString& text) { statusBar()->showMessage(text); }

void LevelWindow::CommitTyped() { panel_->CommitTyped(); }

void LevelWindow::ZoomToFit()
{
    canvas_->SetFitting(true);
    canvas_->FitTo(scroll_->maximumViewportSize());
    fit_->setChecked(true);
}

void LevelWindow::StepZoomAround(int steps)
{
    // Around the cell cursor when it shows, else the view's middle.
    const QSize viewSize = scroll_->viewport()->size();
    QPoint inView(viewSize.width() / 2, viewSize.height() / 2);
    if (const std::optional<CellPos> cell = canvas_->Cursor())
        inView = canvas_->mapToParent(canvas_->CellBounds(*cell).center());
    const QPoint onCanvas = canvas_->mapFromParent(inView);
    const QPointF fraction(double(onCanvas.x()) / canvas_->width(), double(onCanvas.y()) / canvas_->height());
    canvas_->StepZoom(steps);
    KeepInView(fraction, inView);
}

void LevelWindow::KeepInView(QPointF fraction, QPoint inView)
{
    fit_->setChecked(canvas_->Fitting());
    // The canvas has its new size; the scroll bars follow once the view has
    // laid it out.
    scroll_->widget()->resize(canvas_->size());
    QCoreApplication::sendPostedEvents(scroll_, QEvent::LayoutRequest);
    const int x = int(fraction.x() * canvas_->width()) - inView.x();
    const int y = int(fraction.y() * canvas_->height()) - inView.y();
    scroll_->horizontalScrollBar()->setValue(x);
    scroll_->verticalScrollBar()->setValue(y);
}

void LevelWindow::SaveLevelPng()
{
    CommitTyped();
    const QString folder = doc_.FileName.isEmpty() ? QDir::currentPath() : QFileInfo(doc_.FileName).absolutePath();
    const QString offered = QDir(folder).filePath(QStringLiteral("level-%1.png").arg(Level()));
    const std::optional<QString> out =
        ChooseFileAfresh(this, true, "Save level as PNG…", "PNG image (*.png)|*.png", ".png", offered);
    if (!out)
        return;
    if (Status saved = SavePng(canvas_->LevelPicture(1), *out, "Can't save picture"); saved.failed())
        ShowMessage(this, saved.message());
}

void LevelWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The dock opens at its minimum (a third of the screen at the most),
    // not at the panel's full width at a large font.
    resizeDocks({panelDock_}, {panelScroll_->minimumWidth()}, Qt::Horizontal);
}

void LevelWindow::closeEvent(QCloseEvent* event)
{
    CommitTyped();
    QMainWindow::closeEvent(event);
}

} // namespace korvane
