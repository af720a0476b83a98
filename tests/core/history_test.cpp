/*
 * Tests History, the undo and redo record kept beside a Patch. Each test builds a Patch, attaches
 * a History to it, edits the patch while the History brackets the edit, and then checks what Undo
 * and Redo put back. Edits are bracketed by Begin/End or Edit, or reported afterwards by
 * SetDescription, RecordInserted or RemoveResource. The tests also check step names, step counts,
 * the saved-state flag and the step and byte limits. The test edits the very Patch object the
 * History was built on, and SameContent is the measure of whether a restore is exact.
 */
#include "document/history.h"
#include "document/resourceops.h"
#include "support/romtest.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;
using romtest::SameContent;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A patch with one resource of every kind, some of them carrying odd data.
Patch Sample()
{
    // Resource 1 gets index 3 and cell 24 set to 4. The appended LevelMonsters body is a lead
    // byte, one 4-byte monster and a spare 0xEE after it, which the case that removes a monster
    // before spare bytes must keep.
    Patch p = romtest::OneOfEveryKind();
    p.Description = "sample";
    p.Res(1).Index = 3;
    p.Res(1).set(24, 4);
    Resource spare;
    spare.Kind = LevelMonsters;
    spare.Length = 6;
    spare.Data = {1, 0, 0, 4, 5, 0xEE};
    p.AppendRaw(spare);
    return p;
}

} // namespace

TEST(History, UndoRestoresTheExactBytesOfEveryKindOfStepAndRedoGivesThemBack)
{
    // The change type Undo reports is the opposite of the step for insertions and removals:
    // undoing an insert reports Removed, and redoing it reports Inserted.
    struct Case {
        const char* name;
        std::function<void(Patch&, History&)> step;
        HistoryChange::Type undoType, redoType;
    };
    const std::vector<Case> cases = {
        {"paint stroke", [](Patch& p, History& h) {
             // The five cell writes between Begin and End form one stroke, so a single Undo takes
             // all of them back. Cell 575 is the last cell of a 24 × 24 layout.
             h.Begin(1, "Paint");
             for (int i : {0, 1, 2, 300, 575})
                 p.Res(1).set(i, 3);
             h.End();
         }, HistoryChange::Resource, HistoryChange::Resource},
        {"shift", [](Patch& p, History& h) {
             h.Edit(1, "Shift Up", [&] { ShiftLayout(p.Res(1), Shift::Up); });
         }, HistoryChange::Resource, HistoryChange::Resource},
        {"add monster", [](Patch& p, History& h) {
             h.Edit(7, "Add Monster", [&] { AddMonster(p.Res(7), 0, 0, 0, 1); });
         }, HistoryChange::Resource, HistoryChange::Resource},
        {"remove monster before spare bytes", [](Patch& p, History& h) {
             h.Edit(8, "Remove Monster", [&] { RemoveMonster(p.Res(8), 0, 1); });
         }, HistoryChange::Resource, HistoryChange::Resource},
        {"index and values of a commit", [](Patch& p, History& h) {
             // The index change and the stored times fall inside one open step, so Undo must
             // restore both the index and the values.
             h.Begin(5, "Edit");
             p.Res(5).Index = 45;
             p.StoreLevelTimes(5, 999, -1);
             h.End("Edit level times #45");
         }, HistoryChange::Resource, HistoryChange::Resource},
        {"IPS import over an empty body", [](Patch& p, History& h) {
             // A body of MaxResourceLength bytes replaces resource 4's body, so the step must hold
             // the whole old and new bodies.
             h.Edit(4, "Import IPS", [&] { StoreBody(p.Res(4), Bytes(MaxResourceLength, 0x5A)); });
         }, HistoryChange::Resource, HistoryChange::Resource},
        {"growth of a short resource", [](Patch& p, History& h) {
             // Growing resource 6 changes its length as well as its bytes, so Undo has to shrink
             // it back.
             h.Edit(6, "Complete layout", [&] { p.EnsureResourceLength(6, LayoutCells); });
         }, HistoryChange::Resource, HistoryChange::Resource},
        {"description", [](Patch&, History& h) { h.SetDescription("new\r\ntext", "Description"); },
         HistoryChange::Description, HistoryChange::Description},
        {"resources appended", [](Patch& p, History& h) {
             // The two resources are added to the patch directly, and RecordInserted then tells
             // the History that two resources were inserted starting at number 9.
             p.AddResource(LevelLayout);
             p.AddResource(LevelTimes);
             h.RecordInserted("Add Levels", 9, 2);
         }, HistoryChange::Removed, HistoryChange::Inserted},
        {"resource removed from the middle", [](Patch&, History& h) { h.RemoveResource(3, "Remove"); },
         HistoryChange::Inserted, HistoryChange::Removed},
    };
    // Every case gets a fresh Sample and a fresh History, so no case sees another's steps.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Patch p = Sample();
        History h(p);
        const Patch before = p;
        c.step(p, h);
        const Patch after = p;
        // A step that changed nothing would leave no step to undo, so the case stops here rather
        // than give a misleading pass.
        ASSERT_FALSE(SameContent(before, after));
        ASSERT_TRUE(h.CanUndo());
        EXPECT_FALSE(h.AtSavedState());

        const HistoryChange undone = h.Undo();
        EXPECT_EQ(undone.type, c.undoType);
        EXPECT_TRUE(SameContent(p, before));
        // A newly built History counts the state it was built on as the saved one.
        EXPECT_TRUE(h.AtSavedState()) << "back at the opened state";
        EXPECT_TRUE(h.CanRedo());

        EXPECT_EQ(h.Redo().type, c.redoType);
        EXPECT_TRUE(SameContent(p, after));
        EXPECT_FALSE(h.AtSavedState());
        EXPECT_FALSE(h.CanRedo());
    }
}

TEST(History, StepsKeepOnlyWhatChangedAndUnchangedEditsAreNoSteps)
{
    Patch p;
    for (int i = 0; i < 3; ++i)
        p.AddResource(LevelLayout);
    History h(p);
    // Cell 5 is set to the value it already holds, and the next edit does nothing at all. Neither
    // makes a step, because the History keeps only real changes.
    h.Edit(1, "Paint", [&] { p.Res(1).set(5, 1); }); // the value it had
    h.Edit(1, "Paint", [] {});
    EXPECT_EQ(h.StepCount(), 0u);
    EXPECT_TRUE(h.AtSavedState());

    // Two cells far apart cost two bytes each way, not the distance between them.
    h.Edit(2, "Paint", [&] {
        p.Res(2).set(0, 3);
        p.Res(2).set(575, 4);
    });
    // Bytes() is the total size of everything the steps hold.
    const std::size_t scattered = h.Bytes();
    h.Edit(3, "Paint", [&] {
        for (int i = 0; i < LayoutCells; ++i)
            p.Res(3).set(i, 5);
    });
    const std::size_t whole = h.Bytes() - scattered;
    EXPECT_LT(scattered, whole);
    // With LayoutCells at 576, the whole-layout step must cost between 1152 and 1407 bytes, since
    // it holds each cell's old and new value plus a small constant.
    EXPECT_GE(whole, 2u * LayoutCells);
    EXPECT_LT(whole, 2u * LayoutCells + 256) << "the whole-layout step costs its bytes plus a small constant";
    EXPECT_LT(scattered, 256u);
}

TEST(History, TheSavedStateFollowsUndoRedoAndNewSteps)
{
    Patch p = Sample();
    History h(p);
    const auto paint = [&](int cell) { h.Edit(1, "Paint", [&] { p.Res(1).set(cell, 4); }); };
    paint(0);
    paint(1);
    // The state after the second paint is marked saved, and the next three checks go one step
    // either side of it.
    h.MarkSaved();
    paint(2);
    EXPECT_FALSE(h.AtSavedState());
    h.Undo();
    EXPECT_TRUE(h.AtSavedState()) << "equal to the file again";
    h.Undo();
    EXPECT_FALSE(h.AtSavedState());
    h.Redo();
    EXPECT_TRUE(h.AtSavedState());

    // A new step after undoing past the saved state puts that state out of reach.
    h.Undo();
    // This state lies after paint(0). The new step discards the redo list (paint(1), paint(2)),
    // and the saved state lay after paint(1), so no Undo or Redo can reach it again.
    paint(9);
    h.Undo();
    EXPECT_FALSE(h.AtSavedState());
    EXPECT_FALSE(h.AtSavedState());

    // Clear drops every step and takes the current state as the saved one.
    h.Clear();
    EXPECT_TRUE(h.AtSavedState());
    EXPECT_FALSE(h.CanUndo());
    EXPECT_EQ(h.Bytes(), 0u);
}

TEST(History, OpenStepsCloseBeforeAnythingElseAndNamesNameTheSteps)
{
    Patch p = Sample();
    History h(p);
    int notified = 0;
    // The listener only counts calls; the test checks only that it was called.
    h.SetListener([&] { ++notified; });

    h.Begin(1, "Paint");
    p.Res(1).set(0, 3);
    EXPECT_TRUE(h.IsOpen(1, "Paint"));
    EXPECT_TRUE(h.CanUndo()) << "an open step is the one Undo takes back";
    EXPECT_EQ(h.UndoName(), "Paint");
    // Undo closes the stroke first, then takes it back.
    EXPECT_EQ(h.Undo().first, 1);
    EXPECT_EQ(p.Res(1).at(0), 1);
    EXPECT_EQ(h.RedoName(), "Paint");

    h.Begin(7, "Monster X");
    p.Res(7).Index = 9;
    // RemoveResource closes the open step on resource 7 before recording the removal, so two steps
    // result.
    h.RemoveResource(2, "Remove level password #0");
    EXPECT_EQ(h.StepCount(), 2u) << "the open step was closed before the removal";
    EXPECT_EQ(h.UndoName(), "Remove level password #0");
    h.Undo();
    EXPECT_EQ(h.UndoName(), "Monster X");

    // A step over a resource that went away while it was open is dropped.
    h.Begin(p.ResourceCount(), "Paint");
    p.RemoveResource(p.ResourceCount());
    h.End();
    EXPECT_EQ(h.UndoName(), "Monster X");
    EXPECT_GT(notified, 0);

    // Begin on a resource number the patch lacks opens nothing.
    h.Begin(99, "Nothing");
    EXPECT_FALSE(h.IsOpen());
}

TEST(History, KeepsAtMostTheLimitsDroppingTheOldestFirst)
{
    Patch p;
    p.AddResource(LevelLayout);
    History h(p);
    // Each edit writes 2 + i % 250 to cell i % 576, so every edit really changes a byte. For
    // example, i = 1 writes 3 to cell 1, and i = 577 writes 79 to the same cell.
    const auto toggle = [&](int i) { h.Edit(1, "Paint " + std::to_string(i), [&] { p.Res(1).set(i % 576, static_cast<std::uint8_t>(2 + i % 250)); }); };

    for (int i = 1; i <= 1100; ++i)
        toggle(i);
    EXPECT_EQ(h.StepCount(), History::DefaultStepLimit);
    EXPECT_EQ(h.UndoName(), "Paint 1100");
    while (h.CanUndo())
        h.Undo();
    // Of 1,100 steps, the 1,000 newest are kept, so after undoing all of them the next step to
    // redo is Paint 101.
    EXPECT_EQ(h.RedoName(), "Paint 101") << "the oldest hundred went";
    EXPECT_FALSE(h.AtSavedState()) << "the opened state is out of reach";

    // The byte limit: 32 KB bodies, at most 256 KB of steps.
    History big(p);
    big.SetLimits(1000, 256 * 1024);
    for (int i = 0; i < 20; ++i)
        big.Edit(1, "Import", [&] { StoreBody(p.Res(1), Bytes(MaxResourceLength, static_cast<std::uint8_t>(i))); });
    EXPECT_LE(big.Bytes(), 256u * 1024);
    EXPECT_GE(big.StepCount(), 3u);
    EXPECT_LT(big.StepCount(), 20u);
    // One step larger than the whole limit is still kept.
    big.SetLimits(1000, 1000);
    big.Edit(1, "Import", [&] { StoreBody(p.Res(1), Bytes(MaxResourceLength, 0xFF)); });
    EXPECT_EQ(big.StepCount(), 1u);
    EXPECT_TRUE(big.CanUndo());
}

// The limit is 1,000 steps, not one fewer: from exactly 1,000 edits every
// step leads back to the opened state; from one more, it is out of reach.
TEST(History, AThousandStepsLeadBackToTheOpenedStateAndOneMoreDoesNot)
{
    // The same run is made with exactly the step limit and with one more edit.
    for (const int edits : {1000, 1001}) {
        SCOPED_TRACE(edits);
        Patch p;
        p.AddResource(LevelLayout);
        const Patch opened = p;
        History h(p);
        for (int i = 1; i <= edits; ++i)
            h.Edit(1, "Paint", [&] { p.Res(1).set(i % 576, static_cast<std::uint8_t>(2 + i % 250)); });
        int undone = 0;
        while (h.CanUndo()) {
            h.Undo();
            ++undone;
        }
        // Both runs can undo exactly 1,000 steps. Only the 1,000-edit run lands on the opened
        // patch, and only there is the state saved.
        EXPECT_EQ(undone, 1000);
        EXPECT_EQ(h.AtSavedState(), edits == 1000);
        EXPECT_EQ(p == opened, edits == 1000);
    }
}
