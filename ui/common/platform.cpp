#include "ui/common/platform.h"

#include "ui/common/twips.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QMimeDatabase>
#include <QPointer>
#include <QSettings>

#include <mutex>

namespace korvane {
namespace {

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

// Qt's own provider names a file's type, and picks its icon, from the file's
// contents. Reading some files never returns (/proc/kmsg once the kernel has
// nothing to say), and the dialog then waits for its reader for good, with
// the user's unsaved work. Here types and icons come from the name alone.
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::icon(info.isDir() ? Folder : File);
        const QMimeType mime = ByName(info);
        QIcon themed = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        return themed.isNull() ? QFileIconProvider::icon(File) : themed;
    }
    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = ByName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType ByName(const QFileInfo& info) const
    {
        return mimeDatabase_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
    QMimeDatabase mimeDatabase_;
};

// Qt's file dialog keeps its history, last folder and view in the user's
// QtProject.conf and reads them back at the next start. This program keeps no
// settings: the dialog's settings file is sent where no folder can be made,
// so nothing is read and every write fails quietly. Nothing else here uses
// QSettings. (Where the native settings are a registry, as on Windows, paths
// do not apply; the program is built for desktops with file-based settings.)
void KeepFileDialogStateOutOfTheUsersSettings()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null/korvane"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null/korvane"));
    });
}

// When a message box or file dialog closes, the window manager hands the
// keyboard on by its own rules. Under openbox a tool window (the Add Levels
// dialog, an editor) did not get it back: after a message over Add Levels no
// window had it and Esc and Enter were lost, and after Ctrl+S in an editor it
// went to the main window. The window that had it before gets it back, unless
// it has gone, been hidden or disabled meanwhile.
class KeyboardBack {
public:
    KeyboardBack() : window_(QApplication::activeWindow()) {}
    ~KeyboardBack()
    {
        if (window_ && window_->isVisible() && window_->isEnabled() && QApplication::activeWindow() != window_)
            window_->activateWindow();
    }
    KeyboardBack(const KeyboardBack&) = delete;
    KeyboardBack& operator=(const KeyboardBack&) = delete;

private:
    QPointer<QWidget> window_;
};

// Qt sizes a message box for its text and a title in Qt's own font; the
// window manager draws the title in its own, often bold and larger, beside an
// icon and three buttons. Under openbox a short message showed its title
// "Success!" as "Suc…ss!". The box is kept wide enough for the title in bold
// with room for about eight title-bar heights of icon, buttons and margins.
void KeepRoomForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int room = metrics.horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
    grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class QtPlatform final : public Platform {
public:
    Answer Ask(QWidget* parent, const QString& text, const QString& title, Icon icon, Buttons buttons) override
    {
        const KeyboardBack keyboardBack;
        QMessageBox box(ToQt(icon), title, QString(text).replace("\r\n", "\n"), QMessageBox::NoButton, parent);
        switch (buttons) {
        case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case Buttons::YesNoDiscard:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Discard);
            break;
        case Buttons::NoDiscard: box.setStandardButtons(QMessageBox::No | QMessageBox::Discard); break;
        }
        // Esc and the close box keep things as they are.
        if (buttons == Buttons::YesNoDiscard || buttons == Buttons::NoDiscard) {
            box.setEscapeButton(QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
        }
        KeepRoomForTitle(box);
        switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Cancel: return Answer::Cancel;
        case QMessageBox::Discard: return Answer::Discard;
        default:
            if (buttons == Buttons::Ok)
                return Answer::Ok;
            return buttons == Buttons::YesNoDiscard || buttons == Buttons::NoDiscard ? Answer::No : Answer::Cancel;
        }
    }

    std::optional<QString> ChooseFile(QWidget* parent, const FileRequest& r) override
    {
        const KeyboardBack keyboardBack;
        const std::unique_ptr<QFileDialog> dlg = CreateFileDialog(parent, r);
        if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty())
            return std::nullopt;
        return dlg->selectedFiles().first();
    }

    std::optional<int> AskNumber(QWidget* parent, const NumberRequest& r) override
    {
        const KeyboardBack keyboardBack;
        bool ok = false;
        const int value = QInputDialog::getInt(parent, r.title, r.label, r.value, r.minimum, r.maximum, 1, &ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }
};

// True when the name ends in the extension (".orl"), in any case.
bool HasExtension(const QString& name, const QString& ext)
{
    return !ext.isEmpty() && name.endsWith(ext, Qt::CaseInsensitive) && name.size() > ext.size();
}

Platform* g_override = nullptr;

// Qt's folder dialog takes only a folder that exists; a folder to be made
// (a release's, under the name offered) is taken as well when the folder it
// goes in exists, and its button is enabled for one, which Qt greys out.
class NewFolderDialog : public QFileDialog {
public:
    NewFolderDialog(QWidget* parent, const QString& title) : QFileDialog(parent, title) {}

    // After the dialog's own widgets exist: Qt updates its button on these
    // signals, and this runs after it.
    void FollowTypedName()
    {
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            connect(edit, &QLineEdit::textChanged, this, [this] { EnableForNewFolder(); });
        connect(this, &QFileDialog::directoryEntered, this, [this] { EnableForNewFolder(); });
        connect(this, &QFileDialog::currentChanged, this, [this] { EnableForNewFolder(); });
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QFileDialog::showEvent(event);
        EnableForNewFolder();
    }

    void accept() override
    {
        if (IsNewFolder(selectedFiles().value(0))) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

private:
    static bool IsNewFolder(const QString& path)
    {
        return !path.isEmpty() && !QFileInfo::exists(path) && QFileInfo(QFileInfo(path).absolutePath()).isDir();
    }

    void EnableForNewFolder()
    {
        auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* choose = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (choose && !choose->isEnabled() && IsNewFolder(selectedFiles().value(0)))
            choose->setEnabled(true);
    }
};

} // namespace

std::unique_ptr<QFileDialog> CreateFileDialog(QWidget* parent, const FileRequest& r)
{
    KeepFileDialogStateOutOfTheUsersSettings();
    auto* folderDialog = r.chooseFolder ? new NewFolderDialog(parent, r.title) : nullptr;
    std::unique_ptr<QFileDialog> dlg(folderDialog ? folderDialog : new QFileDialog(parent, r.title));
    // Qt's own dialog rather than the desktop's, whose way of naming types
    // is out of this program's hands.
    dlg->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontUseCustomDirectoryIcons);
    auto* icons = new NameOnlyIconProvider;
    dlg->setIconProvider(icons);
    // The dialog does not own its provider.
    QObject::connect(dlg.get(), &QObject::destroyed, [icons] { delete icons; });
    dlg->setNameFilter(QtFilter(r.filter));
    dlg->setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg->setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (r.chooseFolder) {
        dlg->setAcceptMode(QFileDialog::AcceptOpen);
        dlg->setFileMode(QFileDialog::Directory);
        dlg->setOption(QFileDialog::ShowDirsOnly);
    }
    QString ext = r.defaultExt;
    if (ext.startsWith('.'))
        ext.remove(0, 1);
    dlg->setDefaultSuffix(ext);
    // With several file types offered, a name typed without an extension
    // takes the one of the type chosen in the dialog.
    QFileDialog* d = dlg.get();
    QObject::connect(d, &QFileDialog::filterSelected, d, [d](const QString& filter) {
        const qsizetype star = filter.indexOf(QLatin1String("(*."));
        if (star < 0)
            return;
        const qsizetype end = filter.indexOf(QRegularExpression(QStringLiteral("[ ;)]")), star + 3);
        d->setDefaultSuffix(filter.mid(star + 3, end < 0 ? -1 : end - star - 3));
    });
    if (folderDialog)
        folderDialog->FollowTypedName();
    if (!r.fileName.isEmpty())
        dlg->selectFile(r.fileName);
    else if (!r.folder.isEmpty())
        dlg->setDirectory(r.folder);
    // Qt's own size for the dialog is larger than a small screen at scale 2,
    // which hid the type box and Cancel: it is sized to the screen.
    const QSize room = RoomOnScreen(parent);
    if (room.isValid()) {
        dlg->setMinimumSize(dlg->minimumSizeHint().boundedTo(room));
        dlg->resize(dlg->sizeHint().boundedTo(room));
    }
    return dlg;
}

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

std::optional<int> AskNumber(QWidget* parent, const NumberRequest& request)
{
    return CurrentPlatform().AskNumber(parent, request);
}

bool ExtDialog::ShowOpen(QWidget* parent) { return Show(parent, false); }
bool ExtDialog::ShowSave(QWidget* parent) { return Show(parent, true); }

bool ExtDialog::Show(QWidget* parent, bool save)
{
    FileRequest request{DialogTitle, Filter, DefaultExt, FileName, save, {}};
    // The last name may be of another kind: after Patch ROM the name is the
    // ROM's, and offering it to Save As or Open invites overwriting the ROM
    // with a patch or loading it as one. Only the folder is offered then.
    if (!FileName.isEmpty() && !HasExtension(FileName, DefaultExt)) {
        request.folder = QFileInfo(FileName).absolutePath();
        request.fileName.clear();
    }
    const auto chosen = CurrentPlatform().ChooseFile(parent, request);
    if (!chosen)
        return false;
    // Every file command reads or writes a regular file. Reading a pipe or a
    // device would wait for good, and saving over one as root would replace
    // it, so such a path ends the command here.
    const QFileInfo info(*chosen);
    if (info.exists() && !info.isFile()) {
        const QString text = QDir::toNativeSeparators(*chosen) + " is a folder, a device or a pipe, not a file.";
        ShowMessage(parent, Message{text.toStdString(), "Can't use this file", Icon::Warning});
        return false;
    }
    FileName = *chosen;
    return true;
}

ExtDialog& extDialog()
{
    static ExtDialog dialog;
    return dialog;
}

std::optional<QString> ChooseFileAfresh(QWidget* parent, bool save, const QString& title, const QString& filter,
                                        const QString& defaultExt, const QString& offered)
{
    ExtDialog& dlg = extDialog();
    dlg.DefaultExt = defaultExt;
    dlg.DialogTitle = title;
    dlg.Filter = filter;
    dlg.FileName = offered;
    if (!(save ? dlg.ShowSave(parent) : dlg.ShowOpen(parent)))
        return std::nullopt;
    return dlg.FileName;
}

} // namespace korvane
