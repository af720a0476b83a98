// Editor of a level's monsters: their kind and a list of up to six, each with
// a size and shade and a cell. List edits go into the resource at once.
#pragma once

#include "ui/editors/indexbox.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace korvane {

class MonstersEditor : public IndexBoxEditor {
    Q_OBJECT
public:
    explicit MonstersEditor(Document& doc, QWidget* parent = nullptr);
    void Fill() override;

    static QString SizeShadeName(int s);

protected:
    void CommitStep() override;
    void RefillControls() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillMonsterList();
    void RefreshMonsterEntry(int m);
    void AddMonster(int x, int y, int s);
    void SetMonsterField(int m, int f, std::uint8_t v);
    // Runs `body` as one undo step named `name`: the procedures above write
    // the shown resource through the document as part of it.
    void InStep(const std::string& name, const std::function<void()>& body);
    void WriteShown(const std::function<void(Resource&)>& write);
    void EnableMonsterProperties(bool on);
    void ShowKind();
    void ShowPosition(int x, int y);
    int SelectedRow() const;

    void ChooseMonsterKind(int index);
    void ShowSelectedMonster();
    void ChooseSizeShade(int index);
    void StoreTypedPosition(QLineEdit* box, int field);
    void AddNewMonster();
    void RemoveSelectedMonster();
    void PastePosition();

    QLabel* lblKind;
    QWidget* frmKind;
    std::array<QRadioButton*, 4> optKind{};
    QButtonGroup* kindGroup;
    QListWidget* lstMonsters;
    QPushButton* cmdAdd;
    QPushButton* cmdRemove;
    QLabel* lblProps;
    QLabel* lblX;
    QLineEdit* txtX;
    QLabel* lblY;
    QLineEdit* txtY;
    QPushButton* cmdPaste;
    QWidget* sizeShadeBox;
    std::array<QRadioButton*, 4> optSizeShade{};
    QButtonGroup* sizeShadeGroup;

    int MonsterCount = 0;
    // The step the procedures' writes belong to; a typed position's stays
    // open until the focus leaves its box.
    std::string step_;
    // True while the program itself writes the X and Y boxes: that is no typing.
    bool showingMonster_ = false;
    // A row is being selected: its values are shown, not edited.
    bool selecting_ = false;
};

} // namespace korvane
