// Editor of the player's starting position: cell X, Y and the direction.
#pragma once

#include "ui/editors/indexbox.h"

#include <array>
#include <cstdint>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvane {

class StartPositionEditor : public IndexBoxEditor {
    Q_OBJECT
public:
    explicit StartPositionEditor(Document& doc, QWidget* parent = nullptr);
    void Fill() override;

protected:
    void CommitStep() override;

private:
    void ChooseDirection(int index);
    void PastePosition();

    QLabel* lblX;
    QLineEdit* txtX;
    QLabel* lblY;
    QLineEdit* txtY;
    QPushButton* cmdPaste;
    QLabel* lblDirection;
    std::array<QRadioButton*, 5> optDirection{}; // 1..4
    QButtonGroup* directionGroup;

    // The direction last selected; a value outside 1..4 from a file stays
    // here, with no button selected, until the user picks one.
    std::uint8_t Direction = 1;
};

} // namespace korvane
