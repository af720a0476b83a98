// The levels panel of the Level window: the game's 46 levels as thumbnails
// drawn as the game will have them, each with its number, its password, a
// letter for each kind the patch replaces and the number of the level
// check's findings; a click or Enter shows the level in the canvas. Beside
// it the window's level navigation and the level operations (Level menu and
// the panel's context menu; a thumbnail dragged onto another moves that
// level there, or with Ctrl swaps the two), the comparison with the game
// (View menu) and the pack's overview picture.
#pragma once

#include "ui/level/levelthumbnails.h"

#include <QDockWidget>
#include <QPoint>
#include <array>
#include <span>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

namespace korvane {

class Document;
class LevelWindow;
struct DocumentChange;

class LevelsPanel : public QDockWidget {
    Q_OBJECT
public:
    LevelsPanel(Document& document, LevelWindow& window);

    QListWidget* List() const { return list_; }
    QCheckBox* PatchLevelsOnly() const { return patchOnly_; }
    QAction* CompareAction() const { return compare_; }
    const LevelThumbnails& Thumbnails() const { return thumbnails_; }
    // The level of a row of the list; -1 for none.
    int LevelOfRow(int row) const;
    // The rows' levels that are selected, ascending.
    std::vector<int> SelectedLevels() const;
    // Where a row does not show what the document holds now, with `game`
    // the game's levels (ReadGameLevels of the image of this run); empty
    // when every row does. Every row's text and what its thumbnail was drawn
    // from are held against the level's data, which is cheap; the pixels,
    // the kept picture drawn again and what the list shows, only for the
    // rows of `pictures`. The soak's check.
    QString Mismatch(const GameLevels& game, std::span<const int> pictures) const;

    // --- the commands; each one undo step ---------------------------------
    void GoToLevel(int level);
    void StepLevel(int by); // +1 next, -1 previous
    void AskGoToLevel();
    void CopyTo(int from, int to);
    bool Swap(int a, int b); // false when refused
    bool Move(std::vector<int> levels, int to);
    void Revert(int level);
    void Take(int level);
    void ChooseGame();
    void SavePackOverview();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow(const DocumentChange& change);
    void FollowGame();
    void Relabel();
    void Refill();
    void ShowRow(int level);
    QString TextOf(int level) const;
    void ContextMenu(const QPoint& at);
    bool Done(const class Status& status);
    void Select(int first, int count);

    Document& doc_;
    LevelWindow& window_;
    LevelThumbnails thumbnails_;
    std::array<int, LevelCount> findings_{};
    std::vector<QListWidgetItem*> items_;
    QListWidget* list_ = nullptr;
    QCheckBox* patchOnly_ = nullptr;
    QLabel* game_ = nullptr;
    QAction* compare_ = nullptr;
    // The thumbnail a drag started on, -1 for none.
    int pressedLevel_ = -1;
    QPoint pressedAt_;
};

// Docks the levels panel into the window and puts the navigation, the level
// operations and the comparison into its menus.
LevelsPanel* InstallLevelsPanel(LevelWindow& window, Document& document);

} // namespace korvane
