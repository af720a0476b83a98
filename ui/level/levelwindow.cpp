#include "ui/level/levelwindow.h"

#include "ui/level/findingspanel.h"
#include "ui/level/levelpanel.h"
#include "ui/level/levelspanel.h"
#include "ui/level/windowfit.h"
#include "ui/common/keyboard.h"
#include "ui/common/commands.h"
#include "ui/common/platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QShortcut>
#include <QStatusBar>
#include <algorithm>

namespace korvane {

namespace {

// Asks the window's layout for the panel's own width (and its scroll bar's,
// once that is shown for good), so that the panel gets the same room as
// without scrolling, while its height may be cut to the screen's.
class PanelScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    static int BarWidth(const QScrollArea* area)
    {
        return area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                   ? area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area)
                   : 0;
    }
    QSize sizeHint() const override
    {
        return widget() ? widget()->sizeHint() + QSize(BarWidth(this), 0) : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override
    {
        if (!widget())
            return QScrollArea::minimumSizeHint();
        return QSize(widget()->minimumSizeHint().width() + BarWidth(this), 0);
    }
};

} // namespace

LevelWindow::LevelWindow(Document& document, int level, QWidget* parent)
    : QMainWindow(parent), doc_(document), level_(level), site_(document, level)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("levelWindow%1").arg(level));
    setWindowTitle(QStringLiteral("Level %1").arg(level));
    setProperty(CommandsWindowProperty, true);

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    scroll_ = new QScrollArea(central);
    scroll_->setAlignment(Qt::AlignCenter);
    canvas_ = new LevelCanvas(site_);
    canvas_->SetGridAndLamps(doc_.ShowGrid, doc_.ShowLamps);
    scroll_->setWidget(canvas_);
    layout->addWidget(scroll_, 1);
    panel_ = new LevelPanel(doc_, site_, *canvas_, central);
    panel_->setObjectName(QStringLiteral("levelPanel"));
    // The panel scrolls up and down when a large font on a small screen
    // makes it taller than the screen, so that its last rows stay in reach.
    auto* panelScroll = new PanelScrollArea(central);
    panelScroll->setObjectName(QStringLiteral("levelPanelScroll"));
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setWidgetResizable(true);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelScroll->setWidget(panel_);
    layout->addWidget(panelScroll, 0);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("levelStatus"));

    connect(canvas_, &LevelCanvas::StatusChanged, this, &LevelWindow::ShowStatus);
    connect(canvas_, &LevelCanvas::Refused, this, [this](const QString& text) { statusBar()->showMessage(text, 5000); });
    connect(canvas_, &LevelCanvas::ZoomChanged, panel_, &LevelPanel::ShowZoom);
    connect(panel_, &LevelPanel::CellChosen, this, [this](CellPos cell) {
        canvas_->SetCursor(cell);
        scroll_->ensureVisible(canvas_->CellBounds(cell).center().x(), canvas_->CellBounds(cell).center().y());
        canvas_->setFocus();
    });
    connect(&doc_, &Document::Changed, this, &LevelWindow::FollowDocument);

    const auto zoomKey = [this](QKeySequence keys, std::function<void()> act) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, std::move(act));
    };
    zoomKey(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { canvas_->StepZoom(1); });
    zoomKey(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { canvas_->StepZoom(1); });
    zoomKey(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { canvas_->StepZoom(-1); });
    zoomKey(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { canvas_->SetZoom(100); });
    zoomKey(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });

    canvas_->SetZoom(FittingZoom());
    panel_->ShowZoom(canvas_->Zoom());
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
    // A drag cut off by the window closing keeps what it did as its step.
    site_.CloseStep();
}

FindingsPanel* LevelWindow::Findings() const { return panel_->Findings(); }

void LevelWindow::FollowDocument(const DocumentChange& change)
{
    // A monster is chosen by its place in the list, which another list may
    // give to another monster.
    if (change.replaced || change.removedCount || change.insertedCount)
        canvas_->Context().selectedMonster.reset();
    canvas_->Follow(change);
    panel_->Follow();
}

void LevelWindow::ShowStatus(const QString& text) { statusBar()->showMessage(text); }

void LevelWindow::CommitTyped() { panel_->CommitTyped(); }

int LevelWindow::FittingZoom() const
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return 100;
    return FitLevelWindow(screen->availableGeometry(), std::nullopt, [this](int zoom) { return SizeAt(zoom); }).zoom;
}

QSize LevelWindow::SizeAt(int zoom) const
{
    // Measured from the layouts rather than the window's size hint: the
    // scroll area's hint is capped at a few dozen lines of text, which hid
    // half of the maze at large fonts.
    const QLayout* layout = centralWidget()->layout();
    const QMargins margins = layout->contentsMargins();
    // Two pixels to spare: at a fractional scale (QT_FONT_DPI=144 gives 1.5)
    // the window's size is rounded to whole screen pixels and may lose one,
    // and a maze one pixel wider than its view brings both scroll bars.
    const int side = PicturePixels * zoom / 100 + 2 * scroll_->frameWidth() + 2;
    const QSize panelSize = panel_->FullestSize();
    return {margins.left() + side + layout->spacing() + panelSize.width() + margins.right() + DocksWidth(),
            margins.top() + std::max(side, panelSize.height()) + margins.bottom() + statusBar()->sizeHint().height()};
}

void LevelWindow::ResizeWithin(int zoom, QSize room)
{
    QSize size = SizeAt(zoom);
    auto* panel = findChild<QScrollArea*>(QStringLiteral("levelPanelScroll"));
    if (size.height() > room.height()) {
        panel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        size.rwidth() += PanelScrollArea::BarWidth(panel);
    }
    // The window's layout measures the panel afresh too (see FullestPanel).
    panel->updateGeometry();
    // Only the height is cut: a narrower window would take the width from
    // the maze.
    resize(size.width(), std::min(size.height(), room.height()));
}

// --- the workspace's levels ----------------------------------------------------

void LevelWindow::ShowLevel(int level)
{
    if (level == level_ || level < 0 || level >= LevelCount)
        return;
    CommitTyped();
    site_.CloseStep();
    level_ = level;
    site_.SetLevel(level);
    setObjectName(QStringLiteral("levelWindow%1").arg(level));
    setWindowTitle(QStringLiteral("Level %1").arg(level));
    canvas_->Context().selectedMonster.reset();
    canvas_->Refresh();
    panel_->Findings()->SetLevel(level);
    panel_->Follow();
    emit LevelShown(level);
}

QMenu* LevelWindow::LevelMenu()
{
    if (!levelMenu_) {
        levelMenu_ = menuBar()->addMenu(QStringLiteral("&Level"));
        StoreTypedWhenOpened(levelMenu_);
    }
    return levelMenu_;
}

QMenu* LevelWindow::ViewMenu()
{
    if (!viewMenu_) {
        viewMenu_ = menuBar()->addMenu(QStringLiteral("&View"));
        StoreTypedWhenOpened(viewMenu_);
    }
    return viewMenu_;
}

void LevelWindow::AddDock(QDockWidget* dock, Qt::DockWidgetArea area) { addDockWidget(area, dock); }

int LevelWindow::DocksWidth() const
{
    int width = 0;
    for (const QDockWidget* dock : findChildren<QDockWidget*>())
        if (!dock->isHidden() && !dock->isFloating() && dockWidgetArea(const_cast<QDockWidget*>(dock)) != Qt::TopDockWidgetArea)
            width += dock->minimumSizeHint().width() + style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
    return width;
}

void LevelWindow::closeEvent(QCloseEvent* event)
{
    CommitTyped();
    QMainWindow::closeEvent(event);
}

} // namespace korvane
