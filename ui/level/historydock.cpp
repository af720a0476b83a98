/*
 * Mirrors the document's undo history as rows: row 0 is the state before any step and row i the
 * state after step i. The current row is bold and marked, and the rows that can be redone are
 * dimmed. GoTo moves the document by single Undo or Redo calls. The going_ flag skips the Refresh
 * each call triggers, so the list is rebuilt once at the end.
 */
#include "ui/level/historydock.h"

#include "document/document.h"
#include "ui/common/windows.h"

#include <QListWidget>

namespace korvane {

HistoryDock::HistoryDock(Document& document, QWidget* parent)
    : QDockWidget(QStringLiteral("History"), parent), doc_(document)
{
    setObjectName(QStringLiteral("historyDock"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstHistory"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    setWidget(list_);
    connect(&doc_, &Document::Changed, this, &HistoryDock::Refresh);
    // A click or Enter on a row goes there; moving through the rows with the
    // arrows only looks.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { GoTo(list_->row(item)); });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { GoTo(list_->row(item)); });
    Refresh();
}

void HistoryDock::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // Refresh does nothing while the dock is hidden, so showing it brings the list up to date.
    Refresh();
}

void HistoryDock::Refresh()
{
    if (going_ || !isVisible())
        return;
    const History& history = doc_.History();
    // For example, 3 steps with 1 undone gives 4 rows, and row 2 is current.
    const int rows = static_cast<int>(history.StepCount()) + 1;
    const int current = static_cast<int>(history.AppliedCount());
    list_->setUpdatesEnabled(false);
    // Existing items are reused, and only the surplus is removed or the shortfall added.
    while (list_->count() > rows)
        delete list_->takeItem(list_->count() - 1);
    while (list_->count() < rows)
        list_->addItem(QString());
    for (int row = 0; row < rows; ++row) {
        QString text = row == 0 ? QStringLiteral("(as opened)")
                                : QString::fromStdString(history.StepName(static_cast<std::size_t>(row - 1)));
        QListWidgetItem* item = list_->item(row);
        // The steps past the current one can be redone: shown dimmed.
        QFont font = item->font();
        font.setBold(row == current);
        item->setFont(font);
        // Dimmed rows use the palette's disabled text brush.
        item->setForeground(row > current ? list_->palette().brush(QPalette::Disabled, QPalette::Text)
                                          : list_->palette().brush(QPalette::Active, QPalette::Text));
        if (row == current)
            text = QStringLiteral("▶ ") + text;
        item->setText(text);
    }
    list_->setCurrentRow(current);
    list_->setUpdatesEnabled(true);
}

void HistoryDock::GoTo(int row)
{
    // A value typed and not stored becomes a step first, as before Undo.
    CommitResourceEditor();
    doc_.History().End();
    going_ = true;
    // Both loops also stop when no undo or redo is left, so a row past either end stops at that
    // end.
    while (static_cast<int>(doc_.History().AppliedCount()) > row && doc_.History().CanUndo())
        doc_.Undo();
    while (static_cast<int>(doc_.History().AppliedCount()) < row && doc_.History().CanRedo())
        doc_.Redo();
    going_ = false;
    // Refresh runs once here because going_ made it skip during the moves.
    Refresh();
}

} // namespace korvane
