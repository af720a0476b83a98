/*
 * Document owns the Patch and its History, and turns each edit into DocumentChange signals for the
 * windows. A single edit runs through EditStep, which wraps one change in one history step. A
 * stroke, made of repeated edits to one resource under one name, runs through StrokeStep, which
 * keeps a history step open across calls until EndStroke closes it. Most public entry points call
 * EndStroke first, so an open stroke is recorded before any other step. ChangeAndTell changes a
 * resource and announces it, listing the changed cells when it is a layout.
 */
#include "document/document.h"

#include <algorithm>

namespace korvane {

bool DocumentChange::Changed(int n) const
{
    // A replaced patch counts as a change to every resource.
    return replaced || std::find(changed.begin(), changed.end(), n) != changed.end();
}

Document::Document(QObject* parent) : QObject(parent)
{
    // Changes the history reports to this listener reach the windows through Tell.
    history_.SetPartListener([this](const HistoryChange& part) { Tell(part); });
}

void Document::Group(const std::string& name, const std::function<void()>& body)
{
    // Ending a stroke before the group keeps it out of the group. Ending one after the body stops
    // a stroke begun inside the body from outliving the group.
    EndStroke();
    history_.BeginGroup(name);
    body();
    EndStroke();
    history_.EndGroup();
}

bool Document::IsModified() const { return !history_.AtSavedState(); }

void Document::New()
{
    // The stroke is dropped, not recorded, since the history is cleared anyway.
    stroke_.reset();
    patch_.Clear();
    history_.Clear();
    FileName.clear();
    DocumentChange change;
    change.replaced = true;
    emit Changed(change);
}

void Document::Open(korvane::Patch patch, const QString& path) { Replace(std::move(patch), path, true); }

void Document::OpenUnsaved(korvane::Patch patch, const QString& path) { Replace(std::move(patch), path, false); }

void Document::Replace(korvane::Patch patch, const QString& path, bool saved)
{
    stroke_.reset();
    patch_ = std::move(patch);
    history_.Clear();
    // Without a saved state, IsModified is true straight after opening.
    if (!saved)
        history_.ForgetSavedState();
    FileName = path;
    DocumentChange change;
    change.replaced = true;
    emit Changed(change);
}

void Document::MarkSaved()
{
    // The stroke is recorded first, so the saved point includes it.
    EndStroke();
    history_.MarkSaved();
}

void Document::ResourceEdited(int n)
{
    DocumentChange change;
    change.changed.push_back(n);
    emit Changed(change);
}

bool Document::ChangeAndTell(int n, const ResourceChange& change, std::vector<int>* cells)
{
    Resource& r = patch_.Res(n);
    // A layout's cells before the change, to name the ones it changed: 576
    // bytes, nothing beside the change itself.
    const bool layout = r.Kind == LevelLayout;
    const std::uint8_t kind = r.Kind, index = r.Index;
    const CellGrid before = layout ? ReadLayout(r) : CellGrid{};
    if (!change(r))
        return false;
    DocumentChange told;
    told.changed.push_back(n);
    // Cells are compared only while the resource is still the same layout. A change of kind or
    // index is reported as a whole-resource change.
    if (layout && r.Kind == kind && r.Index == index) {
        told.cellsOnly = true;
        const CellGrid after = ReadLayout(r);
        for (int i = 0; i < LayoutCells; ++i)
            if (before[static_cast<std::size_t>(i)] != after[static_cast<std::size_t>(i)])
                told.cells.push_back(i);
        if (cells)
            *cells = told.cells;
    }
    emit Changed(told);
    return true;
}

bool Document::Edit(int n, const std::string& name, const ResourceChange& change)
{
    return EditStep(n, [&name] { return name; }, change, nullptr);
}

bool Document::Edit(int n, const std::function<std::string()>& nameAfter, const ResourceChange& change)
{
    return EditStep(n, nameAfter, change, nullptr);
}

bool Document::EditStep(int n, const std::function<std::string()>& nameAfter, const ResourceChange& change,
                        std::vector<int>* cells)
{
    EndStroke();
    if (!Valid(n))
        return false;
    bool changed = false;
    // ChangeAndTell runs inside the history step, and `changed` carries its result out.
    history_.Edit(n, std::string(), [&] { changed = ChangeAndTell(n, change, cells); }, nameAfter);
    return changed;
}

bool Document::InStroke(int n, const std::string& name) const
{
    // A stroke on an added resource has no open history step, so it matches on number and name
    // alone.
    return stroke_ && stroke_->n == n && stroke_->name == name && (stroke_->added || history_.IsOpen(n, name));
}

bool Document::StrokeEdit(int n, const std::string& name, const ResourceChange& change)
{
    return StrokeStep(n, name, change, nullptr);
}

bool Document::StrokeStep(int n, const std::string& name, const ResourceChange& change, std::vector<int>* cells)
{
    // A window that recorded a step of its own in the meantime ended the
    // history's open step, and with it the stroke.
    if (stroke_ && !stroke_->added && !history_.IsOpen(stroke_->n, stroke_->name))
        stroke_.reset();
    // A stroke on another resource or under another name ends the current one.
    if (!InStroke(n, name))
        EndStroke();
    if (!Valid(n))
        return false;
    // The history step opens on the stroke's first change and stays open for the ones after it.
    if (!stroke_) {
        history_.Begin(n, name);
        stroke_ = Stroke{n, name, false};
    }
    return ChangeAndTell(n, change, cells);
}

void Document::EndStroke()
{
    if (!stroke_)
        return;
    const Stroke ended = std::move(*stroke_);
    stroke_.reset();
    // An added resource is recorded as one insertion only now, so every edit of the stroke falls
    // into that single step.
    if (ended.added)
        history_.RecordInserted(ended.name, ended.n, 1);
    else if (history_.IsOpen(ended.n, ended.name))
        history_.End();
}

std::vector<int> Document::StoreCells(int n, const CellGrid& grid, const std::string& name, bool stroke)
{
    std::vector<int> cells;
    const ResourceChange store = [&grid](Resource& r) { return StoreLayout(r, grid); };
    if (stroke)
        StrokeStep(n, name, store, &cells);
    else
        EditStep(n, [&name] { return name; }, store, &cells);
    return cells;
}

std::vector<int> Document::PaintCells(int n, const std::vector<CellPos>& cells, std::uint8_t value,
                                      const std::string& name, bool stroke)
{
    if (!Valid(n))
        return {};
    // Paints a copy, so nothing is stored or recorded when no cell changes.
    CellGrid grid = ReadLayout(patch_.Res(n));
    const bool any = PaintEach(grid, cells, value);
    if (!any) {
        // Nothing to paint; a stroke still goes on over this resource.
        if (stroke && !InStroke(n, name))
            StrokeStep(n, name, [](Resource&) { return false; }, nullptr);
        return {};
    }
    return StoreCells(n, grid, name, stroke);
}

int Document::AddEdited(Resource fresh, const std::string& name, const ResourceChange& change, bool stroke)
{
    EndStroke();
    // 0 signals failure, because resource numbers start at 1.
    if (patch_.ResourceCount() >= MaxResources || !change(fresh))
        return 0;
    const int at = patch_.AppendRaw(std::move(fresh));
    if (stroke)
        stroke_ = Stroke{at, name, true};
    else
        history_.RecordInserted(name, at, 1);
    Tell({HistoryChange::Inserted, at, 1});
    return at;
}

int Document::AddResources(std::vector<Resource> resources, const std::string& nameForSeveral)
{
    EndStroke();
    // The number the first added resource takes; it is returned even when none are added.
    const int first = patch_.ResourceCount() + 1;
    const int count = static_cast<int>(resources.size());
    if (count == 0)
        return first;
    for (Resource& r : resources)
        patch_.AppendRaw(std::move(r));
    // A single resource is named by its label, several by the given name.
    history_.RecordInserted(count == 1 ? "Add " + patch_.ResourceLabel(first) : nameForSeveral, first, count);
    Tell({HistoryChange::Inserted, first, count});
    return first;
}

int Document::AddResource(std::uint8_t kind)
{
    EndStroke();
    const int n = patch_.AddResource(kind);
    history_.RecordInserted("Add " + patch_.ResourceLabel(n), n, 1);
    Tell({HistoryChange::Inserted, n, 1});
    return n;
}

void Document::RemoveResource(int n)
{
    EndStroke();
    if (n < 1 || n > patch_.ResourceCount())
        return;
    history_.RemoveResource(n, "Remove " + patch_.ResourceLabel(n));
    Tell({HistoryChange::Removed, n, 1});
}

void Document::SetDescription(std::string text)
{
    EndStroke();
    // An unchanged description records no step.
    if (text == patch_.Description)
        return;
    history_.SetDescription(std::move(text), "Description");
    Tell({HistoryChange::Description, 0, 0});
}

HistoryChange Document::Undo()
{
    EndStroke();
    return Step(history_.Undo());
}

HistoryChange Document::Redo()
{
    EndStroke();
    return Step(history_.Redo());
}

HistoryChange Document::Step(const HistoryChange& change)
{
    Tell(change);
    // An editor showing the change refilled its boxes through their change
    // handlers, which mark the patch; what counts after an undo or redo is
    // whether the patch is back at its saved state.
    history_.ClearChangedMark();
    return change;
}

void Document::Tell(const HistoryChange& c)
{
    DocumentChange change;
    switch (c.type) {
    case HistoryChange::Nothing:
    case HistoryChange::Several: return;
    case HistoryChange::Resource: change.changed.push_back(c.first); break;
    case HistoryChange::Inserted:
        change.insertedFirst = c.first;
        change.insertedCount = c.count;
        break;
    case HistoryChange::Removed:
        change.removedFirst = c.first;
        change.removedCount = c.count;
        break;
    case HistoryChange::Description: change.description = true; break;
    }
    emit Changed(change);
}

} // namespace korvane
