// Add Levels from ROM: choose levels of a ROM image and the kinds to take, and
// their resources are appended to the open patch through the main window.
#pragma once

#include "document/resourcekinds.h"
#include "ui/common/dialogs.h"

#include <QPointer>
#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace korvane {

class MainWindow;

class AddLevelsDialog : public ProtocolDialog {
    Q_OBJECT
public:
    // `image` has passed the ROM checks; the dialog keeps its own copy.
    AddLevelsDialog(MainWindow* main, std::vector<std::uint8_t> image);

    void Accept();
    void Cancel();

    QLabel* lblLevels = nullptr;
    QListWidget* lstLevels = nullptr; // row i is level i
    QCheckBox* chkKind[LevelKinds.size()] = {}; // in the order of LevelKinds
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void Dismiss() override { Cancel(); }

private:
    void UpdateOK();

    QPointer<MainWindow> main_;
    std::vector<std::uint8_t> image_;
};

} // namespace korvane
