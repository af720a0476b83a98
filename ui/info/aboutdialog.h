// The About box: the program's name, version, author, date and thanks.
#pragma once

#include "ui/common/dialogs.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvane {

class AboutDialog : public ProtocolDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    static QString AboutText();
    void Accept();

    QLabel* imgIcon = nullptr;
    QLabel* lblAbout = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    // Esc and a window manager's close both mean OK.
    void Dismiss() override { Accept(); }

};

} // namespace korvane
