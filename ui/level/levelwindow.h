// The whole level in one window: the canvas with its tools beside a panel of
// the level's values, all over the one document. Every change is one named
// step of the document's history; every change of the document, made here,
// in another window or by undo, shows here at once. Opening, looking and
// closing change nothing.
#pragma once

#include "document/document.h"
#include "ui/level/historysite.h"
#include "ui/level/levelcanvas.h"

#include <QMainWindow>
#include <array>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvane {

class FindingsPanel;

class LevelWindow : public QMainWindow {
    Q_OBJECT
public:
    LevelWindow(Document& document, int level, QWidget* parent = nullptr);
    ~LevelWindow() override;

    int Level() const { return level_; }
    LevelCanvas* Canvas() const { return canvas_; }
    FindingsPanel* Findings() const { return findings_; }

    // Stores a value typed into the panel's focused box, if any: the shared
    // commands call it before they run, as they run an editor's commit step.
    Q_INVOKABLE void CommitTyped();

    // The largest zoom at which the whole window fits the screen's available
    // area, at least 50 %.
    int FittingZoom() const;
    // The window's size without its frame that shows the whole maze at
    // `zoom` beside the whole panel.
    QSize SizeAt(int zoom) const;
    // Resizes the window to SizeAt(zoom), but no taller than `room` (the
    // screen's area less the frame): the panel then scrolls.
    void ResizeWithin(int zoom, QSize room);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildPanel(QWidget* panel);
    void BuildFindings(QWidget* panel, QVBoxLayout* column);
    QSize FullestPanel() const;
    void BuildMonsterPlace(QWidget* panel, QFormLayout* form);
    void ShowMonsterPlace();
    void StoreMonsterPlace();
    void FollowDocument(const DocumentChange& change);
    void ShowValues();
    void StorePassword();
    // Stores into the level's resource of `kind`, as the step `step`, what
    // `store` stores into resource 1 of a patch; no step when nothing changed.
    void StoreByPatchRule(std::uint8_t kind, const char* step, const std::function<void(Patch&)>& store);
    void StoreTimes();
    void StoreMusic();
    void StoreMonsterKind(int kind);
    void StoreSizeShade(int sizeShade);
    void AddKind(std::uint8_t kind);
    void ShowStatus(const QString& text);

    Document& doc_;
    int level_;
    HistorySite site_;
    LevelCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QButtonGroup* tools_ = nullptr;
    QButtonGroup* values_ = nullptr;
    QCheckBox* grid_ = nullptr;
    QCheckBox* lamps_ = nullptr;
    QLabel* zoom_ = nullptr;
    // Per level kind, in LevelKinds order: what the panel shows when the
    // patch lacks it, and the Add button.
    std::array<QLabel*, 6> missing_{};
    std::array<QPushButton*, 6> add_{};
    std::array<QWidget*, 6> shown_{};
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

// Resource ▸ Edit Whole Level…: asks for the level in the "Whole level"
// dialog (prefilled with `suggested`) and opens its window, or brings the
// one open for it to the front. Returns the window, nullptr when cancelled.
LevelWindow* EditWholeLevel(Document& document, int suggested, QWidget* mainWindow);
// The window open for `level`, if any.
LevelWindow* FindLevelWindow(int level);
// Stores what was typed into any Level window's panel and not yet stored:
// every command of the program runs it first, as it runs the editor's commit.
void CommitLevelWindows();
// Closes every Level window at once (the program ends, or the document goes).
void CloseLevelWindows();
// Opens (or raises) the window for `level` without asking.
LevelWindow* OpenLevelWindow(Document& document, int level, QWidget* mainWindow);

} // namespace korvane
