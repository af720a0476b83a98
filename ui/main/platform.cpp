/*
 * Turns the program's message and file requests into Qt dialogs. CurrentPlatform returns one
 * QtPlatform unless SetPlatform has put another Platform in its place, so ShowMessage, Ask and
 * ExtDialog all go through whichever is current. QtPlatform maps Icon and Buttons onto a
 * QMessageBox, and a "Name|pattern|…" filter string onto a QFileDialog. ExtDialog keeps its title,
 * filter, default extension and file name between calls, and Show replaces FileName only when a
 * file was chosen.
 */
#include "ui/main/platform.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace korvane {
namespace {

// Information leaves the switch and takes the shared return below.
QMessageBox::Icon ToQt(Icon icon)
{
    switch (icon) {
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Information: break;
    }
    return QMessageBox::Information;
}

// "Name (*.ext)|*.ext|…" pairs to Qt's "Name (*.ext);;…".
QString QtFilter(const QString& filter)
{
    // The parts are taken two at a time, and an unpaired last part is dropped. For example,
    // "All|*" becomes "All (*)", because a name without "(" gets its pattern appended.
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        if (!name.contains('('))
            name += " (" + parts[i + 1] + ")";
        out << name;
    }
    return out.join(";;");
}

class QtPlatform final : public Platform {
public:
    Answer Ask(QWidget* parent, const QString& text, const QString& title, Icon icon, Buttons buttons) override
    {
        // Message texts use "\r\n" line breaks, which the box gets as plain "\n".
        QMessageBox box(ToQt(icon), title, QString(text).replace("\r\n", "\n"), QMessageBox::NoButton, parent);
        switch (buttons) {
        case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Cancel: return Answer::Cancel;
        // Any other result, such as a box closed with Escape or the title bar, counts as Ok for an
        // Ok-only box and as Cancel otherwise.
        default: return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
        }
    }

    std::optional<QString> ChooseFile(QWidget* parent, const FileRequest& r) override
    {
        QFileDialog dlg(parent, r.title);
        dlg.setNameFilter(QtFilter(r.filter));
        dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        QString ext = r.defaultExt;
        // The default extension may come with its dot (".vb"), and Qt's default suffix takes it
        // without one.
        if (ext.startsWith('.'))
            ext.remove(0, 1);
        dlg.setDefaultSuffix(ext);
        // With several file types offered, a name typed without an extension
        // takes the one of the type chosen in the dialog.
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString& filter) {
            // For "BPS patch (*.bps)", star points at "(*.", the end is the ")" after "bps", and
            // mid yields "bps". A filter without "(*." keeps the suffix it had.
            const qsizetype star = filter.indexOf(QLatin1String("(*."));
            if (star < 0)
                return;
            // The suffix stops at a space, a semicolon or ")", so "(*.a *.b)" yields "a". When
            // none follows, the rest of the string is taken.
            const qsizetype end = filter.indexOf(QRegularExpression(QStringLiteral("[ ;)]")), star + 3);
            dlg.setDefaultSuffix(filter.mid(star + 3, end < 0 ? -1 : end - star - 3));
        });
        if (!r.fileName.isEmpty())
            dlg.selectFile(r.fileName);
        // Cancel, or an accept that selected nothing, gives no file.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return std::nullopt;
        return dlg.selectedFiles().first();
    }
};

// The Platform installed by SetPlatform. nullptr means the Qt one is used, and the pointer does
// not own what it points to.
Platform* g_override = nullptr;

} // namespace

Platform& CurrentPlatform()
{
    static QtPlatform real;
    return g_override ? *g_override : real;
}

void SetPlatform(Platform* platform) { g_override = platform; }

void ShowMessage(QWidget* parent, const Message& m)
{
    CurrentPlatform().Ask(parent, QString::fromStdString(m.text), QString::fromStdString(m.title), m.icon,
                          Buttons::Ok);
}

Answer Ask(QWidget* parent, const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    return CurrentPlatform().Ask(parent, text, title, icon, buttons);
}

bool ExtDialog::ShowOpen(QWidget* parent) { return Show(parent, false); }
bool ExtDialog::ShowSave(QWidget* parent) { return Show(parent, true); }

// FileName is both the name the dialog starts with and, on success, the name chosen. On cancel it
// is left as it was.
bool ExtDialog::Show(QWidget* parent, bool save)
{
    const auto chosen = CurrentPlatform().ChooseFile(parent, FileRequest{DialogTitle, Filter, DefaultExt, FileName, save});
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}

// One shared ExtDialog, so its fields carry from one use to the next.
ExtDialog& extDialog()
{
    static ExtDialog dialog;
    return dialog;
}

} // namespace korvane
