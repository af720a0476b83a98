// The Level window's panel: a monster's place typed in, typed values
// counting before the program's commands as the editors' do, and the order
// Tab takes through its boxes.
#include "harness.h"

#include "document/resourceops.h"
#include "ui/level/levelwindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

class PanelFixture : public LevelFixture {
public:
    // Level 2 with two monsters, at (4, 5) and (6, 7), saved as it is.
    int AddTwoMonsters()
    {
        const int n = AddLevelResource(LevelMonsters, 2);
        Resource& r = Doc().PatchForUnconvertedCallers().Res(n);
        r.SetLength(1);
        AddMonster(r, 0, 4, 5, 0);
        AddMonster(r, 1, 6, 7, 1);
        Doc().ResourceEdited(n);
        Doc().History().Clear();
        Doc().MarkSaved();
        return n;
    }

    template <class T> static T* Child(LevelWindow* w, const char* name)
    {
        T* found = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Types `text` over what the box holds, as the user does, leaving the
    // focus in it.
    static void TypeInto(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
};

TEST_F(PanelFixture, AMonstersPlaceIsTypedAsOneStepOnlyWhenItChanged)
{
    const int n = AddTwoMonsters();
    LevelWindow* w = OpenLevelWindow(Doc(), 2, main.get());
    QApplication::setActiveWindow(w);
    auto* x = Child<QLineEdit>(w, "levelMonsterX");
    auto* y = Child<QLineEdit>(w, "levelMonsterY");
    EXPECT_FALSE(x->isEnabled()); // no monster chosen yet
    Child<QListWidget>(w, "levelMonsters")->setCurrentRow(1);
    ASSERT_TRUE(x->isEnabled());
    EXPECT_EQ(x->text(), "6");
    EXPECT_EQ(y->text(), "7");

    // Enter stores; the same value again is no step.
    TypeInto(x, "200");
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_EQ(Doc().Patch().Res(n).at(MonsterFieldOffset(1, MonsterX)), 200);
    EXPECT_EQ(Doc().History().StepCount(), 1u);
    EXPECT_EQ(Doc().History().UndoName(), "Move monster");
    TypeInto(x, "200");
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_EQ(Doc().History().StepCount(), 1u);

    // Leaving the box stores; a place outside the maze is kept and named.
    TypeInto(y, "30");
    Child<QLineEdit>(w, "levelPassword")->setFocus();
    EXPECT_EQ(Doc().Patch().Res(n).at(MonsterFieldOffset(1, MonsterY)), 30);
    EXPECT_EQ(Doc().History().StepCount(), 2u);
    EXPECT_TRUE(Child<QListWidget>(w, "levelMonsters")->item(1)->text().endsWith("outside the maze"));

    // Not a byte: refused as the monsters editor refuses it, nothing stored.
    for (const char* text : {"256", "-1"}) {
        TypeInto(x, text);
        QTest::keyClick(x, Qt::Key_Return);
        ASSERT_FALSE(ui.messages.empty()) << text;
        EXPECT_EQ(ui.messages.back().title, "Invalid value");
        EXPECT_EQ(ui.messages.back().text, "The value of this field is invalid.\r\nField: X");
        EXPECT_EQ(x->text(), "200");
    }
    EXPECT_EQ(Doc().History().StepCount(), 2u);

    // Undo from the main window puts the boxes back.
    main->Undo();
    EXPECT_EQ(y->text(), "7");
    EXPECT_EQ(Doc().Patch().Res(n).at(MonsterFieldOffset(1, MonsterY)), 7);
}

// A value typed and still in its box when a command runs from the main
// window (which the window manager may start without the Level window hearing
// that it lost the focus) is stored first, as the editors' typed values are.
TEST_F(PanelFixture, ATypedValueCountsBeforeTheMainWindowsCommands)
{
    const int n = AddTwoMonsters();
    const int times = AddLevelResource(LevelTimes, 2);
    Doc().History().Clear();
    Doc().MarkSaved();
    LevelWindow* w = OpenLevelWindow(Doc(), 2, main.get());
    QApplication::setActiveWindow(w);

    // Closing the main window: the prompt sees the typed value.
    TypeInto(Child<QLineEdit>(w, "levelStartTime"), "77");
    ui.answers.push_back(Answer::Cancel);
    main->close();
    EXPECT_EQ(ui.Titles(), QStringList{"Save changes?"});
    EXPECT_EQ(Doc().Patch().GetWordLE(times, 0), 77);
    EXPECT_EQ(Doc().History().UndoName(), "Edit times");

    // The Edit menu's Undo takes back the typed place, not the step before it.
    Child<QListWidget>(w, "levelMonsters")->setCurrentRow(0);
    TypeInto(Child<QLineEdit>(w, "levelMonsterX"), "9");
    main->findChild<QAction*>("mnuEditUndo")->trigger();
    EXPECT_EQ(Doc().Patch().Res(n).at(MonsterFieldOffset(0, MonsterX)), 4);
    EXPECT_EQ(Doc().Patch().GetWordLE(times, 0), 77);
    EXPECT_EQ(Doc().History().UndoName(), "Edit times");
}

// Down the rows with Tab and back up with Shift+Tab, the Times boxes in
// their place both ways, and the Add button of a kind the level lacks in
// its row's place (the buttons are made before every row's boxes).
TEST_F(PanelFixture, TabAndShiftTabGoDownAndUpTheRowsThroughTheTimesBoxes)
{
    AddTwoMonsters();
    for (std::uint8_t kind : {LevelPassword, LevelTimes, MusicSelection})
        AddLevelResource(kind, 2); // no start: its row shows Add
    LevelWindow* w = OpenLevelWindow(Doc(), 2, main.get());
    QApplication::setActiveWindow(w);
    Child<QLineEdit>(w, "levelPassword")->setFocus();
    const auto walk = [](Qt::KeyboardModifiers mods, int keys) {
        QStringList names;
        for (int i = 0; i < keys; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, mods);
            names << QApplication::focusWidget()->objectName();
        }
        return names.join(' ').toStdString();
    };
    EXPECT_EQ(walk(Qt::NoModifier, 4), "addStart levelStartTime levelTenseTime levelMusic");
    EXPECT_EQ(walk(Qt::ShiftModifier, 4), "levelTenseTime levelStartTime addStart levelPassword");
}

} // namespace
