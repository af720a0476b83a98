// Windows on a screen smaller than they were drawn for: dialogs sized to the
// screen, the layout surface scrolling, editors beside the main window.
#include "values_fixture.h"

#include "ui/common/platform.h"
#include "ui/common/twips.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace korvane;
using namespace korvane::test;

namespace {

using ScreenTest = EditorTest;

QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

} // namespace

TEST_F(ScreenTest, TheFileDialogIsSizedToTheScreen)
{
    // A large font makes Qt's own size of the dialog larger than the screen,
    // as scale 2 did on 1366 x 768.
    QWidget parent;
    QFont big = parent.font();
    big.setPointSize(big.pointSize() * 4);
    parent.setFont(big);
    parent.show();
    const auto dlg = CreateFileDialog(&parent, FileRequest{"Open", "Ombrelane patch (*.orl)|*.orl", ".orl", {}, false, {}});
    const QSize room = RoomOnScreen(&parent);
    ASSERT_TRUE(room.isValid());
    EXPECT_LE(dlg->width(), room.width());
    EXPECT_LE(dlg->height(), room.height());
}

TEST_F(ScreenTest, TheLayoutSurfaceScrollsWhereTheScreenIsTooLowAndKeepsItsCells)
{
    const int n = Add(LevelLayout);
    Open(n);
    ResourceEditor* editor = ActiveEditor();
    const QSize full = editor->size();
    editor->FitToArea(QSize(full.width() + 40, full.height() / 2));
    EXPECT_LE(editor->height(), full.height() / 2);
    EXPECT_LE(editor->width(), full.width() + 40);
    auto* scroll = Get<QScrollArea>("scrLayout");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(Get<QWidget>("picLayout")->size(), QSize(384, 384)) << "16 pixels a cell";
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "every row can be reached";
    EXPECT_LE(scroll->geometry().bottom(), editor->height());
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the bar took room the screen had";
    EXPECT_TRUE(editor->rect().contains(Get("txtIndex")->geometry()));

    // Where the screen has room, nothing changes.
    Open(n);
    const QSize again = ActiveEditor()->size();
    ActiveEditor()->FitToArea(Area().size());
    EXPECT_EQ(ActiveEditor()->size(), again);
}

TEST_F(ScreenTest, AnEditorOpensBesideTheMainWindowOnTheSideWithRoom)
{
    const int n = Add(LevelPassword);
    main.Rebuild(n);
    const QRect area = Area();
    // Near the right edge: the editor goes to its left.
    main.setGeometry(area.right() - 220, area.top() + 40, 200, 300);
    main.show();
    OpenResourceEditor(n);
    ASSERT_NE(ActiveEditor(), nullptr);
    QRect editor = ActiveEditor()->frameGeometry();
    EXPECT_FALSE(editor.intersects(main.frameGeometry()));
    EXPECT_LE(editor.right(), main.frameGeometry().left());
    EXPECT_TRUE(area.contains(editor));

    // Near the left edge: to its right.
    main.setGeometry(area.left() + 10, area.top() + 40, 200, 300);
    OpenResourceEditor(n);
    editor = ActiveEditor()->frameGeometry();
    EXPECT_GE(editor.left(), main.frameGeometry().right());
}
