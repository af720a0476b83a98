// Scripted stand-ins for the user's answers, and a minimal main window for
// tests that exercise one editor on its own.
#pragma once

#include "document/patch.h"
#include "ui/main/modsplosno.h"
#include "ui/main/platform.h"

#include <QListWidget>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace korvane::test {

struct Shown {
    QString text, title;
    Icon icon;
    Buttons buttons;
};

// Answers message boxes and file dialogs from queues and records what was asked.
// An unexpected question fails the test rather than blocking it.
class ScriptedPlatform : public Platform {
public:
    std::vector<Shown> messages;
    std::vector<FileRequest> fileRequests;
    std::deque<Answer> answers;                  // for Yes/No(/Cancel) questions
    std::deque<std::optional<QString>> files;    // nullopt = the user cancels
    // Runs while each message is up, to look at the windows behind it.
    std::function<void(const Shown&)> whileShown;

    ScriptedPlatform() { SetPlatform(this); }
    ~ScriptedPlatform() override { SetPlatform(nullptr); }

    Answer Ask(QWidget*, const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    std::optional<QString> ChooseFile(QWidget*, const FileRequest& request) override;

    QStringList Titles() const;
};

// A list of rows mirroring the patch, standing in for the main window.
class FakeMainWindow : public QListWidget, public MainWindowLink {
public:
    FakeMainWindow();
    ~FakeMainWindow() override;
    void RefreshResourceListEntry(int n) override;
    QString SelectedRowText() const override;
    QWidget* Window() override { return this; }
    // Rows for every resource of the process patch, with row n - 1 selected.
    void Rebuild(int select = 0);
};

// Back to the start-up state: empty process patch, no editor, view settings
// and paste position at their start values.
void ResetProcessState();

} // namespace korvane::test
