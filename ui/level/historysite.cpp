#include "ui/level/historysite.h"

namespace korvane {

bool HistorySite::Edit(std::uint8_t kind, const std::string& name, const std::function<bool(Resource&)>& change,
                       bool keepOpen)
{
    if (pending_ && (!keepOpen || name != pendingName_))
        CloseStep();
    const LevelResources level = Resources();
    const int* found = level.Find(kind);
    const int n = found ? *found : 0;
    if (!n) {
        if (patch_.ResourceCount() >= MaxResources)
            return false;
        Resource added = NewResource(kind, level_);
        if (!change(added))
            return false;
        const int at = patch_.AppendRaw(std::move(added));
        if (keepOpen) {
            pending_ = at;
            pendingName_ = name;
        } else {
            history_.RecordInserted(name, at, 1);
        }
        if (Inserted)
            Inserted(at);
        return true;
    }
    if (pending_ && *pending_ == n) {
        // The stroke goes on over the resource it added.
        const bool changed = change(patch_.Res(n));
        if (changed && Edited)
            Edited(n);
        return changed;
    }

    bool changed = false;
    if (keepOpen) {
        if (!history_.IsOpen(n, name))
            history_.Begin(n, name);
        changed = change(patch_.Res(n));
    } else {
        history_.Edit(n, name, [&] { changed = change(patch_.Res(n)); });
    }
    if (changed && Edited)
        Edited(n);
    return changed;
}

void HistorySite::CloseStep()
{
    if (pending_) {
        const int n = *pending_;
        pending_.reset();
        history_.RecordInserted(pendingName_, n, 1);
        return;
    }
    if (history_.IsOpen())
        history_.End();
}

} // namespace korvane
