#include "ui/editors/musiceditor.h"

#include "document/numtext.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>

namespace korvane {
namespace {

struct Tune {
    const char* caption;
    const char* tag; // the value in hexadecimal, upper case without leading zeros
    int width;
};

constexpr std::array<Tune, MusicEditor::kListed> kTunes = {{
    {"00FE - &silence", "FE", 1335},
    {"01FE - &outside intro/password entry", "1FE", 2895},
    {"02FE - inside intro (&DEMO playback)", "2FE", 2895},
    {"03FE - level music &A", "3FE", 1815},
    {"04FE - level music &B", "4FE", 1815},
    {"05FE - &intense level music", "5FE", 2175},
    {"06FE", "6FE", 735},
    {"07FE - i&ntermission", "7FE", 1695},
    {"08FE - &game over", "8FE", 1575},
    {"09FE - c&redits", "9FE", 1335},
    {"0AFE", "AFE", 735},
    {"0BFE - level music &C", "BFE", 1815},
    {"0FFE - &title screen", "FFE", 1575},
}};

constexpr int kOther = MusicEditor::kListed;

} // namespace

MusicEditor::MusicEditor(Document& doc, QWidget* parent) : IndexBoxEditor(doc, parent)
{
    SetFixedTwips(3495, 3975);
    CreateIndexBox(720);

    musicGroup = new QButtonGroup(this);
    for (int i = 0; i < kListed; ++i) {
        const Tune& t = kTunes[static_cast<std::size_t>(i)];
        auto* opt = new QRadioButton(QString::fromLatin1(t.caption), this);
        opt->setObjectName(QStringLiteral("optMusicsel(%1)").arg(i));
        opt->setProperty("Tag", QString::fromLatin1(t.tag));
        Place(opt, 120, 480 + 240 * i, t.width, 255);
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

    txtHex = AddBox("txtHex", 4, 2760, 3600, 615, 285);
    txtHex->setEnabled(false);
    connect(txtHex, &QLineEdit::textChanged, this, [this] { Changed(musicGroup); });
    FitCaptions();
}

void MusicEditor::Fill()
{
    FillIndex();
    const auto bits = static_cast<std::uint16_t>(P().GetWordLE(N(), 0));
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
    if (!Touched(musicGroup))
        return;
    QString hex;
    for (QRadioButton* opt : optMusicsel) {
        if (opt->isChecked()) {
            hex = opt->property("Tag").toString();
            break;
        }
    }
    // Blanks around the number are ignored; one inside it ends the number.
    if (hex.isNull())
        hex = txtHex->text().trimmed();
    P().StoreMusic(N(), LeadingHex16(hex.toStdString()));
}

} // namespace korvane
