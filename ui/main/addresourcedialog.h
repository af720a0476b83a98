// The Add resource dialog: pick a kind, and a new resource of it is appended,
// listed, selected and opened in its editor.
#pragma once

#include "document/resourcekinds.h"
#include "ui/common/dialogs.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace korvane {

class MainWindow;

class AddResourceDialog : public ProtocolDialog {
    Q_OBJECT
public:
    // Parentless, like every dialog of the main window; `main` receives the row.
    explicit AddResourceDialog(MainWindow* main);

    void Accept();
    void Cancel();

    QRadioButton* optKind[KindCount] = {}; // the index is the kind
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void Dismiss() override { Cancel(); }

private:
    QPointer<MainWindow> main_;
    QButtonGroup* kinds_ = nullptr;
};

} // namespace korvane
