#include "ui/editors/passwordeditor.h"

#include "document/charset.h"
#include "document/resourceops.h"

#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <algorithm>

namespace korvane {
namespace {

// The password is stored one ANSI byte per character; a character without a
// byte would be stored as "?" behind the user's back, so it is not accepted.
class AnsiValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        for (char32_t ch : input.toUcs4())
            if (!HasAnsiCode(ch))
                return Invalid;
        return Acceptable;
    }
};

} // namespace

PasswordEditor::PasswordEditor(Document& doc, QWidget* parent) : IndexBoxEditor(doc, parent)
{
    SetFixedTwips(1950, 870);
    CreateIndexBox(960);
    lblPassword = AddLabel(QStringLiteral("&Password:"), "lblPassword", 120, 480, 735, 255);
    txtPassword = AddBox("txtPassword", 4, 960, 480, 855, 285);
    txtPassword->setValidator(new AnsiValidator(txtPassword));
    lblPassword->setBuddy(txtPassword);
    connect(txtPassword, &QLineEdit::textChanged, this, [this] { Changed(txtPassword); });
    FitCaptions();
}

void PasswordEditor::Fill()
{
    FillIndex();
    // A resource from a file may be shorter than four bytes: show what it has.
    const Resource& r = Res();
    std::string bytes;
    for (int i = 0; i < std::min<int>(r.Length, 4); ++i)
        bytes.push_back(static_cast<char>(r.at(i)));
    const std::size_t first = bytes.find_first_not_of(' ');
    const std::size_t last = bytes.find_last_not_of(' ');
    bytes = first == std::string::npos ? std::string() : bytes.substr(first, last - first + 1);
    ShowText(txtPassword, FromAnsi(bytes));
}

void PasswordEditor::CommitStep()
{
    CommitIndex();
    if (!Touched(txtPassword))
        return;
    // The padding is shown in the box, one letter at a time as if typed.
    while (txtPassword->text().size() < PasswordLength)
        txtPassword->setText(txtPassword->text() + QLatin1Char('X'));
    StorePassword(Editing(), PasswordBytes(txtPassword->text()));
}

} // namespace korvane
