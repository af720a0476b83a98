// The Level window as the workspace: one window showing levels in place,
// keyboard drawing, the history panel, the title, the cell menu.
#include "harness.h"

#include "support/leveltest.h"
#include "ui/level/historydock.h"
#include "ui/level/levelwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

class WorkspaceFixture : public LevelFixture {
public:
    LevelWindow* Open(int level) { return OpenLevelWindow(Doc(), level, main.get()); }
    CellGrid LayoutOf(int level)
    {
        const int n = FindLevelResources(Doc().Patch(), level)[LevelLayout];
        CellGrid g;
        g.fill(WallCell);
        return n ? ReadLayout(Doc().Patch().Res(n)) : g;
    }
};

TEST_F(WorkspaceFixture, AnotherLevelShowsInTheSameWindowAndNewWindowOpensASecond)
{
    LevelWindow* w = Open(1);
    int shown = -1;
    QObject::connect(w, &LevelWindow::LevelShown, [&](int level) { shown = level; });
    EXPECT_EQ(Open(4), w);
    EXPECT_EQ(w->Level(), 4);
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Level 4 — untitled[*]"));
    EXPECT_FALSE(w->isWindowModified());
    QTest::keyClick(w->Canvas(), Qt::Key_2); // Floor
    QTest::keyClick(w->Canvas(), Qt::Key_Space);
    EXPECT_EQ(LayoutOf(4)[0], FloorCell);
    QApplication::processEvents();
    EXPECT_TRUE(w->isWindowModified());

    LevelWindow* second = OpenNewLevelWindow(Doc(), w->Level(), w);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, w);
    EXPECT_EQ(second->Level(), 4);
    // The first takes the work area; the second lies a title bar lower
    // inside it, so that both title bars show.
    EXPECT_TRUE(w->isMaximized());
    EXPECT_FALSE(second->isMaximized());
    EXPECT_GE(second->frameGeometry().top() - w->frameGeometry().top(), 24);
    EXPECT_TRUE(w->screen()->availableGeometry().contains(second->frameGeometry()));
}

TEST_F(WorkspaceFixture, LineAndRectangleFromTheKeyboardAreOneStepAndEscCancels)
{
    LevelWindow* w = Open(2);
    LevelCanvas* c = w->Canvas();
    const auto keys = [c](std::initializer_list<Qt::Key> ks) {
        for (Qt::Key k : ks)
            QTest::keyClick(c, k);
    };
    keys({Qt::Key_L, Qt::Key_2, Qt::Key_Space, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right});
    EXPECT_TRUE(c->KeyDrawing());
    EXPECT_EQ(Doc().History().StepCount(), 0u); // only the preview so far
    keys({Qt::Key_Space});
    EXPECT_FALSE(c->KeyDrawing());
    ASSERT_EQ(Doc().History().StepCount(), 1u);
    EXPECT_EQ(Doc().History().UndoName(), "Line");
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(LayoutOf(2)[std::size_t(x)], FloorCell) << x;
    EXPECT_EQ(LayoutOf(2)[4], WallCell);

    keys({Qt::Key_R, Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Escape});
    EXPECT_FALSE(c->KeyDrawing());
    EXPECT_EQ(Doc().History().StepCount(), 1u);
    keys({Qt::Key_Space, Qt::Key_Down, Qt::Key_Space});
    ASSERT_EQ(Doc().History().StepCount(), 2u);
    EXPECT_EQ(Doc().History().UndoName(), "Rectangle");
    // From where Esc left the cursor, (3, 2), down to (3, 3).
    EXPECT_EQ(LayoutOf(2)[std::size_t(3 + 24)], WallCell);
    EXPECT_EQ(LayoutOf(2)[std::size_t(3 + 24 * 2)], FloorCell);
    EXPECT_EQ(LayoutOf(2)[std::size_t(3 + 24 * 3)], FloorCell);
}

TEST_F(WorkspaceFixture, TheHistoryPanelNamesEveryStepAndAClickGoesThere)
{
    LevelWindow* w = Open(0);
    LevelCanvas* c = w->Canvas();
    for (Qt::Key k : {Qt::Key_2, Qt::Key_Space, Qt::Key_Right, Qt::Key_Space, Qt::Key_Right, Qt::Key_Space})
        QTest::keyClick(c, k);
    auto* dock = w->findChild<HistoryDock*>("historyDock");
    ASSERT_NE(dock, nullptr);
    dock->show();
    QListWidget* list = dock->List();
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_TRUE(list->item(3)->text().contains("Paint")) << list->item(3)->text().toStdString();
    dock->GoTo(1);
    EXPECT_EQ(Doc().History().AppliedCount(), 1u);
    EXPECT_EQ(LayoutOf(0)[1], WallCell);
    EXPECT_EQ(list->currentRow(), 1);
    dock->GoTo(3);
    EXPECT_EQ(LayoutOf(0)[2], FloorCell);
    dock->GoTo(0);
    EXPECT_EQ(FindLevelResources(Doc().Patch(), 0)[LevelLayout], 0);
}

// Each of the three ways to the menu opens it on its cell, and each entry
// acts there: the start, a monster added and taken away, a cell (or the
// selection it lies in) copied and pasted down at another.
TEST_F(WorkspaceFixture, TheCellMenuActsOnTheCellItIsOpenedOn)
{
    LevelWindow* w = Open(3);
    QApplication::setActiveWindow(w);
    LevelCanvas* c = w->Canvas();
    c->setFocus();
    QMenu* menu = w->CellMenu();
    enum Way { ShiftF10, MenuKey, CtrlRightButton };
    const auto choose = [&](Way way, CellPos cell, const char* entry) {
        if (way == CtrlRightButton) {
            // The press as the tools get it, then the menu's event as the
            // desktop sends it after a right press.
            const QPoint p = c->CellBounds(cell).center();
            QTest::mousePress(c, Qt::RightButton, Qt::ControlModifier, p);
            QContextMenuEvent e(QContextMenuEvent::Mouse, p, c->mapToGlobal(p), Qt::ControlModifier);
            QApplication::sendEvent(c, &e);
            QTest::mouseRelease(c, Qt::RightButton, Qt::ControlModifier, p);
        } else {
            c->SetCursor(cell);
            QTest::keyClick(c, way == ShiftF10 ? Qt::Key_F10 : Qt::Key_Menu,
                            way == ShiftF10 ? Qt::ShiftModifier : Qt::NoModifier);
        }
        ASSERT_TRUE(menu->isVisible()) << entry;
        EXPECT_EQ(c->Cursor(), cell) << entry;
        auto* action = menu->findChild<QAction*>(QString::fromLatin1(entry));
        ASSERT_NE(action, nullptr) << entry;
        menu->hide();
        action->trigger();
    };
    const auto layoutAt = [this](int x, int y) { return LayoutOf(3)[std::size_t(x + 24 * y)]; };
    const auto monsters = [this] {
        const int n = FindLevelResources(Doc().Patch(), 3)[LevelMonsters];
        return n ? Doc().Patch().Res(n).monsterCount() : 0;
    };

    choose(ShiftF10, {5, 6}, "lvlCellStart");
    const int start = FindLevelResources(Doc().Patch(), 3)[StartingPosition];
    ASSERT_NE(start, 0);
    EXPECT_EQ(ReadStart(Doc().Patch().Res(start))->x, 5);
    EXPECT_EQ(ReadStart(Doc().Patch().Res(start))->y, 6);

    choose(MenuKey, {7, 8}, "lvlCellAddMonster");
    ASSERT_EQ(monsters(), 1);
    const int list = FindLevelResources(Doc().Patch(), 3)[LevelMonsters];
    EXPECT_EQ(ReadMonster(Doc().Patch().Res(list), 0).x, 7);
    EXPECT_EQ(ReadMonster(Doc().Patch().Res(list), 0).y, 8);
    choose(CtrlRightButton, {7, 8}, "lvlCellRemoveMonster");
    EXPECT_EQ(monsters(), 0);

    // One floor cell among walls, copied with nothing selected: that cell.
    c->SetCursor({2, 2});
    for (Qt::Key k : {Qt::Key_P, Qt::Key_2, Qt::Key_Space})
        QTest::keyClick(c, k);
    choose(ShiftF10, {2, 2}, "lvlCellCopy");
    choose(CtrlRightButton, {10, 10}, "lvlCellPaste");
    EXPECT_EQ(Doc().History().UndoName(), "Paste");
    EXPECT_EQ(layoutAt(10, 10), FloorCell);
    EXPECT_EQ(layoutAt(11, 10), WallCell);
    EXPECT_EQ(layoutAt(10, 11), WallCell);

    // Opened on a cell of the selection, Copy takes the whole selection.
    c->SetCursor({1, 2});
    QTest::keyClick(c, Qt::Key_Right, Qt::ShiftModifier); // (1, 2) to (2, 2)
    choose(MenuKey, {1, 2}, "lvlCellCopy");
    choose(MenuKey, {20, 20}, "lvlCellPaste");
    EXPECT_EQ(layoutAt(20, 20), WallCell);
    EXPECT_EQ(layoutAt(21, 20), FloorCell);
}

// Alt and a letter reach one thing: an entry of each menu, and in the
// window the menu bar's menus and its own buttons and ticks.
TEST_F(WorkspaceFixture, AccessKeysAreUniqueInEachMenuAndInTheWindow)
{
    LevelWindow* w = Open(12);
    const auto keyOf = [](const QString& text) {
        for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size(); i = text.indexOf('&', i + 2))
            if (text[i + 1] != '&')
                return text[i + 1].toLower();
        return QChar();
    };
    const auto unique = [&](const QStringList& texts, const char* where) {
        QMap<QChar, QString> seen;
        for (const QString& t : texts) {
            const QChar k = keyOf(t);
            if (k.isNull())
                continue;
            EXPECT_FALSE(seen.contains(k)) << where << ": " << t.toStdString() << " and " << seen[k].toStdString();
            seen[k] = t;
        }
    };
    const auto textsOf = [](const QList<QAction*>& actions) {
        QStringList texts;
        for (const QAction* a : actions)
            texts << a->text();
        return texts;
    };
    QStringList window = textsOf(w->menuBar()->actions());
    for (QAction* a : w->menuBar()->actions())
        if (a->menu())
            unique(textsOf(a->menu()->actions()), a->text().toUtf8().constData());
    unique(textsOf(w->CellMenu()->actions()), "cell menu");
    for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
        window << b->text();
    unique(window, "window");
}

} // namespace
