/*
 * The Levels dock of the level window: one thumbnail per level of the game, each the level as
 * played (the patch's resources over the chosen game's), with its number and password, the letters
 * of the kinds the patch replaces, an optional "≠" and its count of findings. LevelThumbnails
 * keeps each level's picture and data; after a document change Follow redraws only the levels
 * Update returns, then Relabel rewrites every text and tip and Refill applies the "only the
 * patch's levels" filter. The menu, context-menu and drag commands copy, swap, move, revert or
 * take levels through the document's level operations, and Done reports a failed one. While
 * comparing, DifferenceOverlay marks on the canvas the cells where the level differs from the
 * game.
 */
#include "ui/level/levelspanel.h"

#include "document/document.h"
#include "document/message.h"
#include "document/savefile.h"
#include "render/levelpicture_qt.h"
#include "render/packsheet.h"
#include "rom/levelops.h"
#include "ui/check/levelcheckwindow.h"
#include "ui/common/platform.h"
#include "ui/common/romofrun.h"
#include "ui/level/levelcanvas.h"
#include "ui/level/levelpanel.h"
#include "ui/level/levelwindow.h"
#include "ui/main/rompick.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

// The letter the panel shows for each kind the patch replaces, in the kinds'
// order.
constexpr PerLevelKind<char> KindLetter = OneForEachLevelKind<char>({
    {LevelLayout, 'L'},
    {LevelPassword, 'P'},
    {StartingPosition, 'S'},
    {LevelTimes, 'T'},
    {MusicSelection, 'N'},
    {LevelMonsters, 'M'},
});

// The ROM image chosen for this run, or an empty span when there is none; it is passed to the
// thumbnails and to every level operation.
std::span<const std::uint8_t> GameImage()
{
    const RomOfRun& rom = RomOfRun::Instance();
    return rom.Has() ? std::span<const std::uint8_t>(rom.Image()) : std::span<const std::uint8_t>();
}

// One of the game's levels, asked for through the scriptable dialogs.
std::optional<int> AskLevel(QWidget* parent, const QString& title, const QString& label, int suggested)
{
    // Only 0 to LevelCount - 1 can be entered, starting at `suggested`; callers do nothing when
    // the result is empty.
    return AskNumber(parent, NumberRequest{title, label, suggested, 0, LevelCount - 1});
}

// copy() gives the QImage its own pixels before the pixmap is made from it.
QPixmap PixmapOf(const LevelImage& image) { return QPixmap::fromImage(AsQImage(image).copy()); }

// The comparison's marks over the canvas: a child drawn after the canvas, so
// that the canvas stays the level's picture pixel for pixel beneath it.
class DifferenceOverlay : public QWidget {
public:
    // A child of the canvas, so it is drawn over it and goes with it; it reads the comparison from
    // the panel and the shown level from the window.
    DifferenceOverlay(LevelCanvas& canvas, const LevelsPanel& panel, const LevelWindow& window)
        : QWidget(&canvas), canvas_(canvas), panel_(panel), window_(window)
    {
        // Clicks and drags pass through to the canvas and its tools.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // Watching the canvas lets the overlay follow every resize of it.
        canvas.installEventFilter(this);
        setGeometry(canvas.rect());
        // Hidden unless comparing: a shown child would repaint the whole
        // canvas under it at every change.
        hide();
    }

protected:
    // Keeps the overlay covering the whole canvas; returning false lets the canvas still handle
    // every event itself.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            setGeometry(canvas_.rect());
        return false;
    }
    // Draws a small triangle in the top right corner of each cell that differs from the game.
    // Cells are indices x + LayoutSide * y: the cell at x = 3, y = 2 is 3 + 2 * LayoutSide, and i
    // % LayoutSide and i / LayoutSide give 3 and 2 back.
    void paintEvent(QPaintEvent*) override
    {
        const LevelThumbnails& t = panel_.Thumbnails();
        if (!t.Comparing())
            return;
        const LevelThumbnails::Entry& e = t.At(window_.Level());
        // A copy of the layout's differing cells, so that the start's and monsters' places can be
        // added to it.
        std::vector<int> cells = e.differences.cells;
        // The start and the monsters are not layout cells: where they are is read from the level's
        // played data.
        const LevelMarks marks = MarksForData(e.played.data);
        const auto add = [&cells](int x, int y) {
            // A place outside the layout is dropped rather than marked.
            if (x >= 0 && x < LayoutSide && y >= 0 && y < LayoutSide)
                cells.push_back(x + LayoutSide * y);
        };
        if (e.differences.start && marks.start)
            add(marks.start->x, marks.start->y);
        if (e.differences.monsters)
            for (const MonsterMark& m : marks.monsters)
                add(m.x, m.y);
        QPainter painter(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(DifferenceColour));
        for (int i : cells) {
            const QRect r = canvas_.CellBounds(CellPos{i % LayoutSide, i / LayoutSide});
            // A third of the cell's width, at least 2 pixels: a 24-pixel cell gets an 8-pixel
            // triangle, a 5-pixel cell gets 2 rather than 1.
            const int side = std::max(r.width() / 3, 2);
            // QRect's topRight lies on the cell's last column, so one more pixel puts the corner
            // on its right edge; the triangle runs left along the top and down along the right
            // side.
            const QPoint corner = r.topRight() + QPoint(1, 0);
            painter.drawPolygon(QPolygon({corner, corner - QPoint(side, 0), corner + QPoint(0, side)}));
        }
    }

private:
    LevelCanvas& canvas_;
    const LevelsPanel& panel_;
    const LevelWindow& window_;
};

} // namespace

// The items are made before anything is drawn, and the thumbnails are given the game and patch
// before ShowRow and Relabel read them.
LevelsPanel::LevelsPanel(Document& document, LevelWindow& window)
    : QDockWidget(QStringLiteral("Levels"), &window), doc_(document), window_(window)
{
    setObjectName(QStringLiteral("levelsPanel"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    patchOnly_ = new QCheckBox(QStringLiteral("Only the patch's levels"), body);
    patchOnly_->setObjectName(QStringLiteral("levelsPatchOnly"));
    layout->addWidget(patchOnly_);
    auto* gameRow = new QHBoxLayout;
    game_ = new QLabel(body);
    game_->setObjectName(QStringLiteral("levelsGame"));
    game_->setWordWrap(true);
    auto* choose = new QPushButton(QStringLiteral("Show the game's levels from…"), body);
    choose->setObjectName(QStringLiteral("levelsChooseGame"));
    gameRow->addWidget(choose);
    layout->addLayout(gameRow);
    layout->addWidget(game_);

    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("levelsList"));
    list_->setViewMode(QListView::IconMode);
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    list_->setWrapping(true);
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Each icon is the layout at CellPixels per cell.
    const int side = LayoutSide * LevelThumbnails::CellPixels;
    list_->setIconSize(QSize(side, side));
    const QFontMetrics metrics(list_->font());
    // Wide enough for the icon or for a line like "MMMMMM 99", whichever is wider, and tall enough
    // for the icon and the three text lines TextOf writes.
    list_->setGridSize(QSize(std::max(side + 16, metrics.horizontalAdvance(QStringLiteral("MMMMMM 99")) + 8),
                             side + 3 * metrics.height() + 10));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The viewport's mouse events go through eventFilter, where a drag between thumbnails is
    // handled.
    list_->viewport()->installEventFilter(this);
    // Room for at least two columns of thumbnails, the list's frame and a scroll bar.
    list_->setMinimumWidth(list_->gridSize().width() * 2 + 2 * list_->frameWidth() +
                           style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    layout->addWidget(list_, 1);
    setWidget(body);

    for (int level = 0; level < LevelCount; ++level) {
        auto* item = new QListWidgetItem(list_);
        // Each item carries its level number, so a hidden item never shifts which level a row
        // stands for.
        item->setData(Qt::UserRole, level);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        items_.push_back(item);
    }
    thumbnails_.SetGame(GameImage(), doc_.Patch());
    for (int level = 0; level < LevelCount; ++level)
        ShowRow(level);
    FollowGame();
    Relabel();
    Refill();
    // The list starts on the level the window shows.
    list_->setCurrentItem(items_[static_cast<std::size_t>(window_.Level())]);

    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A click with Shift or Ctrl only changes the selection; a plain click goes to the level.
        if (QApplication::keyboardModifiers() == Qt::NoModifier)
            GoToLevel(item->data(Qt::UserRole).toInt());
    });
    // Activation (a double click or Enter) goes to the level whatever the modifiers.
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { GoToLevel(item->data(Qt::UserRole).toInt()); });
    connect(list_, &QWidget::customContextMenuRequested, this, &LevelsPanel::ContextMenu);
    connect(patchOnly_, &QCheckBox::toggled, this, &LevelsPanel::Refill);
    connect(choose, &QPushButton::clicked, this, &LevelsPanel::ChooseGame);
    connect(&doc_, &Document::Changed, this, &LevelsPanel::Follow);
    // Another ROM changes the game data under every level, so all thumbnails are redrawn, not only
    // those a change names.
    connect(&RomOfRun::Instance(), &RomOfRun::Changed, this, [this] {
        thumbnails_.SetGame(GameImage(), doc_.Patch());
        for (int level = 0; level < LevelCount; ++level)
            ShowRow(level);
        FollowGame();
        Relabel();
        // The canvas, the status bar and the values show the game's data
        // for what the patch lacks: another image, other data.
        window_.Canvas()->Refresh();
        if (window_.Panel())
            window_.Panel()->Follow();
    });
    connect(&window_, &LevelWindow::LevelShown, this, [this](int level) {
        // Set only when it differs, so following the window does not set the current item again.
        if (list_->currentItem() != items_[static_cast<std::size_t>(level)])
            list_->setCurrentItem(items_[static_cast<std::size_t>(level)]);
        list_->scrollToItem(items_[static_cast<std::size_t>(level)]);
    });

    compare_ = new QAction(QStringLiteral("&Compare with the Game"), this);
    compare_->setObjectName(QStringLiteral("actCompareWithGame"));
    compare_->setCheckable(true);
    // Owned by the canvas as its child; the panel keeps only the pointer in the lambdas below.
    auto* overlay = new DifferenceOverlay(*window_.Canvas(), *this, window_);
    // Switching comparison on or off recomputes the thumbnails' differences, so every row and text
    // is redone and the overlay shown or hidden with it.
    connect(compare_, &QAction::toggled, this, [this, overlay](bool on) {
        thumbnails_.SetCompare(on, doc_.Patch());
        for (int level = 0; level < LevelCount; ++level)
            ShowRow(level);
        Relabel();
        overlay->setVisible(on);
        overlay->update();
    });
    // Hidden while not comparing, so the overlay is repainted only while it shows.
    const auto repaint = [this, overlay] {
        if (thumbnails_.Comparing())
            overlay->update();
    };
    // With the overlay as context these connections end when it is destroyed.
    connect(&doc_, &Document::Changed, overlay, repaint);
    connect(&window_, &LevelWindow::LevelShown, overlay, repaint);
}

// -1 where the list has no such row.
int LevelsPanel::LevelOfRow(int row) const
{
    const QListWidgetItem* item = list_->item(row);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

// Sorted ascending whatever the order of selection, so Move gets the levels in order and front()
// is the lowest.
std::vector<int> LevelsPanel::SelectedLevels() const
{
    std::vector<int> levels;
    for (const QListWidgetItem* item : list_->selectedItems())
        levels.push_back(item->data(Qt::UserRole).toInt());
    std::sort(levels.begin(), levels.end());
    return levels;
}

void LevelsPanel::ShowRow(int level)
{
    // Only the icon: its text and tip are Relabel's.
    items_[static_cast<std::size_t>(level)]->setIcon(QIcon(PixmapOf(thumbnails_.At(level).image)));
}

// Three lines: "number  password", the letters of the kinds the patch replaces (or a dash) with "
// ≠" when comparing shows a difference, then the findings or nothing. A level 7 replacing layout
// and times, with two findings, reads "7  <password>\nLT\n2 findings". The password is the played
// one, the game's where the patch has none.
QString LevelsPanel::TextOf(int level) const
{
    const LevelThumbnails::Entry& e = thumbnails_.At(level);
    QString kinds;
    for (std::uint8_t kind : LevelKinds)
        if (e.own[kind])
            kinds += QLatin1Char(KindLetter[kind]);
    QString text = QStringLiteral("%1  %2").arg(level).arg(QString::fromStdString(PasswordText(e.played.data[LevelPassword])));
    text += QLatin1Char('\n') + (kinds.isEmpty() ? QStringLiteral("–") : kinds);
    if (thumbnails_.Comparing() && e.differences.Any())
        text += QStringLiteral(" ≠");
    text += QLatin1Char('\n');
    // findings_ must have been counted by Relabel before this runs.
    if (const int n = findings_[static_cast<std::size_t>(level)])
        text += n == 1 ? QStringLiteral("1 finding") : QStringLiteral("%1 findings").arg(n);
    return text;
}

void LevelsPanel::Relabel()
{
    // The counts come from checking the whole patch each time; a finding outside 0 to LevelCount -
    // 1 counts for no level.
    findings_.fill(0);
    for (const LevelFinding& f : CheckOpenPatch(doc_.Patch()))
        if (f.level >= 0 && f.level < LevelCount)
            ++findings_[static_cast<std::size_t>(f.level)];
    // Indexed by the same k as byKind.
    static const char* const kindNames[] = {"layout", "password", "start", "times", "music", "monsters"};
    for (int level = 0; level < LevelCount; ++level) {
        QListWidgetItem* item = items_[static_cast<std::size_t>(level)];
        const QString text = TextOf(level);
        // Compared first, so an unchanged item is left alone.
        if (item->text() != text)
            item->setText(text);
        const LevelThumbnails::Entry& e = thumbnails_.At(level);
        QStringList own, game;
        for (std::size_t k = 0; k < LevelKindCount; ++k) {
            // A kind the patch has is listed as replaced; one it lacks but the game gave is listed
            // as the game's; with no ROM such a kind is in neither list.
            if (e.own.byKind[k])
                own << QString::fromLatin1(kindNames[k]);
            else if (e.played.fromGame.byKind[k])
                game << QString::fromLatin1(kindNames[k]);
        }
        QString tip = QStringLiteral("Level %1").arg(level);
        tip += own.isEmpty() ? QStringLiteral("\nThe patch replaces nothing of it.")
                             : QStringLiteral("\nThe patch replaces: ") + own.join(QStringLiteral(", "));
        if (!game.isEmpty())
            tip += QStringLiteral("\nFrom the game: ") + game.join(QStringLiteral(", "));
        if (item->toolTip() != tip)
            item->setToolTip(tip);
    }
}

// With the box checked, a level the patch has no resource of is hidden; unchecked, every level
// shows.
void LevelsPanel::Refill()
{
    const bool only = patchOnly_->isChecked();
    for (int level = 0; level < LevelCount; ++level) {
        const LevelResources& own = thumbnails_.At(level).own;
        // A non-zero entry of byKind means the patch has that kind for the level.
        const bool ours = std::any_of(own.byKind.begin(), own.byKind.end(), [](int n) { return n != 0; });
        items_[static_cast<std::size_t>(level)]->setHidden(only && !ours);
    }
}

void LevelsPanel::FollowGame()
{
    const RomOfRun& rom = RomOfRun::Instance();
    game_->setText(rom.Has() ? QStringLiteral("Levels the patch lacks are the game's, from %1.")
                                   .arg(QFileInfo(rom.Path()).fileName())
                             : QStringLiteral("Levels the patch lacks show only what it has."));
}

// Only the levels Update returns get a new icon, but every text is redone, since the findings
// depend on the whole patch; Refill runs only while filtering, as a level may gain its first or
// lose its last own kind.
void LevelsPanel::Follow(const DocumentChange& change)
{
    for (int level : thumbnails_.Update(doc_.Patch(), change))
        ShowRow(level);
    Relabel();
    if (patchOnly_->isChecked())
        Refill();
}

// Recomputes every level from the patch and `game` and compares it with what the panel keeps:
// resources, played data, differences while comparing, and the start of the text. The levels in
// `pictures` also have their pictures and shown icons compared. Returns the first disagreement
// described, or an empty string when all agree.
QString LevelsPanel::Mismatch(const GameLevels& game, std::span<const int> pictures) const
{
    const Patch& patch = doc_.Patch();
    for (int level = 0; level < LevelCount; ++level) {
        const LevelThumbnails::Entry& e = thumbnails_.At(level);
        const LevelData& theGame = game[static_cast<std::size_t>(level)];
        const LevelResources own = FindLevelResources(patch, level);
        const PlayedLevel played = LevelOver(patch, own, theGame);
        if (!(own == e.own) || played.data != e.played.data || played.fromGame != e.played.fromGame)
            return QStringLiteral("level %1: the thumbnail was drawn from other data than the level's").arg(level);
        if (thumbnails_.Comparing() && CompareLevels(played.data, theGame).cells != e.differences.cells)
            return QStringLiteral("level %1: the differences kept are not the level's").arg(level);
        const QListWidgetItem* item = items_[static_cast<std::size_t>(level)];
        const QString password = QString::fromStdString(PasswordText(played.data[LevelPassword]));
        if (!item->text().startsWith(QStringLiteral("%1  %2").arg(level).arg(password)))
            return QStringLiteral("level %1: the text is \"%2\"").arg(level).arg(item->text());
    }
    for (int level : pictures) {
        const auto& theGame = game[static_cast<std::size_t>(level)];
        const LevelImage expected =
            thumbnails_.Expected(LevelOver(patch, FindLevelResources(patch, level), theGame), theGame);
        if (expected != thumbnails_.At(level).image)
            return QStringLiteral("level %1: the thumbnail kept is not the level's picture").arg(level);
        // The icon's pixmap at the thumbnail's size, converted to 32-bit RGB before the pixel
        // comparison.
        const QImage shown = items_[static_cast<std::size_t>(level)]
                                 ->icon()
                                 .pixmap(expected.width, expected.height)
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        if (shown != AsQImage(expected))
            return QStringLiteral("level %1: the list shows another picture").arg(level);
    }
    return {};
}

// --- commands ------------------------------------------------------------------

void LevelsPanel::GoToLevel(int level)
{
    // The window shows the level; its LevelShown then moves the list's current item.
    window_.ShowLevel(level);
}

// Wraps around the ends and skips hidden levels.
void LevelsPanel::StepLevel(int by)
{
    // Through the levels the panel shows, so that "only the patch's levels"
    // steps from one of them to the next.
    int level = window_.Level();
    for (int k = 0; k < LevelCount; ++k) {
        // Adding LevelCount keeps the sum non-negative for a step back: from level 0, by = -1
        // gives LevelCount - 1. If every other level is hidden, LevelCount steps of one come back
        // to the level it started on.
        level = (level + by + LevelCount) % LevelCount;
        if (!items_[static_cast<std::size_t>(level)]->isHidden())
            break;
    }
    GoToLevel(level);
}

void LevelsPanel::AskGoToLevel()
{
    if (const std::optional<int> level = AskLevel(&window_, QStringLiteral("Go to Level"),
                                                  QStringLiteral("&Level (0 to 45):"), window_.Level()))
        GoToLevel(*level);
}

// Shows a failed status's message over the window and says whether it succeeded.
bool LevelsPanel::Done(const Status& status)
{
    if (status.failed())
        ShowMessage(&window_, status.message());
    return !status.failed();
}

// Selects `count` levels from `first`, stopping at the last level.
void LevelsPanel::Select(int first, int count)
{
    list_->clearSelection();
    for (int level = first; level < first + count && level < LevelCount; ++level)
        items_[static_cast<std::size_t>(level)]->setSelected(true);
}

// Copy, revert and take ignore the result; Swap and Move return it so that a drag reselects only
// after a change.
void LevelsPanel::CopyTo(int from, int to) { Done(CopyLevel(doc_, from, to, GameImage())); }
bool LevelsPanel::Swap(int a, int b) { return Done(SwapLevels(doc_, a, b, GameImage())); }
bool LevelsPanel::Move(std::vector<int> levels, int to)
{
    return Done(MoveLevels(doc_, std::move(levels), to, GameImage()));
}
void LevelsPanel::Revert(int level) { Done(RevertLevel(doc_, level)); }
void LevelsPanel::Take(int level) { Done(TakeLevel(doc_, level, GameImage())); }

void LevelsPanel::ChooseGame()
{
    // Remembered as the ROM of this run, whose change redraws the panel.
    ChooseRomImage(&window_, QStringLiteral("Show the game's levels from…"));
}

void LevelsPanel::SavePackOverview()
{
    QString offered;
    if (!doc_.FileName.isEmpty()) {
        const QFileInfo patch(doc_.FileName);
        // The offered name sits beside the patch file as "<name>-pack.png"; an unnamed document
        // offers none.
        offered = patch.dir().filePath(patch.completeBaseName() + QStringLiteral("-pack.png"));
    }
    const std::optional<QString> out = ChooseFileAfresh(&window_, true, QStringLiteral("Save Pack Overview as PNG…"),
                                                        QStringLiteral("PNG image (*.png)|*.png"),
                                                        QStringLiteral(".png"), offered);
    if (!out)
        return;
    const PackSheet sheet =
        RenderPackSheet(PackLevels(doc_.Patch(), GameImage(), patchOnly_->isChecked(), thumbnails_.Comparing()));
    const auto png = EncodePng(sheet);
    // A failure to encode or to write the PNG ends as one message.
    const Status saved = png ? WriteFileSafely(*out, *png, "The picture could not be written.", "Can't save picture")
                             : Status(Message{"The picture could not be made.", "Can't save picture", Icon::Error});
    if (saved.failed())
        ShowMessage(&window_, saved.message());
}

void LevelsPanel::ContextMenu(const QPoint& at)
{
    QListWidgetItem* item = list_->itemAt(at);
    if (!item)
        return;
    const int level = item->data(Qt::UserRole).toInt();
    // Right-clicking outside the selection moves the current item there first, before the
    // selection is read for the menu.
    if (!item->isSelected())
        list_->setCurrentItem(item);
    const std::vector<int> selected = SelectedLevels();
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Show Level %1").arg(level), this, [this, level] { GoToLevel(level); });
    menu.addSeparator();
    const auto ask = [this](const QString& title, const QString& label, int suggested) {
        return AskLevel(&window_, title, label, suggested);
    };
    menu.addAction(QStringLiteral("&Copy Level %1 to…").arg(level), this, [this, level, ask] {
        if (auto to = ask(QStringLiteral("Copy Level"), QStringLiteral("Copy level %1 to &level:").arg(level), level))
            CopyTo(level, *to);
    });
    menu.addAction(QStringLiteral("S&wap Level %1 with…").arg(level), this, [this, level, ask] {
        if (auto to = ask(QStringLiteral("Swap Levels"), QStringLiteral("Swap level %1 with &level:").arg(level), level))
            Swap(level, *to);
    });
    // Moving is offered only with more than one level selected.
    if (selected.size() > 1)
        menu.addAction(QStringLiteral("&Move %1 Levels to…").arg(selected.size()), this, [this, selected, ask] {
            if (auto to = ask(QStringLiteral("Move Levels"), QStringLiteral("Move the levels to start at &level:"),
                              selected.front()))
                Move(selected, *to);
        });
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Revert Level %1 to the Game").arg(level), this, [this, level] { Revert(level); });
    // Taking from the game needs a ROM for this run.
    menu.addAction(QStringLiteral("&Take Level %1 from the Game").arg(level), this, [this, level] { Take(level); })
        ->setEnabled(RomOfRun::Instance().Has());
    // The menu runs modally here; the actions are run before it returns.
    menu.exec(list_->viewport()->mapToGlobal(at));
}

// A thumbnail dragged onto another: the level (or the selected levels)
// moves there, or with Ctrl the two swap. Handled on the press and release
// rather than by Qt's item drag, which would move the list's rows.
bool LevelsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != list_->viewport())
        return QDockWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QListWidgetItem* item = list_->itemAt(e->position().toPoint());
        // Only a left press on a thumbnail can start a drag; anything else leaves -1, so moves and
        // releases pass to the list.
        pressedLevel_ = e->button() == Qt::LeftButton && item ? item->data(Qt::UserRole).toInt() : -1;
        pressedAt_ = e->position().toPoint();
    } else if (event->type() == QEvent::MouseMove && pressedLevel_ >= 0) {
        // A drag from a thumbnail is the panel's: the list's own would select
        // by a rubber band, whose band stayed drawn once the release was
        // taken here.
        return true;
    } else if (event->type() == QEvent::MouseButtonRelease && pressedLevel_ >= 0) {
        const auto* e = static_cast<QMouseEvent*>(event);
        const int from = pressedLevel_;
        pressedLevel_ = -1;
        // A move shorter than the start-drag distance is a click, left to the list.
        if ((e->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
            return false;
        const QListWidgetItem* onto = list_->itemAt(e->position().toPoint());
        // A release between thumbnails, or on the pressed one, changes nothing.
        if (!onto)
            return false;
        const int to = onto->data(Qt::UserRole).toInt();
        if (to == from)
            return false;
        // What was dragged ends selected where it went: the Ctrl of a swap
        // had toggled the pressed thumbnail into the selection too.
        if (e->modifiers() & Qt::ControlModifier) {
            if (Swap(from, to))
                Select(to, 1);
        } else {
            std::vector<int> moving = SelectedLevels();
            // Dragging a thumbnail outside the selection moves that one alone.
            if (std::find(moving.begin(), moving.end(), from) == moving.end())
                moving = {from};
            const int count = static_cast<int>(moving.size());
            // The block starts early enough to fit: moving three levels onto the last level,
            // LevelCount - 1, starts them at LevelCount - 3.
            const int start = std::min(to, LevelCount - count);
            if (Move(std::move(moving), start))
                Select(start, count);
        }
        // The release is used up, so the list neither selects nor activates anything on it.
        return true;
    }
    return false;
}

// --- into the window -------------------------------------------------------------

LevelsPanel* InstallLevelsPanel(LevelWindow& window, Document& document)
{
    // The panel is a dock of the window on its left side.
    auto* panel = new LevelsPanel(document, window);
    window.AddDock(panel, Qt::LeftDockWidgetArea);
    // On a screen too narrow for the maze beside both panels (a large font on
    // a small screen) the levels panel starts hidden, once the window has
    // its size: View brings it back.
    QTimer::singleShot(0, panel, [panel, &window] {
        // Room for the maze at 8 pixels a cell, the least that still reads.
        constexpr int LeastMaze = LayoutSide * 8;
        // Nothing to do when the canvas's viewport already has room for the maze in both
        // directions.
        if (window.CanvasView()->viewport()->width() >= LeastMaze
            && window.CanvasView()->viewport()->height() >= LeastMaze)
            return;
        panel->hide();
        // Lets the hidden dock give its room to the canvas before the window is measured.
        QApplication::processEvents();
        if (const QScreen* screen = window.screen()) {
            const QRect area = screen->availableGeometry();
            // The width of the window's frame borders, outside its client area.
            const int frame = window.frameGeometry().width() - window.width();
            // Narrows the window to the screen's available width where it was wider.
            window.resize(std::min(window.width(), area.width() - frame), window.height());
        }
        QApplication::processEvents();
        // After the sizes settle, the maze is zoomed to fit the room it now has.
        window.ZoomToFit();
    });

    QMenu* level = window.LevelMenu();
    // Adds a named action with its keys, live anywhere in the window, run with the window as the
    // connection's context.
    const auto add = [&window](QMenu* menu, const QString& text, const char* name, QKeySequence keys,
                               std::function<void()> run) {
        auto* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, &window, std::move(run));
        return action;
    };
    add(level, QStringLiteral("&Next Level"), "actNextLevel", QKeySequence(Qt::CTRL | Qt::Key_PageDown),
        [panel] { panel->StepLevel(1); });
    add(level, QStringLiteral("&Previous Level"), "actPreviousLevel", QKeySequence(Qt::CTRL | Qt::Key_PageUp),
        [panel] { panel->StepLevel(-1); });
    add(level, QStringLiteral("&Go to Level…"), "actGoToLevel", QKeySequence(Qt::CTRL | Qt::Key_G),
        [panel] { panel->AskGoToLevel(); });
    level->addSeparator();
    const auto ask = [&window](const QString& title, const QString& label) {
        return AskLevel(&window, title, label, window.Level());
    };
    // The copy, swap, revert and take actions work on the level the window shows when they run.
    add(level, QStringLiteral("&Copy Level to…"), "actCopyLevel", {}, [panel, &window, ask] {
        if (auto to = ask(QStringLiteral("Copy Level"), QStringLiteral("Copy level %1 to &level:").arg(window.Level())))
            panel->CopyTo(window.Level(), *to);
    });
    add(level, QStringLiteral("S&wap Levels…"), "actSwapLevels", {}, [panel, &window, ask] {
        if (auto to = ask(QStringLiteral("Swap Levels"), QStringLiteral("Swap level %1 with &level:").arg(window.Level())))
            panel->Swap(window.Level(), *to);
    });
    add(level, QStringLiteral("&Revert Level to the Game"), "actRevertLevel", {},
        [panel, &window] { panel->Revert(window.Level()); });
    QAction* take = add(level, QStringLiteral("&Take Level from the Game"), "actTakeLevel", {},
                        [panel, &window] { panel->Take(window.Level()); });
    // Taking from the game is enabled only while there is a ROM for this run, and follows its
    // changes.
    take->setEnabled(RomOfRun::Instance().Has());
    QObject::connect(&RomOfRun::Instance(), &RomOfRun::Changed, take,
                     [take] { take->setEnabled(RomOfRun::Instance().Has()); });
    level->addSeparator();
    add(level, QStringLiteral("Show the Game's Levels &from…"), "actChooseGame", {}, [panel] { panel->ChooseGame(); });
    add(level, QStringLiteral("Save Pack &Overview as PNG…"), "actSavePackPng", {},
        [panel] { panel->SavePackOverview(); });

    QMenu* view = window.ViewMenu();
    // The dock's own show and hide action, so View can bring back a panel that started hidden.
    QAction* toggle = panel->toggleViewAction();
    toggle->setText(QStringLiteral("&Levels Panel"));
    toggle->setObjectName(QStringLiteral("actLevelsPanel"));
    view->addAction(toggle);
    view->addAction(panel->CompareAction());
    return panel;
}

} // namespace korvane
