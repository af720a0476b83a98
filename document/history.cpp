/*
 * Records and replays the undo steps of a patch. Begin copies a resource, End diffs that copy
 * against the resource as it now is, and Push keeps the diff as a step, first cutting the redo
 * branch and then dropping the oldest steps to stay within the limits; table, description and
 * group edits are pushed the same way. Undo and Redo move applied_ across steps_, and Apply writes
 * a step's old or new state back into the patch, a group part by part with each part told to the
 * part listener. saved_ holds applied_ at the last save, and AtSavedState compares the two.
 */
#include "document/history.h"

#include <algorithm>

namespace korvane {

namespace {
// Two runs closer than this are kept as one: a run's own record costs about
// as much as this many unchanged bytes.
constexpr std::size_t MergeGap = sizeof(std::int32_t) * 3;
} // namespace

History::History(Patch& patch) : patch_(patch) {}

// --- recording -------------------------------------------------------------

void History::Begin(int n, std::string name)
{
    // Inside Edit's change a nested Begin must not close the step Edit opened, so it is ignored
    // and the outer step covers both.
    if (inEdit_)
        return;
    // At most one step is open: a step left open is closed, and possibly kept, before the new one
    // starts.
    End();
    if (n < 1 || n > patch_.ResourceCount())
        return;
    // The copy taken here is what End compares against, so the step covers every change made until
    // End.
    open_ = OpenStep{n, std::move(name), patch_.Res(n)};
    Notify();
}

void History::End(std::optional<std::string> name)
{
    // inEdit_ keeps a nested End from closing the step while Edit's change is still running.
    if (!open_ || inEdit_)
        return;
    OpenStep step = std::move(*open_);
    open_.reset();
    if (name)
        step.name = std::move(*name);
    // The table may have changed under a step left open; such a step is lost
    // rather than applied to the wrong resource.
    if (step.n > patch_.ResourceCount())
        return;
    const Resource& now = patch_.Res(step.n);
    // An unchanged resource keeps no step, but the open step is gone, so CanUndo and UndoName may
    // differ and the listener is still told.
    if (now == step.before) {
        Notify();
        return;
    }
    Push(Step{std::move(step.name), Diff(step.n, step.before, now)});
}

void History::Abandon() { open_.reset(); }

bool History::IsOpen(int n, const std::string& name) const
{
    return open_ && open_->n == n && open_->name == name;
}

History::ResourceEdit History::Diff(int n, const Resource& before, const Resource& after)
{
    ResourceEdit e;
    e.n = n;
    e.before = {before.Kind, before.Index, before.Length};
    e.after = {after.Kind, after.Index, after.Length};
    e.oldData = before.Data.size();
    e.newData = after.Data.size();
    e.common = std::min(e.oldData, e.newData);

    const std::uint8_t* a = before.Data.data();
    const std::uint8_t* b = after.Data.data();
    std::size_t i = 0;
    // The runs cover only the first `common` bytes; whatever lies past them is kept whole as the
    // tails below.
    while (i < e.common) {
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        // A run ends where MergeGap equal bytes in a row follow.
        std::size_t end = i + 1, lastDiff = i;
        // Scans past the first difference until more than MergeGap equal bytes follow the last
        // one. With MergeGap 12, differences at 3 and 10 give one run of 8 bytes from 3;
        // differences at 3 and 20 give two runs of one byte.
        while (end < e.common && end - lastDiff <= MergeGap) {
            if (a[end] != b[end])
                lastDiff = end;
            ++end;
        }
        const std::size_t length = lastDiff + 1 - i;
        e.runs.push_back(Run{static_cast<std::int32_t>(i), static_cast<std::int32_t>(length),
                             static_cast<std::int32_t>(e.oldBytes.size())});
        e.oldBytes.insert(e.oldBytes.end(), a + i, a + i + length);
        e.newBytes.insert(e.newBytes.end(), b + i, b + i + length);
        i = lastDiff + 1;
    }
    // One size equals common, so at most one of the two tails is non-empty; both begin at the same
    // tailAt.
    e.tailAt = e.oldBytes.size();
    e.oldBytes.insert(e.oldBytes.end(), a + e.common, a + e.oldData);
    e.newBytes.insert(e.newBytes.end(), b + e.common, b + e.newData);
    e.runs.shrink_to_fit();
    e.oldBytes.shrink_to_fit();
    e.newBytes.shrink_to_fit();
    return e;
}

void History::RecordInserted(std::string name, int first, int count)
{
    End();
    // The resources are already in the table, so their records are copied from the patch; a range
    // reaching past the table records nothing.
    if (first < 1 || count < 1 || first + count - 1 > patch_.ResourceCount())
        return;
    TableEdit e{first, true, {}};
    e.records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        e.records.push_back(patch_.Res(first + i));
    Push(Step{std::move(name), std::move(e)});
}

void History::RemoveResource(int n, std::string name)
{
    End();
    if (n < 1 || n > patch_.ResourceCount())
        return;
    // The record is copied before removal so that undo can put it back at n.
    TableEdit e{n, false, {patch_.Res(n)}};
    patch_.RemoveResource(n);
    Push(Step{std::move(name), std::move(e)});
}

void History::SetDescription(std::string text, std::string name)
{
    End();
    // The same text records no step and tells no listener.
    if (text == patch_.Description)
        return;
    DescriptionEdit e{patch_.Description, text};
    patch_.Description = std::move(text);
    Push(Step{std::move(name), std::move(e)});
}

std::size_t History::Cost(const Step& step)
{
    struct Visitor {
        std::size_t operator()(const ResourceEdit& e) const
        {
            return e.runs.size() * sizeof(Run) + e.oldBytes.size() + e.newBytes.size();
        }
        std::size_t operator()(const TableEdit& e) const
        {
            std::size_t total = e.records.size() * sizeof(Resource);
            for (const Resource& r : e.records)
                total += r.Data.size();
            return total;
        }
        std::size_t operator()(const DescriptionEdit& e) const { return e.before.size() + e.after.size(); }
        std::size_t operator()(const GroupEdit& e) const
        {
            std::size_t total = 0;
            for (const Step& part : e.parts)
                total += Cost(part);
            return total;
        }
    };
    // An estimate of the memory a step holds: its own record, its name and its edit, with group
    // parts summed recursively.
    return sizeof(Step) + step.name.size() + std::visit(Visitor{}, step.edit);
}

void History::Push(Step step)
{
    // Inside a group a step only becomes a part; trimming, limits and the saved state wait until
    // EndGroup pushes the whole group.
    if (group_) {
        group_->parts.push_back(std::move(step));
        return;
    }
    // A new step ends the branch that could have been redone.
    while (steps_.size() > applied_) {
        bytes_ -= steps_.back().bytes;
        steps_.pop_back();
    }
    // The saved state lay in the redo branch just cut, so no undo or redo can reach it any more.
    if (saved_ > static_cast<std::ptrdiff_t>(applied_))
        saved_ = -1;

    step.bytes = Cost(step);
    bytes_ += step.bytes;
    steps_.push_back(std::move(step));
    ++applied_;
    // The steps_.size() > 1 test keeps the newest step even when it alone exceeds the bytes limit.
    while (steps_.size() > 1 && (steps_.size() > stepLimit_ || bytes_ > bytesLimit_)) {
        bytes_ -= steps_.front().bytes;
        steps_.pop_front();
        --applied_;
        // The state before the dropped step can no longer be reached.
        saved_ = saved_ > 0 ? saved_ - 1 : -1;
    }
    Notify();
}

void History::Notify()
{
    if (listener_)
        listener_();
}

// --- moving through it ---------------------------------------------------------

std::string History::UndoName() const
{
    if (open_)
        return open_->name;
    return applied_ > 0 ? steps_[applied_ - 1].name : std::string();
}
std::string History::RedoName() const { return CanRedo() ? steps_[applied_].name : std::string(); }

HistoryChange History::Undo()
{
    // End may keep the open step as a new one, which this undo then undoes at once.
    End();
    if (applied_ == 0)
        return {};
    // Decrementing first makes steps_[applied_] the step being undone; Redo applies
    // steps_[applied_] and then increments.
    --applied_;
    changed_ = false;
    const HistoryChange change = Apply(steps_[applied_], false);
    Notify();
    return change;
}

HistoryChange History::Redo()
{
    End();
    if (!CanRedo())
        return {};
    const HistoryChange change = Apply(steps_[applied_], true);
    ++applied_;
    changed_ = false;
    Notify();
    return change;
}

void History::BeginGroup(std::string name)
{
    // The step open before the group is closed outside it, so it does not become a part.
    End();
    group_ = OpenGroup{std::move(name), {}};
}

void History::EndGroup()
{
    // A step still open when the group ends is closed here and joins it as its last part.
    End();
    if (!group_)
        return;
    OpenGroup group = std::move(*group_);
    group_.reset();
    if (group.parts.empty()) {
        Notify();
        return;
    }
    Push(Step{std::move(group.name), GroupEdit{std::move(group.parts)}});
}

HistoryChange History::Apply(const Step& step, bool forward)
{
    if (const auto* g = std::get_if<GroupEdit>(&step.edit)) {
        const auto tell = [this](const HistoryChange& change) {
            if (partListener_)
                partListener_(change);
        };
        // Later parts may depend on numbering that earlier parts set, so undo runs them in
        // reverse.
        if (forward)
            for (const Step& part : g->parts)
                tell(Apply(part, true));
        else
            for (auto part = g->parts.rbegin(); part != g->parts.rend(); ++part)
                tell(Apply(*part, false));
        // The Several result carries no numbers; the windows learn what changed from the part
        // listener calls above.
        return {HistoryChange::Several, 0, 0};
    }
    if (const auto* e = std::get_if<ResourceEdit>(&step.edit))
        return ApplyResource(*e, forward);
    // Undoing an insertion and redoing a removal both take resources out, hence insert is inserted
    // == forward.
    if (const auto* e = std::get_if<TableEdit>(&step.edit))
        return ApplyTable(*e, e->inserted == forward);
    const auto& d = std::get<DescriptionEdit>(step.edit);
    patch_.Description = forward ? d.after : d.before;
    return {HistoryChange::Description, 0, 0};
}

HistoryChange History::ApplyResource(const ResourceEdit& e, bool forward)
{
    Resource& r = patch_.Res(e.n);
    const std::vector<std::uint8_t>& bytes = forward ? e.newBytes : e.oldBytes;
    // Resizing first makes room for the runs and the tail; a shrinking direction has an empty
    // tail, so the resize alone cuts the data.
    r.Data.resize(forward ? e.newData : e.oldData);
    for (const Run& run : e.runs)
        std::copy_n(bytes.begin() + run.at, run.length, r.Data.begin() + run.offset);
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(e.tailAt), bytes.end(),
              r.Data.begin() + static_cast<std::ptrdiff_t>(e.common));
    const Header& h = forward ? e.after : e.before;
    r.Kind = h.Kind;
    r.Index = h.Index;
    r.Length = h.Length;
    return {HistoryChange::Resource, e.n, 1};
}

HistoryChange History::ApplyTable(const TableEdit& e, bool insert)
{
    const int count = static_cast<int>(e.records.size());
    if (insert) {
        // Inserting at first + i in order restores the records' former numbers.
        for (int i = 0; i < count; ++i)
            patch_.InsertRaw(e.first + i, e.records[static_cast<std::size_t>(i)]);
        return {HistoryChange::Inserted, e.first, count};
    }
    for (int i = 0; i < count; ++i)
        patch_.RemoveResource(e.first);
    return {HistoryChange::Removed, e.first, count};
}

// --- the saved state ---------------------------------------------------------

void History::MarkSaved()
{
    End();
    // The patch as it is now is the saved state; any later Push that cuts this point sets saved_
    // to -1.
    saved_ = static_cast<std::ptrdiff_t>(applied_);
    changed_ = false;
    Notify();
}

void History::MarkChanged() { changed_ = true; }

void History::Clear()
{
    open_.reset();
    group_.reset();
    steps_.clear();
    applied_ = 0;
    // saved_ 0 equals applied_ 0, so the patch as it is now counts as saved.
    saved_ = 0;
    bytes_ = 0;
    changed_ = false;
    Notify();
}

void History::ForgetSavedState()
{
    // -1 never equals applied_, so AtSavedState stays false until MarkSaved.
    saved_ = -1;
    Notify();
}

void History::SetLimits(std::size_t steps, std::size_t bytes)
{
    // At least one step is kept; the new limits take effect at the next Push.
    stepLimit_ = std::max<std::size_t>(steps, 1);
    bytesLimit_ = bytes;
}

} // namespace korvane
