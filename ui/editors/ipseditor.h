// The editor of an IPS resource: moves the body of an IPS file between the
// resource and files on disk. It has no index and nothing to commit.
#pragma once

#include "ui/editors/resourceeditor.h"

class QLabel;
class QPushButton;

namespace korvane {

class IpsEditor : public ResourceEditor {
    Q_OBJECT
public:
    explicit IpsEditor(Document& doc, QWidget* parent = nullptr);

    void Fill() override;
    void ShowIpsSize();
    void ImportIps();
    // The import after its file dialog; an IPS file dropped on the window
    // comes here too.
    void ImportFile(const QString& path);
    void ExportIps();

    QLabel* lblSize = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdExport = nullptr;

protected:
    void RefillControls() override;
};

} // namespace korvane
