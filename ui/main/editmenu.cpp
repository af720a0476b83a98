// The Edit menu of the main window: Undo and Redo over the whole patch.
#include "document/history.h"
#include "ui/editors/resourceeditor.h"
#include "ui/main/mainwindow.h"
#include "ui/common/keyboard.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

namespace korvane {

namespace {

QString StepCaption(const char* verb, const std::string& step)
{
    QString caption = QString::fromLatin1(verb);
    if (!step.empty())
        caption += QLatin1Char(' ') + QString::fromStdString(step).replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

} // namespace

void MainWindow::BuildEditMenu()
{
    auto* edit = new QMenu(QStringLiteral("&Edit"), this);
    edit->setObjectName("mnuEdit");
    QMenu* resource = menuBar()->findChild<QMenu*>("mnuResource");
    menuBar()->insertMenu(resource ? resource->menuAction() : nullptr, edit);

    mnuEditUndo_ = AddMenuEntry(edit, "mnuEditUndo", "&Undo", [this] { mnuEditUndo_Click(); });
    mnuEditUndo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuEditRedo_ = AddMenuEntry(edit, "mnuEditRedo", "&Redo", [this] { mnuEditRedo_Click(); });
    mnuEditRedo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // The keys work in the editors too. A text box there would otherwise take
    // Ctrl+Z as its own undo of typing; the program's Undo commits the typed
    // value as a step and then takes it back, which leaves the box showing
    // the stored value as well.
    mnuEditUndo_->setProperty(EverywhereProperty, true);
    mnuEditRedo_->setProperty(EverywhereProperty, true);

    // As with the other menus: the typed value is committed (and so becomes a
    // step) before the captions are read.
    connect(edit, &QMenu::aboutToShow, this, [this] {
        CommitResourceEditor();
        ProcessHistory().End();
        ShowUndoCaptions();
    });

    ProcessHistory().SetListener([this] { ShowUndoCaptions(); });
    ShowUndoCaptions();
}

void MainWindow::ShowUndoCaptions()
{
    const History& history = ProcessHistory();
    mnuEditUndo_->setText(StepCaption("&Undo", history.UndoName()));
    mnuEditUndo_->setEnabled(history.CanUndo());
    mnuEditRedo_->setText(StepCaption("&Redo", history.RedoName()));
    mnuEditRedo_->setEnabled(history.CanRedo());
}

void MainWindow::mnuEditUndo_Click()
{
    CommitResourceEditor();
    ShowHistoryChange(ProcessHistory().Undo());
}

void MainWindow::mnuEditRedo_Click()
{
    CommitResourceEditor();
    ShowHistoryChange(ProcessHistory().Redo());
}

void MainWindow::ShowHistoryChange(const HistoryChange& change)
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
