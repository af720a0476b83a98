#include "ui/main/editorhost.h"

#include "document/history.h"
#include "ui/editors/editorfactory.h"
#include "ui/editors/resourceeditor.h"
#include "ui/common/dialogs.h"
#include "ui/common/platform.h"
#include "ui/common/twips.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace korvane {

bool ShowGrid = true;
bool ShowLamps = false;
std::uint8_t PasteX = 255;
std::uint8_t PasteY = 0;
int CurrentResource = 0;

namespace {
MainWindowLink* g_main = nullptr;
QPointer<ResourceEditor> g_editor;
} // namespace

void SetMainWindow(MainWindowLink* main) { g_main = main; }
MainWindowLink* LinkedMainWindow() { return g_main; }
QWidget* MainWidget() { return g_main ? g_main->Window() : nullptr; }

void RefreshResourceListEntry(int n)
{
    if (g_main)
        g_main->RefreshResourceListEntry(n);
}

ResourceEditor* ActiveEditor() { return g_editor.data(); }

void CloseResourceEditor()
{
    if (!g_editor)
        return;
    // A stroke or typing still open in the editor ends with it.
    ProcessHistory().End();
    ResourceEditor* editor = g_editor.data();
    g_editor.clear();
    editor->PrepareToClose();
    editor->hide();
    delete editor;
}

void OpenResourceEditor(int n)
{
    CloseResourceEditor();
    CurrentResource = n;
    const std::uint8_t kind = ProcessPatch().Res(n).Kind;
    ResourceEditor* editor = CreateResourceEditor(kind);
    if (!editor) {
        ShowMessage(MainWidget(), Message{"This resource can't be edited by this version of Korvane. Please update "
                                          "Korvane and then try again.",
                                          "Can't edit resource", Icon::Information});
        return;
    }
    editor->Fill();
    PutBackWhenMinimised(editor);
    g_editor = editor;
    if (g_main)
        editor->setWindowTitle(g_main->SelectedRowText());

    if (QWidget* main = MainWidget()) {
        const QRect frame = main->frameGeometry();
        QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
        const int screenWidth = screen ? screen->geometry().width() : 0;
        int left = frame.x() + frame.width();
        if (screenWidth > 0 && left >= screenWidth) {
            // The editor's own frame is not known before it is shown; its
            // borders are taken to be as wide as the main window's.
            const int outerWidth = editor->width() + (frame.width() - main->width());
            left = screenWidth / 2 - outerWidth / 2;
        }
        editor->move(left, frame.y());
        // Beside a main window near the right or bottom edge the editor
        // would be partly off the screen.
        KeepOnScreen(editor, main);
    }
    editor->show();
    editor->raise();
    editor->activateWindow();
    editor->EnsureActivated();
}

void DisableResourceEditor()
{
    if (g_editor)
        g_editor->setEnabled(false);
}

void EnableResourceEditor()
{
    if (g_editor)
        g_editor->setEnabled(true);
}

void CommitResourceEditor()
{
    if (g_editor)
        g_editor->CommitIfPending();
}

bool InRange(long long v, long long lo, long long hi) { return lo <= v && v <= hi; }

void CommitResourceIndex(int n, long long idx)
{
    if (!InRange(idx, 0, LevelCount - 1))
        ShowMessage(MainWidget(), Message{"The index of this resource is invalid.", "Invalid index", Icon::Warning});
    ProcessPatch().Res(n).Index = static_cast<std::uint8_t>(idx & 0xFF);
    RefreshResourceListEntry(n);
}

} // namespace korvane
