/*
 * Drives the monsters editor through its widgets and checks both what the list and controls show
 * and the bytes stored in the resource. A monsters resource is one kind byte followed by four
 * bytes per monster. Judging by the row texts, a monster's first byte is the size/shade choice,
 * its third is X and its fourth is Y, while the second is carried along untouched. Each test opens
 * a resource, acts through the helpers below, then compares Stored() against whole byte vectors.
 */
#include "values_fixture.h"

#include <QButtonGroup>
#include <QListWidget>
#include <QRadioButton>

using namespace korvane;
using namespace korvane::test;

namespace {

class MonstersEditorTest : public EditorTest {
protected:
    // Each helper looks its widget up by object name on every call, so it sees whatever editor is
    // open at that moment.
    QListWidget* List() { return Get<QListWidget>("lstMonsters"); }
    // The row texts, "|" between them.
    std::string Rows()
    {
        QStringList rows;
        for (int i = 0; i < List()->count(); ++i)
            rows << List()->item(i)->text();
        return rows.join('|').toStdString();
    }
    // Returns -1 when nothing is selected, which the remove tests expect right after a row is
    // deleted.
    int SelectedRow()
    {
        const auto sel = List()->selectedItems();
        return sel.isEmpty() ? -1 : List()->row(sel.first());
    }
    // Clicks the centre of the row inside the viewport, so selection happens as a user's click
    // would, then asserts that the click really selected that row; a missing row fails at once.
    void Select(int row)
    {
        QListWidgetItem* item = List()->item(row);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(item).center());
        ASSERT_EQ(SelectedRow(), row);
    }
    void Click(const QString& name) { QTest::mouseClick(Button(name), Qt::LeftButton, {}, QPoint(8, 8)); }
    // Any one button of a group stands for the whole group. The result is the checked member's
    // object name, or empty when no button is checked, as for a stored value that no button stands
    // for.
    QString Checked(const QString& anyMember)
    {
        QAbstractButton* checked = Button(anyMember)->group()->checkedButton();
        return checked ? checked->objectName() : QString();
    }
    // Enabled state of the property controls, in a fixed order.
    std::vector<bool> Properties()
    {
        std::vector<bool> on;
        // This order is the one that All() and every Properties() expectation rely on.
        for (const char* name : {"optSizeShade(0)", "optSizeShade(1)", "optSizeShade(2)", "optSizeShade(3)",
                                 "cmdRemove", "txtX", "txtY", "cmdPaste"})
            on.push_back(Get<QWidget>(name)->isEnabled());
        return on;
    }
    // Seven entries follow on. The last, cmdPaste, follows paste, since it needs a paste position
    // as well as a selected monster.
    static std::vector<bool> All(bool on, bool paste) { return {on, on, on, on, on, on, on, paste}; }
    // A monsters resource of the given kind and monsters, four bytes each.
    int AddMonsters(std::uint8_t kind, std::initializer_list<Bytes> monsters)
    {
        // For example AddMonsters(1, {{0, 9, 1, 2}}) stores {1, 0, 9, 1, 2}.
        Bytes data{kind};
        for (const Bytes& m : monsters)
            data.insert(data.end(), m.begin(), m.end());
        return Add(LevelMonsters, data);
    }
};

TEST_F(MonstersEditorTest, NewResourceAndAdd)
{
    // A resource added without data opens with no rows, optKind(2) checked and no size chosen, and
    // every property control stays disabled until a monster is selected.
    const int n = Add(LevelMonsters);
    Open(n);
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(Checked("optKind(0)"), "optKind(2)");
    EXPECT_EQ(Checked("optSizeShade(0)"), "");
    EXPECT_TRUE(Button("cmdAdd")->isEnabled());
    EXPECT_EQ(Properties(), All(false, false));

    // Marking the document saved first lets IsModified() below prove that Add itself changed it.
    TheDoc().MarkSaved();
    Click("cmdAdd");
    EXPECT_EQ(Rows(), "(0, 0) tall, bright");
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(Properties(), All(true, false)) << "no paste position yet";
    EXPECT_EQ(Checked("optSizeShade(0)"), "optSizeShade(1)");
    // Kind byte 2 stays first and the new monster is {1, 0, 0, 0}: size choice 1, shown as tall,
    // bright, at (0, 0).
    EXPECT_EQ(Stored(n), (Bytes{2, 1, 0, 0, 0}));
    EXPECT_TRUE(TheDoc().IsModified());

    // With a paste position the button copies it into the monster at once.
    TheDoc().PasteX = 7;
    TheDoc().PasteY = 19;
    // The editor is reopened after the paste position is set, and only then is cmdPaste enabled.
    Open(n);
    Select(0);
    EXPECT_EQ(Properties(), All(true, true));
    Click("cmdPaste");
    EXPECT_EQ(Stored(n), (Bytes{2, 1, 0, 7, 19}));
    EXPECT_EQ(Rows(), "(7, 19) tall, bright");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MonstersEditorTest, AddStopsAtSixAndRemoveMovesTheRestUp)
{
    const int n = Add(LevelMonsters);
    Open(n);
    // Each Add selects the new monster, so typing into txtX gives the six monsters X values 1 to
    // 6.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(Button("cmdAdd")->isEnabled());
        Click("cmdAdd");
        Type("txtX", QString::number(i + 1));
    }
    EXPECT_FALSE(Button("cmdAdd")->isEnabled());
    // 1 kind byte + 6 monsters × 4 bytes = 25; after one removal it is 1 + 5 × 4 = 21.
    EXPECT_EQ(Doc().Res(n).Length, 25);

    // Reopened with six monsters: Add stays disabled.
    Open(n);
    EXPECT_FALSE(Button("cmdAdd")->isEnabled());
    Select(2);
    TheDoc().MarkSaved();
    Click("cmdRemove");
    EXPECT_TRUE(TheDoc().IsModified());
    EXPECT_TRUE(Button("cmdAdd")->isEnabled());
    EXPECT_EQ(Doc().Res(n).Length, 21);
    // Row 2 held X = 3. The rows after it moved up and kept their own values.
    EXPECT_EQ(Rows(), "(1, 0) tall, bright|(2, 0) tall, bright|(4, 0) tall, bright|(5, 0) tall, bright|(6, 0) tall, bright");
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_EQ(Properties(), All(false, false));
    EXPECT_EQ(Text("txtX"), "") << "the boxes show no monster that is gone";
    EXPECT_EQ(Text("txtY"), "");

    // Removing the last row, down to the only monster, also marks the patch.
    for (int left = 5; left > 0; --left) {
        Select(left - 1);
        TheDoc().MarkSaved();
        Click("cmdRemove");
        EXPECT_TRUE(TheDoc().IsModified());
    }
    EXPECT_EQ(Stored(n), Bytes{2});
}

TEST_F(MonstersEditorTest, RemovingTheMiddleOfThreeMovesAllFourFields)
{
    // Sizes 0, 3 and 2 appear as tall dark, short bright and short dark in the row texts.
    const int n = AddMonsters(1, {{0, 9, 1, 2}, {3, 8, 3, 4}, {2, 7, 5, 6}});
    Open(n);
    EXPECT_EQ(Rows(), "(1, 2) tall, dark|(3, 4) short, bright|(5, 6) short, dark");
    Select(1);
    Click("cmdRemove");
    // All four bytes of the third monster, its second byte 7 included, move up into the removed
    // monster's place.
    EXPECT_EQ(Stored(n), (Bytes{1, 0, 9, 1, 2, 2, 7, 5, 6}));
    EXPECT_EQ(Rows(), "(1, 2) tall, dark|(5, 6) short, dark");
    EXPECT_EQ(SelectedRow(), -1);
}

TEST_F(MonstersEditorTest, PropertiesWriteAtOnceAndTheCommitStoresOnlyTheIndex)
{
    const int n = AddMonsters(2, {{0, 0, 3, 17}, {1, 0, 4, 4}});
    Open(n);
    Select(0);
    EXPECT_EQ(Checked("optSizeShade(0)"), "optSizeShade(0)");
    EXPECT_EQ(Text("txtX"), "3");
    // An emptied box already writes 0. Each further keystroke writes the number in the whole box:
    // "1" and then "12".
    Type("txtX", "");
    EXPECT_EQ(Doc().GetMonsterField(n, 0, 2), 0) << "an emptied box stores 0";
    TypeMore(Get("txtX"), "1");
    EXPECT_EQ(Doc().GetMonsterField(n, 0, 2), 1);
    TypeMore(Get("txtX"), "2");
    EXPECT_EQ(Doc().GetMonsterField(n, 0, 2), 12);
    EXPECT_EQ(Rows(), "(12, 17) tall, dark|(4, 4) tall, bright");
    // Size, kind and position are written into the stored bytes at once. The index typed into
    // txtIndex waits for the commit, so the resource's Index is still 0.
    Click("optSizeShade(3)");
    Click("optKind(0)");
    Type("txtIndex", "9");
    const Bytes edited{0, 3, 0, 12, 17, 1, 0, 4, 4};
    EXPECT_EQ(Stored(n), edited);
    EXPECT_EQ(Doc().Res(n).Index, 0);

    // Another row shows its own values.
    Select(1);
    EXPECT_EQ(Checked("optSizeShade(0)"), "optSizeShade(1)");
    EXPECT_EQ(Text("txtX"), "4");

    // The commit changes only the index to 9; the stored bytes stay as edited.
    ActiveEditor()->CommitIfPending();
    EXPECT_EQ(Stored(n), edited);
    EXPECT_EQ(Doc().Res(n).Index, 9);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MonstersEditorTest, ValuesWithoutAButtonOrTooLongForTheBoxAreKept)
{
    // Kind 7 and size 5 have no button; 200 does not fit a two-character box.
    const int n = AddMonsters(7, {{1, 0, 2, 2}, {5, 9, 200, 5}});
    // With kind 7, no kind button is checked. The row for size 5 has an empty description after
    // its position.
    Open(n);
    EXPECT_EQ(Checked("optKind(0)"), "");
    EXPECT_EQ(Rows(), "(2, 2) tall, bright|(200, 5) ");
    Select(0);
    Select(1);
    EXPECT_EQ(Checked("optSizeShade(0)"), "") << "no size button stands for 5";
    EXPECT_EQ(Text("txtX"), "200");
    // Committing without touching these controls keeps 7, 5 and 200 exactly as they were read.
    ActiveEditor()->CommitIfPending();
    EXPECT_EQ(Stored(n), (Bytes{7, 1, 0, 2, 2, 5, 9, 200, 5}));

    // Picking one replaces the value.
    Click("optSizeShade(2)");
    Click("optKind(3)");
    // optSizeShade(2) writes 2 into the selected second monster's first byte, and optKind(3)
    // writes 3 into the kind byte. X = 200 is left alone.
    EXPECT_EQ(Stored(n), (Bytes{3, 1, 0, 2, 2, 2, 9, 200, 5}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MonstersEditorTest, PositionOutsideAByteIsNotWrittenAndWarnedAtTheCommit)
{
    const int n = AddMonsters(2, {{0, 0, 3, 4}});
    Open(n);
    Select(0);
    // The lone "-" already reads as 0; -1 and -9 are not wrapped to a byte.
    Type("txtX", "-1");
    Type("txtY", "-9");
    EXPECT_EQ(Stored(n), (Bytes{2, 0, 0, 0, 0}));
    EXPECT_EQ(Rows(), "(0, 0) tall, dark");
    EXPECT_TRUE(ui.messages.empty()) << "not while typing";
    // The commit names every field whose box is still invalid in a single message.
    ActiveEditor()->CommitIfPending();
    EXPECT_EQ(Titles(), "Invalid value");
    EXPECT_EQ(ui.messages.back().text, "The value of this field is invalid.\r\nFields: X, Y");
    EXPECT_EQ(Stored(n), (Bytes{2, 0, 0, 0, 0}));
    // A box put right is quiet again.
    Type("txtX", "5");
    Type("txtY", "6");
    ActiveEditor()->CommitIfPending();
    // Titles() still holds only the first warning, so this commit raised none.
    EXPECT_EQ(Titles(), "Invalid value");
    EXPECT_EQ(Stored(n), (Bytes{2, 0, 0, 5, 6}));
}

TEST_F(MonstersEditorTest, LengthNotOnAMonsterBoundaryKeepsItsSpareBytes)
{
    // One monster and two bytes that belong to none.
    const int n = Add(LevelMonsters, Bytes{2, 0, 0, 3, 4, 0xAA, 0xBB});
    // Seven bytes: the kind, one monster and two bytes that belong to no monster.
    Open(n);
    EXPECT_EQ(Rows(), "(3, 4) tall, dark");
    Click("cmdAdd");
    // The new monster goes after the last whole monster and ahead of the spare bytes, which stay
    // at the end.
    EXPECT_EQ(Stored(n), (Bytes{2, 0, 0, 3, 4, 1, 0, 0, 0, 0xAA, 0xBB}));
    Select(0);
    Click("cmdRemove");
    // Removing monster 0 moves the second one up, and the spare bytes are still kept.
    EXPECT_EQ(Stored(n), (Bytes{2, 1, 0, 0, 0, 0xAA, 0xBB}));

    // An empty resource has no kind byte: none is shown, and Add makes room.
    const int empty = Add(LevelMonsters, Bytes{});
    Open(empty);
    EXPECT_EQ(Checked("optKind(0)"), "");
    Click("cmdAdd");
    // Add first writes a kind byte of 0 and then the default monster.
    EXPECT_EQ(Stored(empty), (Bytes{0, 1, 0, 0, 0}));
}

} // namespace
