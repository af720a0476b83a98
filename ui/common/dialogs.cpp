#include "ui/common/dialogs.h"

#include "ui/common/keyboard.h"
#include "ui/common/windows.h"
#include "ui/common/twips.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QWidget>

namespace korvane {

namespace {
// Some window managers offer to minimise any window. Dialogs and editors have
// no task-bar entry to come back from (and while a dialog is up the main
// window stays disabled), so a minimised one would be lost: it is put back.
class KeepRestored : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->windowState() & Qt::WindowMinimized) {
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                w->show();
            }
        }
        return false;
    }
};

QPointer<QWidget> g_dialogUp;

// The window manager focuses the window the user clicks, disabled or not,
// and the dialog's keys (Esc above all) then went to a window that ignores
// them. A window that does not accept the focus leaves it with the dialog.
void RefuseFocus(QWidget* window, bool refuse)
{
    if (window && window->windowHandle())
        window->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, refuse);
}
} // namespace

void MakeFixedDialogFrame(QWidget* dialog)
{
    dialog->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    PutBackWhenMinimised(dialog);
    InstallKeyboardRules();
}

void PutBackWhenMinimised(QWidget* window) { window->installEventFilter(new KeepRestored(window)); }

void BeginDialog(QWidget* dialog)
{
    // A typed value left in the editor would be stored when a window of the
    // program next becomes active: under the dialog, as a change it did not make.
    CommitResourceEditor();
    if (QWidget* main = MainWidget())
        main->setEnabled(false);
    if (QWidget* editor = EditorWidget())
        editor->setEnabled(false);
    RefuseFocus(MainWidget(), true);
    RefuseFocus(EditorWidget(), true);
    g_dialogUp = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void EndDialog(QWidget* dialog)
{
    if (QWidget* main = MainWidget())
        main->setEnabled(true);
    if (QWidget* editor = EditorWidget())
        editor->setEnabled(true);
    RefuseFocus(MainWidget(), false);
    RefuseFocus(EditorWidget(), false);
    if (g_dialogUp == dialog)
        g_dialogUp.clear();
    dialog->hide();
    dialog->deleteLater();
}

QWidget* DialogUp() { return g_dialogUp.data(); }

bool ProtocolDialog::End()
{
    if (ended_)
        return false;
    ended_ = true;
    EndDialog(this);
    return true;
}

void ProtocolDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    Dismiss();
}

void CentreOnScreen(QWidget* window, QWidget* near)
{
    QScreen* screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    KeepOnScreen(window, near);
}

} // namespace korvane
