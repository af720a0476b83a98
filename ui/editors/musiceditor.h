// Editor of a level's music: one of the game's tunes or any 16-bit value.
#pragma once

#include "ui/editors/indexbox.h"

#include <array>

class QButtonGroup;
class QLineEdit;
class QRadioButton;

namespace korvane {

class MusicEditor : public IndexBoxEditor {
    Q_OBJECT
public:
    static constexpr int kListed = 13;

    explicit MusicEditor(Document& doc, QWidget* parent = nullptr);
    void Fill() override;

protected:
    void CommitStep() override;

private:
    void ChooseListedTune(int index);
    void ChooseOtherTune();

    std::array<QRadioButton*, kListed> optMusicsel{};
    QRadioButton* optOther;
    QLineEdit* txtHex;
    QButtonGroup* musicGroup;
};

} // namespace korvane
