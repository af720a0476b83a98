// Resource ▸ Check Levels…: every level's findings in one window, a line each
// as korvane-cli check prints them, kept up to date while the patch is
// edited; and Test-play's question before it starts a level the check finds
// fault with.
#pragma once

#include "rom/levelcheck.h"

#include <QWidget>
#include <cstdint>
#include <span>
#include <vector>

class QLabel;
class QListWidget;
class QMenu;

namespace korvane {

class Document;

// The findings of the patch as Patch ROM would leave its levels: over the ROM
// of this run for the kinds the patch lacks, when one was chosen; otherwise
// on the patch alone.
std::vector<LevelFinding> CheckOpenPatch(const Patch& patch);

// Test-play's question: true when the level check over `image` finds nothing,
// or the user answers Yes to "Play anyway?" under the title "Level check".
bool PlayDespiteFindings(QWidget* parent, const Patch& patch, std::span<const std::uint8_t> image);
bool PlayDespiteFindings(QWidget* parent, const std::vector<LevelFinding>& findings);
// The same question for another command, ending with `question` ("Export anyway?").
// Asked of findings already made, where a command checks something else than
// the patch as it is.
bool GoAheadDespiteFindings(QWidget* parent, const std::vector<LevelFinding>& findings, const QString& question);
bool GoAheadDespiteFindings(QWidget* parent, const Patch& patch, std::span<const std::uint8_t> image,
                            const QString& question);

class LevelCheckWindow : public QWidget {
    Q_OBJECT
public:
    explicit LevelCheckWindow(Document& doc, QWidget* parent = nullptr);

    // Checks the patch again and shows the result.
    void Refresh();

    QLabel* lblSource = nullptr;     // what the levels were checked over
    QListWidget* lstFindings = nullptr;

signals:
    // A finding was double-clicked (or chosen with Enter): open the level's
    // window with the cell cursor on (x, y); both are -1 for a finding
    // without a cell. The main window connects it.
    void OpenLevelRequested(int level, int x, int y);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Document& doc_;
    std::vector<LevelFinding> findings_;
};

// Resource ▸ "Chec&k Levels…": opens the Level check window of `owner`, or
// brings it to the front with its findings brought up to date. Returns it.
LevelCheckWindow* ShowLevelCheck(Document& doc, QWidget* owner);

} // namespace korvane
