// The Edit menu of the main window: Undo and Redo over the whole patch.
#include "document/history.h"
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
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName("mnuEdit");

    mnuEditUndo_ = AddMenuEntry(edit, "mnuEditUndo", "&Undo", [this] { Undo(); });
    mnuEditUndo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuEditRedo_ = AddMenuEntry(edit, "mnuEditRedo", "&Redo", [this] { Redo(); });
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
        doc_.History().End();
        ShowUndoCaptions();
    });

    doc_.History().SetListener([this] { ShowUndoCaptions(); });
    ShowUndoCaptions();
}

void MainWindow::ShowUndoCaptions()
{
    const History& history = doc_.History();
    mnuEditUndo_->setText(StepCaption("&Undo", history.UndoName()));
    mnuEditUndo_->setEnabled(history.CanUndo());
    mnuEditRedo_->setText(StepCaption("&Redo", history.RedoName()));
    mnuEditRedo_->setEnabled(history.CanRedo());
}

// The list and the open editor follow the document's notification.
void MainWindow::Undo()
{
    CommitResourceEditor();
    doc_.Undo();
}

void MainWindow::Redo()
{
    CommitResourceEditor();
    doc_.Redo();
}

} // namespace korvane
