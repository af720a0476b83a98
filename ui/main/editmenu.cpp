// The Edit menu of the main window: Undo and Redo over the whole patch.
#include "document/history.h"
#include "ui/editors/resourceeditor.h"
#include "ui/main/frmGlavni.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

namespace korvane {

namespace {

// Until the main window's shortcuts reach every editor window by themselves,
// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z pressed in the open editor run Undo and
// Redo here. A text box there would otherwise take Ctrl+Z as its own undo of
// typing; the program's Undo commits the typed value as a step and then
// takes it back, which leaves the box showing the stored value as well.
class EditorUndoKeys : public QObject {
public:
    EditorUndoKeys(QAction* undo, QAction* redo, QObject* parent) : QObject(parent), undo_(undo), redo_(redo) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        ResourceEditor* editor = ActiveEditor();
        if (!widget || !editor || widget->window() != editor || !editor->isEnabled())
            return false;
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        QAction* action = nullptr;
        for (QAction* a : {undo_, redo_})
            if (a && a->shortcuts().contains(pressed))
                action = a;
        if (!action)
            return false;
        // The override only claims the key, so that no shortcut of the text
        // box's own takes it; the press that follows runs the command.
        event->accept();
        if (event->type() != QEvent::KeyPress)
            return false;
        // A typed value becomes a step only when committed; until then Undo
        // may have nothing to take back and be disabled.
        CommitResourceEditor();
        if (action->isEnabled())
            action->trigger();
        return true;
    }

private:
    QAction* undo_;
    QAction* redo_;
};

QString StepCaption(const char* verb, const std::string& step)
{
    QString caption = QString::fromLatin1(verb);
    if (!step.empty())
        caption += QLatin1Char(' ') + QString::fromStdString(step).replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

} // namespace

void frmGlavni::BuildEditMenu()
{
    auto* edit = new QMenu(QStringLiteral("&Edit"), this);
    edit->setObjectName("mnuEdit");
    QMenu* resource = menuBar()->findChild<QMenu*>("mnuResource");
    menuBar()->insertMenu(resource ? resource->menuAction() : nullptr, edit);

    mnuEditUndo_ = AddMenuEntry(edit, "mnuEditUndo", "&Undo", [this] { mnuEditUndo_Click(); });
    mnuEditUndo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuEditRedo_ = AddMenuEntry(edit, "mnuEditRedo", "&Redo", [this] { mnuEditRedo_Click(); });
    mnuEditRedo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // Not left to the editors' shortcuts of the other commands: a text box
    // has an undo of its own that would take Ctrl+Z first. EditorUndoKeys
    // below claims the keys in every editor window instead.

    // As with the other menus: the typed value is committed (and so becomes a
    // step) before the captions are read.
    connect(edit, &QMenu::aboutToShow, this, [this] {
        CommitResourceEditor();
        ProcessHistory().End();
        ShowUndoCaptions();
    });
    qApp->installEventFilter(new EditorUndoKeys(mnuEditUndo_, mnuEditRedo_, this));

    ProcessHistory().SetListener([this] { ShowUndoCaptions(); });
    ShowUndoCaptions();
}

void frmGlavni::ShowUndoCaptions()
{
    const History& history = ProcessHistory();
    mnuEditUndo_->setText(StepCaption("&Undo", history.UndoName()));
    mnuEditUndo_->setEnabled(history.CanUndo());
    mnuEditRedo_->setText(StepCaption("&Redo", history.RedoName()));
    mnuEditRedo_->setEnabled(history.CanRedo());
}

void frmGlavni::mnuEditUndo_Click()
{
    CommitResourceEditor();
    ShowHistoryChange(ProcessHistory().Undo());
}

void frmGlavni::mnuEditRedo_Click()
{
    CommitResourceEditor();
    ShowHistoryChange(ProcessHistory().Redo());
}

void frmGlavni::ShowHistoryChange(const HistoryChange& change)
{
    ResourceEditor* editor = ActiveEditor();
    switch (change.type) {
    case HistoryChange::Nothing:
    case HistoryChange::Description: return;
    case HistoryChange::Resource:
        RefreshResourceListEntry(change.first);
        if (editor && CurrentResource == change.first)
            editor->Refill();
        break;
    case HistoryChange::Inserted:
        for (int i = 0; i < change.count; ++i) {
            const int n = change.first + i;
            lstResources->insertItem(n - 1, QString::fromStdString(ProcessPatch().ResourceLabel(n)));
        }
        // The resource the editor shows moved up with the table.
        if (editor && CurrentResource >= change.first)
            CurrentResource += change.count;
        break;
    case HistoryChange::Removed:
        for (int i = 0; i < change.count; ++i)
            delete lstResources->takeItem(change.first - 1);
        if (editor && CurrentResource >= change.first && CurrentResource < change.first + change.count)
            CloseResourceEditor();
        else if (editor && CurrentResource >= change.first + change.count)
            CurrentResource -= change.count;
        break;
    }
    // Refilling the editor runs its change handlers, which mark the patch;
    // what counts is whether the patch is back at its saved state.
    ProcessPatch().Modified = !ProcessHistory().AtSavedState();
}

} // namespace korvane
