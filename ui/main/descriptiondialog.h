// The Patch description dialog.
#pragma once

#include "ui/common/dialogs.h"

#include <QDialog>
#include <QString>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace korvane {

class Document;

class DescriptionDialog : public ProtocolDialog {
    Q_OBJECT
public:
    explicit DescriptionDialog(Document& doc, QWidget* parent = nullptr);

    void ShowDescription();
    void Accept();
    void Cancel();

    // What the text box holds, as the patch stores it: ANSI bytes, CR LF breaks.
    std::string DescriptionBytes() const;

    QPlainTextEdit* txtDescription = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void Dismiss() override { Cancel(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void KeepWithinLimit();
    Document& doc_;
    bool loading_ = false;
    bool trimming_ = false;
    QString shown_; // the text as it was after the last change
};

} // namespace korvane
