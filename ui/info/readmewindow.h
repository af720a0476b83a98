// The Readme window: Readme.txt from the program's folder, read-only.
#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace korvane {

class ReadmeWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReadmeWindow(QWidget* parent = nullptr);

    // Reads the file and places the window beside `main` (if given).
    void Load(QWidget* main);

    // The folder the readme is read from: the executable's, unless another
    // has been set (an empty text restores the executable's).
    static QString Folder();
    static void SetFolder(const QString& folder);

    QPlainTextEdit* txtReadme = nullptr;

protected:
    // Esc closes the window, as it closes a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool ReadFile();
    bool Place(QWidget* main);
};

} // namespace korvane
