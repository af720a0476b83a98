#include "ui/editors/indexbox.h"

#include "document/history.h"
#include "document/numtext.h"
#include "ui/common/windows.h"
#include "ui/common/platform.h"
#include "ui/common/twips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace korvane {
namespace {
constexpr const char* kLimitProperty = "typingLimit";

int TypingLimit(const QLineEdit* box)
{
    bool ok = false;
    const int limit = box->property(kLimitProperty).toInt(&ok);
    return ok ? limit : box->maxLength();
}

} // namespace

void LimitTyping(QLineEdit* box, int limit)
{
    box->setProperty(kLimitProperty, limit);
    box->setMaxLength(limit);
    // Once the user has shortened a long stored value, the limit closes in
    // behind the edit. setMaxLength resets the cursor; put it back.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        // The limit as it stands now, which a later LimitTyping may have moved.
        const int current = TypingLimit(box);
        if (box->maxLength() <= current)
            return;
        const int cursor = box->cursorPosition();
        box->setMaxLength(std::max<int>(current, static_cast<int>(text.size())));
        box->setCursorPosition(cursor);
    });
}

void ShowText(QLineEdit* box, const QString& text)
{
    const int wanted = std::max<int>(TypingLimit(box), static_cast<int>(text.size()));
    // Never lower the limit below the text the box still holds: that would
    // cut it and run the change handler with a value nobody asked for.
    if (wanted >= box->maxLength()) {
        box->setMaxLength(wanted);
        box->setText(text);
    } else {
        box->setText(text);
        box->setMaxLength(wanted);
    }
}

std::string BoxText(const QLineEdit* box) { return box->text().toStdString(); }

IndexBoxEditor::IndexBoxEditor(Document& doc, QWidget* parent) : ResourceEditor(doc, parent)
{
    // Leaving a typed box for another control of this window is the start
    // of another action.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && now && old != now && old->window() == this && now->window() == this && Touched(old))
            CommitTyped();
    });
}

void IndexBoxEditor::CommitTyped()
{
    if (!touched_.isEmpty() && !committing_ && !Closing())
        CommitEdits();
}

QLabel* IndexBoxEditor::AddLabel(const QString& caption, const char* name, int left, int top, int width,
                                 int height, QWidget* container)
{
    auto* label = new QLabel(caption, container ? container : this);
    label->setObjectName(QString::fromLatin1(name));
    Place(label, left, top, width, height);
    return label;
}

QLineEdit* IndexBoxEditor::AddBox(const char* name, int limit, int left, int top, int width, int height)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    LimitTyping(box, limit);
    Place(box, left, top, width, height);
    return box;
}

void IndexBoxEditor::CreateIndexBox(int boxLeft, int top)
{
    lblIndex = AddLabel(QStringLiteral("&Index:"), "lblIndex", 120, top, 495, 255);
    txtIndex = AddBox("txtIndex", 2, boxLeft, top, 495, 285);
    lblIndex->setBuddy(txtIndex);
    connect(txtIndex, &QLineEdit::textChanged, this, [this] { Changed(txtIndex); });
}

void IndexBoxEditor::FitCaptions() { FitToFont(this); }

void IndexBoxEditor::FillIndex() { ShowText(txtIndex, QString::number(Res().Index)); }

void IndexBoxEditor::CommitIndex()
{
    if (!Touched(txtIndex))
        return;
    const long long idx = LeadingInteger(BoxText(txtIndex));
    if (!InRange(idx, 0, LevelCount - 1))
        ShowMessage(MainWidget(), Message{"The index of this resource is invalid.", "Invalid index", Icon::Warning});
    Editing().Index = static_cast<std::uint8_t>(idx & 0xFF);
}

void IndexBoxEditor::Changed(const QObject* control)
{
    if (Filling() || committing_)
        return;
    if (control)
        touched_.insert(control);
    Doc().MarkChanged();
    MarkPending();
}

QString IndexBoxEditor::FieldName(const QLineEdit* box)
{
    for (const QLabel* label : box->window()->findChildren<QLabel*>()) {
        if (label->buddy() != box)
            continue;
        QString name = ShownCaption(label->text()).trimmed();
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        return name;
    }
    return box->objectName();
}

void IndexBoxEditor::WarnInvalidValue(const QList<const QLineEdit*>& invalid)
{
    if (invalid.isEmpty())
        return;
    // The message once named no field; with several boxes in a window the
    // user could not tell which one was refused.
    QStringList names;
    for (const QLineEdit* box : invalid)
        names << FieldName(box);
    const QString text = QStringLiteral("The value of this field is invalid.\r\n%1: %2")
                             .arg(names.size() == 1 ? QStringLiteral("Field") : QStringLiteral("Fields"),
                                  names.join(QStringLiteral(", ")));
    ShowMessage(MainWidget(), Message{text.toStdString(), "Invalid value", Icon::Warning});
}

void IndexBoxEditor::CommitEdits()
{
    if (N() < 1 || N() > P().ResourceCount() || touched_.isEmpty())
        return;
    // Everything one commit stores is one step, named after the row it leaves.
    OwnEdit([this] {
        return Doc().Edit(
            N(), [this] { return "Edit " + Doc().Patch().ResourceLabel(N()); },
            // Each window's commit step stores through its own rules, on
            // the resource this edit hands over.
            [this](Resource& r) {
                committing_ = true;
                editing_ = &r;
                CommitStep();
                editing_ = nullptr;
                committing_ = false;
                return true;
            });
    });
    touched_.clear();
}

} // namespace korvane
