// Add resource, Patch description and About are modal in effect only: while
// one is up the main window and the editor are disabled, but the editor stays
// visible beside the main window.
#pragma once

class QWidget;

namespace korvane {

// Window flags of a small fixed dialog: no task-bar entry and no minimise,
// maximise or close box.
void MakeFixedDialogFrame(QWidget* dialog);

// Shows the dialog and disables the main window and the open editor.
void BeginDialog(QWidget* dialog);
// Enables both again and destroys the dialog.
void EndDialog(QWidget* dialog);

// Centres a window of the given outer size on the screen of `near` (or the
// primary screen).
void CentreOnScreen(QWidget* window, QWidget* near = nullptr);

} // namespace korvane
