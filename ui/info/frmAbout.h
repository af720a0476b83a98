// The About box: the program's name, version, author, date and thanks.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvane {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    static QString AboutText();
    void cmdOK_Click();

    QLabel* imgIcon = nullptr;
    QLabel* lblAbout = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    // Esc and a window manager's close both mean OK.
    void reject() override { cmdOK_Click(); }
    void closeEvent(QCloseEvent* event) override;

private:
    bool ended_ = false;
};

} // namespace korvane
