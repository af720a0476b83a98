#include "ui/editors/monsterseditor.h"

#include "document/history.h"
#include "document/level.h"
#include "document/numtext.h"
#include "document/resourceops.h"
#include "ui/common/windows.h"

#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

namespace korvane {
namespace {

// Typing into one box is one step until the focus leaves it; by field number.
const std::string TypingName[] = {"", "", "Monster X", "Monster Y"};

// A monster's X or Y box read as a field value; nothing when it lies outside a byte.
std::optional<std::uint8_t> FieldValue(const QLineEdit* box)
{
    const long long v = LeadingInteger(BoxText(box));
    if (!InRange(v, 0, 255))
        return std::nullopt;
    return static_cast<std::uint8_t>(v);
}

} // namespace

QString MonstersEditor::SizeShadeName(int s)
{
    return s >= 0 && s < SizeShadeCount ? QString::fromStdString(SizeShadeText(static_cast<std::uint8_t>(s)))
                                        : QString();
}

MonstersEditor::MonstersEditor(Document& doc, QWidget* parent) : IndexBoxEditor(doc, parent)
{
    SetFixedTwips(4575, 3015);
    CreateIndexBox(720);

    lblKind = AddLabel(QStringLiteral("Kind of monsters for this level:"), "lblKind", 120, 480, 2175, 255);
    // The kind buttons sit in a container of their own so that they are a
    // group apart from the size and shade buttons.
    frmKind = new QWidget(this);
    frmKind->setObjectName(QStringLiteral("frmKind"));
    Place(frmKind, 0, 720, 2175, 1095);
    kindGroup = new QButtonGroup(frmKind);
    // The width of each kind's button, in the order of MonsterKinds (document/level.h).
    constexpr int kindWidths[] = {2055, 975, 1335, 975};
    static_assert(std::size(kindWidths) == MonsterKindCount);
    // optKind and optSizeShade hold a button for each.
    static_assert(MonsterKindCount == 4 && SizeShadeCount == 4);
    for (int i = 0; i < MonsterKindCount; ++i) {
        const std::string_view caption = MonsterKinds[i];
        auto* opt = new QRadioButton(QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())),
                                     frmKind);
        opt->setObjectName(QStringLiteral("optKind(%1)").arg(i));
        Place(opt, 120, 240 * i, kindWidths[i], 255);
        kindGroup->addButton(opt, i);
        optKind[static_cast<std::size_t>(i)] = opt;
        connect(opt, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                ChooseMonsterKind(i);
        });
    }

    lstMonsters = new QListWidget(this);
    lstMonsters->setObjectName(QStringLiteral("lstMonsters"));
    lstMonsters->setSelectionMode(QAbstractItemView::SingleSelection);
    Place(lstMonsters, 2400, 120, 2055, 1230);
    SetWidestText(lstMonsters, QStringLiteral("(99, 99) short, bright"));
    connect(lstMonsters, &QListWidget::itemSelectionChanged, this, [this] { ShowSelectedMonster(); });

    cmdAdd = new QPushButton(QStringLiteral("&Add"), this);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    Place(cmdAdd, 2400, 1440, 975, 375);
    connect(cmdAdd, &QPushButton::clicked, this, [this] { AddNewMonster(); });
    cmdRemove = new QPushButton(QStringLiteral("&Remove"), this);
    cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    Place(cmdRemove, 3480, 1440, 975, 375);
    connect(cmdRemove, &QPushButton::clicked, this, [this] { RemoveSelectedMonster(); });

    lblProps = AddLabel(QStringLiteral("Properties of selected monster:"), "lblProps", 120, 1920, 2175, 255);
    lblX = AddLabel(QStringLiteral("&X:"), "lblX", 120, 2160, 255, 255);
    txtX = AddBox("txtX", 2, 360, 2160, 375, 285);
    lblY = AddLabel(QStringLiteral("&Y:"), "lblY", 840, 2160, 255, 255);
    txtY = AddBox("txtY", 2, 1080, 2160, 375, 285);
    lblX->setBuddy(txtX);
    lblY->setBuddy(txtY);
    connect(txtX, &QLineEdit::textChanged, this, [this] { StoreTypedPosition(txtX, 2); });
    connect(txtY, &QLineEdit::textChanged, this, [this] { StoreTypedPosition(txtY, 3); });
    txtX->installEventFilter(this);
    txtY->installEventFilter(this);

    cmdPaste = new QPushButton(QStringLiteral("&Paste from layout"), this);
    cmdPaste->setObjectName(QStringLiteral("cmdPaste"));
    Place(cmdPaste, 120, 2520, 1455, 375);
    connect(cmdPaste, &QPushButton::clicked, this, [this] { PastePosition(); });

    sizeShadeBox = new QWidget(this);
    sizeShadeBox->setObjectName(QStringLiteral("sizeShadeBox"));
    Place(sizeShadeBox, 2400, 1920, 1215, 975);
    sizeShadeGroup = new QButtonGroup(sizeShadeBox);
    constexpr int shadeWidths[] = {975, 975, 1095, 1215};
    static_assert(std::size(shadeWidths) == SizeShadeCount);
    for (int i = 0; i < SizeShadeCount; ++i) {
        auto* opt = new QRadioButton(SizeShadeName(i), sizeShadeBox);
        opt->setObjectName(QStringLiteral("optSizeShade(%1)").arg(i));
        Place(opt, 0, 240 * i, shadeWidths[i], 255);
        sizeShadeGroup->addButton(opt, i);
        optSizeShade[static_cast<std::size_t>(i)] = opt;
        connect(opt, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                ChooseSizeShade(i);
        });
    }

    FitCaptions();
    EnableMonsterProperties(false);
    FillMonsterList();
}

// Fills an empty list; RefillControls empties it first.
void MonstersEditor::FillMonsterList()
{
    MonsterCount = Res().monsterCount();
    for (int m = 0; m < MonsterCount; ++m) {
        lstMonsters->addItem(QString());
        RefreshMonsterEntry(m);
    }
    ShowKind();
    cmdAdd->setEnabled(MonsterCount < MaxMonsters);
}

void MonstersEditor::RefillControls()
{
    const int keep = SelectedRow();
    lstMonsters->setCurrentRow(-1);
    lstMonsters->clear();
    FillMonsterList();
    if (keep >= 0 && keep < MonsterCount)
        lstMonsters->setCurrentRow(keep);
    FillIndex();
}

void MonstersEditor::ShowKind()
{
    // A kind the game does not have, or none at all in an empty resource,
    // stays as it is with no button selected until the user picks one; a
    // button still selected from before (an undone kind) is cleared.
    const Resource& r = Res();
    if (r.Length >= 1 && r.at(0) < optKind.size()) {
        optKind[r.at(0)]->setChecked(true);
    } else if (QAbstractButton* shown = kindGroup->checkedButton()) {
        kindGroup->setExclusive(false);
        shown->setChecked(false);
        kindGroup->setExclusive(true);
    }
}

void MonstersEditor::ShowPosition(int x, int y)
{
    showingMonster_ = true;
    ShowText(txtX, QString::number(x));
    ShowText(txtY, QString::number(y));
    showingMonster_ = false;
}

bool MonstersEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == txtX || watched == txtY)) {
        const std::string& name = TypingName[watched == txtX ? 2 : 3];
        if (Doc().InStroke(N(), name))
            Doc().EndStroke();
    }
    return IndexBoxEditor::eventFilter(watched, event);
}

void MonstersEditor::Fill()
{
    FillIndex();
    ShowKind();
}

void MonstersEditor::CommitStep()
{
    CommitIndex();
    // The position boxes write at once; one that holds no byte value was not
    // stored, and the user hears of it here rather than at every keystroke.
    if (SelectedRow() < 0)
        return;
    QList<const QLineEdit*> invalid;
    for (const QLineEdit* box : {txtX, txtY})
        if (!FieldValue(box))
            invalid << box;
    WarnInvalidValue(invalid);
}

int MonstersEditor::SelectedRow() const
{
    const auto sel = lstMonsters->selectedItems();
    return sel.isEmpty() ? -1 : lstMonsters->row(sel.first());
}

void MonstersEditor::RefreshMonsterEntry(int m)
{
    QListWidgetItem* row = lstMonsters->item(m);
    if (!row)
        return;
    const Patch& p = P();
    row->setText(QStringLiteral("(%1, %2) %3")
                     .arg(p.GetMonsterField(N(), m, 2))
                     .arg(p.GetMonsterField(N(), m, 3))
                     .arg(SizeShadeName(p.GetMonsterField(N(), m, 0))));
}

void MonstersEditor::InStep(const std::string& name, const std::function<void()>& body)
{
    step_ = name;
    body();
    if (Doc().InStroke(N(), name))
        Doc().EndStroke();
}

void MonstersEditor::WriteShown(const std::function<void(Resource&)>& write)
{
    OwnEdit([&] {
        return Doc().StrokeEdit(N(), step_, [&](Resource& r) {
            write(r);
            return true;
        });
    });
}

void MonstersEditor::SetMonsterField(int m, int f, std::uint8_t v)
{
    WriteShown([&](Resource& r) { korvane::SetMonsterField(r, m, f, v); });
    Doc().MarkChanged();
}

void MonstersEditor::AddMonster(int x, int y, int s)
{
    lstMonsters->addItem(QString());
    WriteShown([&](Resource& r) {
        korvane::AddMonster(r, MonsterCount, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                            static_cast<std::uint8_t>(s));
    });
    Doc().MarkChanged();
    ++MonsterCount;
    if (MonsterCount == MaxMonsters)
        cmdAdd->setEnabled(false);
}

void MonstersEditor::EnableMonsterProperties(bool on)
{
    for (QRadioButton* opt : optSizeShade)
        opt->setEnabled(on);
    cmdRemove->setEnabled(on);
    txtX->setEnabled(on);
    txtY->setEnabled(on);
    cmdPaste->setEnabled(on && Doc().PasteX != 255);
}

void MonstersEditor::ChooseMonsterKind(int index)
{
    // Showing the stored kind is no edit.
    if (Res().Length >= 1 && Res().at(0) == index)
        return;
    InStep("Monster Kind", [&] {
        WriteShown([index](Resource& r) {
            if (r.Length < 1)
                SetLength(r, 1);
            r.set(0, static_cast<std::uint8_t>(index));
        });
    });
    Changed();
}

void MonstersEditor::ShowSelectedMonster()
{
    const int r = SelectedRow();
    EnableMonsterProperties(r >= 0);
    if (r < 0)
        return;
    // Selecting a row shows its monster; looking changes nothing.
    selecting_ = true;
    const std::uint8_t s = P().GetMonsterField(N(), r, 0);
    if (s < optSizeShade.size()) {
        optSizeShade[s]->setChecked(true);
    } else if (QAbstractButton* shown = sizeShadeGroup->checkedButton()) {
        // No button stands for this value: show none, and keep the value.
        sizeShadeGroup->setExclusive(false);
        shown->setChecked(false);
        sizeShadeGroup->setExclusive(true);
    }
    ShowPosition(P().GetMonsterField(N(), r, 2), P().GetMonsterField(N(), r, 3));
    selecting_ = false;
}

void MonstersEditor::ChooseSizeShade(int index)
{
    if (selecting_ || Filling())
        return;
    Changed();
    const int r = SelectedRow();
    if (r < 0)
        return;
    InStep("Size and Shade", [&] { SetMonsterField(r, 0, static_cast<std::uint8_t>(index)); });
    RefreshMonsterEntry(r);
}

void MonstersEditor::StoreTypedPosition(QLineEdit* box, int field)
{
    if (selecting_ || Filling())
        return;
    Changed(box);
    const int r = SelectedRow();
    if (r < 0)
        return;
    // What the user types goes on in one step until the focus leaves the
    // box; a position the program writes into the boxes (Paste) is part of
    // the step that writes it.
    if (!showingMonster_)
        step_ = TypingName[field];
    // A value outside a byte is not written; the commit warns about it.
    if (const auto v = FieldValue(box)) {
        SetMonsterField(r, field, *v);
        RefreshMonsterEntry(r);
    }
}

void MonstersEditor::AddNewMonster()
{
    InStep("Add Monster", [this] {
        AddMonster(0, 0, 1);
        RefreshMonsterEntry(MonsterCount - 1);
        lstMonsters->setCurrentRow(MonsterCount - 1);
    });
}

void MonstersEditor::RemoveSelectedMonster()
{
    const int r = SelectedRow();
    if (r < 0)
        return;
    // Remove is disabled below while it has the focus, which would pass the
    // focus on along the tab order to the index box, its text selected, and
    // the next key would overwrite the level index.
    if (cmdRemove->hasFocus())
        lstMonsters->setFocus(Qt::OtherFocusReason);
    // Bytes past the last whole monster move up with the list.
    InStep("Remove Monster", [&] { WriteShown([&](Resource& res) { RemoveMonster(res, r, MonsterCount); }); });
    --MonsterCount;
    // With a current row, the list would select its neighbour when the row
    // goes, and that monster's click would run with the boxes of this one.
    lstMonsters->setCurrentRow(-1);
    lstMonsters->clearSelection();
    delete lstMonsters->takeItem(r);
    EnableMonsterProperties(false);
    // The boxes would go on showing a monster that is gone.
    selecting_ = true;
    txtX->clear();
    txtY->clear();
    selecting_ = false;
    cmdAdd->setEnabled(MonsterCount < MaxMonsters);
    Changed();
}

void MonstersEditor::PastePosition()
{
    InStep("Paste", [this] { ShowPosition(Doc().PasteX, Doc().PasteY); });
}

} // namespace korvane
