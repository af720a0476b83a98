/*
 * Shows one level's findings from a check of the whole patch as a list, refreshed whenever the
 * document or the ROM of this run changes. Each item stores its index into findings_ so that
 * activating it finds its finding. Activating a finding with a maze cell emits CellChosen.
 * ProblemCellsChanged is emitted only when the set of cells to outline actually changes.
 */
#include "ui/level/findingspanel.h"

#include "document/document.h"
#include "ui/check/levelcheckwindow.h"
#include "ui/common/romofrun.h"

#include <QCheckBox>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

// A finding outside the maze, or with no cell, is listed but never outlined or chosen.
bool InMaze(const LevelFinding& f) { return f.hasCell && f.x < LayoutSide && f.y < LayoutSide; }

} // namespace

FindingsPanel::FindingsPanel(Document& document, int level, QWidget* parent)
    : QWidget(parent), doc_(document), level_(level)
{
    setObjectName(QStringLiteral("levelFindings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    showProblems_ = new QCheckBox(QStringLiteral("Show &problems"), this);
    showProblems_->setObjectName(QStringLiteral("showProblems"));
    showProblems_->setChecked(true);
    showProblems_->setToolTip(QStringLiteral("Outline on the canvas the cells the level check finds fault with"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstLevelFindings"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Five lines at least, whatever else the panel shows (the panel scrolls
    // instead); a long finding wraps and is whole in its tooltip.
    list_->setMinimumHeight(list_->fontMetrics().lineSpacing() * 5 + 2 * list_->frameWidth());
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    list_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(showProblems_);
    column->addWidget(list_, 1);

    connect(showProblems_, &QCheckBox::toggled, this, &FindingsPanel::ProblemCellsChanged);
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The "No problems found." item has no stored index, so activating it does nothing.
        const QVariant at = item->data(Qt::UserRole);
        if (!at.isValid())
            return;
        // The stored index stays valid because the list is always rebuilt together with findings_.
        const LevelFinding& f = findings_.at(at.toULongLong());
        if (InMaze(f))
            emit CellChosen(CellPos{f.x, f.y});
    });
    connect(&doc_, &Document::Changed, this, &FindingsPanel::Refresh);
    connect(&RomOfRun::Instance(), &RomOfRun::Changed, this, &FindingsPanel::Refresh);
    Refresh();
}

void FindingsPanel::Refresh()
{
    // The whole patch is checked, as the Level check window checks it, so
    // that both say the same of this level; all 46 levels take well under a
    // millisecond.
    std::vector<LevelFinding> all = CheckOpenPatch(doc_.Patch());
    std::vector<LevelFinding> found;
    std::copy_if(all.begin(), all.end(), std::back_inserter(found),
                 [this](const LevelFinding& f) { return f.level == level_; });
    // After the first fill the list always holds at least one item, so an unchanged result returns
    // early and keeps the selection as it was.
    if (found == findings_ && list_->count() > 0)
        return;
    // The cells are taken from the old findings, so the signal below fires only on a real change.
    const std::vector<CellPos> before = ProblemCells();
    findings_ = std::move(found);

    const int row = list_->currentRow();
    list_->clear();
    if (findings_.empty())
        list_->addItem(QStringLiteral("No problems found."));
    for (std::size_t i = 0; i < findings_.size(); ++i) {
        const QString line = QString::fromStdString(FindingLine(findings_[i]));
        auto* item = new QListWidgetItem(line, list_);
        item->setToolTip(line);
        item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(i));
    }
    if (row >= 0 && !findings_.empty())
        list_->setCurrentRow(std::min(row, list_->count() - 1));
    if (ProblemCells() != before)
        emit ProblemCellsChanged();
}

std::vector<CellPos> FindingsPanel::ProblemCells() const
{
    std::vector<CellPos> cells;
    // When the tick is off the set is empty, which is why toggling it is wired straight to
    // ProblemCellsChanged.
    if (!showProblems_->isChecked())
        return cells;
    // Duplicates are dropped by a linear search, and cells keep the order of their first finding.
    for (const LevelFinding& f : findings_)
        if (InMaze(f) && std::find(cells.begin(), cells.end(), CellPos{f.x, f.y}) == cells.end())
            cells.push_back(CellPos{f.x, f.y});
    return cells;
}

} // namespace korvane
