// State shared by the windows, and the editor host: at most one resource
// editor is open at a time, beside the main window.
#pragma once

#include "document/patch.h"

#include <QString>
#include <cstdint>

class QWidget;

namespace korvane {

class ResourceEditor;

// Layout view settings and the paste position; they outlive every window.
extern bool ShowGrid;
extern bool ShowLamps;
extern std::uint8_t PasteX; // 255: no paste position yet
extern std::uint8_t PasteY;

// The resource the editor shows (1-based); keeps its value after the editor closes.
extern int CurrentResource;

// What the host needs of the main window.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    virtual void RefreshResourceListEntry(int n) = 0;
    virtual QString SelectedRowText() const = 0;
    virtual QWidget* Window() = 0;
};

void SetMainWindow(MainWindowLink* main);
MainWindowLink* LinkedMainWindow();
// The main window's widget, the parent of the program's messages (nullptr in
// tests that run an editor without one).
QWidget* MainWidget();

void RefreshResourceListEntry(int n);

ResourceEditor* ActiveEditor();
void OpenResourceEditor(int n);
void CloseResourceEditor();
void DisableResourceEditor();
void EnableResourceEditor();

// Runs the open editor's commit step unless it already ran since the editor
// was last active or edited. Every command of the main window starts with
// this, so a typed value is stored even where activation is reported late.
void CommitResourceEditor();

bool InRange(long long v, long long lo, long long hi);
// Stores a typed level index, warning when it lies outside 0..45.
void CommitResourceIndex(int n, long long idx);

} // namespace korvane
