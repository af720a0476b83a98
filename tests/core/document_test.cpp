#include "document/document.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvane;

namespace {

// Every notification the document sends, in order.
struct Heard {
    std::vector<DocumentChange> changes;
    explicit Heard(Document& doc)
    {
        QObject::connect(&doc, &Document::Changed, [this](const DocumentChange& c) { changes.push_back(c); });
    }
    DocumentChange Last() const { return changes.empty() ? DocumentChange{} : changes.back(); }
};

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

    EXPECT_EQ(doc.AddResources({Layout(1), Layout(2)}, "Add 2 resources from ROM"), 1);
    EXPECT_EQ(heard.Last().insertedFirst, 1);
    EXPECT_EQ(heard.Last().insertedCount, 2);

    EXPECT_EQ(doc.AddResource(LevelTimes), 3);
    EXPECT_EQ(heard.Last().insertedFirst, 3);
    EXPECT_EQ(heard.Last().insertedCount, 1);
    EXPECT_EQ(doc.History().UndoName(), "Add level times #0");

    const std::uint8_t unpainted = doc.Patch().Res(2).at(5);
    doc.Edit(2, "Paint", [](Resource& r) {
        r.set(5, 4);
        return true;
    });
    EXPECT_TRUE(heard.Last().Changed(2));
    EXPECT_FALSE(heard.Last().Changed(1));

    doc.RemoveResource(1);
    EXPECT_EQ(heard.Last().removedFirst, 1);
    EXPECT_EQ(heard.Last().removedCount, 1);
    EXPECT_EQ(doc.Patch().ResourceCount(), 2);

    doc.SetDescription("words");
    EXPECT_TRUE(heard.Last().description);
    const std::size_t before = heard.changes.size();
    doc.SetDescription("words");
    EXPECT_EQ(heard.changes.size(), before) << "the same text is no change";

    doc.Undo(); // the description
    EXPECT_TRUE(heard.Last().description);
    EXPECT_EQ(doc.Patch().Description, "");
    doc.Undo(); // the removal
    EXPECT_EQ(heard.Last().insertedFirst, 1);
    EXPECT_EQ(doc.Patch().Res(1).Index, 1);
    doc.Undo(); // the paint
    EXPECT_TRUE(heard.Last().Changed(2));
    EXPECT_EQ(doc.Patch().Res(2).at(5), unpainted);
    doc.Redo();
    EXPECT_EQ(doc.Patch().Res(2).at(5), 4);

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
    doc.Redo();
    EXPECT_FALSE(doc.IsModified()) << "back at the saved state, the mark gone";

    doc.New();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.FileName.isEmpty());
}
