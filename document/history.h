// The undo history of a patch.
//
// A step keeps only what it changed: for an edit of one resource, the runs of
// bytes that differ (old and new values) and the bytes added or cut at its
// end; for an added or removed resource, the records themselves; for the
// description, its two texts. Never a copy of the whole patch.
//
// How the windows use it:
//   - an edit of one resource is bracketed by Begin(n, name) and End(): Begin
//     takes a copy of resource n, End compares and keeps a step only when
//     something changed. Edit(n, name, f) does both around f. A step left open
//     (a stroke whose button release never came) is closed by the next Begin,
//     by any other recording call and by Undo and Redo.
//   - resources added to the table (by the Add dialog, or several at once by
//     an import of levels) are recorded after the fact with
//     RecordInserted(name, first, count): one step that appends them all,
//     and whose undo removes them all. A resource is removed through
//     RemoveResource(n, name), which records it and takes it out. The window
//     that shows the table follows the HistoryChange that Undo and Redo
//     return (Inserted or Removed, with the first number and the count).
//   - SetDescription(text, name) stores a new description as one step.
//   - Undo() and Redo() tell what they touched, so that the windows can show it.
//   - MarkSaved() after the patch was written; Clear() when the patch is
//     replaced (New, Open). AtSavedState() then says whether the patch equals
//     what was last saved or opened, as far as the history knows: the one
//     answer to whether the patch is modified (see Document::IsModified).
//     MarkChanged() counts the patch as changed until the next undo, redo,
//     save or clear, for the handlers that mark it without changing bytes.
//
// The history holds at most DefaultStepLimit (1,000) steps and
// DefaultBytesLimit (64 MiB) of steps, dropping the oldest first; the newest
// step is always kept.
#pragma once

#include "document/patch.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

// What an undo or redo changed, for the windows to follow.
struct HistoryChange {
    enum Type {
        Nothing,
        Resource,    // resource `first` changed in place (bytes, length or index)
        Inserted,    // resources first .. first + count - 1 are new in the table
        Removed,     // count resources that were numbered from first are gone
        Description, // the description changed
        Several,     // a group of changes, each already told through the part listener
    };
    Type type = Nothing;
    int first = 0;
    int count = 0;
};

class History {
public:
    static constexpr std::size_t DefaultStepLimit = 1000;
    static constexpr std::size_t DefaultBytesLimit = std::size_t{64} << 20;

    explicit History(Patch& patch);

    // --- recording ---------------------------------------------------------
    // Opens a step over resource n. Nothing happens for a number that names
    // no resource.
    void Begin(int n, std::string name);
    // Closes the open step, keeping it when the resource changed. The name,
    // when given, replaces the one Begin had.
    void End(std::optional<std::string> name = std::nullopt);
    // Drops the open step without keeping it.
    void Abandon();
    // True while a step named `name` is open over resource n.
    bool IsOpen(int n, const std::string& name) const;
    bool IsOpen() const { return open_.has_value(); }

    // Begin, change, End. Inside the change every further Begin, End and Edit
    // is part of this one step: a handler that the change runs by the way
    // (a list selection rewriting its boxes) does not split it. `nameAfter`,
    // when given, names the step once the change is made.
    template <class F>
    void Edit(int n, std::string name, F&& change, const std::function<std::string()>& nameAfter = {})
    {
        if (inEdit_) {
            change();
            return;
        }
        Begin(n, std::move(name));
        struct Scope {
            bool& flag;
            explicit Scope(bool& f) : flag(f) { flag = true; }
            ~Scope() { flag = false; }
        };
        {
            Scope scope(inEdit_);
            change();
        }
        if (nameAfter)
            End(nameAfter());
        else
            End();
    }

    // Resources first .. first + count - 1 were just inserted into the table.
    void RecordInserted(std::string name, int first, int count);
    // Removes resource n from the table as one step.
    void RemoveResource(int n, std::string name);
    // Sets the description; a step only when the text differs.
    void SetDescription(std::string text, std::string name);

    // --- several changes as one step -----------------------------------------
    // Every step recorded between BeginGroup and EndGroup becomes a part of
    // one step named `name` (a level operation edits, removes and adds
    // resources of several levels at once, and is undone at once). Undo
    // applies the parts last first, redo first last, and tells each part to
    // the part listener as soon as it is applied, so that whoever follows
    // the table sees every change with the table as that change left it.
    void BeginGroup(std::string name);
    void EndGroup();
    bool InGroup() const { return group_.has_value(); }
    void SetPartListener(std::function<void(const HistoryChange&)> listener) { partListener_ = std::move(listener); }

    // --- moving through it ---------------------------------------------------
    // An open step counts as the one to undo: Undo closes it first.
    bool CanUndo() const { return applied_ > 0 || open_.has_value(); }
    bool CanRedo() const { return applied_ < steps_.size(); }
    std::string UndoName() const;
    std::string RedoName() const;
    HistoryChange Undo();
    HistoryChange Redo();

    // --- the saved state -----------------------------------------------------
    void MarkSaved();
    // The patch counts as changed without a step: a window's change handler
    // ran (opening an editor fills its boxes through them, as typing does) or
    // a command confirmed a value that happens to be the same. The mark holds
    // until the next undo, redo, save or clear.
    void MarkChanged();
    void ClearChangedMark() { changed_ = false; }
    bool AtSavedState() const { return !changed_ && saved_ == static_cast<std::ptrdiff_t>(applied_); }
    // Forgets every step; the patch as it is now counts as saved.
    void Clear();
    // The patch as it is now was never saved (a recovered copy): no state
    // that undo or redo reaches counts as saved until MarkSaved.
    void ForgetSavedState();

    // --- limits and accounting ----------------------------------------------
    // Applied from the next step kept on.
    void SetLimits(std::size_t steps, std::size_t bytes);
    std::size_t StepCount() const { return steps_.size(); }
    // For a view of the whole history: step i's name (oldest first), and
    // how many of the steps are in the patch (the rest can be redone).
    const std::string& StepName(std::size_t i) const { return steps_.at(i).name; }
    std::size_t AppliedCount() const { return applied_; }
    // What the kept steps cost in memory, their own records included.
    std::size_t Bytes() const { return bytes_; }

    // Called after every change of what can be undone or redone (a step
    // opened or kept, the saved state), and after every undo and redo.
    void SetListener(std::function<void()> listener) { listener_ = std::move(listener); }

private:
    // Bytes that differ in place: `length` bytes from `offset`, whose old
    // values start at `at` in oldBytes and new values at `at` in newBytes.
    struct Run {
        std::int32_t offset;
        std::int32_t length;
        std::int32_t at;
    };
    struct Header {
        std::uint8_t Kind;
        std::uint8_t Index;
        std::int16_t Length;
    };
    struct ResourceEdit {
        int n = 0;
        Header before, after;
        std::vector<Run> runs;
        std::vector<std::uint8_t> oldBytes; // run bytes, then the old tail
        std::vector<std::uint8_t> newBytes; // run bytes, then the new tail
        std::size_t oldData = 0, newData = 0; // Data sizes
        std::size_t common = 0;               // min of the two: runs lie below it
        std::size_t tailAt = 0;               // where the tails start in old/newBytes
    };
    struct TableEdit {
        int first = 0;
        bool inserted = true;
        std::vector<Resource> records;
    };
    struct DescriptionEdit {
        std::string before, after;
    };
    struct Step;
    struct GroupEdit {
        std::vector<Step> parts;
    };
    struct Step {
        std::string name;
        std::variant<ResourceEdit, TableEdit, DescriptionEdit, GroupEdit> edit;
        std::size_t bytes = 0;
    };
    struct OpenStep {
        int n;
        std::string name;
        Resource before;
    };

    static ResourceEdit Diff(int n, const Resource& before, const Resource& after);
    static std::size_t Cost(const Step& step);
    void Push(Step step);
    void Notify();
    HistoryChange Apply(const Step& step, bool forward);
    HistoryChange ApplyResource(const ResourceEdit& e, bool forward);
    HistoryChange ApplyTable(const TableEdit& e, bool insert);

    Patch& patch_;
    std::deque<Step> steps_;
    std::size_t applied_ = 0;     // steps_[0, applied_) are in the patch
    std::ptrdiff_t saved_ = 0;    // applied_ at the saved state; -1: out of reach
    std::size_t bytes_ = 0;
    std::size_t stepLimit_ = DefaultStepLimit;
    std::size_t bytesLimit_ = DefaultBytesLimit;
    std::optional<OpenStep> open_;
    std::function<void()> listener_;
    std::function<void(const HistoryChange&)> partListener_;
    struct OpenGroup {
        std::string name;
        std::vector<Step> parts;
    };
    std::optional<OpenGroup> group_;
    bool inEdit_ = false;
    bool changed_ = false;
};

} // namespace korvane
