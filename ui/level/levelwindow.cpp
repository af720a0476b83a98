#include "ui/level/levelwindow.h"

#include "document/charset.h"
#include "document/numtext.h"
#include "document/resourceops.h"
#include "rom/levelreader.h"
#include "ui/level/findingspanel.h"
#include "ui/level/windowfit.h"
#include "ui/common/keyboard.h"
#include "ui/common/platform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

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

namespace {

const char* const KindNames[] = {"Layout", "Password", "Start", "Times", "Music", "Monsters"};

int KindSlot(std::uint8_t kind)
{
    const auto at = std::find(LevelKinds.begin(), LevelKinds.end(), kind);
    return static_cast<int>(at - LevelKinds.begin());
}

// The tunes the music editor lists, by value, and their captions without
// access keys (the panel has its own).
const struct {
    int value;
    const char* caption;
} Tunes[] = {
    {0x0FE, "00FE - silence"},         {0x1FE, "01FE - outside intro/password entry"},
    {0x2FE, "02FE - inside intro (DEMO playback)"}, {0x3FE, "03FE - level music A"},
    {0x4FE, "04FE - level music B"},   {0x5FE, "05FE - intense level music"},
    {0x6FE, "06FE"},                   {0x7FE, "07FE - intermission"},
    {0x8FE, "08FE - game over"},       {0x9FE, "09FE - credits"},
    {0xAFE, "0AFE"},                   {0xBFE, "0BFE - level music C"},
    {0xFFE, "0FFE - title screen"},
};
constexpr int OtherTune = static_cast<int>(std::size(Tunes));

const char* const MonsterKinds[] = {"Big-mouthed, small-eyed", "Big-eyed", "Monkey-faced", "Faceless"};

std::vector<QPointer<LevelWindow>>& OpenWindows()
{
    static std::vector<QPointer<LevelWindow>> windows;
    return windows;
}

// A box that stores its value when Enter is pressed or the focus leaves it.
QLineEdit* ValueBox(QWidget* parent, const char* name, int maxLength)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    // As wide as what it holds: a box of the default width would make the
    // panel want far more room than it needs, and the maze beside it shrink.
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QString(maxLength + 1, QLatin1Char('0'))) + 12);
    return box;
}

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
    auto* panel = new QWidget(central);
    BuildPanel(panel);
    // The panel scrolls up and down when a large font on a small screen
    // makes it taller than the screen, so that its last rows stay in reach.
    auto* panelScroll = new PanelScrollArea(central);
    panelScroll->setObjectName(QStringLiteral("levelPanelScroll"));
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setWidgetResizable(true);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelScroll->setWidget(panel);
    layout->addWidget(panelScroll, 0);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("levelStatus"));

    connect(canvas_, &LevelCanvas::StatusChanged, this, &LevelWindow::ShowStatus);
    connect(canvas_, &LevelCanvas::Refused, this, [this](const QString& text) { statusBar()->showMessage(text, 5000); });
    connect(canvas_, &LevelCanvas::ZoomChanged, this,
            [this](int percent) { zoom_->setText(QStringLiteral("Zoom: %1 %").arg(percent)); });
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

    ShowValues();
    canvas_->SetZoom(FittingZoom());
    zoom_->setText(QStringLiteral("Zoom: %1 %").arg(canvas_->Zoom()));
    canvas_->setFocus();
}

LevelWindow::~LevelWindow()
{
    // The base class hides the window as it goes, and a box losing the focus
    // then would call this window's store functions after this part of it is
    // gone: the boxes stop talking to it first.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->disconnect(this);
    // A drag cut off by the window closing keeps what it did as its step.
    site_.CloseStep();
}

void LevelWindow::BuildPanel(QWidget* panel)
{
    auto* column = new QVBoxLayout(panel);

    // Three to a row: one long row would widen the panel and leave the maze
    // less of the screen.
    auto* toolGrid = new QGridLayout;
    tools_ = new QButtonGroup(panel);
    int placed = 0;
    for (const auto& tool : canvas_->Tools()) {
        auto* b = new QToolButton(panel);
        b->setText(QStringLiteral("%1 %2").arg(QKeySequence(tool->Key()).toString(), tool->Name()));
        b->setToolTip(tool->ToolTip());
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setChecked(tool.get() == canvas_->CurrentTool());
        tools_->addButton(b);
        LevelTool* t = tool.get();
        connect(b, &QToolButton::clicked, this, [this, t] { canvas_->ChooseTool(t); });
        connect(canvas_, &LevelCanvas::ToolChosen, b, [b, t](LevelTool* chosen) { b->setChecked(chosen == t); });
        toolGrid->addWidget(b, placed / 3, placed % 3);
        ++placed;
    }
    column->addLayout(toolGrid);

    auto* valueRow = new QHBoxLayout;
    values_ = new QButtonGroup(panel);
    for (std::uint8_t v = 1; v <= 5; ++v) {
        auto* b = new QToolButton(panel);
        b->setText(QStringLiteral("%1 %2").arg(v).arg(QString::fromStdString(CellValueName(v))));
        b->setToolTip(QStringLiteral("%1 (%2): the value the left button paints")
                          .arg(QString::fromStdString(CellValueName(v)))
                          .arg(v));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setChecked(v == canvas_->Context().cellValue);
        values_->addButton(b, v);
        connect(b, &QToolButton::clicked, this, [this, v] { canvas_->ChooseCellValue(v); });
        valueRow->addWidget(b);
    }
    connect(canvas_, &LevelCanvas::CellValueChosen, this, [this](std::uint8_t v) {
        if (QAbstractButton* b = values_->button(v))
            b->setChecked(true);
    });
    column->addLayout(valueRow);

    auto* viewRow = new QHBoxLayout;
    grid_ = new QCheckBox(QStringLiteral("&Grid"), panel);
    grid_->setChecked(doc_.ShowGrid);
    lamps_ = new QCheckBox(QStringLiteral("&Lamps"), panel);
    lamps_->setChecked(doc_.ShowLamps);
    zoom_ = new QLabel(panel);
    const auto viewChanged = [this] {
        // The layout editor shares these settings; it reads them when it opens.
        doc_.ShowGrid = grid_->isChecked();
        doc_.ShowLamps = lamps_->isChecked();
        canvas_->SetGridAndLamps(doc_.ShowGrid, doc_.ShowLamps);
    };
    connect(grid_, &QCheckBox::toggled, this, viewChanged);
    connect(lamps_, &QCheckBox::toggled, this, viewChanged);
    viewRow->addWidget(grid_);
    viewRow->addWidget(lamps_);
    viewRow->addWidget(zoom_);
    column->addLayout(viewRow);

    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < LevelKinds.size(); ++i) {
        auto* row = new QWidget(panel);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        missing_[i] = new QLabel(QStringLiteral("not in this patch"), row);
        add_[i] = new QPushButton(QStringLiteral("Add"), row);
        add_[i]->setObjectName(QStringLiteral("add%1").arg(KindNames[i]));
        const std::uint8_t kind = LevelKinds[i];
        connect(add_[i], &QPushButton::clicked, this, [this, kind] { AddKind(kind); });
        shown_[i] = new QWidget(row);
        auto* shownLayout = new QHBoxLayout(shown_[i]);
        shownLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(missing_[i]);
        rowLayout->addWidget(add_[i]);
        rowLayout->addWidget(shown_[i], 1);
        form->addRow(QString::fromLatin1(KindNames[i]) + QLatin1Char(':'), row);
    }
    const auto inRow = [this](std::uint8_t kind) { return shown_[static_cast<std::size_t>(KindSlot(kind))]; };

    shown_[0]->layout()->addWidget(new QLabel(QStringLiteral("on the canvas"), shown_[0]));

    password_ = ValueBox(inRow(LevelPassword), "levelPassword", 4);
    inRow(LevelPassword)->layout()->addWidget(password_);
    connect(password_, &QLineEdit::editingFinished, this, &LevelWindow::StorePassword);

    start_ = new QLabel(inRow(StartingPosition));
    start_->setObjectName(QStringLiteral("levelStart"));
    inRow(StartingPosition)->layout()->addWidget(start_);

    startTime_ = ValueBox(inRow(LevelTimes), "levelStartTime", 3);
    tenseTime_ = ValueBox(inRow(LevelTimes), "levelTenseTime", 3);
    inRow(LevelTimes)->layout()->addWidget(new QLabel(QStringLiteral("starting"), inRow(LevelTimes)));
    inRow(LevelTimes)->layout()->addWidget(startTime_);
    inRow(LevelTimes)->layout()->addWidget(new QLabel(QStringLiteral("intense"), inRow(LevelTimes)));
    inRow(LevelTimes)->layout()->addWidget(tenseTime_);
    connect(startTime_, &QLineEdit::editingFinished, this, &LevelWindow::StoreTimes);
    connect(tenseTime_, &QLineEdit::editingFinished, this, &LevelWindow::StoreTimes);

    music_ = new QComboBox(inRow(MusicSelection));
    music_->setObjectName(QStringLiteral("levelMusic"));
    for (const auto& tune : Tunes)
        music_->addItem(QString::fromLatin1(tune.caption));
    music_->addItem(QStringLiteral("Other - type hexadecimal value:"));
    // The longest tune's caption would widen the panel past the room the
    // maze needs at large fonts; the list that drops down shows it whole.
    music_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    music_->setMinimumContentsLength(16);
    musicHex_ = ValueBox(inRow(MusicSelection), "levelMusicHex", 4);
    inRow(MusicSelection)->layout()->addWidget(music_);
    inRow(MusicSelection)->layout()->addWidget(musicHex_);
    connect(music_, &QComboBox::activated, this, [this] {
        musicHex_->setEnabled(music_->currentIndex() == OtherTune);
        StoreMusic();
    });
    connect(musicHex_, &QLineEdit::editingFinished, this, &LevelWindow::StoreMusic);

    auto* monstersBox = new QWidget(inRow(LevelMonsters));
    auto* monstersLayout = new QVBoxLayout(monstersBox);
    monstersLayout->setContentsMargins(0, 0, 0, 0);
    monsterKind_ = new QComboBox(monstersBox);
    monsterKind_->setObjectName(QStringLiteral("levelMonsterKind"));
    for (const char* kind : MonsterKinds)
        monsterKind_->addItem(QString::fromLatin1(kind));
    connect(monsterKind_, &QComboBox::activated, this, &LevelWindow::StoreMonsterKind);
    monsters_ = new QListWidget(monstersBox);
    monsters_->setObjectName(QStringLiteral("levelMonsters"));
    monsters_->setMaximumHeight(monsters_->fontMetrics().height() * 7);
    // Two rows at least: at large fonts the panel would otherwise outgrow the
    // screen once the level has monsters, and take the window with it.
    monsters_->setMinimumHeight(monsters_->fontMetrics().lineSpacing() * 2 + 2 * monsters_->frameWidth());
    monstersLayout->addWidget(monsterKind_);
    monstersLayout->addWidget(monsters_);
    inRow(LevelMonsters)->layout()->addWidget(monstersBox);
    connect(monsters_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (showing_)
            return;
        canvas_->Context().selectedMonster = row >= 0 ? std::optional<int>(row) : std::nullopt;
        ShowValues();
    });
    connect(canvas_, &LevelCanvas::MonsterSelected, this, [this](std::optional<int> m) {
        showing_ = true;
        monsters_->setCurrentRow(m.value_or(-1));
        showing_ = false;
        ShowValues();
    });
    column->addLayout(form);

    // The size and shade of the selected monster, or of the next one added.
    sizeShade_ = new QComboBox(panel);
    sizeShade_->setObjectName(QStringLiteral("levelSizeShade"));
    for (std::uint8_t s = 0; s < 4; ++s)
        sizeShade_->addItem(QString::fromStdString(SizeShadeText(s)));
    connect(sizeShade_, &QComboBox::activated, this, &LevelWindow::StoreSizeShade);
    form->addRow(QStringLiteral("Size, shade:"), sizeShade_);
    BuildMonsterPlace(panel, form);
    BuildFindings(panel, column);
}

void LevelWindow::BuildFindings(QWidget* panel, QVBoxLayout* column)
{
    findings_ = new FindingsPanel(doc_, level_, panel);
    column->addWidget(findings_, 1);
    const auto outline = [this] { canvas_->SetProblemCells(findings_->ProblemCells()); };
    connect(findings_, &FindingsPanel::ProblemCellsChanged, this, outline);
    connect(findings_, &FindingsPanel::CellChosen, this, [this](CellPos cell) {
        canvas_->SetCursor(cell);
        scroll_->ensureVisible(canvas_->CellBounds(cell).center().x(), canvas_->CellBounds(cell).center().y());
        canvas_->setFocus();
    });
    outline();
}

void LevelWindow::ShowValues()
{
    const Patch& p = doc_.Patch();
    const LevelResources level = site_.Resources();
    showing_ = true;
    for (std::size_t i = 0; i < LevelKinds.size(); ++i) {
        const bool has = level.OfKind(LevelKinds[i], 0) != 0;
        missing_[i]->setVisible(!has);
        add_[i]->setVisible(!has);
        add_[i]->setEnabled(p.ResourceCount() < MaxResources);
        shown_[i]->setVisible(has);
    }
    const auto setText = [](QLineEdit* box, const QString& text) {
        // A box being typed in keeps what was typed until it is stored.
        if (!box->hasFocus() || !box->isModified())
            box->setText(text);
    };
    if (level.password) {
        const Resource& r = p.Res(level.password);
        std::string bytes;
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(r.at(i));
        setText(password_, FromAnsi(bytes).trimmed());
    }
    if (level.times) {
        setText(startTime_, QString::number(p.GetWordLE(level.times, 0)));
        setText(tenseTime_, QString::number(p.GetWordLE(level.times, 2)));
    }
    if (level.music) {
        const int value = static_cast<std::uint16_t>(p.GetWordLE(level.music, 0));
        int index = OtherTune;
        for (int i = 0; i < OtherTune; ++i)
            if (Tunes[i].value == value)
                index = i;
        music_->setCurrentIndex(index);
        musicHex_->setEnabled(index == OtherTune);
        if (index == OtherTune)
            setText(musicHex_, QString::number(value, 16).toUpper());
    }
    if (level.start) {
        const Resource& r = p.Res(level.start);
        QString text;
        if (r.Length < 2)
            text = QStringLiteral("no position");
        else {
            text = QStringLiteral("%1, %2, facing %3")
                       .arg(r.at(0))
                       .arg(r.at(1))
                       .arg(QString::fromStdString(DirectionName(StartDirection(r))));
            if (r.at(0) >= LayoutSide || r.at(1) >= LayoutSide)
                text += QStringLiteral(" (outside the maze)");
        }
        start_->setText(text);
    }
    if (level.monsters) {
        const Resource& r = p.Res(level.monsters);
        monsterKind_->setCurrentIndex(r.at(0) < 4 ? r.at(0) : -1);
        const int selected = canvas_->Context().selectedMonster.value_or(-1);
        QStringList rows;
        for (int m = 0; m < r.monsterCount(); ++m) {
            const int x = r.at(1 + 4 * m + 2), y = r.at(1 + 4 * m + 3);
            QString row = QStringLiteral("%1: (%2, %3) %4")
                              .arg(m + 1)
                              .arg(x)
                              .arg(y)
                              .arg(QString::fromStdString(SizeShadeText(r.at(1 + 4 * m))));
            if (x >= LayoutSide || y >= LayoutSide)
                row += QStringLiteral(" outside the maze");
            rows << row;
        }
        if (rows.size() != monsters_->count()) {
            monsters_->clear();
            monsters_->addItems(rows);
        } else {
            for (int i = 0; i < rows.size(); ++i)
                monsters_->item(i)->setText(rows[i]);
        }
        monsters_->setCurrentRow(selected < r.monsterCount() ? selected : -1);
        if (selected >= 0 && selected < r.monsterCount() && r.at(1 + 4 * selected) < 4)
            sizeShade_->setCurrentIndex(r.at(1 + 4 * selected));
        else
            sizeShade_->setCurrentIndex(canvas_->Context().sizeShade);
    } else {
        sizeShade_->setCurrentIndex(canvas_->Context().sizeShade);
    }
    ShowMonsterPlace();
    showing_ = false;
}

void LevelWindow::FollowDocument(const DocumentChange& change)
{
    if (change.replaced || change.removedCount || change.insertedCount)
        canvas_->Context().selectedMonster.reset();
    canvas_->Follow(change);
    ShowValues();
}

void LevelWindow::ShowStatus(const QString& text) { statusBar()->showMessage(text); }

void LevelWindow::AddKind(std::uint8_t kind)
{
    if (doc_.Patch().ResourceCount() >= MaxResources)
        return;
    Patch defaults;
    Resource r = defaults.Res(defaults.AddResource(kind));
    r.Index = static_cast<std::uint8_t>(level_);
    doc_.AddResources({r}, "Add");
}

void LevelWindow::StorePassword()
{
    if (showing_ || !site_.Resources().password)
        return;
    // The password editor's rules: padded with X to four, stored upper-cased.
    QString text = password_->text();
    while (text.size() < 4)
        text += QLatin1Char('X');
    const std::string bytes = ToAnsi(text.toUpper());
    StoreByPatchRule(LevelPassword, "Edit password", [&](Patch& one) { one.StorePassword(1, bytes); });
    password_->setModified(false);
    ShowValues();
}

void LevelWindow::StoreByPatchRule(std::uint8_t kind, const char* step, const std::function<void(Patch&)>& store)
{
    // The value editors' rules for storing a value live in Patch; a patch of
    // this one resource lends them to it.
    site_.Edit(kind, step, [&](Resource& r) {
        const Resource before = r;
        Patch one;
        one.AppendRaw(r);
        store(one);
        r = one.Res(1);
        return !(r == before);
    });
}

void LevelWindow::StoreTimes()
{
    const int n = site_.Resources().times;
    if (showing_ || !n)
        return;
    const Patch& p = doc_.Patch();
    const auto read = [](QLineEdit* box, std::int16_t stored) {
        return TypedTime(ToAnsi(box->text())).value_or(stored);
    };
    const std::int16_t start = read(startTime_, p.GetWordLE(n, 0));
    const std::int16_t tense = read(tenseTime_, p.GetWordLE(n, 2));
    StoreByPatchRule(LevelTimes, "Edit times", [&](Patch& one) { one.StoreLevelTimes(1, start, tense); });
    startTime_->setModified(false);
    tenseTime_->setModified(false);
    ShowValues();
}

void LevelWindow::StoreMusic()
{
    if (showing_ || !site_.Resources().music)
        return;
    const int index = music_->currentIndex();
    const std::int16_t value = index >= 0 && index < OtherTune ? static_cast<std::int16_t>(Tunes[index].value)
                                                               : LeadingHex16(ToAnsi(musicHex_->text()));
    StoreByPatchRule(MusicSelection, "Edit music", [&](Patch& one) { one.StoreMusic(1, value); });
    musicHex_->setModified(false);
    ShowValues();
}

void LevelWindow::StoreMonsterKind(int kind)
{
    if (showing_ || kind < 0)
        return;
    site_.Edit(LevelMonsters, "Edit monster kind", [&](Resource& r) {
        if (r.Length >= 1 && r.at(0) == kind)
            return false;
        if (r.Length < 1)
            r.SetLength(1);
        r.set(0, static_cast<std::uint8_t>(kind));
        return true;
    });
}

void LevelWindow::StoreSizeShade(int sizeShade)
{
    if (showing_ || sizeShade < 0)
        return;
    canvas_->Context().sizeShade = static_cast<std::uint8_t>(sizeShade);
    const std::optional<int> m = canvas_->Context().selectedMonster;
    if (!m || !site_.Resources().monsters)
        return;
    site_.Edit(LevelMonsters, "Edit monster", [&](Resource& r) {
        if (*m >= r.monsterCount() || r.at(1 + 4 * *m) == sizeShade)
            return false;
        r.set(1 + 4 * *m, static_cast<std::uint8_t>(sizeShade));
        return true;
    });
}

void LevelWindow::CommitTyped()
{
    // Every box typed in and not yet stored, focused or not: a command of
    // the main window (its close box, a menu) can run before this window
    // has heard that the focus left the box.
    if (password_->isModified())
        StorePassword();
    if (startTime_->isModified() || tenseTime_->isModified())
        StoreTimes();
    if (musicHex_->isModified())
        StoreMusic();
    if (monsterX_->isModified() || monsterY_->isModified())
        StoreMonsterPlace();
}

void LevelWindow::BuildMonsterPlace(QWidget* panel, QFormLayout* form)
{
    auto* row = new QWidget(panel);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // Three characters: a monster's X and Y are bytes, 0 to 255.
    monsterX_ = ValueBox(row, "levelMonsterX", 3);
    monsterY_ = ValueBox(row, "levelMonsterY", 3);
    for (QLineEdit* box : {monsterX_, monsterY_})
        connect(box, &QLineEdit::editingFinished, this, &LevelWindow::StoreMonsterPlace);
    rowLayout->addWidget(new QLabel(QStringLiteral("X"), row));
    rowLayout->addWidget(monsterX_);
    rowLayout->addWidget(new QLabel(QStringLiteral("Y"), row));
    rowLayout->addWidget(monsterY_);
    rowLayout->addStretch(1);
    form->addRow(QStringLiteral("Monster at:"), row);
}

void LevelWindow::ShowMonsterPlace()
{
    const Patch& p = doc_.Patch();
    const int n = site_.Resources().monsters;
    const std::optional<int> m = canvas_->Context().selectedMonster;
    const bool on = n && m && *m < p.Res(n).monsterCount();
    for (QLineEdit* box : {monsterX_, monsterY_}) {
        box->setEnabled(on);
        // A box being typed in keeps what was typed until it is stored.
        if (box->hasFocus() && box->isModified() && on)
            continue;
        box->setText(on ? QString::number(p.Res(n).at(1 + 4 * *m + (box == monsterX_ ? 2 : 3))) : QString());
    }
}

void LevelWindow::StoreMonsterPlace()
{
    const int n = site_.Resources().monsters;
    const std::optional<int> m = canvas_->Context().selectedMonster;
    if (showing_)
        return;
    const bool typed = monsterX_->isModified() || monsterY_->isModified();
    monsterX_->setModified(false);
    monsterY_->setModified(false);
    if (!n || !m || *m >= doc_.Patch().Res(n).monsterCount() || !typed) {
        ShowValues();
        return;
    }
    // The monsters editor's reading: the leading number, a byte or refused.
    const auto read = [](const QLineEdit* box) -> std::optional<std::uint8_t> {
        const long long v = LeadingInteger(ToAnsi(box->text()));
        if (v < 0 || v > 255)
            return std::nullopt;
        return static_cast<std::uint8_t>(v);
    };
    const std::optional<std::uint8_t> x = read(monsterX_), y = read(monsterY_);
    if (!x || !y) {
        // The stored place comes back into the boxes before the message, so
        // that the focus going to it stores nothing more.
        ShowValues();
        ShowMessage(this, Message{std::string("The value of this field is invalid.\r\nField: ") + (!x ? "X" : "Y"),
                                  "Invalid value", Icon::Warning});
        return;
    }
    site_.Edit(LevelMonsters, "Move monster", [&](Resource& r) {
        if (*m >= r.monsterCount() || (r.at(1 + 4 * *m + 2) == *x && r.at(1 + 4 * *m + 3) == *y))
            return false;
        r.set(1 + 4 * *m + 2, *x);
        r.set(1 + 4 * *m + 3, *y);
        return true;
    });
    ShowValues();
}

void CommitLevelWindows()
{
    for (const QPointer<LevelWindow>& w : OpenWindows())
        if (w)
            w->CommitTyped();
}

int LevelWindow::FittingZoom() const
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return 100;
    return FitLevelWindow(screen->availableGeometry(), std::nullopt, [this](int zoom) { return SizeAt(zoom); }).zoom;
}

QSize LevelWindow::FullestPanel() const
{
    // The panel grows as the level gains kinds: the monsters' row (a kind box
    // over a list) is taller and the music row (the tunes and a box) wider
    // than "not in this patch" and Add. The window is made for the panel with
    // every kind, so that it neither grows past the screen's edge later nor
    // squeezes the maze.
    const QWidget* panel = static_cast<QScrollArea*>(centralWidget()->layout()->itemAt(1)->widget())->widget();
    // Inside its scroll area, before the window is first shown, the panel's
    // layouts keep the sizes they measured before rows were hidden: they
    // are told to measure again.
    for (QLayout* l : panel->findChildren<QLayout*>())
        l->invalidate();
    for (QWidget* w : panel->findChildren<QWidget*>())
        w->updateGeometry();
    panel->layout()->invalidate();
    QSize size(panel->sizeHint().width(), panel->minimumSizeHint().height());
    int wider = 0;
    for (std::size_t i = 0; i < LevelKinds.size(); ++i) {
        if (!shown_[i]->isHidden())
            continue;
        const int spacing = std::max(0, missing_[i]->parentWidget()->layout()->spacing());
        const QSize missing(missing_[i]->sizeHint().width() + spacing + add_[i]->sizeHint().width(),
                            std::max(missing_[i]->sizeHint().height(), add_[i]->sizeHint().height()));
        const QSize shown(shown_[i]->sizeHint().width(), shown_[i]->minimumSizeHint().height());
        wider = std::max(wider, shown.width() - missing.width());
        size.rheight() += std::max(0, shown.height() - missing.height());
    }
    size.rwidth() += wider;
    return size;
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
    const QSize panelSize = FullestPanel();
    return {margins.left() + side + layout->spacing() + panelSize.width() + margins.right(),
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

void LevelWindow::closeEvent(QCloseEvent* event)
{
    CommitTyped();
    QMainWindow::closeEvent(event);
}

LevelWindow* FindLevelWindow(int level)
{
    auto& windows = OpenWindows();
    windows.erase(std::remove_if(windows.begin(), windows.end(), [](const auto& w) { return w.isNull(); }),
                  windows.end());
    for (const auto& w : windows)
        if (w->Level() == level)
            return w.data();
    return nullptr;
}

void CloseLevelWindows()
{
    auto windows = std::move(OpenWindows());
    OpenWindows().clear();
    for (const auto& w : windows)
        delete w.data();
}

namespace {

// At the largest zoom at which the whole window fits beside the main window,
// else over it at the largest that fits the screen.
void PlaceLevelWindow(LevelWindow* window, QWidget* mainWindow)
{
    QScreen* screen = mainWindow && mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(window->SizeAt(window->Canvas()->Zoom()));
        return;
    }
    // The window's own frame is not known before it is shown; it is taken to
    // be the main window's.
    QSize border(0, 0);
    std::optional<QRect> mainFrame;
    if (mainWindow && mainWindow->isVisible()) {
        mainFrame = mainWindow->frameGeometry();
        border = (mainFrame->size() - mainWindow->size()).expandedTo(QSize(0, 0));
    }
    const LevelWindowFit fit = FitLevelWindow(screen->availableGeometry(), mainFrame,
                                              [&](int zoom) { return window->SizeAt(zoom) + border; });
    window->Canvas()->SetZoom(fit.zoom);
    const QRect area = screen->availableGeometry();
    window->ResizeWithin(fit.zoom, area.size() - border);
    // A window cut to the screen's height (its panel's scroll bar making it
    // wider) is kept inside the screen's area.
    const QSize frame = window->size() + border;
    window->move(std::max(area.left(), std::min(fit.frame.left(), area.right() + 1 - frame.width())),
                 std::max(area.top(), std::min(fit.frame.top(), area.bottom() + 1 - frame.height())));
}

} // namespace

LevelWindow* OpenLevelWindow(Document& document, int level, QWidget* mainWindow)
{
    LevelWindow* window = FindLevelWindow(level);
    if (!window) {
        // A window of its own beside the main window (no parent): it has its
        // own entry in the task bar and stays open beside the editor.
        window = new LevelWindow(document, level);
        OpenWindows().push_back(window);
        PlaceLevelWindow(window, mainWindow);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

LevelWindow* EditWholeLevel(Document& document, int suggested, QWidget* mainWindow)
{
    QDialog dialog(mainWindow);
    dialog.setWindowTitle(QStringLiteral("Whole level"));
    dialog.setObjectName(QStringLiteral("wholeLevelDialog"));
    auto* layout = new QFormLayout(&dialog);
    auto* box = new QLineEdit(QString::number(suggested), &dialog);
    box->setObjectName(QStringLiteral("txtLevel"));
    box->selectAll();
    layout->addRow(QStringLiteral("&Level:"), box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    int level = -1;
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        bool ok = false;
        const int typed = box->text().trimmed().toInt(&ok);
        if (!ok || typed < 0 || typed >= LevelCount) {
            ShowMessage(&dialog, Message{"Type a level number from 0 to 45.", "Whole level", Icon::Warning});
            box->setFocus();
            box->selectAll();
            return;
        }
        level = typed;
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted || level < 0)
        return nullptr;
    return OpenLevelWindow(document, level, mainWindow);
}

} // namespace korvane
