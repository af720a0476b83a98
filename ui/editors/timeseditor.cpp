#include "ui/editors/timeseditor.h"

#include "document/resourceops.h"

#include <QLabel>
#include <QLineEdit>

namespace korvane {
namespace {
constexpr int kTimeChars = 3;
}

TimesEditor::TimesEditor(Document& doc, QWidget* parent) : IndexBoxEditor(doc, parent)
{
    SetFixedTwips(1815, 1215);
    CreateIndexBox(720);
    lblStartTime = AddLabel(QStringLiteral("&Starting time:"), "lblStartTime", 120, 480, 975, 255);
    start_.box = AddBox("txtStartTime", kTimeChars, 1200, 480, 495, 285);
    start_.offset = 0;
    lblTenseTime = AddLabel(QStringLiteral("&Intense time:"), "lblTenseTime", 120, 840, 975, 255);
    tense_.box = AddBox("txtTenseTime", kTimeChars, 1200, 840, 495, 285);
    tense_.offset = 2;
    lblStartTime->setBuddy(start_.box);
    lblTenseTime->setBuddy(tense_.box);
    connect(start_.box, &QLineEdit::textChanged, this, [this] { Changed(start_.box); });
    connect(tense_.box, &QLineEdit::textChanged, this, [this] { Changed(tense_.box); });
    FitCaptions();
}

void TimesEditor::FillTime(TimeBox& t)
{
    t.stored = P().GetWordLE(N(), t.offset);
    t.shown = QString::number(t.stored);
    ShowText(t.box, t.shown);
}

void TimesEditor::Fill()
{
    FillIndex();
    FillTime(start_);
    FillTime(tense_);
}

bool TimesEditor::ReadTime(const TimeBox& t, std::int16_t& value) const
{
    // A value too long for the box came from a file; unless the user has
    // typed over it, it goes back as it came, sign and all.
    if (t.box->text() == t.shown && t.shown.size() > kTimeChars) {
        value = t.stored;
        return true;
    }
    const auto typed = TypedTime(BoxText(t.box));
    if (!typed)
        return false;
    value = *typed;
    return true;
}

void TimesEditor::CommitStep()
{
    CommitIndex();
    if (!Touched(start_.box) && !Touched(tense_.box))
        return;
    // A box the user left alone, or one that cannot be stored, keeps the
    // value the resource holds.
    std::int16_t startTime = P().GetWordLE(N(), 0);
    std::int16_t tenseTime = P().GetWordLE(N(), 2);
    const bool startOk = !Touched(start_.box) || ReadTime(start_, startTime);
    const bool tenseOk = !Touched(tense_.box) || ReadTime(tense_, tenseTime);
    StoreLevelTimes(Editing(), startTime, tenseTime);
    QList<const QLineEdit*> invalid;
    if (!startOk)
        invalid << start_.box;
    if (!tenseOk)
        invalid << tense_.box;
    WarnInvalidValue(invalid);
}

} // namespace korvane
