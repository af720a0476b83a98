#include "document/document.h"

#include <algorithm>

namespace korvane {

bool DocumentChange::Changed(int n) const
{
    return replaced || std::find(changed.begin(), changed.end(), n) != changed.end();
}

Document::Document(QObject* parent) : QObject(parent) {}

bool Document::IsModified() const { return !history_.AtSavedState(); }

void Document::New()
{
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
    patch_ = std::move(patch);
    history_.Clear();
    if (!saved)
        history_.ForgetSavedState();
    FileName = path;
    DocumentChange change;
    change.replaced = true;
    emit Changed(change);
}

void Document::MarkSaved() { history_.MarkSaved(); }

void Document::ResourceEdited(int n)
{
    DocumentChange change;
    change.changed.push_back(n);
    emit Changed(change);
}

int Document::AddResources(std::vector<Resource> resources, const std::string& nameForSeveral)
{
    const int first = patch_.ResourceCount() + 1;
    const int count = static_cast<int>(resources.size());
    if (count == 0)
        return first;
    for (Resource& r : resources)
        patch_.AppendRaw(std::move(r));
    history_.RecordInserted(count == 1 ? "Add " + patch_.ResourceLabel(first) : nameForSeveral, first, count);
    Tell({HistoryChange::Inserted, first, count});
    return first;
}

int Document::AddResource(std::uint8_t kind)
{
    const int n = patch_.AddResource(kind);
    history_.RecordInserted("Add " + patch_.ResourceLabel(n), n, 1);
    Tell({HistoryChange::Inserted, n, 1});
    return n;
}

void Document::RemoveResource(int n)
{
    if (n < 1 || n > patch_.ResourceCount())
        return;
    history_.RemoveResource(n, "Remove " + patch_.ResourceLabel(n));
    Tell({HistoryChange::Removed, n, 1});
}

void Document::SetDescription(std::string text)
{
    if (text == patch_.Description)
        return;
    history_.SetDescription(std::move(text), "Description");
    Tell({HistoryChange::Description, 0, 0});
}

HistoryChange Document::Undo() { return Step(history_.Undo()); }

HistoryChange Document::Redo() { return Step(history_.Redo()); }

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
    case HistoryChange::Nothing: return;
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
