#include "ui/common/dialogs.h"

#include "ui/common/keyboard.h"
#include "ui/common/windows.h"
#include "ui/common/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QWidget>
#include <vector>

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

namespace {

// A window the program disabled while another was up, and where its keyboard
// focus was: disabling a window takes the focus from its widgets.
struct HeldWindow {
    QPointer<QWidget> window;
    QPointer<QWidget> focus;
};

struct HeldFor {
    QPointer<QWidget> up;
    std::vector<HeldWindow> windows;
    bool refusedFocus = false;
};

std::vector<HeldFor>& Held()
{
    static std::vector<HeldFor> held;
    return held;
}

// `window` holds `up` (its parent, or theirs): disabling it would disable
// `up` along with it.
bool Holds(const QWidget* window, const QWidget* up)
{
    for (const QWidget* w = up->parentWidget(); w; w = w->parentWidget())
        if (w->window() == window)
            return true;
    return false;
}

bool IsOwnWindow(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return w->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

} // namespace

void DisableOtherWindows(QWidget* up, bool refuseFocus)
{
    HeldFor held{up, {}, refuseFocus};
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == up || !IsOwnWindow(w) || !w->isEnabled() || Holds(w, up))
            continue;
        held.windows.push_back(HeldWindow{w, w->focusWidget()});
        w->setEnabled(false);
        if (refuseFocus)
            RefuseFocus(w, true);
    }
    Held().push_back(std::move(held));
}

void EnableOtherWindows(QWidget* up)
{
    auto& all = Held();
    for (auto it = all.begin(); it != all.end();) {
        if (it->up && it->up != up) {
            ++it;
            continue;
        }
        for (const HeldWindow& h : it->windows) {
            if (!h.window)
                continue;
            h.window->setEnabled(true);
            if (it->refusedFocus)
                RefuseFocus(h.window, false);
            if (h.focus && !h.window->focusWidget() && h.focus->isEnabled())
                h.focus->setFocus(Qt::OtherFocusReason);
        }
        it = all.erase(it);
    }
}

void BeginDialog(QWidget* dialog)
{
    // A typed value left in the editor would be stored when a window of the
    // program next becomes active: under the dialog, as a change it did not make.
    CommitResourceEditor();
    DisableOtherWindows(dialog, true);
    g_dialogUp = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void EndDialog(QWidget* dialog)
{
    EnableOtherWindows(dialog);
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
