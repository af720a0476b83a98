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

int CellIndex(int x, int y) { return x + LayoutSide * y; }

bool InMaze(int x, int y) { return x >= 0 && y >= 0 && x < LayoutSide && y < LayoutSide; }

} // namespace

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
    setFixedSize(sizeHint());
}

LevelCanvas::~LevelCanvas()
{
    if (tool_ && pressed_ != Qt::NoButton)
        tool_->Cancel();
}

QSize LevelCanvas::sizeHint() const
{
    const int side = PicturePixels * zoom_ / 100;
    return {side, side};
}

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
    options_.scale = PictureScale();
    picture_ = RenderLayout(state_.cells, state_.marks, options_);
    update();
}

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
    const bool startSame = was.start.has_value() == is.start.has_value()
                           && (!was.start || (was.start->x == is.start->x && was.start->y == is.start->y
                                              && was.start->direction == is.start->direction));
    if (!startSame) {
        if (was.start)
            markCell(was.start->x, was.start->y);
        if (is.start)
            markCell(is.start->x, is.start->y);
    }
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
    state_ = std::move(now);
    RedrawChanged(changed);
}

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

void LevelCanvas::RedrawChanged(const std::bitset<LayoutCells>& changed)
{
    if (changed.none())
        return;

    if (static_cast<int>(changed.count()) > CellByCellLimit || zoom_ < 100) {
        // At 50 % the picture is shown scaled down, so a cell is no longer a
        // whole block of screen pixels; one full redraw keeps it simple.
        if (zoom_ < 100) {
            RedrawCells(picture_, state_.cells, state_.marks, options_, CellArea{});
            update();
        } else {
            Redraw();
        }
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
    if (std::find(std::begin(Zooms), std::end(Zooms), percent) == std::end(Zooms) || percent == zoom_)
        return;
    zoom_ = percent;
    setFixedSize(sizeHint());
    Redraw();
    emit ZoomChanged(zoom_);
}

void LevelCanvas::StepZoom(int steps)
{
    const auto* at = std::find(std::begin(Zooms), std::end(Zooms), zoom_);
    const auto index = std::clamp<std::ptrdiff_t>((at - std::begin(Zooms)) + steps, 0, std::size(Zooms) - 1);
    SetZoom(Zooms[index]);
}

void LevelCanvas::SetGridAndLamps(bool grid, bool lamps)
{
    if (grid == options_.grid && lamps == options_.lamps)
        return;
    options_.grid = grid;
    options_.lamps = lamps;
    Redraw();
}

void LevelCanvas::ChooseTool(LevelTool* tool)
{
    if (!tool || tool == tool_)
        return;
    if (pressed_ != Qt::NoButton) {
        tool_->Cancel();
        pressed_ = Qt::NoButton;
    }
    tool_->Leave();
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
    if (point.x() < 0 || point.y() < 0)
        return std::nullopt;
    const int side = PicturePixels * zoom_ / 100;
    const int x = point.x() * LayoutSide / side, y = point.y() * LayoutSide / side;
    if (!InMaze(x, y))
        return std::nullopt;
    return CellPos{x, y};
}

QRect LevelCanvas::CellBounds(CellPos cell) const
{
    const int side = PicturePixels * zoom_ / 100;
    const int left = cell.X * side / LayoutSide, top = cell.Y * side / LayoutSide;
    return QRect(left, top, (cell.X + 1) * side / LayoutSide - left, (cell.Y + 1) * side / LayoutSide - top);
}

void LevelCanvas::SetCursor(CellPos cell)
{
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
    if (cursor_ && cursorShown_)
        update(CellBounds(*cursor_));
    cursorShown_ = false;
}

void LevelCanvas::Describe(CellPos cell)
{
    const QString text = QString::fromStdString(DescribeCell(site_.LevelPatch(), site_.Resources(), cell.X, cell.Y));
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
    if (zoom_ < 100) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), image);
    } else {
        const QRect r = event->rect().intersected(image.rect());
        painter.drawImage(r, image, r);
    }
    PaintProblems(painter);
    tool_->PaintOverlay(painter, CellPixels());
    if (cursor_ && cursorShown_) {
        const QRect cell = CellBounds(*cursor_);
        const int width = std::max(1, cell.width() / 8);
        painter.setPen(QPen(CursorColour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(cell).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
    }
}

void LevelCanvas::SetProblemCells(std::vector<CellPos> cells)
{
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
        pen.setDashPattern({2.0, 1.0});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(cell).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
    }
}

void LevelCanvas::PressAt(CellPos cell, Qt::MouseButton button)
{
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
    if (!context_.refusal.isEmpty()) {
        const QString text = context_.refusal;
        context_.refusal.clear();
        emit Refused(text);
    }
}

void LevelCanvas::mousePressEvent(QMouseEvent* event)
{
    const std::optional<CellPos> cell = CellAt(event->position().toPoint());
    if (!cell || pressed_ != Qt::NoButton
        || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton))
        return;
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
    HideCursor();
    if (!cell)
        return;
    cursor_ = cell; // the keys go on from where the pointer was
    pointerOn_ = true;
    Describe(*cell);
    if (pressed_ != Qt::NoButton) {
        context_.modifiers = event->modifiers();
        tool_->Drag(*cell);
        AfterTool();
    } else if (tool_->Hover(*cell)) {
        update();
    }
}

void LevelCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != pressed_)
        return;
    const QPoint p = event->position().toPoint();
    const int last = PicturePixels * zoom_ / 100 - 1;
    // Released off the maze: the edge cell nearest the pointer ends the drag.
    const CellPos cell = *CellAt(QPoint(std::clamp(p.x(), 0, last), std::clamp(p.y(), 0, last)));
    pressed_ = Qt::NoButton;
    context_.modifiers = event->modifiers();
    tool_->Release(cell);
    AfterTool();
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
    const int delta = event->angleDelta().y();
    if (delta)
        StepZoom(delta > 0 ? 1 : -1);
    event->accept();
}

bool LevelCanvas::ToolKey(int key, Qt::KeyboardModifiers mods)
{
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

void LevelCanvas::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (ToolKey(key, mods))
        return;
    if (mods == Qt::NoModifier) {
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
        CellPos at = cursor_.value_or(CellPos{0, 0});
        switch (key) {
        case Qt::Key_Left: --at.X; break;
        case Qt::Key_Right: ++at.X; break;
        case Qt::Key_Up: --at.Y; break;
        case Qt::Key_Down: ++at.Y; break;
        case Qt::Key_Space:
            if (pressed_ == Qt::NoButton) {
                context_.modifiers = Qt::NoModifier;
                SetCursor(at);
                PressAt(at, Qt::LeftButton);
                tool_->Release(at);
                AfterTool();
            }
            return;
        default: QWidget::keyPressEvent(event); return;
        }
        // The first arrow shows the cursor where the pointer left it.
        if (!cursorShown_ && cursor_)
            at = *cursor_;
        at.X = std::clamp(at.X, 0, LayoutSide - 1);
        at.Y = std::clamp(at.Y, 0, LayoutSide - 1);
        SetCursor(at);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvane
