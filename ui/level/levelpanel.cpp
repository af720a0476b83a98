#include "ui/level/levelpanel.h"

#include "document/charset.h"
#include "document/numtext.h"
#include "document/resourceops.h"
#include "rom/playedlevel.h"
#include "ui/common/platform.h"
#include "ui/level/findingspanel.h"
#include "ui/level/toolicons.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

namespace korvane {

namespace {

// The panel's name of each level kind: its row's caption and its Add
// button's object name.
constexpr PerLevelKind<const char*> KindNames = OneForEachLevelKind<const char*>({
    {LevelLayout, "Layout"},
    {LevelPassword, "Password"},
    {StartingPosition, "Start"},
    {LevelTimes, "Times"},
    {MusicSelection, "Music"},
    {LevelMonsters, "Monsters"},
});

QString Caption(std::string_view withKey) { return QString::fromStdString(WithoutAccessKey(withKey)); }

// A box that stores its value when Enter is pressed or the focus leaves it.
QLineEdit* ValueBox(QWidget* parent, const char* name, int maxLength)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    // As wide as what it holds: a box of the default width would make the
    // panel want far more room than it needs, and the maze beside it shrink.
    // Never narrower either: a squeezed panel would cut what it holds.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(maxLength + 1, QLatin1Char('0'))) + 12);
    return box;
}

void AddTo(QWidget* row, QWidget* w) { row->layout()->addWidget(w); }

} // namespace

LevelPanel::LevelPanel(Document& document, HistorySite& site, LevelCanvas& canvas, QWidget* parent)
    : QWidget(parent), doc_(document), site_(site), canvas_(canvas)
{
    auto* column = new QVBoxLayout(this);
    BuildTools(column);
    auto* form = new QFormLayout;
    BuildKinds(form);
    BuildMonsters();
    column->addLayout(form);

    // The size and shade of the selected monster, or of the next one added.
    sizeShade_ = new QComboBox(this);
    sizeShade_->setObjectName(QStringLiteral("levelSizeShade"));
    for (std::string_view s : SizesShades)
        sizeShade_->addItem(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
    connect(sizeShade_, &QComboBox::activated, this, &LevelPanel::StoreSizeShade);
    form->addRow(QStringLiteral("Size, shade:"), sizeShade_);
    BuildMonsterPlace(form);
    BuildFindings(column);
    ChainFocus();
    ShowValues();
}

void LevelPanel::ChainFocus()
{
    // Tab and Shift+Tab go down the rows as they stand, whatever order the
    // boxes were made in (each row's boxes are made after all the rows);
    // hidden ones are passed over.
    std::vector<QWidget*> chain{grid_, lamps_};
    const auto kindBoxes = [this](std::uint8_t kind) -> std::vector<QWidget*> {
        switch (kind) {
        case LevelPassword: return {password_};
        case LevelTimes: return {startTime_, tenseTime_};
        case MusicSelection: return {music_, musicHex_};
        case LevelMonsters: return {monsterKind_, monsters_};
        default: return {};
        }
    };
    for (const std::uint8_t kind : LevelKinds) {
        chain.push_back(add_[kind]);
        for (QWidget* box : kindBoxes(kind))
            chain.push_back(box);
    }
    for (QWidget* w : {static_cast<QWidget*>(sizeShade_), static_cast<QWidget*>(monsterX_),
                       static_cast<QWidget*>(monsterY_), static_cast<QWidget*>(findings_->ShowProblems()),
                       static_cast<QWidget*>(findings_->List())})
        chain.push_back(w);
    for (std::size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

LevelPanel::~LevelPanel()
{
    // A box losing the focus as the panel goes would store into a level
    // whose window may be half gone: the boxes stop talking to it first.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->disconnect(this);
}

void LevelPanel::BuildTools(QVBoxLayout* column)
{
    // Three to a row: one long row would widen the panel and leave the maze
    // less of the screen.
    toolGrid_ = new QGridLayout;
    tools_ = new QButtonGroup(this);
    for (const auto& tool : canvas_.Tools()) {
        auto* b = new QToolButton(this);
        b->setText(QStringLiteral("%1 %2").arg(QKeySequence(tool->Key()).toString(), tool->Name()));
        b->setToolTip(tool->ToolTip());
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        // As wide as their column, so that the buttons line up in the grid.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setChecked(tool.get() == canvas_.CurrentTool());
        tools_->addButton(b);
        LevelTool* t = tool.get();
        connect(b, &QToolButton::clicked, this, [this, t] { canvas_.ChooseTool(t); });
        connect(&canvas_, &LevelCanvas::ToolChosen, b, [b, t](LevelTool* chosen) { b->setChecked(chosen == t); });
    }
    column->addLayout(toolGrid_);

    // Three to a row as well: five in a row were the panel's widest row,
    // which took a sideways scroll bar on a 1366 px screen.
    valueGrid_ = new QGridLayout;
    values_ = new QButtonGroup(this);
    for (const CellValueInfo& value : CellValues) {
        const std::uint8_t v = value.value;
        const QString name = QString::fromUtf8(value.name.data(), static_cast<qsizetype>(value.name.size()));
        auto* b = new QToolButton(this);
        b->setText(QStringLiteral("%1 %2").arg(v).arg(name));
        // Filled with the cell's colour, as the layout editor's buttons are.
        b->setIcon(CellSwatch(v, b->fontMetrics().height()));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setToolTip(QStringLiteral("%1 (%2): the value the left button paints").arg(name).arg(v));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setChecked(v == canvas_.Context().cellValue);
        values_->addButton(b, v);
        connect(b, &QToolButton::clicked, this, [this, v] { canvas_.ChooseCellValue(v); });
    }
    connect(&canvas_, &LevelCanvas::CellValueChosen, this, [this](std::uint8_t v) {
        if (QAbstractButton* b = values_->button(v))
            b->setChecked(true);
    });
    column->addLayout(valueGrid_);
    SetButtonColumns(3);

    auto* viewRow = new QHBoxLayout;
    grid_ = new QCheckBox(QStringLiteral("&Grid"), this);
    grid_->setChecked(doc_.ShowGrid);
    // Not Alt+L: that is the window's Level menu.
    lamps_ = new QCheckBox(QStringLiteral("La&mps"), this);
    lamps_->setChecked(doc_.ShowLamps);
    zoom_ = new QLabel(this);
    const auto viewChanged = [this] {
        // The layout editor shares these settings; it reads them when it opens.
        doc_.ShowGrid = grid_->isChecked();
        doc_.ShowLamps = lamps_->isChecked();
        canvas_.SetGridAndLamps(doc_.ShowGrid, doc_.ShowLamps);
    };
    connect(grid_, &QCheckBox::toggled, this, viewChanged);
    connect(lamps_, &QCheckBox::toggled, this, viewChanged);
    // The window's View menu sets them too.
    connect(&canvas_, &LevelCanvas::ViewOptionsChanged, this, [this] {
        const QSignalBlocker g(grid_), l(lamps_);
        grid_->setChecked(canvas_.ShowGrid());
        lamps_->setChecked(canvas_.ShowLamps());
    });
    viewRow->addWidget(grid_);
    viewRow->addWidget(lamps_);
    viewRow->addWidget(zoom_);
    column->addLayout(viewRow);
}

void LevelPanel::BuildKinds(QFormLayout* form)
{
    for (const std::uint8_t kind : LevelKinds) {
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        missing_[kind] = new QLabel(QStringLiteral("not in this patch"), row);
        add_[kind] = new QPushButton(QStringLiteral("Add"), row);
        add_[kind]->setObjectName(QStringLiteral("add%1").arg(QLatin1String(KindNames[kind])));
        connect(add_[kind], &QPushButton::clicked, this, [this, kind] { AddKind(kind); });
        shown_[kind] = new QWidget(row);
        auto* shownLayout = new QHBoxLayout(shown_[kind]);
        shownLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(missing_[kind]);
        rowLayout->addWidget(add_[kind]);
        rowLayout->addWidget(shown_[kind], 1);
        form->addRow(QString::fromLatin1(KindNames[kind]) + QLatin1Char(':'), row);
    }

    AddTo(shown_[LevelLayout], new QLabel(QStringLiteral("on the canvas"), shown_[LevelLayout]));

    password_ = ValueBox(shown_[LevelPassword], "levelPassword", PasswordLength);
    AddTo(shown_[LevelPassword], password_);
    connect(password_, &QLineEdit::editingFinished, this, &LevelPanel::StorePassword);

    start_ = new QLabel(shown_[StartingPosition]);
    start_->setObjectName(QStringLiteral("levelStart"));
    AddTo(shown_[StartingPosition], start_);

    QWidget* times = shown_[LevelTimes];
    startTime_ = ValueBox(times, "levelStartTime", 3);
    tenseTime_ = ValueBox(times, "levelTenseTime", 3);
    AddTo(times, new QLabel(QStringLiteral("starting"), times));
    AddTo(times, startTime_);
    AddTo(times, new QLabel(QStringLiteral("intense"), times));
    AddTo(times, tenseTime_);
    connect(startTime_, &QLineEdit::editingFinished, this, &LevelPanel::StoreTimes);
    connect(tenseTime_, &QLineEdit::editingFinished, this, &LevelPanel::StoreTimes);

    QWidget* music = shown_[MusicSelection];
    music_ = new QComboBox(music);
    music_->setObjectName(QStringLiteral("levelMusic"));
    // The music editor's captions without its access keys: the panel has its own.
    for (const TuneInfo& tune : Tunes)
        music_->addItem(Caption(tune.caption));
    music_->addItem(QStringLiteral("Other - type hexadecimal value:"));
    // The longest tune's caption would widen the panel past the room the
    // maze needs at large fonts; the list that drops down shows it whole.
    music_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    music_->setMinimumContentsLength(12);
    musicHex_ = ValueBox(music, "levelMusicHex", 4);
    AddTo(music, music_);
    AddTo(music, musicHex_);
    connect(music_, &QComboBox::activated, this, [this] {
        musicHex_->setEnabled(music_->currentIndex() == TuneCount);
        StoreMusic();
    });
    connect(musicHex_, &QLineEdit::editingFinished, this, &LevelPanel::StoreMusic);

    // The short boxes stand beside their captions, not spread over the row.
    for (const std::uint8_t kind : {LevelPassword, StartingPosition, LevelTimes})
        static_cast<QHBoxLayout*>(shown_[kind]->layout())->addStretch(1);
}

void LevelPanel::BuildMonsters()
{
    auto* monstersBox = new QWidget(shown_[LevelMonsters]);
    auto* monstersLayout = new QVBoxLayout(monstersBox);
    monstersLayout->setContentsMargins(0, 0, 0, 0);
    monsterKind_ = new QComboBox(monstersBox);
    monsterKind_->setObjectName(QStringLiteral("levelMonsterKind"));
    for (std::string_view kind : MonsterKinds)
        monsterKind_->addItem(Caption(kind));
    monsterKind_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    monsterKind_->setMinimumContentsLength(12);
    connect(monsterKind_, &QComboBox::activated, this, &LevelPanel::StoreMonsterKind);
    monsters_ = new QListWidget(monstersBox);
    monsters_->setObjectName(QStringLiteral("levelMonsters"));
    monsters_->setMaximumHeight(monsters_->fontMetrics().height() * 7);
    // Two rows at least: at large fonts the panel would otherwise outgrow the
    // screen once the level has monsters, and take the window with it.
    monsters_->setMinimumHeight(monsters_->fontMetrics().lineSpacing() * 2 + 2 * monsters_->frameWidth());
    monstersLayout->addWidget(monsterKind_);
    monstersLayout->addWidget(monsters_);
    AddTo(shown_[LevelMonsters], monstersBox);
    connect(monsters_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (showing_)
            return;
        canvas_.Context().selectedMonster = row >= 0 ? std::optional<int>(row) : std::nullopt;
        ShowValues();
    });
    connect(&canvas_, &LevelCanvas::MonsterSelected, this, [this](std::optional<int> m) {
        showing_ = true;
        monsters_->setCurrentRow(m.value_or(-1));
        showing_ = false;
        ShowValues();
    });
}

void LevelPanel::BuildMonsterPlace(QFormLayout* form)
{
    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // Three characters: a monster's X and Y are bytes, 0 to 255.
    monsterX_ = ValueBox(row, "levelMonsterX", 3);
    monsterY_ = ValueBox(row, "levelMonsterY", 3);
    for (QLineEdit* box : {monsterX_, monsterY_})
        connect(box, &QLineEdit::editingFinished, this, &LevelPanel::StoreMonsterPlace);
    rowLayout->addWidget(new QLabel(QStringLiteral("X"), row));
    rowLayout->addWidget(monsterX_);
    rowLayout->addWidget(new QLabel(QStringLiteral("Y"), row));
    rowLayout->addWidget(monsterY_);
    rowLayout->addStretch(1);
    form->addRow(QStringLiteral("Monster at:"), row);
}

void LevelPanel::BuildFindings(QVBoxLayout* column)
{
    findings_ = new FindingsPanel(doc_, site_.Level(), this);
    column->addWidget(findings_, 1);
    const auto outline = [this] { canvas_.SetProblemCells(findings_->ProblemCells()); };
    connect(findings_, &FindingsPanel::ProblemCellsChanged, this, outline);
    connect(findings_, &FindingsPanel::CellChosen, this, &LevelPanel::CellChosen);
    outline();
}

void LevelPanel::SetButtonColumns(int columns)
{
    for (const auto& [grid, group] : {std::pair{toolGrid_, tools_}, std::pair{valueGrid_, values_}}) {
        const QList<QAbstractButton*> buttons = group->buttons();
        for (QAbstractButton* b : buttons)
            grid->removeWidget(b);
        for (int i = 0; i < buttons.size(); ++i)
            grid->addWidget(buttons[i], i / columns, i % columns);
    }
}

void LevelPanel::ShowZoom(int percent) { zoom_->setText(QStringLiteral("Zoom: %1 %").arg(percent)); }

// The level as it will be played: what the patch lacks shows as the game has
// it in the image of this run, and editing it adds it from the game's data.
namespace {

PlayedLevelPatch PlayedOf(const LevelSite& site)
{
    return LevelAsPlayedPatch(site.LevelPatch(), site.Level(), site.GameImage());
}

} // namespace

void LevelPanel::ShowValues()
{
    const PlayedLevelPatch played = PlayedOf(site_);
    const Patch& p = played.patch;
    const LevelResources level = played.level;
    showing_ = true;
    for (const std::uint8_t kind : LevelKinds) {
        const bool has = level[kind] != 0;
        missing_[kind]->setVisible(!has);
        add_[kind]->setVisible(!has);
        add_[kind]->setEnabled(doc_.Patch().ResourceCount() < MaxResources);
        shown_[kind]->setVisible(has);
    }
    const auto setText = [](QLineEdit* box, const QString& text) {
        // A box being typed in keeps what was typed until it is stored.
        if (!box->hasFocus() || !box->isModified())
            box->setText(text);
    };
    if (const int n = level[LevelPassword]) {
        const Resource& r = p.Res(n);
        std::string bytes;
        for (int i = 0; i < PasswordLength; ++i)
            bytes += static_cast<char>(r.at(i));
        setText(password_, FromAnsi(bytes).trimmed());
    }
    if (const int n = level[LevelTimes]) {
        setText(startTime_, QString::number(p.GetWordLE(n, 0)));
        setText(tenseTime_, QString::number(p.GetWordLE(n, 2)));
    }
    if (const int n = level[MusicSelection]) {
        const int value = static_cast<std::uint16_t>(p.GetWordLE(n, 0));
        const int index = TuneOf(value);
        music_->setCurrentIndex(index);
        musicHex_->setEnabled(index == TuneCount);
        if (index == TuneCount)
            setText(musicHex_, QString::number(value, 16).toUpper());
    }
    if (const int n = level[StartingPosition]) {
        const std::optional<StartPlace> start = ReadStart(p.Res(n));
        QString text;
        if (!start)
            text = QStringLiteral("no position");
        else {
            text = QStringLiteral("%1, %2, facing %3")
                       .arg(start->x)
                       .arg(start->y)
                       .arg(QString::fromStdString(DirectionName(start->direction)));
            if (start->x >= LayoutSide || start->y >= LayoutSide)
                text += QStringLiteral(" (outside the maze)");
        }
        start_->setText(text);
    }
    if (const int n = level[LevelMonsters])
        ShowMonsters(p.Res(n));
    else
        sizeShade_->setCurrentIndex(canvas_.Context().sizeShade);
    ShowMonsterPlace();
    showing_ = false;
}

void LevelPanel::ShowMonsters(const Resource& r)
{
    monsterKind_->setCurrentIndex(r.at(0) < MonsterKindCount ? r.at(0) : -1);
    const int selected = canvas_.Context().selectedMonster.value_or(-1);
    QStringList rows;
    for (int m = 0; m < r.monsterCount(); ++m) {
        const MonsterRecord monster = ReadMonster(r, m);
        QString row = QStringLiteral("%1: (%2, %3) %4")
                          .arg(m + 1)
                          .arg(monster.x)
                          .arg(monster.y)
                          .arg(QString::fromStdString(SizeShadeText(monster.sizeShade)));
        if (monster.x >= LayoutSide || monster.y >= LayoutSide)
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
    if (selected >= 0 && selected < r.monsterCount() && ReadMonster(r, selected).sizeShade < SizeShadeCount)
        sizeShade_->setCurrentIndex(ReadMonster(r, selected).sizeShade);
    else
        sizeShade_->setCurrentIndex(canvas_.Context().sizeShade);
}

void LevelPanel::Follow() { ShowValues(); }

void LevelPanel::AddKind(std::uint8_t kind)
{
    if (doc_.Patch().ResourceCount() >= MaxResources)
        return;
    doc_.AddResources({NewResource(kind, site_.Level())}, "Add");
    // The focus goes on into the new value's box: the button it was on is
    // gone, and the next keys are the value's.
    QWidget* next = kind == LevelPassword      ? static_cast<QWidget*>(password_)
                    : kind == LevelTimes       ? startTime_
                    : kind == MusicSelection   ? music_
                    : kind == LevelMonsters    ? monsterKind_
                                               : static_cast<QWidget*>(&canvas_);
    next->setFocus(Qt::OtherFocusReason);
    if (auto* box = qobject_cast<QLineEdit*>(next))
        box->selectAll();
}

void LevelPanel::StorePassword()
{
    if (showing_ || !PlayedOf(site_).level[LevelPassword])
        return;
    const std::string bytes = PasswordBytes(password_->text());
    StoreByPatchRule(LevelPassword, "Edit password", [&](Patch& one) { one.StorePassword(1, bytes); });
    password_->setModified(false);
    ShowValues();
}

void LevelPanel::StoreByPatchRule(std::uint8_t kind, const char* step, const std::function<void(Patch&)>& store)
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

void LevelPanel::StoreTimes()
{
    const PlayedLevelPatch played = PlayedOf(site_);
    const int n = played.level[LevelTimes];
    if (showing_ || !n)
        return;
    const Patch& p = played.patch;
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

void LevelPanel::StoreMusic()
{
    if (showing_ || !PlayedOf(site_).level[MusicSelection])
        return;
    const int index = music_->currentIndex();
    const std::int16_t value = index >= 0 && index < TuneCount ? static_cast<std::int16_t>(Tunes[index].value)
                                                               : LeadingHex16(ToAnsi(musicHex_->text()));
    StoreByPatchRule(MusicSelection, "Edit music", [&](Patch& one) { one.StoreMusic(1, value); });
    musicHex_->setModified(false);
    ShowValues();
}

void LevelPanel::StoreMonsterKind(int kind)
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

void LevelPanel::StoreSizeShade(int sizeShade)
{
    if (showing_ || sizeShade < 0)
        return;
    canvas_.Context().sizeShade = static_cast<std::uint8_t>(sizeShade);
    const std::optional<int> m = canvas_.Context().selectedMonster;
    if (!m || !PlayedOf(site_).level[LevelMonsters])
        return;
    site_.Edit(LevelMonsters, "Edit monster", [&](Resource& r) {
        if (*m >= r.monsterCount() || ReadMonster(r, *m).sizeShade == sizeShade)
            return false;
        SetMonsterField(r, *m, MonsterSizeShade, static_cast<std::uint8_t>(sizeShade));
        return true;
    });
}

void LevelPanel::CommitTyped()
{
    // Every box typed in and not yet stored, focused or not: a command of
    // the main window (its close box, a menu) can run before this panel has
    // heard that the focus left the box.
    if (password_->isModified())
        StorePassword();
    if (startTime_->isModified() || tenseTime_->isModified())
        StoreTimes();
    if (musicHex_->isModified())
        StoreMusic();
    if (monsterX_->isModified() || monsterY_->isModified())
        StoreMonsterPlace();
}

void LevelPanel::ShowMonsterPlace()
{
    const PlayedLevelPatch played = PlayedOf(site_);
    const Patch& p = played.patch;
    const int n = played.level[LevelMonsters];
    const std::optional<int> m = canvas_.Context().selectedMonster;
    const bool on = n && m && *m < p.Res(n).monsterCount();
    for (QLineEdit* box : {monsterX_, monsterY_}) {
        box->setEnabled(on);
        // A box being typed in keeps what was typed until it is stored.
        if (box->hasFocus() && box->isModified() && on)
            continue;
        if (!on) {
            box->setText(QString());
            continue;
        }
        const MonsterRecord monster = ReadMonster(p.Res(n), *m);
        box->setText(QString::number(box == monsterX_ ? monster.x : monster.y));
    }
}

void LevelPanel::StoreMonsterPlace()
{
    const PlayedLevelPatch played = PlayedOf(site_);
    const int n = played.level[LevelMonsters];
    const std::optional<int> m = canvas_.Context().selectedMonster;
    if (showing_)
        return;
    const bool typed = monsterX_->isModified() || monsterY_->isModified();
    monsterX_->setModified(false);
    monsterY_->setModified(false);
    if (!n || !m || *m >= played.patch.Res(n).monsterCount() || !typed) {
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
        ShowMessage(window(), Message{std::string("The value of this field is invalid.\r\nField: ") + (!x ? "X" : "Y"),
                                      "Invalid value", Icon::Warning});
        return;
    }
    site_.Edit(LevelMonsters, "Move monster", [&](Resource& r) { return MoveMonster(r, *m, *x, *y); });
    ShowValues();
}

QSize LevelPanel::FullestSize() const
{
    // The panel grows as the level gains kinds: the monsters' row (a kind box
    // over a list) is taller and the music row (the tunes and a box) wider
    // than "not in this patch" and Add. The window is made for the panel with
    // every kind, so that it neither grows past the screen's edge later nor
    // squeezes the maze.
    //
    // Inside its scroll area, before the window is first shown, the panel's
    // layouts keep the sizes they measured before rows were hidden: they
    // are told to measure again.
    for (QLayout* l : findChildren<QLayout*>())
        l->invalidate();
    for (QWidget* w : findChildren<QWidget*>())
        w->updateGeometry();
    layout()->invalidate();
    QSize size(sizeHint().width(), minimumSizeHint().height());
    int wider = 0;
    for (const std::uint8_t kind : LevelKinds) {
        if (!shown_[kind]->isHidden())
            continue;
        const int spacing = std::max(0, missing_[kind]->parentWidget()->layout()->spacing());
        const QSize missing(missing_[kind]->sizeHint().width() + spacing + add_[kind]->sizeHint().width(),
                            std::max(missing_[kind]->sizeHint().height(), add_[kind]->sizeHint().height()));
        const QSize shown(shown_[kind]->sizeHint().width(), shown_[kind]->minimumSizeHint().height());
        wider = std::max(wider, shown.width() - missing.width());
        size.rheight() += std::max(0, shown.height() - missing.height());
    }
    size.rwidth() += wider;
    return size;
}

} // namespace korvane
