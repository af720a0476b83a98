// The open patch and everything a session keeps beside it: its undo history,
// its file name, the layout view settings and the paste position.
//
// The main window owns the one Document and hands it to every window it
// opens. Every change of the patch goes through it: a window asks it to make
// an edit (Edit, StrokeEdit, PaintCells, AddEdited), and the document records the undo
// step and tells all windows at once, with one Changed notification per
// edit, what changed: a row in the main list and an editor showing the same
// resource follow an edit, an undo or an import alike, without one window
// refreshing another. An edit of a layout's cells names the cells, so that a
// view repaints only those.
#pragma once

#include "document/cellops.h"
#include "document/history.h"
#include "document/patch.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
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
    // With cellsOnly, the one resource in `changed` is a layout of which only
    // these cells (x + 24·y) changed as a level shows them: its kind and
    // Index are the same. Without, anything about it may have changed.
    bool cellsOnly = false;
    std::vector<int> cells;

    bool Changed(int n) const;
};

class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr);

    const korvane::Patch& Patch() const { return patch_; }
    // The writable patch, for test fixtures and benchmarks that set a patch
    // up byte by byte and then call ResourceEdited. No window writes through
    // it: their edits go through the functions below.
    korvane::Patch& PatchForUnconvertedCallers() { return patch_; }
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
    // Resource n changed in place, written through PatchForUnconvertedCallers.
    void ResourceEdited(int n);

    // --- edits of one resource, each told once --------------------------------
    // `change` changes resource n and says whether it changed anything; the
    // edit is one undo step named `name`, kept only when the bytes differ.
    // Returns what `change` said. Nothing happens for a number that names no
    // resource.
    using ResourceChange = std::function<bool(Resource&)>;
    bool Edit(int n, const std::string& name, const ResourceChange& change);
    // As Edit, the step named after the change is made (a commit that
    // changes the resource's label).
    bool Edit(int n, const std::function<std::string()>& nameAfter, const ResourceChange& change);
    // A stroke: every StrokeEdit with the same n and name until EndStroke is
    // one undo step, and each is told on its own as it is made (a pointer
    // move of a drag). Another name, another resource or any other change
    // ends the stroke first.
    bool StrokeEdit(int n, const std::string& name, const ResourceChange& change);
    void EndStroke();
    bool InStroke() const { return stroke_.has_value(); }
    bool InStroke(int n, const std::string& name) const;

    // Layout n's cells take `value`, as Edit (or as StrokeEdit with `stroke`).
    // A short layout grows only as StoreLayout says. Returns the cells that
    // changed (x + 24·y); the announcement names exactly these.
    std::vector<int> PaintCells(int n, const std::vector<CellPos>& cells, std::uint8_t value,
                                const std::string& name, bool stroke = false);

    // A resource the table lacks, made by `change` from `fresh` and appended
    // in the same step as the change (the level window's tools paint a layout
    // the level has none of). Nothing is added when `change` changes nothing.
    // With `stroke`, further StrokeEdits of the new resource with the same
    // name join the step. Returns the new resource's number, 0 for none.
    int AddEdited(Resource fresh, const std::string& name, const ResourceChange& change, bool stroke = false);
    // See History::MarkChanged.
    void MarkChanged() { history_.MarkChanged(); }
    // Appends the resources as one step, named "Add " and the resource's label
    // when there is one, `nameForSeveral` otherwise; returns the first new
    // number. Nothing happens for none.
    int AddResources(std::vector<Resource> resources, const std::string& nameForSeveral);
    int AddResource(std::uint8_t kind);
    void RemoveResource(int n);
    void SetDescription(std::string text);
    // Every edit `body` makes through the functions above is one undo step
    // named `name`; each is told as it is made, and again part by part, in
    // the table's state after each part, when undone or redone.
    void Group(const std::string& name, const std::function<void()>& body);
    HistoryChange Undo();
    HistoryChange Redo();

signals:
    void Changed(const korvane::DocumentChange& change);

private:
    void Replace(korvane::Patch patch, const QString& path, bool saved);
    void Tell(const HistoryChange& change);
    HistoryChange Step(const HistoryChange& change);
    bool Valid(int n) const { return n >= 1 && n <= patch_.ResourceCount(); }
    // Runs the change on resource n, its step already open, and tells what
    // it did; the changed cells of a layout go to `cells` as well.
    bool ChangeAndTell(int n, const ResourceChange& change, std::vector<int>* cells = nullptr);
    bool EditStep(int n, const std::function<std::string()>& nameAfter, const ResourceChange& change,
                  std::vector<int>* cells);
    bool StrokeStep(int n, const std::string& name, const ResourceChange& change, std::vector<int>* cells);
    // Layout n takes the grid's cells, as PaintCells.
    std::vector<int> StoreCells(int n, const CellGrid& grid, const std::string& name, bool stroke);

    // The open stroke: the step the history keeps open, or a resource the
    // stroke added, recorded as added when the stroke ends.
    struct Stroke {
        int n = 0;
        std::string name;
        bool added = false;
    };
    std::optional<Stroke> stroke_;
    korvane::Patch patch_;
    korvane::History history_{patch_};
};

} // namespace korvane
