// The panel beside a level's canvas: the tools and cell values, the view's
// ticks and zoom, each level kind's value (or "not in this patch" and Add),
// the monsters' size and shade and place, and the level's findings. It shows
// and stores the values of one level of the document; every store is one
// named step through the level's site, and every change of the document
// shows here once the window passes it on (Follow). It holds no window of
// its own, so it can stand in any window or dock.
#pragma once

#include "document/document.h"
#include "document/level.h"
#include "ui/level/historysite.h"
#include "ui/level/levelcanvas.h"

#include <QWidget>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class FindingsPanel;

class LevelPanel : public QWidget {
    Q_OBJECT
public:
    // The panel for the level of `site`, over `document`, whose canvas is
    // `canvas` (its tools, its chosen value, monster and size and shade).
    LevelPanel(Document& document, HistorySite& site, LevelCanvas& canvas, QWidget* parent = nullptr);
    ~LevelPanel() override;

    FindingsPanel* Findings() const { return findings_; }

    // Shows the document's values again after a change (the canvas has
    // been brought up to date first: the panel shows its chosen monster).
    void Follow();
    // Stores every box typed in and not yet stored.
    void CommitTyped();
    void ShowZoom(int percent);
    // The tool and value buttons so many to a row (three at first): fewer
    // where a large font makes the panel wider than its room.
    void SetButtonColumns(int columns);
    // The panel's size with every level kind shown: the room it may come to
    // need as the level gains kinds.
    QSize FullestSize() const;

signals:
    // A finding's cell was chosen: the window brings it into view.
    void CellChosen(CellPos cell);

private:
    void BuildTools(QVBoxLayout* column);
    void BuildKinds(QFormLayout* form);
    void BuildMonsters();
    void BuildMonsterPlace(QFormLayout* form);
    void BuildFindings(QVBoxLayout* column);
    void ChainFocus();
    void ShowValues();
    void ShowMonsters(const Resource& r);
    void ShowMonsterPlace();
    void StorePassword();
    // Stores into the level's resource of `kind`, as the step `step`, what
    // `store` stores into resource 1 of a patch; no step when nothing changed.
    void StoreByPatchRule(std::uint8_t kind, const char* step, const std::function<void(Patch&)>& store);
    void StoreTimes();
    void StoreMusic();
    void StoreMonsterKind(int kind);
    void StoreSizeShade(int sizeShade);
    void StoreMonsterPlace();
    void AddKind(std::uint8_t kind);

    Document& doc_;
    HistorySite& site_;
    LevelCanvas& canvas_;
    QButtonGroup* tools_ = nullptr;
    QButtonGroup* values_ = nullptr;
    QGridLayout* toolGrid_ = nullptr;
    QGridLayout* valueGrid_ = nullptr;
    QCheckBox* grid_ = nullptr;
    QCheckBox* lamps_ = nullptr;
    QLabel* zoom_ = nullptr;
    // Per level kind: what the panel shows when the patch lacks it, the Add
    // button, and the row that shows the value.
    PerLevelKind<QLabel*> missing_{};
    PerLevelKind<QPushButton*> add_{};
    PerLevelKind<QWidget*> shown_{};
    QLineEdit* password_ = nullptr;
    QLineEdit* startTime_ = nullptr;
    QLineEdit* tenseTime_ = nullptr;
    QLabel* start_ = nullptr;
    QComboBox* music_ = nullptr;
    QLineEdit* musicHex_ = nullptr;
    QComboBox* monsterKind_ = nullptr;
    QListWidget* monsters_ = nullptr;
    QComboBox* sizeShade_ = nullptr;
    QLineEdit* monsterX_ = nullptr; // the selected monster's place
    QLineEdit* monsterY_ = nullptr;
    FindingsPanel* findings_ = nullptr;
    bool showing_ = false; // the panel is being filled: its signals store nothing
};

} // namespace korvane
