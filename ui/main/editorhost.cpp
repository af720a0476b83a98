#include "ui/main/editorhost.h"

#include "ui/common/dialogs.h"
#include "ui/common/platform.h"
#include "ui/common/twips.h"
#include "ui/editors/editorfactory.h"
#include "ui/editors/resourceeditor.h"
#include "ui/level/levelwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace korvane {

EditorHost::EditorHost(Document& doc, MainWindowLink& main) : doc_(doc), main_(main)
{
    SetWindowLinks(this);
    connect(&doc_, &Document::Changed, this, &EditorHost::Follow);
}

EditorHost::~EditorHost()
{
    Close();
    if (Links() == this)
        SetWindowLinks(nullptr);
}

ResourceEditor* EditorHost::ActiveEditor() const { return editor_.data(); }
QWidget* EditorHost::MainWidget() const { return main_.Window(); }
QWidget* EditorHost::EditorWidget() const { return editor_.data(); }

void EditorHost::CommitEditor()
{
    if (editor_)
        editor_->CommitIfPending();
    // The Level windows' panels hold typed values as the editor does.
    CommitLevelWindows();
}

void EditorHost::Close()
{
    if (!editor_)
        return;
    // A stroke or typing still open in the editor ends with it.
    doc_.EndStroke();
    doc_.History().End();
    ResourceEditor* editor = editor_.data();
    editor_.clear();
    editor->PrepareToClose();
    editor->hide();
    delete editor;
}

void EditorHost::Open(int n)
{
    Close();
    doc_.CurrentResource = n;
    const std::uint8_t kind = doc_.Patch().Res(n).Kind;
    ResourceEditor* editor = CreateResourceEditor(kind, doc_);
    if (!editor) {
        ShowMessage(MainWidget(), Message{"This resource can't be edited by this version of Korvane. Please update "
                                          "Korvane and then try again.",
                                          "Can't edit resource", Icon::Information});
        return;
    }
    editor->ShowResource();
    PutBackWhenMinimised(editor);
    editor_ = editor;
    editor->setWindowTitle(main_.SelectedRowText());

    if (QWidget* main = MainWidget()) {
        const QRect frame = main->frameGeometry();
        QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            // The editor's own frame is not known before it is shown; its
            // borders are taken to be as wide as the main window's.
            const QSize border = (frame.size() - main->size()).expandedTo(QSize(0, 0));
            editor->FitToArea(area.size() - border);
            const int outerWidth = editor->width() + border.width();
            // Beside the main window, right or left, where there is room;
            // over it only where there is none.
            int left = frame.x() + frame.width();
            if (left + outerWidth > area.x() + area.width() && frame.x() - outerWidth >= area.x())
                left = frame.x() - outerWidth;
            editor->move(left, frame.y());
        }
        // Near the right or bottom edge the editor would be partly off the
        // screen.
        KeepOnScreen(editor, main);
    }
    editor->show();
    editor->raise();
    editor->activateWindow();
    editor->EnsureActivated();
}

void EditorHost::Follow(const DocumentChange& change)
{
    if (!editor_)
        return;
    int& shown = doc_.CurrentResource;
    if (change.replaced) {
        Close();
    } else if (change.removedCount > 0) {
        if (shown >= change.removedFirst && shown < change.removedFirst + change.removedCount)
            Close();
        else if (shown >= change.removedFirst + change.removedCount)
            shown -= change.removedCount;
    } else if (change.insertedCount > 0 && shown >= change.insertedFirst) {
        // The resource the editor shows moved up with the table.
        shown += change.insertedCount;
    }
}

EditorHost* Host() { return dynamic_cast<EditorHost*>(Links()); }

ResourceEditor* ActiveEditor() { return Host() ? Host()->ActiveEditor() : nullptr; }

void OpenResourceEditor(int n)
{
    if (EditorHost* host = Host())
        host->Open(n);
}

void CloseResourceEditor()
{
    if (EditorHost* host = Host())
        host->Close();
}

} // namespace korvane
