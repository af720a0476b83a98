/*
 * Keeps a snapshot of the level's cells and marks (state_) and a rendered picture of it
 * (picture_). ReadState fills the snapshot, Redraw renders the whole picture and RedrawChanged
 * renders only listed cells. Document changes arrive through Follow or Refresh, which compare the
 * new snapshot with the old. Mouse and key events go to the current tool through Press, Drag,
 * Release and Cancel, and AfterTool then passes on previews and refusals. pressed_ and keyDrag_
 * track a gesture under way, and DropGesture must end it before the tool or the level changes.
 */
#include "ui/level/levelcanvas.h"

#include "render/packsheet.h"
#include "rom/playedlevel.h"

#include "render/levelpicture_qt.h"
#include "ui/level/tools/filltool.h"
#include "ui/level/tools/linetool.h"
#include "ui/level/tools/monstertool.h"
#include "ui/level/tools/pentool.h"
#include "ui/level/tools/recttool.h"
#include "ui/level/tools/selecttool.h"
#include "ui/level/tools/starttool.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>
#include <algorithm>

namespace korvane {

namespace {

// Beyond this many changed cells one pass over the whole picture is cheaper
// than cell after cell.
constexpr int CellByCellLimit = 96;

// The cursor stands out on all five cell colours and the marks.
const QColor CursorColour(0x00, 0xC0, 0xFF);
// Problem outlines: unlike the cursor, the start (green) and the monsters
// (yellow, blue, grey), and clear on red walls as on black floor.
const QColor ProblemColour(0xFF, 0x40, 0xFF);

// Row-major index into the grid and the changed bitsets: cell (2, 1) is LayoutSide + 2.
int CellIndex(int x, int y) { return x + LayoutSide * y; }

bool InMaze(int x, int y) { return x >= 0 && y >= 0 && x < LayoutSide && y < LayoutSide; }

} // namespace

// The order of tools_ matters: keyPressEvent picks the first tool whose Key matches, and the first
// pushed becomes the current tool.
LevelCanvas::LevelCanvas(LevelSite& site, QWidget* parent) : QWidget(parent), site_(site)
{
    setObjectName(QStringLiteral("levelCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Every pixel is painted from the picture; nothing behind it need be cleared.
    setAttribute(Qt::WA_OpaquePaintEvent);
    context_.site = &site;
    tools_.push_back(std::make_unique<PenTool>(context_));
    tools_.push_back(std::make_unique<StartTool>(context_));
    tools_.push_back(std::make_unique<MonsterTool>(context_));
    tools_.push_back(std::make_unique<LineTool>(context_));
    tools_.push_back(std::make_unique<RectTool>(context_));
    tools_.push_back(std::make_unique<FillTool>(context_));
    tools_.push_back(std::make_unique<SelectTool>(context_));
    tool_ = tools_.front().get();
    state_ = ReadState();
    Redraw();
    // The widget is exactly the maze's side at the current zoom; SetCellPixels resizes it the same
    // way whenever the zoom changes.
    setFixedSize(sizeHint());
}

LevelCanvas::~LevelCanvas()
{
    // A press still held, from the mouse or a keyboard drag, is cancelled so that the tool does
    // not keep a half-done step when the canvas goes.
    if (tool_ && pressed_ != Qt::NoButton)
        tool_->Cancel();
}

QSize LevelCanvas::sizeHint() const
{
    const int side = LayoutSide * cellPixels_;
    return {side, side};
}

// With no layout resource the grid is all walls. When the game's image is known, the played level
// replaces both the cells and the marks read from the patch.
LevelCanvas::LevelState LevelCanvas::ReadState() const
{
    LevelState state;
    const Patch& patch = site_.LevelPatch();
    const LevelResources level = site_.Resources();
    if (level[LevelLayout])
        state.cells = ReadLayout(patch.Res(level[LevelLayout]));
    else
        state.cells.fill(WallCell); // what Add would bring, and what painting starts from
    state.marks = MarksForLevel(patch, site_.Level());
    // With the game's image, what the patch lacks shows as the game has it.
    if (const std::span<const std::uint8_t> game = site_.GameImage(); !game.empty()) {
        const PlayedLevel played = LevelAsPlayed(patch, site_.Level(), game);
        const std::vector<std::uint8_t> cells = PlayedCells(played.data);
        std::copy(cells.begin(), cells.end(), state.cells.begin());
        state.marks = MarksForData(played.data);
    }
    return state;
}

void LevelCanvas::Redraw()
{
    // The picture's scale is the whole ratio of cell pixels to PictureCellPixels, never below 1:
    // three times PictureCellPixels gives scale 3.
    options_.scale = std::max(1, cellPixels_ / PictureCellPixels);
    options_.cellPixels = cellPixels_;
    // Drawn over the kept picture when the size stays (a view setting): a
    // fresh one of a maximised canvas is megabytes to clear and fault in.
    // Every cell is drawn whole, so nothing of the old picture shows.
    const int side = LayoutSide * cellPixels_;
    // The kept picture is reused only if its side and its indexed mode (a non-empty indexed
    // buffer) both match; otherwise a fresh one is rendered.
    const bool indexed = cellPixels_ % PictureCellPixels == 0;
    if (picture_.width == side && picture_.height == side && indexed == !picture_.indexed.empty())
        RedrawCells(picture_, state_.cells, state_.marks, options_, CellArea{});
    else
        picture_ = RenderLayout(state_.cells, state_.marks, options_);
    update();
}

// Cancel only when a press is held; Leave always, so that hover previews are dropped as well.
void LevelCanvas::DropGesture()
{
    if (pressed_ != Qt::NoButton) {
        tool_->Cancel();
        pressed_ = Qt::NoButton;
    }
    keyDrag_ = false;
    shiftAnchor_.reset();
    tool_->Leave();
}

// The selected monster is an index into the old level's list, so it is cleared before the new
// level is read and drawn whole.
void LevelCanvas::ShowOtherLevel()
{
    DropGesture();
    context_.selectedMonster.reset();
    state_ = ReadState();
    Redraw();
    if (cursor_ && (cursorShown_ || pointerOn_))
        Describe(*cursor_);
}

// The new state is compared with the old cell by cell, and a changed start or monster list adds
// the cells of both the old and the new marks. Marks outside the maze are skipped by markCell.
void LevelCanvas::Refresh()
{
    LevelState now = ReadState();
    std::bitset<LayoutCells> changed;
    for (int i = 0; i < LayoutCells; ++i)
        if (now.cells[static_cast<std::size_t>(i)] != state_.cells[static_cast<std::size_t>(i)])
            changed.set(static_cast<std::size_t>(i));
    const auto markCell = [&](int x, int y) {
        if (InMaze(x, y))
            changed.set(static_cast<std::size_t>(CellIndex(x, y)));
    };
    const auto& was = state_.marks;
    const auto& is = now.marks;
    // Equal only if both lack a start, or both have one with the same x, y and direction.
    const bool startSame = was.start.has_value() == is.start.has_value()
                           && (!was.start || (was.start->x == is.start->x && was.start->y == is.start->y
                                              && was.start->direction == is.start->direction));
    if (!startSame) {
        if (was.start)
            markCell(was.start->x, was.start->y);
        if (is.start)
            markCell(is.start->x, is.start->y);
    }
    // The four-iterator std::equal also fails when the lists differ in length, so an added or
    // removed monster redraws every old and new monster cell.
    const bool monstersSame = std::equal(was.monsters.begin(), was.monsters.end(), is.monsters.begin(),
                                         is.monsters.end(), [](const MonsterMark& a, const MonsterMark& b) {
                                             return a.x == b.x && a.y == b.y && a.sizeShade == b.sizeShade;
                                         });
    if (!monstersSame) {
        for (const MonsterMark& m : was.monsters)
            markCell(m.x, m.y);
        for (const MonsterMark& m : is.monsters)
            markCell(m.x, m.y);
    }
    // state_ is replaced first because RedrawChanged draws from state_, not from `now`.
    state_ = std::move(now);
    RedrawChanged(changed);
}

// The fast path needs a change of this level's layout resource alone, flagged cellsOnly, with
// nothing replaced, inserted or removed. Only the listed cells are copied from the layout into
// state_ and redrawn; anything else goes through the full comparison in Refresh.
void LevelCanvas::Follow(const DocumentChange& change)
{
    const int layout = site_.Resources()[LevelLayout];
    const bool onlyCells = change.cellsOnly && layout && change.changed.size() == 1 && change.changed[0] == layout
                           && !change.replaced && !change.insertedCount && !change.removedCount;
    if (!onlyCells) {
        Refresh();
        return;
    }
    const CellGrid now = ReadLayout(site_.LevelPatch().Res(layout));
    std::bitset<LayoutCells> changed;
    for (const int i : change.cells) {
        const auto at = static_cast<std::size_t>(i);
        state_.cells[at] = now[at];
        changed.set(at);
    }
    RedrawChanged(changed);
}

// Each changed cell is redrawn into the picture and only its rectangle is repainted. Afterwards
// the status text is refreshed, since the cell under the cursor may have changed.
void LevelCanvas::RedrawChanged(const std::bitset<LayoutCells>& changed)
{
    if (changed.none())
        return;

    // Above the limit one Redraw replaces the per-cell loop: 100 changed cells take a single pass,
    // 96 take 96 single-cell draws.
    if (static_cast<int>(changed.count()) > CellByCellLimit) {
        Redraw();
    } else {
        for (int i = 0; i < LayoutCells; ++i) {
            if (!changed.test(static_cast<std::size_t>(i)))
                continue;
            const int x = i % LayoutSide, y = i / LayoutSide;
            RedrawCells(picture_, state_.cells, state_.marks, options_, CellArea{x, y, x, y});
            update(CellBounds({x, y}));
        }
    }
    if (cursor_ && (cursorShown_ || pointerOn_))
        Describe(*cursor_);
}

void LevelCanvas::SetZoom(int percent)
{
    fitting_ = false;
    // The +50 rounds to the nearest pixel count, and 100 percent gives exactly PictureCellPixels.
    SetCellPixels((percent * PictureCellPixels + 50) / 100);
}

void LevelCanvas::StepZoom(int steps)
{
    fitting_ = false;
    // The step is in pixels a cell, not in percent; SetCellPixels clamps the result.
    SetCellPixels(cellPixels_ + steps);
}

void LevelCanvas::SetCellPixels(int pixels)
{
    // An unchanged count returns early, so there is no resize, redraw or ZoomChanged.
    pixels = std::clamp(pixels, MinCellPixels, MaxCellPixels);
    if (pixels == cellPixels_)
        return;
    cellPixels_ = pixels;
    setFixedSize(sizeHint());
    Redraw();
    emit ZoomChanged(Zoom());
}

void LevelCanvas::SetFitting(bool on) { fitting_ = on; }

int LevelCanvas::FittingCellPixels(QSize room)
{
    // The smaller side of the room divided by LayoutSide, rounded down, so that the whole maze
    // fits both ways, then clamped to the zoom limits.
    return std::clamp(std::min(room.width(), room.height()) / LayoutSide, MinCellPixels, MaxCellPixels);
}

void LevelCanvas::FitTo(QSize room)
{
    // Has no effect once SetZoom or StepZoom has turned fitting off.
    if (fitting_)
        SetCellPixels(FittingCellPixels(room));
}

void LevelCanvas::SetGridAndLamps(bool grid, bool lamps)
{
    // Returning when nothing changed keeps the panel's checkbox handlers and ViewOptionsChanged
    // from redrawing again and again.
    if (grid == options_.grid && lamps == options_.lamps)
        return;
    options_.grid = grid;
    options_.lamps = lamps;
    Redraw();
    emit ViewOptionsChanged();
}

// Ignored while a press is held. It gives a full press and release with no modifiers at the
// cursor, or at (0, 0) when there is none.
void LevelCanvas::ClickAtCursor(Qt::MouseButton button)
{
    if (pressed_ != Qt::NoButton)
        return;
    const CellPos at = cursor_.value_or(CellPos{0, 0});
    context_.modifiers = Qt::NoModifier;
    SetCursor(at);
    PressAt(at, button);
    tool_->Release(at);
    AfterTool();
}

// Renders a fresh image from the snapshot with the view's grid and lamps but the given scale, and
// leaves picture_ untouched.
LevelImage LevelCanvas::LevelPicture(int scale) const
{
    PictureOptions options = options_;
    options.scale = scale;
    options.cellPixels = 0;
    return RenderLayout(state_.cells, state_.marks, options);
}

void LevelCanvas::ChooseTool(LevelTool* tool)
{
    // A null tool or the current one does nothing; otherwise DropGesture ends the old tool's
    // gesture before the switch.
    if (!tool || tool == tool_)
        return;
    DropGesture();
    tool_ = tool;
    update();
    emit ToolChosen(tool_);
}

void LevelCanvas::ChooseCellValue(std::uint8_t value)
{
    context_.cellValue = value;
    emit CellValueChosen(value);
}

std::optional<CellPos> LevelCanvas::CellAt(QPoint point) const
{
    // The check is needed because integer division truncates toward zero: without it a point a few
    // pixels left of or above the widget would map to column or row 0.
    if (point.x() < 0 || point.y() < 0)
        return std::nullopt;
    const int x = point.x() / cellPixels_, y = point.y() / cellPixels_;
    if (!InMaze(x, y))
        return std::nullopt;
    return CellPos{x, y};
}

QRect LevelCanvas::CellBounds(CellPos cell) const
{
    return QRect(cell.X * cellPixels_, cell.Y * cellPixels_, cellPixels_, cellPixels_);
}

void LevelCanvas::SetCursor(CellPos cell)
{
    // Off-maze cells are ignored. The old and new cursor cells are both repainted, and a true from
    // Hover means the tool's preview changed, so the whole widget repaints.
    if (!InMaze(cell.X, cell.Y))
        return;
    if (cursor_ && cursorShown_)
        update(CellBounds(*cursor_));
    cursor_ = cell;
    cursorShown_ = true;
    update(CellBounds(cell));
    Describe(cell);
    if (tool_->Hover(cell))
        update();
}

void LevelCanvas::HideCursor()
{
    // cursor_ is kept, so the next arrow key goes on from this cell.
    if (cursor_ && cursorShown_)
        update(CellBounds(*cursor_));
    cursorShown_ = false;
}

void LevelCanvas::Describe(CellPos cell)
{
    const QString text = QString::fromStdString(
        DescribePlayedCell(site_.LevelPatch(), site_.Level(), site_.GameImage(), cell.X, cell.Y));
    // StatusChanged is emitted only when the text differs.
    if (text == status_)
        return;
    status_ = text;
    emit StatusChanged(status_);
}

QImage LevelCanvas::Shown() { return grab().toImage().convertToFormat(QImage::Format_RGB32); }

void LevelCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QImage image = AsQImage(picture_);
    // Only the dirty rectangle, clipped to the picture, is copied; problem outlines, the tool
    // overlay and the cursor then go on top in that order.
    const QRect r = event->rect().intersected(image.rect());
    painter.drawImage(r, image, r);
    PaintProblems(painter);
    tool_->PaintOverlay(painter, CellPixels());
    if (cursor_ && cursorShown_) {
        const QRect cell = CellBounds(*cursor_);
        // The pen is an eighth of a cell wide, at least 1 pixel, and the rectangle is inset by
        // half a pen so the stroke stays within the cell.
        const int width = std::max(1, cell.width() / 8);
        painter.setPen(QPen(CursorColour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(cell).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
    }
}

void LevelCanvas::SetProblemCells(std::vector<CellPos> cells)
{
    // Both the old and the new outlined cells are repainted, so outlines that were removed are
    // cleared.
    if (cells == problems_)
        return;
    for (const CellPos& c : problems_)
        update(CellBounds(c));
    problems_ = std::move(cells);
    for (const CellPos& c : problems_)
        update(CellBounds(c));
}

void LevelCanvas::PaintProblems(QPainter& painter) const
{
    // Inside the cell's own bounds, so that redrawing a cell redraws its
    // outline, and a dashed line so that the cell's colour shows through.
    for (const CellPos& c : problems_) {
        const QRect cell = CellBounds(c);
        const int width = std::max(1, cell.width() / 8);
        QPen pen(ProblemColour, width, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths are in pen widths: two on, one off.
        pen.setDashPattern({2.0, 1.0});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(cell).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
    }
}

void LevelCanvas::PressAt(CellPos cell, Qt::MouseButton button)
{
    // The selection is compared before and after the press so that MonsterSelected fires only when
    // the tool changed it.
    const std::optional<int> selected = context_.selectedMonster;
    tool_->Press(cell, button);
    AfterTool();
    if (context_.selectedMonster != selected)
        emit MonsterSelected(context_.selectedMonster);
}

void LevelCanvas::AfterTool()
{
    // What the tool changed the document told, and the canvas followed.
    if (tool_->Previews())
        update();
    // The refusal is copied and cleared before the signal, so a handler that runs a tool again
    // cannot emit it a second time.
    if (!context_.refusal.isEmpty()) {
        const QString text = context_.refusal;
        context_.refusal.clear();
        emit Refused(text);
    }
}

void LevelCanvas::mousePressEvent(QMouseEvent* event)
{
    if (keyDrag_)
        EndKeyDrag(false); // the mouse takes over from a keyboard drag
    const std::optional<CellPos> cell = CellAt(event->position().toPoint());
    // Presses off the maze, a second button while one is held, and buttons other than left and
    // right are all ignored.
    if (!cell || pressed_ != Qt::NoButton
        || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton))
        return;
    if (event->button() == Qt::RightButton && event->modifiers().testFlag(Qt::ControlModifier))
        return; // the cell's menu

    pressed_ = event->button();
    context_.modifiers = event->modifiers();
    cursor_ = cell;
    pointerOn_ = true;
    // Named before the tool acts: what the action changes is named again by
    // Refresh, and a refusal stays in the status bar.
    Describe(*cell);
    PressAt(*cell, pressed_);
}

void LevelCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<CellPos> cell = CellAt(event->position().toPoint());
    // Any pointer movement hides the keyboard cursor; a drag only goes to the tool for a mouse
    // press, since a keyboard drag follows the arrows.
    HideCursor();
    if (!cell)
        return;
    cursor_ = cell; // the keys go on from where the pointer was
    pointerOn_ = true;
    Describe(*cell);
    if (pressed_ != Qt::NoButton && !keyDrag_) {
        context_.modifiers = event->modifiers();
        tool_->Drag(*cell);
        AfterTool();
    } else if (tool_->Hover(*cell)) {
        update();
    }
}

void LevelCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the release of the button that started the press counts, and none during a keyboard
    // drag.
    if (event->button() != pressed_ || keyDrag_)
        return;
    const QPoint p = event->position().toPoint();
    const int last = LayoutSide * cellPixels_ - 1;
    // Released off the maze: the edge cell nearest the pointer ends the drag.
    const CellPos cell = *CellAt(QPoint(std::clamp(p.x(), 0, last), std::clamp(p.y(), 0, last)));
    pressed_ = Qt::NoButton;
    context_.modifiers = event->modifiers();
    tool_->Release(cell);
    AfterTool();
}

void LevelCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // A mouse request without Ctrl does nothing, because the right button belongs to the tools; a
    // keyboard request opens the menu at the cursor.
    if (event->reason() == QContextMenuEvent::Mouse) {
        if (!event->modifiers().testFlag(Qt::ControlModifier))
            return;
        if (const std::optional<CellPos> cell = CellAt(event->pos())) {
            SetCursor(*cell);
            emit CellMenuRequested(*cell, event->globalPos());
        }
        return;
    }
    RequestCellMenuAtCursor();
}

void LevelCanvas::RequestCellMenuAtCursor()
{
    const CellPos at = cursor_.value_or(CellPos{0, 0});
    SetCursor(at);
    emit CellMenuRequested(at, mapToGlobal(CellBounds(at).center()));
}

void LevelCanvas::leaveEvent(QEvent*)
{
    pointerOn_ = false;
    if (!cursorShown_ && !status_.isEmpty()) {
        status_.clear();
        emit StatusChanged(status_);
    }
}

void LevelCanvas::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    // One zoom step per event whatever the size of the delta. The fraction and parent point are
    // taken before StepZoom resizes the widget.
    const int delta = event->angleDelta().y();
    if (delta) {
        const QPointF at = event->position();
        const QPointF fraction(at.x() / width(), at.y() / height());
        const QPoint inParent = mapToParent(at.toPoint());
        StepZoom(delta > 0 ? 1 : -1);
        emit ZoomedAround(fraction, inParent);
    }
    event->accept();
}

bool LevelCanvas::ToolKey(int key, Qt::KeyboardModifiers mods)
{
    // Refused while a press is held. Ctrl+A and Ctrl+V first switch to the tool whose key is S,
    // and ChooseTool drops any gesture.
    if (pressed_ != Qt::NoButton)
        return false;
    // Select all and paste work from any tool: they choose Select first.
    if (mods == Qt::ControlModifier && (key == Qt::Key_A || key == Qt::Key_V)) {
        for (const auto& tool : tools_)
            if (tool->Key() == Qt::Key_S)
                ChooseTool(tool.get());
    }
    if (!tool_->KeyPress(key, mods, cursor_))
        return false;
    AfterTool();
    return true;
}

void LevelCanvas::EndKeyDrag(bool finish)
{
    if (!keyDrag_)
        return;
    keyDrag_ = false;
    pressed_ = Qt::NoButton;
    context_.modifiers = Qt::NoModifier;
    // Finishing releases at the cursor (or at (0, 0)); otherwise the tool's step is cancelled.
    if (finish)
        tool_->Release(cursor_.value_or(CellPos{0, 0}));
    else
        tool_->Cancel();
    AfterTool();
    update();
}

bool LevelCanvas::DrawKey(int key, Qt::KeyboardModifiers mods)
{
    // Return and Enter act as Space.
    const bool space = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (keyDrag_) {
        if (space && mods == Qt::NoModifier) {
            EndKeyDrag(true);
            return true;
        }
        if (key == Qt::Key_Escape) {
            EndKeyDrag(false);
            return true;
        }
        return false; // the arrows move the cursor, which drags
    }
    // A keyboard drag starts only for tools that allow it and only when no button is held. It
    // poses as a left-button press, so mouse events with any button are ignored until it ends.
    if (space && mods == Qt::NoModifier && pressed_ == Qt::NoButton && tool_->KeyboardDrags()) {
        const CellPos at = cursor_.value_or(CellPos{0, 0});
        SetCursor(at);
        keyDrag_ = true;
        pressed_ = Qt::LeftButton;
        context_.modifiers = Qt::NoModifier;
        PressAt(at, Qt::LeftButton);
        update();
        return true;
    }
    return false;
}

void LevelCanvas::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is removed so keypad arrows and digits count as unmodified keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // The desktop turns the menu key into a context menu on some platforms
    // only, and Shift+F10 on none of ours.
    if ((key == Qt::Key_Menu && mods == Qt::NoModifier) || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        EndKeyDrag(true);
        RequestCellMenuAtCursor();
        return;
    }
    if (DrawKey(key, mods))
        return;
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Any other key finishes a keyboard drag first, as a command does.
    if (keyDrag_ && !arrow && mods != Qt::NoModifier)
        EndKeyDrag(true);
    if (!keyDrag_ && ToolKey(key, mods))
        return;
    // Anything but Shift+arrow forgets the anchor, so the next Shift+arrow run starts at the
    // cursor.
    if (!arrow || mods != Qt::ShiftModifier)
        shiftAnchor_.reset();
    // Shift+arrows are taken only for tools that drag by keyboard and outside a keyboard drag;
    // other modified arrows fall through.
    if (arrow && (mods == Qt::NoModifier || (mods == Qt::ShiftModifier && tool_->KeyboardDrags() && !keyDrag_))) {
        CellPos at = cursor_.value_or(CellPos{0, 0});
        // The first arrow shows the cursor where the pointer left it.
        if (cursorShown_ || !cursor_) {
            switch (key) {
            case Qt::Key_Left: --at.X; break;
            case Qt::Key_Right: ++at.X; break;
            case Qt::Key_Up: --at.Y; break;
            default: ++at.Y; break;
            }
        }
        at.X = std::clamp(at.X, 0, LayoutSide - 1);
        at.Y = std::clamp(at.Y, 0, LayoutSide - 1);
        if (mods == Qt::ShiftModifier) {
            // Shift+arrows: a selection (or shape) from where the cursor
            // stood to where it goes, finished at once.
            const CellPos from = shiftAnchor_.value_or(cursor_.value_or(at));
            shiftAnchor_ = from;
            SetCursor(at);
            context_.modifiers = Qt::NoModifier;
            // Only the tool whose key is S acts; for other tools Shift+arrows just move the
            // cursor.
            if (tool_->Key() == Qt::Key_S) {
                tool_->Press(from, Qt::LeftButton);
                tool_->Drag(at);
                tool_->Release(at);
                AfterTool();
                update();
            }
            return;
        }
        SetCursor(at);
        if (keyDrag_) {
            tool_->Drag(at);
            AfterTool();
            update();
        }
        return;
    }
    // During a keyboard drag the remaining keys go to the base class, not to tool or value
    // choices.
    if (keyDrag_) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (mods == Qt::NoModifier) {
        // The digit keys map to their value: Key_3 minus Key_0 is 3.
        if (key >= Qt::Key_1 && key <= Qt::Key_5) {
            ChooseCellValue(static_cast<std::uint8_t>(key - Qt::Key_0));
            return;
        }
        for (const auto& tool : tools_) {
            if (tool->Key() == key) {
                ChooseTool(tool.get());
                return;
            }
        }
        // Reached only when DrawKey did not take Space, that is, when the tool does not drag by
        // keyboard or a press is held (then ClickAtCursor returns at once).
        if (key == Qt::Key_Space) {
            ClickAtCursor(Qt::LeftButton);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvane
