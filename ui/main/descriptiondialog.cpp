#include "ui/main/descriptiondialog.h"

#include "document/document.h"

#include "ui/common/twips.h"
#include "document/charset.h"
#include "document/history.h"
#include "document/patch.h"
#include "ui/common/dialogs.h"
#include "ui/common/windows.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace korvane {

namespace {

// Characters as the patch file counts them: a line break is CR LF, two.
int StoredLength(const QString& text) { return static_cast<int>(text.size() + text.count('\n')); }

// The text with a line feed for each break, one character per document
// position. toPlainText() would also turn every no-break space into a plain
// space, and 0xA0 is a byte of the set like any other.
QString TextOf(const QTextDocument* doc)
{
    QString text = doc->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    return text;
}
} // namespace

DescriptionDialog::DescriptionDialog(Document& doc, QWidget* parent)
    : ProtocolDialog(parent)
    , doc_(doc)
{
    setObjectName("frmDescription");
    MakeFixedDialogFrame(this);
    setWindowTitle("Patch description");
    SetFixedTwipSize(this, 6630, 5070);

    txtDescription = new QPlainTextEdit(this);
    txtDescription->setObjectName("txtDescription");
    Place(txtDescription, 120, 120, 6375, 4335);
    txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDescription->setTabChangesFocus(true);

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    Place(cmdOK, 2400, 4560, 855, 375);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    Place(cmdCancel, 3360, 4560, 855, 375);
    // Enter types a line break: no default button.
    cmdOK->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &DescriptionDialog::Accept);
    connect(cmdCancel, &QPushButton::clicked, this, &DescriptionDialog::Cancel);
    connect(txtDescription->document(), &QTextDocument::contentsChange, this, [this] { KeepWithinLimit(); });
    txtDescription->installEventFilter(this);

    FitToFont(this);
    CentreOnScreen(this, MainWidget());
}

void DescriptionDialog::ShowDescription()
{
    QString text = FromAnsi(doc_.Patch().Description);
    text.replace("\r\n", "\n");
    // A stored description is shown whole, even one whose lone line feeds
    // would count beyond the limit once written as CR LF.
    loading_ = true;
    txtDescription->setPlainText(text);
    loading_ = false;
    txtDescription->moveCursor(QTextCursor::Start);
}

bool DescriptionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtDescription && event->type() == QEvent::KeyPress) {
        // A key whose text does not fit is refused before it reaches the box,
        // so it leaves no step behind for Undo.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const QString typed = key->text();
        const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
                               && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (enter || printable) {
            QString selected = txtDescription->textCursor().selectedText();
            selected.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
            const int room = MaxDescriptionLength - StoredLength(TextOf(txtDescription->document()))
                             + StoredLength(selected);
            if ((enter ? 2 : StoredLength(typed)) > room)
                return true;
        }
    }
    return ProtocolDialog::eventFilter(watched, event);
}

void DescriptionDialog::KeepWithinLimit()
{
    if (trimming_)
        return;
    const QString before = shown_;
    shown_ = TextOf(txtDescription->document());
    // The file holds at most 32767 characters. What the user typed or pasted
    // beyond that is cut from the end of the new text; text that was there
    // before is never touched.
    int excess = StoredLength(shown_) - MaxDescriptionLength;
    if (loading_ || excess <= 0)
        return;
    // The new text is what lies between the parts before and after the edit
    // that did not change. Qt's own report of the change cannot be used: for
    // an edit in the first line it names the whole line as removed and added.
    const qsizetype common = std::min(before.size(), shown_.size());
    qsizetype head = 0;
    while (head < common && before[head] == shown_[head])
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && before[before.size() - 1 - tail] == shown_[shown_.size() - 1 - tail])
        ++tail;
    const int end = static_cast<int>(shown_.size() - tail);
    int cut = end;
    while (excess > 0 && cut > head) {
        --cut;
        excess -= shown_[cut] == u'\n' ? 2 : 1;
    }
    if (cut == end)
        return;
    // Typed keys are refused before they arrive (eventFilter); this cuts
    // pastes, drops and input methods. Part of the same undo step as the
    // edit, so that Undo never comes back to a text over the limit.
    trimming_ = true;
    QTextCursor cursor(txtDescription->document());
    cursor.joinPreviousEditBlock();
    cursor.setPosition(cut);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    trimming_ = false;
    shown_ = TextOf(txtDescription->document());
}

std::string DescriptionDialog::DescriptionBytes() const
{
    QString text = TextOf(txtDescription->document());
    text.replace(u'\n', QStringLiteral("\r\n"));
    std::string bytes = ToAnsi(text);
    if (bytes.size() > static_cast<std::size_t>(MaxDescriptionLength))
        bytes.resize(static_cast<std::size_t>(MaxDescriptionLength));
    return bytes;
}

void DescriptionDialog::Accept()
{
    if (Ended())
        return;
    doc_.SetDescription(DescriptionBytes());
    // OK counts as a change even when the text is the same.
    doc_.MarkChanged();
    Cancel();
}

void DescriptionDialog::Cancel() { End(); }

} // namespace korvane
