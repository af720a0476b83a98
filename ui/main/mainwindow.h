// The main window: the resource list of the open patch and every document
// command. It owns the document, which it hands to every window it opens,
// and the editor host; its list follows the document's changes.
#pragma once

#include "document/document.h"
#include "document/recoverykeeper.h"
#include "ui/main/editorhost.h"
#include "ui/common/platform.h"
#include "ui/info/readmewindow.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QAction;
class QListWidget;

namespace korvane {

class MainWindow : public QMainWindow, public MainWindowLink {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The one command line: the arguments Qt left (without the program name),
    // joined by single spaces, because the shell has already split it.
    static QString CommandLineFrom(const QStringList& arguments);

    // Start-up: view settings, an empty patch, then the patch on the command line.
    void Start(const QString& commandLine);
    // Start-up, after Start: offers back, one message each and newest
    // first, the recovery copies that programs no longer running left. The
    // first one opened ends the offers; the rest wait for the next start.
    void OfferRecovery();
    // SIGTERM, SIGHUP, SIGINT: the end of the program without questions. The
    // patch is not saved over; unsaved changes are in the recovery copy, now
    // on disk; the test-play copies are gone. The caller then ends the process.
    void EndBySignal();
    RecoveryKeeper& Recovery() { return *recovery_; }

    Document& Doc() { return doc_; }
    EditorHost& Host() { return *host_; }

    // Yes, No or Cancel. A Yes whose save did not happen (Save As cancelled, or
    // the save failed) comes back as Cancel, so the caller stops rather than
    // lose the changes.
    Answer AskSaveChanges();
    void RefreshResourceListEntry(int n);
    QString SelectedRowText() const override;
    QWidget* Window() override { return this; }

    void LoadPatch(const QString& path);
    // False when the file could not be written; the message has been shown.
    bool SavePatch();

    // The commands, as the command table (ui/main/commandtable.h) runs them
    // once what was typed is stored. Save and Save As tell whether the patch
    // was written.
    void NewPatch();
    void OpenPatch();
    // A patch file dropped on the window opens as File > Open… opens it.
    void OpenDroppedPatch(const QString& path);
    bool Save();
    bool SaveAs();
    void EditDescription();
    void PatchRom();
    void Exit();
    void AddResource();
    // Resource ▸ Edit Whole Level…: the level asked for opens in a window of its own.
    void EditWholeLevel();
    void RemoveResource();
    // Opens the selected row's resource (Edit, a double click, Enter on the list).
    void EditResource();
    void ShowReadme();
    void ShowAbout();
    void AddLevels();
    // Resource ▸ Check Levels…: the level check window, brought up to date.
    void CheckLevels();
    // Level `level`'s whole-level window with the cell cursor on (x, y), or
    // where it was for -1, -1: what a double-click in the level check asks
    // for. Until the program has such a window, nothing happens.
    void OpenLevelWindow(int level, int x, int y);

    // Edit ▸ Undo and Redo: run from the table, what was typed is stored
    // first, so that it is a step of its own.
    void Undo();
    void Redo();

    // Appends the resources in their order as one step and selects the last
    // new row; nothing when there are none. The
    // caller has checked that they keep the patch within 255 resources, and
    // told the user with ResourceLimitMessage when not.
    void AppendResources(std::vector<Resource> resources);
    // The Add command's refusal of a 256th resource.
    static Message ResourceLimitMessage();

    // Selects a row as the user would; -1 clears the selection.
    void SelectRow(int row);
    int SelectedRow() const;

    QListWidget* lstResources = nullptr;

    // The dialog (Add, Description, About) or Readme window now up, if any.
    QWidget* OpenDialog() const { return dialog_.data(); }
    ReadmeWindow* Readme() const { return readme_.data(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Back to an empty, unnamed patch.
    void ClearPatch();
    void ShowCaption();
    void EndProgram();

    // Edit ▸ Undo and Redo name the step they take back or do again.
    void FollowUndoCaptions();
    void ShowUndoCaptions();
    // The list follows every change of the document.
    void FollowDocument(const DocumentChange& change);
    QAction* mnuEditUndo_ = nullptr;
    QAction* mnuEditRedo_ = nullptr;

    Document doc_;
    std::unique_ptr<EditorHost> host_;
    std::unique_ptr<RecoveryKeeper> recovery_;

    QPointer<QWidget> dialog_;
    QPointer<ReadmeWindow> readme_;
};

} // namespace korvane
