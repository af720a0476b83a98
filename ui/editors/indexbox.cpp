#include "ui/editors/indexbox.h"

#include "document/numtext.h"
#include "ui/main/modsplosno.h"
#include "ui/main/platform.h"

#include <QAbstractItemView>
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

QString WithoutAccessKey(QString caption)
{
    return caption.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(
        QLatin1Char('\x01'), QLatin1Char('&'));
}

// The width a caption needs to be drawn whole, or 0 for controls whose width
// does not depend on a caption.
int CaptionWidth(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->fontMetrics().horizontalAdvance(WithoutAccessKey(label->text())) + 2;
    if (const auto* option = qobject_cast<const QRadioButton*>(w))
        return option->sizeHint().width();
    if (const auto* button = qobject_cast<const QPushButton*>(w))
        return button->fontMetrics().horizontalAdvance(WithoutAccessKey(button->text())) + 8;
    return 0;
}

bool IsControl(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

} // namespace

void LimitTyping(QLineEdit* box, int limit)
{
    box->setProperty(kLimitProperty, limit);
    box->setMaxLength(limit);
    // Once the user has shortened a long stored value, the limit closes in
    // behind the edit. setMaxLength resets the cursor; put it back.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        const int limit = TypingLimit(box);
        if (box->maxLength() <= limit)
            return;
        const int cursor = box->cursorPosition();
        box->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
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

IndexBoxEditor::IndexBoxEditor(QWidget* parent) : ResourceEditor(parent) {}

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
    connect(txtIndex, &QLineEdit::textChanged, this, [this] { Changed(); });
}

void IndexBoxEditor::FitCaptions()
{
    QList<QWidget*> controls;
    QHash<QWidget*, QRect> laidOut; // geometry as the window was drawn
    for (QWidget* w : findChildren<QWidget*>()) {
        if (IsControl(w) && !IsControl(w->parentWidget())) {
            controls << w;
            laidOut.insert(w, w->geometry());
            if (w->parentWidget() != this)
                laidOut.insert(w->parentWidget(), w->parentWidget()->geometry());
        }
    }
    const auto inWindow = [this](const QWidget* w) { return QRect(w->mapTo(this, QPoint(0, 0)), w->size()); };

    for (int pixels = 11; pixels >= 9; --pixels) {
        for (auto it = laidOut.cbegin(); it != laidOut.cend(); ++it)
            it.key()->setGeometry(it.value());
        QFont f = font();
        f.setPixelSize(pixels);
        setFont(f);

        bool allFit = true;
        for (QWidget* w : controls) {
            const int needed = CaptionWidth(w);
            if (needed <= w->width())
                continue;
            if (qobject_cast<QPushButton*>(w)) { // buttons keep their size
                allFit = false;
                continue;
            }
            // Free room: up to the next control on the same rows, or the window's edge.
            const QRect r = inWindow(w);
            int room = width() - 2 - r.left();
            for (QWidget* other : controls) {
                const QRect o = inWindow(other);
                if (other != w && o.left() > r.left() && o.top() < r.bottom() && r.top() < o.bottom())
                    room = std::min(room, o.left() - 2 - r.left());
            }
            const int newWidth = std::min(needed, room);
            if (newWidth > w->width()) {
                w->resize(newWidth, w->height());
                if (QWidget* box = w->parentWidget(); box != this && box->width() < w->geometry().right() + 1)
                    box->resize(w->geometry().right() + 1, box->height());
            }
            allFit = allFit && newWidth >= needed;
        }
        if (allFit)
            return;
    }
}

void IndexBoxEditor::FillIndex() { ShowText(txtIndex, QString::number(Res().Index)); }

void IndexBoxEditor::CommitIndex() { CommitResourceIndex(N(), LeadingInteger(BoxText(txtIndex))); }

void IndexBoxEditor::Changed()
{
    P().Modified = true;
    if (!committing_)
        MarkPending();
}

QString IndexBoxEditor::FieldName(const QLineEdit* box)
{
    for (const QLabel* label : box->window()->findChildren<QLabel*>()) {
        if (label->buddy() != box)
            continue;
        QString name = WithoutAccessKey(label->text()).trimmed();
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

void IndexBoxEditor::Form_Deactivate()
{
    committing_ = true;
    CommitStep();
    committing_ = false;
}

} // namespace korvane
