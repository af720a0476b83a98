#include "ui/editors/layouteditor.h"

#include "document/charset.h"
#include "document/history.h"
#include "document/numtext.h"
#include "document/resourceops.h"
#include "render/levelpicture_qt.h"
#include "ui/common/windows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Colours are written as 0xBBGGRR. Cells, grid and lamps are drawn by the
// level picture (render/levelpicture.h), so the editor and a saved picture
// never disagree.
constexpr std::uint32_t SurfaceBackground = 0x0000FF;
const std::string StrokeName = "Paint";

struct ToolButton {
    int value;
    const char* caption;
    int left;
    const char* tip;
};
constexpr ToolButton Tools[] = {
    {1, "&Wall", 3120, "Wall (red): a solid square that blocks the way. Paints with the left button."},
    {3, "&Door", 3840, "Door (olive): a door in the maze. Paints with the left button."},
    {4, "E&xit", 4560, "Exit (white): the way out of the level. Paints with the left button."},
    {5, "&MWall", 5280, "Moving wall (maroon): a wall that moves. Paints with the left button."},
};

// Black or white, whichever reads better on the fill: black on red, olive and
// white, white on maroon (by the contrast ratio of their luminances).
QColor CaptionColourOn(const QColor& fill)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance = 0.2126 * channel(fill.redF()) + 0.7152 * channel(fill.greenF())
                             + 0.0722 * channel(fill.blueF());
    return (luminance + 0.05) / 0.05 >= 1.05 / (luminance + 0.05) ? Qt::black : Qt::white;
}

// A tool option drawn as a push button filled with the colour it paints. It
// is drawn by hand: a style sheet's frame alone left the chosen tool hard to
// tell from the others, and kept the bright colours while the editor was
// disabled. The chosen tool sits in a black and white ring with a bold
// caption; a disabled button is greyed.
class ToolPushButton : public QPushButton {
public:
    ToolPushButton(const QString& caption, const QColor& fill, QWidget* parent)
        : QPushButton(caption, parent), fill_(fill)
    {
        setCheckable(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor grey = palette().color(QPalette::Disabled, QPalette::Window);
        const QColor greyText = palette().color(QPalette::Disabled, QPalette::WindowText);
        const bool on = isChecked();
        const QRect r = rect();
        // Disabled, the colour is two parts window grey to one part its own.
        const auto greyed = [&grey](int own, int window) { return (own + 2 * window) / 3; };
        const QColor fill = isEnabled() ? fill_
                                        : QColor(greyed(fill_.red(), grey.red()), greyed(fill_.green(), grey.green()),
                                                 greyed(fill_.blue(), grey.blue()));
        // Bands filled rather than lines drawn, so that the ring stays whole
        // at fractional screen scales.
        if (on) {
            p.fillRect(r, isEnabled() ? QColor(Qt::black) : greyText);
            p.fillRect(r.adjusted(2, 2, -2, -2), isEnabled() ? QColor(Qt::white) : grey);
            p.fillRect(r.adjusted(4, 4, -4, -4), fill);
        } else {
            // A raised bevel, as an unpressed button has.
            p.fillRect(r, QColor(0, 0, 0, 160));
            p.fillRect(r.adjusted(0, 0, -1, -1), QColor(255, 255, 255, 180));
            p.fillRect(r.adjusted(1, 1, -1, -1), fill);
        }
        QFont f = font();
        f.setBold(on);
        p.setFont(f);
        p.setPen(isEnabled() ? CaptionColourOn(fill_) : greyText);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
        if (hasFocus()) {
            p.setPen(QPen(CaptionColourOn(fill_), 1, Qt::DotLine));
            p.drawRect(rect().adjusted(5, 5, -6, -6));
        }
    }
    QSize sizeHint() const override
    {
        QFont f = font();
        f.setBold(true);
        const QFontMetrics fm(f);
        return {fm.horizontalAdvance(QString(text()).remove(QLatin1Char('&'))) + 12, fm.height() + 10};
    }

private:
    QColor fill_;
};

} // namespace

// --- the surface ----------------------------------------------------------

LayoutSurface::LayoutSurface(LayoutEditor* owner) : QWidget(owner), owner_(owner)
{
    // Every pixel is painted by the paint handler, from the background up.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button still update the position label.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void LayoutSurface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    owner_->picLayout_Paint(painter, event->rect());
}

static int PixelOf(qreal coordinate) { return static_cast<int>(std::floor(coordinate)); }

void LayoutSurface::mousePressEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    owner_->picLayout_MouseDown(event->button(), PixelOf(p.x()), PixelOf(p.y()));
}

void LayoutSurface::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    owner_->picLayout_MouseMove(event->buttons(), PixelOf(p.x()), PixelOf(p.y()));
}

void LayoutSurface::mouseReleaseEvent(QMouseEvent* event) { owner_->picLayout_MouseUp(event->buttons()); }

// --- the window -----------------------------------------------------------

LayoutEditor::LayoutEditor(Document& doc, QWidget* parent) : IndexBoxEditor(doc, parent)
{
    SetFixedTwips(6030, 6990);

    CreateIndexBox(720, 180);

    lblPos_ = new QLabel(this);
    lblPos_->setObjectName("lblPos");
    Place(lblPos_, 1320, 180, 495, 255);
    SetWidestText(lblPos_, QStringLiteral("23, 23"));

    lblTool_ = new QLabel(QStringLiteral("Tool:"), this);
    lblTool_->setObjectName("lblTool");
    lblTool_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(lblTool_, 2640, 180, 375, 255);

    optTool_ = new QButtonGroup(this);
    optTool_->setExclusive(true);
    QPushButton* toolButtons[std::size(Tools)];
    for (std::size_t i = 0; i < std::size(Tools); ++i) {
        const ToolButton& t = Tools[i];
        auto* b = new ToolPushButton(QString::fromLatin1(t.caption), LayoutCellColour(static_cast<std::uint8_t>(t.value)), this);
        b->setObjectName(QStringLiteral("optTool(%1)").arg(t.value));
        b->setToolTip(QString::fromLatin1(t.tip));
        Place(b, t.left, 120, 615, 375);
        optTool_->addButton(b, t.value);
        toolButtons[i] = b;
    }
    // "Wall" is shown selected from the start, but the tool itself stays 0
    // until the first activation, so select it before the handler is attached.
    toolButtons[0]->setChecked(true);

    lblShift_ = new QLabel(QStringLiteral("Shift:"), this);
    lblShift_->setObjectName("lblShift");
    Place(lblShift_, 120, 660, 375, 255);

    const char* shiftCaptions[4] = {"L&eft", "&Right", "&Up", "Dow&n"};
    const char* shiftTips[4] = {
        "Moves the whole layout one square left; the right column becomes walls.",
        "Moves the whole layout one square right; the left column becomes walls.",
        "Moves the whole layout one square up; the bottom row becomes walls.",
        "Moves the whole layout one square down; the top row becomes walls."};
    for (int i = 0; i < 4; ++i) {
        cmdShift_[i] = new QPushButton(QString::fromLatin1(shiftCaptions[i]), this);
        cmdShift_[i]->setObjectName(QStringLiteral("cmdShift(%1)").arg(i));
        cmdShift_[i]->setAutoDefault(false);
        cmdShift_[i]->setToolTip(QString::fromLatin1(shiftTips[i]));
        Place(cmdShift_[i], 600 + 720 * i, 600, 615, 375);
        connect(cmdShift_[i], &QPushButton::clicked, this, [this, i] { ShiftCells(i); });
    }

    chkGrid_ = new QCheckBox(QStringLiteral("&Grid"), this);
    chkGrid_->setObjectName("chkGrid");
    Place(chkGrid_, 4320, 660, 615, 255);

    chkLights_ = new QCheckBox(QStringLiteral("&Lamps"), this);
    chkLights_->setObjectName("chkLights");
    Place(chkLights_, 5040, 660, 855, 255);

    // Cells are 16 pixels whatever the font or the screen: the surface keeps
    // its size, inside a scroll area that shows all of it where the screen
    // has room and scrolls where it has not (FitToArea).
    scrLayout_ = new QScrollArea(this);
    scrLayout_->setObjectName("scrLayout");
    scrLayout_->setFrameShape(QFrame::NoFrame);
    scrLayout_->setFocusPolicy(Qt::NoFocus);
    picLayout_ = new LayoutSurface(this);
    picLayout_->setObjectName("picLayout");
    picLayout_->setFixedSize(SurfacePixels, SurfacePixels);
    scrLayout_->setWidget(picLayout_);
    Place(scrLayout_, 120, 1080, 5760, 5760);
    KeepPixelSize(scrLayout_, QSize(SurfacePixels, SurfacePixels));

    setTabOrder(txtIndex, chkGrid_);
    setTabOrder(chkGrid_, chkLights_);
    QWidget* previous = chkLights_;
    for (QPushButton* b : toolButtons) {
        setTabOrder(previous, b);
        previous = b;
    }
    for (QPushButton* b : cmdShift_) {
        setTabOrder(previous, b);
        previous = b;
    }
    setTabOrder(previous, picLayout_);

    connect(optTool_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            ChooseTool(id);
    });
    connect(chkGrid_, &QCheckBox::toggled, this, [this] { ToggleGrid(); });
    connect(chkLights_, &QCheckBox::toggled, this, [this] { ToggleLamps(); });

    FitToFont(this);
    ShowViewSettings();
}

void LayoutEditor::ShowViewSettings()
{
    // Ticking runs the click handlers, which store back the same settings.
    if (Doc().ShowGrid)
        chkGrid_->setChecked(true);
    if (Doc().ShowLamps)
        chkLights_->setChecked(true);
}

void LayoutEditor::Fill()
{
    // An index of 100 or more from a file is shown whole, as in every index
    // box: the untouched text reads back as the same index.
    FillIndex();
}

void LayoutEditor::RefillControls()
{
    // An undone growth leaves the layout short again; it is shown as it is
    // (the missing cells black) rather than grown behind the user's back.
    FillIndex();
    FullRepaint();
}

void LayoutEditor::Activated()
{
    if (tool_ == 0)
        tool_ = 1;
}

void LayoutEditor::CommitStep()
{
    if (!HasResource())
        return;
    if (!Touched(txtIndex))
        return;
    const double typed = std::fabs(LeadingNumber(ToAnsi(txtIndex->text())));
    const long long index = std::min<long long>(RoundHalfEven(typed), 255);
    Editing().Index = static_cast<std::uint8_t>(index);
}

void LayoutEditor::ChooseTool(int index) { tool_ = static_cast<std::uint8_t>(index); }

void LayoutEditor::ToggleGrid()
{
    Doc().ShowGrid = chkGrid_->isChecked();
    FullRepaint();
}

void LayoutEditor::ToggleLamps()
{
    Doc().ShowLamps = chkLights_->isChecked();
    FullRepaint();
}

void LayoutEditor::ShiftCells(int index)
{
    if (!HasResource() || index < 0 || index > 3)
        return;
    static const char* const names[] = {"Shift Left", "Shift Right", "Shift Up", "Shift Down"};
    CommitTyped();
    // The buttons stand in the order of Shift: Left, Right, Up, Down.
    OwnEdit([&] {
        return Doc().Edit(N(), names[index], [index](Resource& r) {
            // A shift moves all 576 cells, so the missing ones are first
            // written as what they count as: walls.
            korvane::CompleteLayout(r);
            ShiftLayout(r, static_cast<Shift>(index));
            return true;
        });
    });
    Doc().MarkChanged();
    FullRepaint();
}

void LayoutEditor::FitToArea(QSize room)
{
    const QSize over = size() - room;
    if (over.width() <= 0 && over.height() <= 0)
        return;
    // The surface gives up what the window must: the controls above it stay
    // whole, and the scroll bars take their room from the rest.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrLayout_);
    QSize view = scrLayout_->size();
    QSize window = size();
    if (over.height() > 0) {
        view.rheight() -= over.height();
        window.rheight() -= over.height();
        const int wider = std::min(bar, std::max(0, room.width() - window.width()));
        view.rwidth() += wider;
        window.rwidth() += wider;
    }
    if (window.width() > room.width()) {
        // Never narrower than the controls above the surface.
        int controls = 0;
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != scrLayout_ && !w->isWindow())
                controls = std::max(controls, w->geometry().right() + 1);
        const int width = std::min(window.width(), std::max(room.width(), controls));
        view.rwidth() -= window.width() - width;
        window.setWidth(width);
    }
    view = view.expandedTo(QSize(4 * CellPixels, 4 * CellPixels));
    scrLayout_->resize(view);
    setFixedSize(window.expandedTo(QSize(1, 1)));
}

bool LayoutEditor::HasResource() const { return N() >= 1 && N() <= P().ResourceCount(); }

QColor LayoutEditor::CellColor(std::uint8_t value) { return LayoutCellColour(value); }


void LayoutEditor::FullRepaint() { picLayout_->repaint(); }

void LayoutEditor::DrawCell(int x, int y) { picLayout_->repaint(x, y, CellPixels, CellPixels); }

void LayoutEditor::picLayout_Paint(QPainter& painter, const QRect& area) const
{
    const QRect surface(0, 0, SurfacePixels, SurfacePixels);
    const QRect r = area.intersected(surface);
    // The cells cover the whole surface, so the background shows only where
    // there is no resource to draw; clearing under the cells as well would
    // double the cost of every paint for pixels nobody sees.
    if (r.isEmpty() || !HasResource()) {
        painter.fillRect(area, Bgr(SurfaceBackground));
        return;
    }

    // The level picture the PNG files and the command-line tool draw, kept
    // between paints: only the cells that touch the area are drawn again from
    // Data, so that redrawing one cell costs that cell whatever else is shown.
    const Resource& res = P().Res(N());
    const PictureOptions options{1, chkGrid_->isChecked(), chkLights_->isChecked()};
    if (picture_.width != SurfacePixels)
        picture_ = RenderLayout(res.Data, {}, options);
    else
        RedrawCells(picture_, res.Data, {}, options,
                    CellArea{r.left() / CellPixels, r.top() / CellPixels, r.right() / CellPixels,
                             r.bottom() / CellPixels});
    painter.drawImage(r, AsQImage(picture_), r);
}

void LayoutEditor::picLayout_MouseMove(Qt::MouseButtons button, int x, int y)
{
    if (x < 0 || y < 0)
        return;
    const int column = x / CellPixels, row = y / CellPixels;
    if (column >= LayoutSide || row >= LayoutSide)
        return;

    lblPos_->setText(QStringLiteral("%1, %2").arg(column).arg(row));

    if (!(button & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)))
        return;
    std::uint8_t value;
    if (button & Qt::LeftButton) {
        value = tool_;
    } else if (button & Qt::RightButton) {
        value = 2;
    } else {
        Doc().PasteX = static_cast<std::uint8_t>(column);
        Doc().PasteY = static_cast<std::uint8_t>(row);
        return;
    }

    if (!HasResource())
        return;
    // One press-drag-release is one step, whatever it crossed, and every
    // cell the pointer passed over between two events is painted: the line
    // between them, as the level window's pen draws it.
    const CellPos cell{column, row};
    if (!Doc().InStroke(N(), StrokeName)) {
        CommitTyped();
        strokeLast_ = cell;
    }
    const std::vector<CellPos> passed = LineCells(strokeLast_, cell);
    strokeLast_ = cell;
    const std::vector<int> changed =
        OwnEdit([&] { return Doc().PaintCells(N(), passed, value, StrokeName, true); });
    Doc().MarkChanged();
    // Lamps are drawn cell by cell like everything else on the surface, so
    // with them shown too a painted cell repaints only its own square.
    for (const int i : changed)
        DrawCell(i % LayoutSide * CellPixels, i / LayoutSide * CellPixels);
}

void LayoutEditor::picLayout_MouseUp(Qt::MouseButtons held)
{
    if (!(held & (Qt::LeftButton | Qt::RightButton)) && Doc().InStroke(N(), StrokeName))
        Doc().EndStroke();
}

} // namespace korvane
