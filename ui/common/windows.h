// The windows that the shared window pieces (dialogs, keys, commands) know by
// role: the main window and the resource editor open beside it. The editor
// host, which owns the editor, registers itself here; the pieces in this
// folder then need nothing of the main window or the editors. (A dialog
// disables every window of the program, these and the others: dialogs.h.)
#pragma once

class QWidget;

namespace korvane {

class WindowLinks {
public:
    virtual ~WindowLinks() = default;
    virtual QWidget* MainWidget() const = 0;
    virtual QWidget* EditorWidget() const = 0;
    // Runs the open editor's commit step unless it already ran since the
    // editor was last active or edited.
    virtual void CommitEditor() = 0;
};

// nullptr: no main window (tests that run a dialog on its own).
void SetWindowLinks(WindowLinks* links);
WindowLinks* Links();

// The main window's widget, the parent of the program's messages (nullptr in
// tests that run an editor without one).
QWidget* MainWidget();
// The open resource editor's window, if any.
QWidget* EditorWidget();
// Stores what was typed in the open editor and the Level windows. Every
// command runs it first (the command table sees to it, ui/common/commands.h),
// so that a typed value is stored even where activation is reported late.
void CommitResourceEditor();

} // namespace korvane
