// Every message box and file dialog of the program goes through here, so that
// tests can script the user's answers and read what was shown.
#pragma once

#include "document/message.h"

#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace korvane {

// YesNoDiscard and NoDiscard: the offer of a recovery copy.
enum class Buttons { Ok, YesNo, YesNoCancel, YesNoDiscard, NoDiscard };
// The button a message box was answered with.
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7, Discard = 8 };

// A whole number asked for, between minimum and maximum, `value` offered.
struct NumberRequest {
    QString title;
    QString label; // with its access key: "&Level (0 to 45):"
    int value = 0;
    int minimum = 0;
    int maximum = 0;
};

struct FileRequest {
    QString title;
    QString filter;      // "Ombrelane patch (*.orl)|*.orl"
    QString defaultExt;  // ".orl"
    QString fileName;    // preset name field
    bool save = false;   // save dialog rather than open dialog
    QString folder;      // where the dialog opens when no name is preset
    bool chooseFolder = false; // a folder is chosen, not a file: an existing one, or
                               // one to be made in an existing folder (fileName offers its name)
};

class Platform {
public:
    virtual ~Platform() = default;
    virtual Answer Ask(QWidget* parent, const QString& text, const QString& title, Icon icon, Buttons buttons) = 0;
    // The chosen full path, or nothing when the user cancelled.
    virtual std::optional<QString> ChooseFile(QWidget* parent, const FileRequest& request) = 0;
    // The number given, or nothing when the user cancelled.
    virtual std::optional<int> AskNumber(QWidget* parent, const NumberRequest& request) = 0;
};

// The real file dialog for a request, not yet shown.
std::unique_ptr<QFileDialog> CreateFileDialog(QWidget* parent, const FileRequest& request);

// The real dialogs, unless a test has installed its own.
Platform& CurrentPlatform();
void SetPlatform(Platform* platform); // nullptr restores the real dialogs

// Shorthands.
void ShowMessage(QWidget* parent, const Message& m);
Answer Ask(QWidget* parent, const QString& text, const QString& title, Icon icon, Buttons buttons);
std::optional<int> AskNumber(QWidget* parent, const NumberRequest& request);

// The one file dialog of the program, shared by every file command. It keeps
// the last chosen file name between uses.
class ExtDialog {
public:
    QString DefaultExt;
    QString DialogTitle;
    QString Filter;
    QString FileName;

    bool ShowOpen(QWidget* parent); // false on cancel
    bool ShowSave(QWidget* parent);

private:
    bool Show(QWidget* parent, bool save);
};

ExtDialog& extDialog();

// The shared dialog with its title, filter and default extension set and the
// name field empty, as a command wants it whose file is of another kind than
// the last one chosen (a ROM, an export, a picture); the chosen path, or
// nothing when the user cancelled. `offered`, when given, is preset instead.
std::optional<QString> ChooseFileAfresh(QWidget* parent, bool save, const QString& title, const QString& filter,
                                        const QString& defaultExt, const QString& offered = {});

} // namespace korvane
