/*
 * Tests Document, which holds a Patch, records each edit as an undoable step in its History and
 * reports every change through its Changed signal as a DocumentChange. The Heard helper records
 * those notices, so each test can check which resources a call changed, inserted or removed. Edits
 * made with the stroke flag stay in one open step until EndStroke or a different edit closes it.
 * The modified state follows the history's distance from the last save, plus a mark that
 * MarkChanged sets and that a save, undo or redo clears.
 */
#include "document/document.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvane;

namespace {

// Every notification the document sends, in order.
struct Heard {
    // Notices in the order they arrived; tests also use its size to prove that a call sent
    // nothing.
    std::vector<DocumentChange> changes;
    explicit Heard(Document& doc)
    {
        QObject::connect(&doc, &Document::Changed, [this](const DocumentChange& c) { changes.push_back(c); });
    }
    // An empty list gives a default notice, so a check on a call that sent nothing fails on its
    // fields instead of reading past the end.
    DocumentChange Last() const { return changes.empty() ? DocumentChange{} : changes.back(); }
};

// Builds a default layout in a throwaway patch and returns a copy of it with the given Index;
// resources are numbered from 1, so the only one is Res(1).
Resource Layout(std::uint8_t index)
{
    Patch p;
    p.AddResource(LevelLayout);
    p.Res(1).Index = index;
    return p.Res(1);
}

} // namespace

TEST(Document, EveryChangeTellsWhichResourcesChangedCameOrWent)
{
    Document doc;
    Heard heard(doc);

    // AddResources inserts both as one range and returns the first number, 1, so the notice covers
    // 1 and 2.
    EXPECT_EQ(doc.AddResources({Layout(1), Layout(2)}, "Add 2 resources from ROM"), 1);
    EXPECT_EQ(heard.Last().insertedFirst, 1);
    EXPECT_EQ(heard.Last().insertedCount, 2);

    EXPECT_EQ(doc.AddResource(LevelTimes), 3);
    EXPECT_EQ(heard.Last().insertedFirst, 3);
    EXPECT_EQ(heard.Last().insertedCount, 1);
    // The step takes a name made from the kind and its Index when none is given.
    EXPECT_EQ(doc.History().UndoName(), "Add level times #0");

    // Kept so the undo of the paint below can be checked against the cell's old value.
    const std::uint8_t unpainted = doc.Patch().Res(2).at(5);
    doc.Edit(2, "Paint", [](Resource& r) {
        r.set(5, 4);
        return true;
    });
    EXPECT_TRUE(heard.Last().Changed(2));
    EXPECT_FALSE(heard.Last().Changed(1));

    // Removing resource 1 leaves two resources, numbered 1 and 2.
    doc.RemoveResource(1);
    EXPECT_EQ(heard.Last().removedFirst, 1);
    EXPECT_EQ(heard.Last().removedCount, 1);
    EXPECT_EQ(doc.Patch().ResourceCount(), 2);

    doc.SetDescription("words");
    EXPECT_TRUE(heard.Last().description);
    const std::size_t before = heard.changes.size();
    // Setting the same text again adds no step and sends no notice.
    doc.SetDescription("words");
    EXPECT_EQ(heard.changes.size(), before) << "the same text is no change";

    // Undos run in reverse: the description, then the removal, then the paint.
    doc.Undo(); // the description
    EXPECT_TRUE(heard.Last().description);
    EXPECT_EQ(doc.Patch().Description, "");
    doc.Undo(); // the removal
    // Undoing the removal puts the resource back at number 1 with its old Index.
    EXPECT_EQ(heard.Last().insertedFirst, 1);
    EXPECT_EQ(doc.Patch().Res(1).Index, 1);
    doc.Undo(); // the paint
    EXPECT_TRUE(heard.Last().Changed(2));
    EXPECT_EQ(doc.Patch().Res(2).at(5), unpainted);
    doc.Redo();
    EXPECT_EQ(doc.Patch().Res(2).at(5), 4);

    // New replaces the whole patch and clears the history, so nothing can be undone.
    doc.New();
    EXPECT_TRUE(heard.Last().replaced);
    EXPECT_EQ(doc.Patch().ResourceCount(), 0);
    EXPECT_FALSE(doc.History().CanUndo());
}

TEST(Document, ModifiedIsTheHistorysAwayFromTheSavedStateOrMarkedChanged)
{
    Document doc;
    Patch opened;
    opened.AddResource(LevelLayout);
    // Open sets the file name and treats the opened patch as the saved state.
    doc.Open(opened, "level.orl");
    EXPECT_EQ(doc.FileName, "level.orl");
    EXPECT_FALSE(doc.IsModified());

    // A change handler marks the patch without a step (an editor filling its
    // boxes); a save, an undo or a redo takes the mark away.
    doc.MarkChanged();
    EXPECT_TRUE(doc.IsModified());
    doc.MarkSaved();
    EXPECT_FALSE(doc.IsModified());

    doc.Edit(1, "Edit", [](Resource& r) {
        r.Index = 7;
        return true;
    });
    EXPECT_TRUE(doc.IsModified());

    doc.MarkSaved();
    EXPECT_FALSE(doc.IsModified());
    doc.Undo();
    EXPECT_TRUE(doc.IsModified()) << "away from the file just saved";
    doc.MarkChanged();
    // Redo returns to the saved state and clears the mark set just before.
    doc.Redo();
    EXPECT_FALSE(doc.IsModified()) << "back at the saved state, the mark gone";

    doc.New();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.FileName.isEmpty());
}

TEST(Document, AStrokeIsOneStepAndEachOfItsEditsIsToldOnceWithItsCells)
{
    Document doc;
    // Layouts start as walls, so each floor cell painted below is a change.
    const int n = doc.AddResource(LevelLayout); // all walls
    const int times = doc.AddResource(LevelTimes);
    // Connected after the setup, so only the paint and edit notices below are recorded.
    Heard heard(doc);

    // Two moves of one stroke, the second over a cell the first painted.
    EXPECT_EQ(doc.PaintCells(n, LineCells({0, 5}, {3, 5}), FloorCell, "Paint", true),
              (std::vector<int>{120, 121, 122, 123}));
    // Rows are 24 cells wide: (3,5) is cell 3+5*24=123 and is floor already, so only (3,6), cell
    // 3+6*24=147, changes.
    EXPECT_EQ(doc.PaintCells(n, LineCells({3, 5}, {3, 6}), FloorCell, "Paint", true), (std::vector<int>{147}));
    ASSERT_EQ(heard.changes.size(), 2u);
    EXPECT_TRUE(heard.changes[0].cellsOnly);
    EXPECT_EQ(heard.changes[0].cells, (std::vector<int>{120, 121, 122, 123}));
    EXPECT_EQ(heard.changes[1].cells, (std::vector<int>{147}));
    // The final true keeps the stroke open across calls, so both moves belong to one step.
    EXPECT_TRUE(doc.InStroke(n, "Paint"));
    // Painting what is there already is no change and tells nothing.
    EXPECT_TRUE(doc.PaintCells(n, {{0, 5}}, FloorCell, "Paint", true).empty());
    EXPECT_EQ(heard.changes.size(), 2u);
    doc.EndStroke();
    // Two AddResource steps plus the one stroke.
    EXPECT_EQ(doc.History().StepCount(), 3u);
    EXPECT_EQ(doc.History().UndoName(), "Paint");

    // Another edit ends an open stroke first: two steps.
    doc.PaintCells(n, {{9, 9}}, FloorCell, "Paint", true);
    // This edit first closes the open stroke holding (9,9), so that stroke and the edit make steps
    // 4 and 5.
    EXPECT_TRUE(doc.Edit(times, "Edit times", [](Resource& r) {
        r.set(0, 9);
        return true;
    }));
    EXPECT_FALSE(doc.InStroke());
    EXPECT_FALSE(heard.Last().cellsOnly) << "not a layout";
    EXPECT_EQ(doc.History().StepCount(), 5u);

    // An edit that says it changed nothing keeps no step and tells nothing.
    const std::size_t told = heard.changes.size();
    // A lambda returning false keeps no step, and Edit returns false.
    EXPECT_FALSE(doc.Edit(times, "Nothing", [](Resource&) { return false; }));
    EXPECT_EQ(heard.changes.size(), told);
    EXPECT_EQ(doc.History().StepCount(), 5u);

    // A layout's new Index is more than its cells.
    doc.Edit(n, "Edit", [](Resource& r) {
        r.Index = 3;
        return true;
    });
    EXPECT_FALSE(heard.Last().cellsOnly);
    EXPECT_TRUE(heard.Last().Changed(n));

    // These undo the Index edit, the times edit and the (9,9) stroke, whose cell 9+9*24=225 is a
    // wall again.
    doc.Undo();
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(doc.Patch().Res(n).at(9 + 24 * 9), WallCell);
    doc.Undo();
    // The fourth undo takes back the whole first stroke, both of its moves.
    EXPECT_EQ(doc.Patch().Res(n).at(120), WallCell);
    EXPECT_EQ(doc.Patch().Res(n).at(147), WallCell);
}

TEST(Document, ShortLayoutsGrowWithWallsOnlyWhenAMissingCellChanges)
{
    Document doc;
    Patch opened;
    const int n = opened.AddResource(LevelLayout);
    // Cut to 10 cells, so cell 500, which is (20,20) at 24 cells a row, lies past the end.
    opened.Res(n).SetLength(10);
    doc.Open(opened, "short.orl");
    // A cell past the end counts as a wall, so painting it a wall changes nothing and the length
    // stays 10.
    EXPECT_TRUE(doc.PaintCells(n, {{20, 20}}, WallCell, "Paint").empty()) << "a missing cell is a wall already";
    EXPECT_EQ(doc.Patch().Res(n).Length, 10);
    // Painting floor grows the layout to its full size; the cells between the old end and 500 are
    // filled with walls.
    EXPECT_EQ(doc.PaintCells(n, {{20, 20}}, FloorCell, "Paint"), (std::vector<int>{500}));
    const Resource& r = doc.Patch().Res(n);
    ASSERT_EQ(r.Length, LayoutCells);
    EXPECT_EQ(r.at(10), WallCell);
    EXPECT_EQ(r.at(500), FloorCell);
}

TEST(Document, AResourceAStrokeAddsJoinsThePatchWithTheStrokeAsOneStep)
{
    Document doc;
    Heard heard(doc);
    Patch defaults;
    // A default layout, made outside the document and not yet part of it.
    Resource fresh = defaults.Res(defaults.AddResource(LevelLayout));
    // Makes an edit that paints one cell as floor and reports a change.
    const auto paint = [](std::uint8_t at) {
        return [at](Resource& r) {
            r.set(at, FloorCell);
            return true;
        };
    };
    // AddEdited returns 0 and inserts nothing when the edit reports no change.
    EXPECT_EQ(doc.AddEdited(fresh, "Paint", [](Resource&) { return false; }), 0) << "no change, nothing added";
    EXPECT_EQ(doc.Patch().ResourceCount(), 0);

    // With the stroke flag, the insertion opens a stroke that the following edits join.
    const int n = doc.AddEdited(fresh, "Paint", paint(0), true);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(heard.Last().insertedFirst, 1);
    EXPECT_TRUE(doc.StrokeEdit(n, "Paint", paint(1)));
    EXPECT_TRUE(heard.Last().cellsOnly);
    doc.EndStroke();
    // The insertion and both paints make a single step.
    EXPECT_EQ(doc.History().StepCount(), 1u);
    EXPECT_EQ(doc.Patch().Res(1).at(1), FloorCell);
    // That one undo removes the added resource entirely.
    doc.Undo();
    EXPECT_EQ(doc.Patch().ResourceCount(), 0);
    doc.Redo();
    EXPECT_EQ(doc.Patch().Res(1).at(0), FloorCell);
    EXPECT_EQ(doc.Patch().Res(1).at(1), FloorCell);
}
