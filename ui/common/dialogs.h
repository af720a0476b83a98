// Add resource, Patch description, Add Levels and About are modal in effect
// only: while one is up every other window of the program (the main window,
// the editor, the Level windows) is disabled, but stays visible. So is every
// window behind a message box or a file dialog (see InstallKeyboardRules).
#pragma once

#include <QDialog>

class QWidget;

namespace korvane {

// The lifecycle such a dialog shares: it ends once, by its buttons, by Esc or
// by a window manager's close, and then gives the main window back.
class ProtocolDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    // What Esc and a window manager's close mean: Cancel, or OK for About.
    virtual void Dismiss() = 0;
    // Enables the main window and the editor and destroys the dialog; false
    // when the dialog had already ended.
    bool End();
    bool Ended() const { return ended_; }

    void reject() override { Dismiss(); }
    void closeEvent(QCloseEvent* event) override;

private:
    bool ended_ = false;
};

// Window flags of a small fixed dialog: no task-bar entry and no minimise,
// maximise or close box.
void MakeFixedDialogFrame(QWidget* dialog);

// A window without a task-bar entry that the window manager minimises all the
// same is shown again at once: there would be no way back to it.
void PutBackWhenMinimised(QWidget* window);

// Disables every window of the program that is shown and enabled, but `up`
// and the windows that hold it (its parent's, and theirs: disabling one would
// disable `up` too, and `up`'s modality holds them anyway); with
// `refuseFocus`, they do not take the focus from it either.
void DisableOtherWindows(QWidget* up, bool refuseFocus = false);
// Enables again the windows disabled for `up`, each with its focus back.
void EnableOtherWindows(QWidget* up);

// Stores what was typed, shows the dialog and disables every other window.
void BeginDialog(QWidget* dialog);
// Enables them again and destroys the dialog.
void EndDialog(QWidget* dialog);
// The dialog begun and not yet ended, if any.
QWidget* DialogUp();

// Centres a window of the given outer size on the screen of `near` (or the
// primary screen).
void CentreOnScreen(QWidget* window, QWidget* near = nullptr);

} // namespace korvane
