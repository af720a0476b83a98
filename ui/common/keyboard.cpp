#include "ui/common/keyboard.h"

#include "ui/common/commands.h"
#include "ui/common/dialogs.h"
#include "ui/common/windows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTimer>
#include <QWidget>

namespace korvane {
namespace {

constexpr int HandBackDelayMs = 100;

bool IsPlainEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && !(key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) && !key->isAutoRepeat();
}

class KeyboardRules : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut: return AccessKey(watched, static_cast<QShortcutEvent*>(event));
        case QEvent::ShortcutOverride: return Everywhere(watched, static_cast<QKeyEvent*>(event));
        case QEvent::KeyPress:
            return Everywhere(watched, static_cast<QKeyEvent*>(event)) || Enter(watched, static_cast<QKeyEvent*>(event));
        case QEvent::WindowActivate:
            if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow()) {
                CommitForOtherWindow(window);
                HandBackToDialog(window);
            }
            return false;
        case QEvent::Show:
            if (auto* window = ModalWindow(watched))
                DisableOtherWindows(window);
            return false;
        case QEvent::Hide:
            if (auto* window = ModalWindow(watched))
                EnableOtherWindows(window);
            return false;
        case QEvent::MouseButtonPress:
            // A disabled window does not accept the focus while the dialog is
            // up, but the window manager may still raise it over the dialog.
            if (auto* widget = qobject_cast<QWidget*>(watched))
                HandBackToDialog(widget->window());
            return false;
        default: return false;
        }
    }

private:
    // A message box, a file dialog or another dialog run by exec().
    static QWidget* ModalWindow(QObject* watched)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && widget->isWindow() && widget->isModal() ? widget : nullptr;
    }

    // A command marked with EverywhereProperty answers its keys in the open
    // editor's window as in the main window. A shortcut of the editor window
    // would come after the focused box's own: a text box takes Ctrl+Z as its
    // undo of typing before any shortcut sees it. So the override claims the
    // key first, and the press that follows runs the command. The actions are
    // looked up at each key, so that one marked later answers as well, and
    // none answers while a dialog has the editor disabled.
    static bool Everywhere(QObject* watched, QKeyEvent* key)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* editor = EditorWidget();
        QWidget* main = MainWidget();
        QWidget* window = widget ? widget->window() : nullptr;
        const bool ownWindow = window && window != main && window->property(CommandsWindowProperty).toBool()
                               && window->isEnabled();
        if (!widget || !main || (!ownWindow && (!editor || window != editor || !editor->isEnabled())))
            return false;
        const QKeySequence pressed(key->keyCombination());
        QAction* command = nullptr;
        for (QAction* action : main->findChildren<QAction*>())
            if (action->property(EverywhereProperty).toBool() && action->shortcuts().contains(pressed))
                command = action;
        if (!command)
            return false;
        key->accept();
        if (key->type() != QEvent::KeyPress)
            return false;
        // The typed index must be in the resource before the command looks
        // at it.
        StoreTypedAndTrigger(command);
        return true;
    }

    // Qt answers an option's access key with an animated click that selects
    // the option only about 100 ms later, so an Enter typed within that time
    // confirmed the option selected before. Only the button's own access key
    // reaches it as a shortcut event; an ambiguous one (the same letter twice
    // in a window) keeps Qt's way of moving between the candidates.
    static bool AccessKey(QObject* watched, QShortcutEvent* event)
    {
        auto* option = qobject_cast<QAbstractButton*>(watched);
        if (!option || !option->isCheckable() || event->isAmbiguous() || !option->isEnabled())
            return false;
        if (option->focusPolicy() & Qt::ClickFocus)
            option->setFocus(Qt::ShortcutFocusReason);
        option->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        option->click();
        return true;
    }

    // Without this Enter on a focused button ran the window's default button
    // (Add: Cancel focused, OK ran) or nothing at all (Description, whose
    // buttons are not default buttons so that Enter types a line break).
    static bool Enter(QObject* watched, QKeyEvent* key)
    {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !IsPlainEnter(key) || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }

    // An editor left while the program as a whole lost the focus kept its
    // commit for later: the next window of this program to become active
    // (a message box, the Readme, a dialog) is the moment it was waiting for.
    static void CommitForOtherWindow(QWidget* window)
    {
        QWidget* editor = EditorWidget();
        if (editor && window != editor)
            CommitResourceEditor();
    }

    // The window manager activates (and raises) a window the user clicks,
    // even a disabled one; the dialog would then sit behind it with its
    // buttons hidden, and its Esc would go to a window that ignores it.
    static void HandBackToDialog(QWidget* window)
    {
        QWidget* dialog = DialogUp();
        if (!dialog || window == dialog || window->isEnabled())
            return;
        // Once the window manager is done with the click, which it answers by
        // raising the clicked window: raised at once, the dialog could end up
        // under it again.
        QTimer::singleShot(HandBackDelayMs, dialog, [d = QPointer<QWidget>(dialog)] {
            if (d && d->isVisible() && DialogUp() == d) {
                d->raise();
                d->activateWindow();
            }
        });
    }
};

class FirstDown : public QObject {
public:
    explicit FirstDown(QAbstractItemView* list) : QObject(list), list_(list) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Down || (key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)))
            return false;
        QItemSelectionModel* selection = list_->selectionModel();
        QAbstractItemModel* model = list_->model();
        if (!selection || !model || selection->hasSelection() || model->rowCount(list_->rootIndex()) == 0)
            return false;
        QModelIndex row = list_->currentIndex();
        if (!row.isValid())
            row = model->index(0, 0, list_->rootIndex());
        selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list_->scrollTo(row);
        return true;
    }

private:
    QAbstractItemView* list_;
};

} // namespace

void FirstDownSelectsFramedRow(QAbstractItemView* list)
{
    if (list)
        list->installEventFilter(new FirstDown(list));
}

void InstallKeyboardRules()
{
    static QPointer<KeyboardRules> rules;
    if (rules || !qApp)
        return;
    rules = new KeyboardRules(qApp);
    qApp->installEventFilter(rules);
}

} // namespace korvane
