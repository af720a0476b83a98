// The open patch and everything a session keeps beside it: its undo history,
// its file name, the layout view settings and the paste position.
//
// The main window owns the one Document and hands it to every window it
// opens. Every change of the patch goes through it, so that it can tell all
// windows at once with one Changed notification: a row in the main list and
// an editor showing the same resource follow an edit, an undo or an import
// alike, without one window refreshing another.
#pragma once

#include "document/history.h"
#include "document/patch.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// What one change did to the patch. Resource numbers are as they are after
// the change.
struct DocumentChange {
    std::vector<int> changed; // resources whose bytes, length or index changed
    int insertedFirst = 0;     // resources insertedFirst .. + insertedCount - 1 are new
    int insertedCount = 0;
    int removedFirst = 0;      // removedCount resources that were numbered from removedFirst are gone
    int removedCount = 0;
    bool description = false;
    bool replaced = false;     // a new or opened patch: everything is new

    bool Changed(int n) const;
};

class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr);

    const korvane::Patch& Patch() const { return patch_; }
    // For edits bracketed by the history; the window that makes one calls
    // ResourceEdited afterwards.
    korvane::Patch& Patch() { return patch_; }
    korvane::History& History() { return history_; }
    const korvane::History& History() const { return history_; }

    // The patch differs from what was last saved or opened, or a window marked
    // it changed: the history's answer, never set by hand.
    bool IsModified() const;

    QString FileName;

    // Layout view settings and the paste position; they outlive every window.
    bool ShowGrid = true;
    bool ShowLamps = false;
    std::uint8_t PasteX = 255; // 255: no paste position yet
    std::uint8_t PasteY = 0;
    // The resource the editor shows (1-based); keeps its value after the editor closes.
    int CurrentResource = 0;

    // --- changes; each tells the windows -----------------------------------
    // Back to an empty patch with no history and no file name.
    void New();
    // The patch read from `path` replaces the open one.
    void Open(korvane::Patch patch, const QString& path);
    // As Open, for a patch that holds work never saved (a recovery copy): it
    // counts as modified until it is saved. `path` is empty for untitled.
    void OpenUnsaved(korvane::Patch patch, const QString& path);
    // The patch was written to FileName.
    void MarkSaved();
    // Resource n changed in place (an edit the history recorded or keeps open).
    void ResourceEdited(int n);
    // See History::MarkChanged.
    void MarkChanged() { history_.MarkChanged(); }
    // Appends the resources as one step, named "Add " and the resource's label
    // when there is one, `nameForSeveral` otherwise; returns the first new
    // number. Nothing happens for none.
    int AddResources(std::vector<Resource> resources, const std::string& nameForSeveral);
    int AddResource(std::uint8_t kind);
    // Resources first .. first + count - 1 were appended by a window that
    // records the step itself (an edit that adds the resource it edits).
    void ResourcesInserted(int first, int count) { Tell({HistoryChange::Inserted, first, count}); }
    void RemoveResource(int n);
    void SetDescription(std::string text);
    HistoryChange Undo();
    HistoryChange Redo();

signals:
    void Changed(const korvane::DocumentChange& change);

private:
    void Replace(korvane::Patch patch, const QString& path, bool saved);
    void Tell(const HistoryChange& change);
    HistoryChange Step(const HistoryChange& change);

    korvane::Patch patch_;
    korvane::History history_{patch_};
};

} // namespace korvane
