// The level check's findings for one level, under the Level window's panel:
// the lines the Level check window and korvane-cli check print for it, kept
// up to date with the document, and the cells they name for the canvas to
// outline while "Show problems" is ticked.
#pragma once

#include "document/cellops.h"
#include "rom/levelcheck.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QListWidget;

namespace korvane {

class Document;

class FindingsPanel : public QWidget {
    Q_OBJECT
public:
    FindingsPanel(Document& document, int level, QWidget* parent = nullptr);

    // Checks the level again (the document or the ROM of this run changed).
    void Refresh();
    // Shows the findings of another level.
    void SetLevel(int level)
    {
        level_ = level;
        Refresh();
    }

    const std::vector<LevelFinding>& Findings() const { return findings_; }
    // The cells to outline: those of the findings that name a cell inside the
    // maze, each once, while the tick is on; none while it is off.
    std::vector<CellPos> ProblemCells() const;

    QCheckBox* ShowProblems() const { return showProblems_; }
    QListWidget* List() const { return list_; }

signals:
    // The cells to outline changed (the findings, or the tick).
    void ProblemCellsChanged();
    // A finding with a cell in the maze was double-clicked or chosen with Enter.
    void CellChosen(CellPos cell);

private:
    Document& doc_;
    int level_;
    std::vector<LevelFinding> findings_;
    QCheckBox* showProblems_ = nullptr;
    QListWidget* list_ = nullptr;
};

} // namespace korvane
