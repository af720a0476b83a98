#include "ui/main/frmDescription.h"

#include "ui/main/twips.h"
#include "document/charset.h"
#include "document/history.h"
#include "document/patch.h"
#include "ui/main/dialogs.h"
#include "ui/main/modsplosno.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace korvane {

namespace {

// Characters as the patch file counts them: a line break is CR LF, two.
int StoredLength(const QString& text) { return static_cast<int>(text.size() + text.count('\n')); }
} // namespace

frmDescription::frmDescription(QWidget* parent)
    : ProtocolDialog(parent)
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
    connect(cmdOK, &QPushButton::clicked, this, &frmDescription::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDescription::cmdCancel_Click);
    connect(txtDescription->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { KeepWithinLimit(position, added); });

    FitToFont(this);
    CentreOnScreen(this, MainWidget());
}

void frmDescription::Form_Load()
{
    QString text = FromAnsi(ProcessPatch().Description);
    text.replace("\r\n", "\n");
    // A stored description is shown whole, even one whose lone line feeds
    // would count beyond the limit once written as CR LF.
    loading_ = true;
    txtDescription->setPlainText(text);
    loading_ = false;
    txtDescription->moveCursor(QTextCursor::Start);
}

void frmDescription::KeepWithinLimit(int position, int added)
{
    // The file holds at most 32767 characters; what is typed or pasted beyond
    // that is cut from the end of the insertion.
    int excess = StoredLength(txtDescription->toPlainText()) - MaxDescriptionLength;
    if (loading_ || excess <= 0 || added <= 0)
        return;
    QTextDocument* doc = txtDescription->document();
    int end = position + added;
    int cut = 0;
    while (excess > 0 && cut < added) {
        const QChar c = doc->characterAt(end - 1 - cut);
        excess -= (c == QChar::ParagraphSeparator || c == '\n') ? 2 : 1;
        ++cut;
    }
    QTextCursor cursor(doc);
    cursor.setPosition(end - cut);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

std::string frmDescription::DescriptionBytes() const
{
    QString text = txtDescription->toPlainText();
    text.replace('\n', "\r\n");
    std::string bytes = ToAnsi(text);
    if (bytes.size() > static_cast<std::size_t>(MaxDescriptionLength))
        bytes.resize(static_cast<std::size_t>(MaxDescriptionLength));
    return bytes;
}

void frmDescription::cmdOK_Click()
{
    if (Ended())
        return;
    ProcessHistory().SetDescription(DescriptionBytes(), "Description");
    ProcessPatch().Modified = true;
    cmdCancel_Click();
}

void frmDescription::cmdCancel_Click() { End(); }

} // namespace korvane
