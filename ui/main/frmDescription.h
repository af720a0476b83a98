// The Patch description dialog.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace korvane {

class frmDescription : public QDialog {
    Q_OBJECT
public:
    explicit frmDescription(QWidget* parent = nullptr);

    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();

    // What the text box holds, as the patch stores it: ANSI bytes, CR LF breaks.
    std::string DescriptionBytes() const;

    QPlainTextEdit* txtDescription = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void reject() override { cmdCancel_Click(); }
    void closeEvent(QCloseEvent* event) override;

private:
    void KeepWithinLimit(int position, int added);
    bool ended_ = false;
    bool loading_ = false;
};

} // namespace korvane
