// Scripted stand-ins for the user's answers, a minimal main window for
// tests that exercise one editor on its own, and the fixture of the tests
// that drive the real one.
#pragma once

#include "document/level.h"
#include "document/patch.h"
#include "support/testfiles.h"
#include "ui/editors/ipseditor.h"
#include "ui/main/mainwindow.h"
#include "ui/main/editorhost.h"
#include "ui/common/platform.h"

#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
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
    std::vector<NumberRequest> numberRequests;
    std::deque<std::optional<int>> numbers;      // nullopt = the user cancels
    // Runs while each message is up, to look at the windows behind it.
    std::function<void(const Shown&)> whileShown;

    ScriptedPlatform() { SetPlatform(this); }
    ~ScriptedPlatform() override { SetPlatform(nullptr); }

    Answer Ask(QWidget*, const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    std::optional<QString> ChooseFile(QWidget*, const FileRequest& request) override;
    std::optional<int> AskNumber(QWidget*, const NumberRequest& request) override;

    QStringList Titles() const;
};

// A list of rows mirroring the patch, standing in for the main window: it
// owns the document and the editor host, and its rows follow the document.
class FakeMainWindow : public QListWidget, public MainWindowLink {
public:
    FakeMainWindow();
    ~FakeMainWindow() override;
    QString SelectedRowText() const override;
    QWidget* Window() override { return this; }
    // Rows for every resource of the patch, with row n - 1 selected.
    void Rebuild(int select = 0);

    Document doc;
    EditorHost host{doc, *this};
};

// The document of the windows under test: the one the main window (or its
// stand-in) handed to the editor host.
Document& TheDoc();

// Back to the start-up state of that document: no editor, an empty patch
// without history, view settings and paste position at their start values.
void ResetDocument();

// Appends the list row of resource n, for tests that put a resource into the
// patch behind the document's back.
void ShowRow(MainWindow& main, int n);

// Runs the deletions Qt has queued, of windows closed with deleteLater.
void FlushDeletes();

using romtest::ReadAll;
using romtest::WriteFile;

// The text of every row of the list, in order.
QStringList Rows(const QListWidget* list);

// The real main window, shown, over the start-up state, with scripted answers
// and a temporary folder. Members are public so that tables of lambdas can
// drive the fixture.
class MainWindowFixture : public ::testing::Test {
public:
    ScriptedPlatform ui;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> main;

    QString Path(const QString& name) const { return dir.filePath(name); }
    // Resource ▸ Add… answered with the option of `kind` and OK.
    void AddThroughDialog(int kind);

protected:
    void SetUp() override;
    void TearDown() override;
    // The start-up state, no file name left in the file dialog from an earlier
    // test, no ROM chosen in this run, and the folder; fixtures that build the window their own way call
    // this alone.
    void ResetState();
    // A new main window, shown.
    void StartMain();
};

// The main window's fixture for the Level window's tests.
class LevelFixture : public MainWindowFixture {
public:
    Document& Doc() { return main->Doc(); }

    // A resource of `kind` with its default data and Index `level`, added as
    // one step; its number.
    int AddLevelResource(std::uint8_t kind, int level)
    {
        return Doc().AddResources({NewResource(kind, level)}, "Add");
    }
};

// The IPS editor open on the patch's one resource, an empty IPS patch, beside
// a stand-in main window, with scripted answers and a temporary folder.
class IpsEditorFixture : public ::testing::Test {
public:
    ScriptedPlatform ui;
    QTemporaryDir dir;
    std::unique_ptr<FakeMainWindow> main;
    IpsEditor* editor = nullptr;

    // The body the resource holds, Length bytes of it.
    QByteArray Body() const;

protected:
    void SetUp() override;
};

// Drags the data over the widget's centre, as a file manager does (offering
// copy, move and link), and lets go there. Returns whether the window took
// the drag; the drop and whatever it queued have then run. A drop that is
// taken must be a copy: a move would have the file manager delete the
// user's file.
inline constexpr Qt::DropActions FileManagerActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
bool DragAndDrop(QWidget* over, const QMimeData& data, Qt::DropActions actions = FileManagerActions);

// Stands in for the emulator in `folder`/emu.sh: writes its arguments to
// args.txt, one a line, and copies the image it was given (its last
// argument) to image.vb.
void WriteStandInEmulator(const QString& folder);

} // namespace korvane::test
