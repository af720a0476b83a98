/*
 * Edits the starting position resource, with X and Y in its first two bytes and an optional
 * direction byte third. The constructor lays out two number boxes, a paste button and four compass
 * radio buttons. Fill loads the resource into them. Typing and clicking report each control
 * through Changed, and CommitStep writes back only the controls the user touched, through
 * StoreStartingPosition. The Direction member carries the chosen direction from Fill or a click
 * until the commit.
 */
#include "ui/editors/startpositioneditor.h"

#include "document/numtext.h"
#include "document/resourceops.h"
#include "ui/common/windows.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

namespace korvane {

StartPositionEditor::StartPositionEditor(Document& doc, QWidget* parent) : IndexBoxEditor(doc, parent)
{
    SetFixedTwips(1695, 3015);
    CreateIndexBox(720);
    lblX = AddLabel(QStringLiteral("&X:"), "lblX", 120, 480, 255, 255);
    txtX = AddBox("txtX", 2, 360, 480, 375, 285);
    lblY = AddLabel(QStringLiteral("&Y:"), "lblY", 960, 480, 255, 255);
    txtY = AddBox("txtY", 2, 1200, 480, 375, 285);
    lblX->setBuddy(txtX);
    lblY->setBuddy(txtY);
    // Each edit reports its own box through Changed, and CommitStep later asks Touched which boxes
    // to read.
    connect(txtX, &QLineEdit::textChanged, this, [this] { Changed(txtX); });
    connect(txtY, &QLineEdit::textChanged, this, [this] { Changed(txtY); });

    cmdPaste = new QPushButton(QStringLiteral("&Paste from layout"), this);
    cmdPaste->setObjectName(QStringLiteral("cmdPaste"));
    Place(cmdPaste, 120, 840, 1455, 375);
    // The button starts disabled, and Fill is the only place that enables it, once the document
    // holds a pasted position.
    cmdPaste->setEnabled(false);
    connect(cmdPaste, &QPushButton::clicked, this, [this] { PastePosition(); });

    lblDirection = AddLabel(QStringLiteral("&Direction:"), "lblDirection", 120, 1320, 735, 255);

    // A compass around an empty centre; the index is the stored direction.
    struct Spot {
        int index, left, top;
        const char* name;
        const char* tip;
    };
    directionGroup = new QButtonGroup(this);
    // Each spot's index is both the button's id in the group and its slot in optDirection, so 1
    // Up, 2 Down, 3 Right, 4 Left match the stored byte.
    for (const Spot s : {Spot{1, 720, 1680, "Up", "The player starts facing up (1)."},
                         Spot{4, 120, 2160, "Left", "The player starts facing left (4)."},
                         Spot{3, 1320, 2160, "Right", "The player starts facing right (3)."},
                         Spot{2, 720, 2640, "Down", "The player starts facing down (2)."}}) {
        auto* opt = new QRadioButton(this);
        opt->setObjectName(QStringLiteral("optDirection(%1)").arg(s.index));
        opt->setAccessibleName(QString::fromLatin1(s.name));
        opt->setToolTip(QString::fromLatin1(s.tip));
        Place(opt, s.left, s.top, 255, 255);
        directionGroup->addButton(opt, s.index);
        optDirection[static_cast<std::size_t>(s.index)] = opt;
        // The button being switched off also emits toggled(false), and that is ignored, so each
        // click records one direction.
        connect(opt, &QRadioButton::toggled, this, [this, i = s.index](bool on) {
            if (on)
                ChooseDirection(i);
        });
    }
    // Alt+D puts the focus on the Up button.
    lblDirection->setBuddy(optDirection[1]);
    FitCaptions();
}

void StartPositionEditor::Fill()
{
    FillIndex();
    const Resource& r = Res();
    ShowText(txtX, QString::number(r.at(0)));
    ShowText(txtY, QString::number(r.at(1)));
    // With no third byte, Up (1) is shown and held in Direction, and CommitStep writes it if any
    // control was touched.
    if (r.Length < 3) {
        Direction = 1;
        optDirection[1]->setChecked(true);
    } else if (InRange(r.at(2), 1, 4)) {
        Direction = r.at(2);
        // For example, a stored 3 checks the Right button, the one at optDirection[3].
        optDirection[r.at(2)]->setChecked(true);
    } else {
        // A direction the game does not have (a ROM can hold any byte) is
        // kept, and no button claims it; one still selected from before (an
        // undone click) is cleared.
        Direction = r.at(2);
        // An exclusive group keeps its checked button from being unchecked, so exclusivity is
        // lifted for that one step.
        if (QAbstractButton* shown = directionGroup->checkedButton()) {
            directionGroup->setExclusive(false);
            shown->setChecked(false);
            directionGroup->setExclusive(true);
        }
    }
    if (Doc().PasteX != 255)
        cmdPaste->setEnabled(true);
}

void StartPositionEditor::ChooseDirection(int index)
{
    // Recording the group as changed is what makes CommitStep take Direction instead of the stored
    // byte.
    Direction = static_cast<std::uint8_t>(index);
    Changed(directionGroup);
}

void StartPositionEditor::PastePosition()
{
    // The document's pasted coordinates go into the boxes as decimal text.
    ShowText(txtX, QString::number(Doc().PasteX));
    ShowText(txtY, QString::number(Doc().PasteY));
}

void StartPositionEditor::CommitStep()
{
    CommitIndex();
    const bool xTouched = Touched(txtX), yTouched = Touched(txtY), turned = Touched(directionGroup);
    // When no control was touched, nothing is stored.
    if (!xTouched && !yTouched && !turned)
        return;
    // A box the user left alone, or one that holds no whole number 0..255,
    // keeps the stored value; so does a direction nobody clicked.
    const Resource& r = Res();
    // For example, "300" in the X box gives no value. X then keeps the stored byte, and txtX is
    // listed as invalid.
    const auto x = xTouched ? StrictByte(BoxText(txtX)) : std::optional<std::uint8_t>(r.at(0));
    const auto y = yTouched ? StrictByte(BoxText(txtY)) : std::optional<std::uint8_t>(r.at(1));
    // An out-of-range direction byte kept from the file survives a commit that only changes X or
    // Y.
    const std::uint8_t direction = turned || r.Length < 3 ? Direction : r.at(2);
    // The new bytes are written to the resource being edited.
    StoreStartingPosition(Editing(), x.value_or(r.at(0)), y.value_or(r.at(1)), direction);
    QList<const QLineEdit*> invalid;
    if (!x)
        invalid << txtX;
    if (!y)
        invalid << txtY;
    WarnInvalidValue(invalid);
}

} // namespace korvane
