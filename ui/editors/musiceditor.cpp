/*
 * MusicEditor shows a level's music word either as one of thirteen listed tune buttons, each
 * tagged with its value in upper-case hexadecimal, or as Other with a hexadecimal box. Fill reads
 * the 16-bit little-endian word at offset 0 and checks the button whose tag matches; with no match
 * it checks Other and shows the text in the box. Choosing a button or typing only marks the group
 * changed. CommitStep then stores the checked button's tag or the box's trimmed text.
 */
#include "ui/editors/musiceditor.h"

#include "document/level.h"
#include "document/numtext.h"
#include "document/resourceops.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>

namespace korvane {
namespace {

// The width of each tune's button, in the order of Tunes (document/level.h).
constexpr std::array<int, MusicEditor::kListed> kTuneWidths = {
    1335, 2895, 2895, 1815, 1815, 2175, 735, 1695, 1575, 1335, 735, 1815, 1575,
};
static_assert(MusicEditor::kListed == TuneCount);

// Other's id in musicGroup is one past the listed ids 0 to 12, so it can never collide with a
// tune's id.
constexpr int kOther = MusicEditor::kListed;

} // namespace

MusicEditor::MusicEditor(Document& doc, QWidget* parent) : IndexBoxEditor(doc, parent)
{
    SetFixedTwips(3495, 3975);
    CreateIndexBox(720);

    musicGroup = new QButtonGroup(this);
    for (int i = 0; i < kListed; ++i) {
        const TuneInfo& t = Tunes[i];
        auto* opt = new QRadioButton(QString::fromLatin1(t.caption.data(), static_cast<qsizetype>(t.caption.size())),
                                     this);
        opt->setObjectName(QStringLiteral("optMusicsel(%1)").arg(i));
        // The value in hexadecimal, upper case without leading zeros.
        opt->setProperty("Tag", QString::number(t.value, 16).toUpper());
        // Rows are 240 twips apart from 480, so tune 12 sits at 480 + 2880 = 3360 and Other at
        // 3600 is the next row.
        Place(opt, 120, 480 + 240 * i, kTuneWidths[static_cast<std::size_t>(i)], 255);
        musicGroup->addButton(opt, i);
        optMusicsel[static_cast<std::size_t>(i)] = opt;
        connect(opt, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                ChooseListedTune(i);
        });
    }
    optOther = new QRadioButton(QStringLiteral("Other - type &hexadecimal value:"), this);
    optOther->setObjectName(QStringLiteral("optOther"));
    Place(optOther, 120, 3600, 2535, 255);
    musicGroup->addButton(optOther, kOther);
    connect(optOther, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ChooseOtherTune();
    });

    // Four characters hold any 16-bit value in hexadecimal; the box stays disabled until Other is
    // chosen.
    txtHex = AddBox("txtHex", 4, 2760, 3600, 615, 285);
    txtHex->setEnabled(false);
    connect(txtHex, &QLineEdit::textChanged, this, [this] { Changed(musicGroup); });
    FitCaptions();
}

void MusicEditor::Fill()
{
    FillIndex();
    const auto bits = static_cast<std::uint16_t>(P().GetWordLE(N(), 0));
    // Both sides have the same form, so a stored 0x0A gives "A" and matches a tag written without
    // leading zeros.
    const QString h = QString::number(bits, 16).toUpper();
    for (QRadioButton* opt : optMusicsel) {
        if (opt->property("Tag").toString() == h) {
            opt->setChecked(true);
            return;
        }
    }
    optOther->setChecked(true);
    ShowText(txtHex, h);
    txtHex->setEnabled(true);
}

void MusicEditor::ChooseListedTune(int)
{
    txtHex->setEnabled(false);
    Changed(musicGroup);
}

void MusicEditor::ChooseOtherTune()
{
    txtHex->setEnabled(true);
    Changed(musicGroup);
}

void MusicEditor::CommitStep()
{
    CommitIndex();
    // Typed text and button toggles both mark musicGroup, so a typed value is stored even when no
    // button changed.
    if (!Touched(musicGroup))
        return;
    QString hex;
    // A checked listed button's tag wins; the box is read only when Other is the checked button.
    for (QRadioButton* opt : optMusicsel) {
        if (opt->isChecked()) {
            hex = opt->property("Tag").toString();
            break;
        }
    }
    // Blanks around the number are ignored; one inside it ends the number.
    if (hex.isNull())
        hex = txtHex->text().trimmed();
    StoreMusic(Editing(), LeadingHex16(hex.toStdString()));
}

} // namespace korvane
