// The main window: the resource list of the open patch and every document
// command. It owns the patch file's path and the list rows.
#pragma once

#include "document/patch.h"
#include "ui/main/editorhost.h"
#include "ui/common/platform.h"
#include "ui/info/readmewindow.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QListWidget;
class QMenu;

namespace korvane {

struct HistoryChange;

class MainWindow : public QMainWindow, public MainWindowLink {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The one command line: the arguments Qt left (without the program name),
    // joined by single spaces, because the shell has already split it.
    static QString CommandLineFrom(const QStringList& arguments);

    // Start-up: view settings, an empty patch, then the patch on the command line.
    void Form_Load(const QString& commandLine);

    void NewPatch();
    // Yes, No or Cancel. A Yes whose save did not happen (Save As cancelled, or
    // the save failed) comes back as Cancel, so the caller stops rather than
    // lose the changes.
    Answer AskSaveChanges();
    void AddResourceListEntry(int n);
    void RefreshResourceListEntry(int n) override;
    QString SelectedRowText() const override;
    QWidget* Window() override { return this; }

    void LoadPatch(const QString& path);
    // False when the file could not be written; the message has been shown.
    bool SavePatch();

    // Menu handlers. Save and Save As tell whether the patch was written.
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    // A patch file dropped on the window opens as File > Open… opens it.
    void OpenDroppedPatch(const QString& path);
    bool mnuFileSave_Click();
    bool mnuFileSaveas_Click();
    void mnuFileDescription_Click();
    void mnuFilePatch_Click();
    void mnuFileExit_Click();
    void mnuResourceAdd_Click();
    void mnuResourceRemove_Click();
    void mnuResourceEdit_Click();
    void mnuHelpReadme_Click();
    void mnuHelpAbout_Click();
    void mnuResourceAddLevels_Click();
    void lstResources_DblClick();
    void lstResources_KeyPress(int keyAscii);

    // Edit ▸ Undo and Redo: the open editor's commit step runs first, so that
    // what was typed there is a step of its own.
    void mnuEditUndo_Click();
    void mnuEditRedo_Click();

    // Appends the resources in their order and lists them, selects the last
    // new row and marks the patch changed; nothing when there are none. The
    // caller has checked that they keep the patch within 255 resources, and
    // told the user with ResourceLimitMessage when not.
    void AppendResources(std::vector<Resource> resources);
    // The Add command's refusal of a 256th resource.
    static Message ResourceLimitMessage();

    // Selects a row as the user would; -1 clears the selection.
    void SelectRow(int row);
    int SelectedRow() const;

    QString PatchPath;
    QListWidget* lstResources = nullptr;

    // The dialog (Add, Description, About) or Readme window now up, if any.
    QWidget* OpenDialog() const { return dialog_.data(); }
    ReadmeWindow* Readme() const { return readme_.data(); }

protected:
    void closeEvent(QCloseEvent* event) override; // Form_Unload
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks the commands whose keys work from the editors too, and adds F1.
    void MarkCommandsEverywhere();
    QAction* AddMenuEntry(QMenu* menu, const char* name, const QString& caption, std::function<void()> handler);
    void ShowCaption();
    void AddLevelsMenuEntries(QMenu* resource);
    void EndProgram();

    // The Edit menu, between File and Resource (editmenu.cpp).
    void BuildEditMenu();
    void ShowUndoCaptions();
    // The list and the open editor follow what an undo or redo changed.
    void ShowHistoryChange(const HistoryChange& change);
    QAction* mnuEditUndo_ = nullptr;
    QAction* mnuEditRedo_ = nullptr;

    QPointer<QWidget> dialog_;
    QPointer<ReadmeWindow> readme_;
};

} // namespace korvane
