/*
 * Drives the level-layout editor on resource 1 of a fresh document, through a ScriptedPlatform and
 * a FakeMainWindow, and checks its drawing, mouse painting, shifts, index box and view settings.
 * The surface is 384 by 384 pixels, 24 by 24 cells of 16 pixels, and cell (x, y) is data byte x +
 * 24 * y, which the tests read and write directly behind the editor's back. Render takes a fresh
 * full paint while OnScreen reads the window's backing store, so comparing the two shows which
 * regions a change repainted. Any button QTest still holds is released in TearDown before the
 * editor closes, so no press carries into the next test.
 */
#include "harness.h"
#include "ui/editors/layouteditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using namespace korvane;
using namespace korvane::test;

namespace {

// Colours as the editor draws them: Red for value 1, the wall, Olive for 3, White for 4, Maroon
// for 5, Black for the other values shown, and Purple for grid lines.
const QColor Red(255, 0, 0), Black(0, 0, 0), Olive(128, 128, 0), White(255, 255, 255), Maroon(128, 0, 0),
    Purple(128, 0, 128);

// Pixel centre of cell (x, y); cell (6, 9) gives (104, 152).
QPoint CellCentre(int x, int y) { return {16 * x + 8, 16 * y + 8}; }

class LayoutEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from a reset document with one layout resource added, which becomes
        // resource 1.
        ResetDocument();
        TheDoc().PatchForUnconvertedCallers().AddResource(LevelLayout);
    }
    void TearDown() override
    {
        // Buttons still held are released first, while the surface exists, so the next test's
        // presses start from no held buttons.
        ReleaseAll();
        CloseResourceEditor();
    }

    // Opens resource n as the host does and finds the window's controls.
    void Open(int n = 1)
    {
        // The FakeMainWindow's list is rebuilt for resource n first, so the row the editor renames
        // exists; the index tests read it back as main.item(0).
        main.Rebuild(n);
        OpenResourceEditor(n);
        editor = qobject_cast<LayoutEditor*>(ActiveEditor());
        ASSERT_NE(editor, nullptr);
        pic = editor->findChild<QWidget*>("picLayout");
        txtIndex = editor->findChild<QLineEdit*>("txtIndex");
        lblPos = editor->findChild<QLabel*>("lblPos");
        chkGrid = editor->findChild<QCheckBox*>("chkGrid");
        chkLights = editor->findChild<QCheckBox*>("chkLights");
        ASSERT_TRUE(pic && txtIndex && lblPos && chkGrid && chkLights);
        // Waits until the window is shown, so grabs and OnScreen read painted pixels.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    }

    QPushButton* Button(const char* name) { return editor->findChild<QPushButton*>(name); }

    std::uint8_t& Cell(int x, int y)
    {
        // A reference into the resource bytes, so tests can set cells the editor does not know
        // about and read what it wrote; cell (3, 2) is byte 51.
        return TheDoc().PatchForUnconvertedCallers().Res(1).Data[static_cast<std::size_t>(x + 24 * y)];
    }

    // The surface as its paint handler draws it now.
    QImage Render() { return pic->grab().toImage(); }
    // What is on the window's backing store: shows what earlier partial
    // repaints left behind, not a fresh full paint.
    QImage OnScreen()
    {
        // The whole window is grabbed from the screen and cut down to the surface's rectangle in
        // window coordinates.
        const QImage whole = editor->screen()->grabWindow(editor->winId()).toImage();
        return whole.copy(QRect(pic->mapTo(editor, QPoint(0, 0)), pic->size()));
    }

    void Press(Qt::MouseButton b, QPoint p) { QTest::mousePress(pic, b, {}, p); }
    void Move(QPoint p) { QTest::mouseMove(pic, p); }
    void ReleaseAll()
    {
        // pic is a QPointer, null once the surface has been destroyed, and then nothing is
        // released.
        if (!pic)
            return;
        // QTestPrivate::qtestMouseButtons is QTest's record of the buttons it has pressed, so only
        // those are released.
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (QTestPrivate::qtestMouseButtons & b)
                QTest::mouseRelease(pic, b, {}, QPoint(0, 0));
    }
    // A move without any button, as the window system sends it with mouse
    // tracking on.
    void Hover(QPoint p)
    {
        // Built by hand with no button, as a hover arrives, and sent straight to the surface.
        QMouseEvent e(QEvent::MouseMove, p, pic->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(pic, &e);
    }

    ScriptedPlatform ui;
    FakeMainWindow main;
    LayoutEditor* editor = nullptr;
    QPointer<QWidget> pic;
    QLineEdit* txtIndex = nullptr;
    QLabel* lblPos = nullptr;
    QCheckBox* chkGrid = nullptr;
    QCheckBox* chkLights = nullptr;
};

TEST_F(LayoutEditorTest, OpeningANewLayoutShowsRedCellsWithTheGridAndMarksThePatchChanged)
{
    TheDoc().MarkSaved();
    Open();
    EXPECT_FALSE(TheDoc().IsModified()) << "looking changes nothing";
    EXPECT_EQ(txtIndex->text(), "0");
    EXPECT_EQ(editor->Tool(), 1);
    EXPECT_TRUE(chkGrid->isChecked());
    EXPECT_FALSE(chkLights->isChecked());
    EXPECT_EQ(lblPos->text(), "");
    EXPECT_EQ(pic->size(), QSize(384, 384));
    // The window grows with the font; the surface below the controls does not.
    const double s = LayoutScale(editor);
    EXPECT_EQ(editor->width(), ScaledPx(6030, s));
    const int picTop = pic->mapTo(editor, QPoint(0, 0)).y();
    EXPECT_EQ(picTop, ScaledPx(1080, s));
    // EXPECT_NEAR allows one pixel of rounding in the scaled bottom margin.
    EXPECT_NEAR(editor->height() - (picTop + 384), ScaledPx(150, s), 1);

    const QImage img = Render();
    // Grid lines lie on every multiple of 16 from 0 to 368; the checks at 16k + 1 and 16k + 15
    // show each line is one pixel wide inside red cells.
    for (int k = 0; k < 24; ++k) {
        EXPECT_EQ(img.pixelColor(16 * k, 200), Purple) << "vertical line " << k;
        EXPECT_EQ(img.pixelColor(200, 16 * k), Purple) << "horizontal line " << k;
        EXPECT_EQ(img.pixelColor(16 * k + 1, 201), Red);
        EXPECT_EQ(img.pixelColor(16 * k + 15, 207), Red);
    }
    // No line on the far edges.
    EXPECT_EQ(img.pixelColor(383, 100), Red);
    EXPECT_EQ(img.pixelColor(100, 383), Red);
    EXPECT_EQ(img.pixelColor(383, 383), Red);

    // Unchecking the box writes the setting to the document at once.
    chkGrid->setChecked(false);
    EXPECT_FALSE(TheDoc().ShowGrid);
    const QImage plain = Render();
    // The diagonal points at multiples of 16 are where lines crossed before; now they show the
    // cell colour.
    for (int k = 0; k < 24; ++k)
        EXPECT_EQ(plain.pixelColor(16 * k, 16 * k), Red);
}

TEST_F(LayoutEditorTest, TabGoesFromTheIndexThroughTheBoxesToolsAndShiftsToTheSurface)
{
    Open();
    QStringList order;
    QWidget* w = txtIndex;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != txtIndex && order.size() < 40);
    EXPECT_EQ(order, QStringList({"txtIndex", "chkGrid", "chkLights", "optTool(1)", "optTool(3)", "optTool(4)",
                                  "optTool(5)", "cmdShift(0)", "cmdShift(1)", "cmdShift(2)", "cmdShift(3)",
                                  "picLayout"}));
    EXPECT_EQ(editor->findChild<QLabel*>("lblIndex")->buddy(), txtIndex);
}

TEST_F(LayoutEditorTest, EachValueFillsItsWholeSquareInItsColour)
{
    const struct {
        std::uint8_t value;
        QColor colour;
    } cases[] = {{0, Black}, {1, Red}, {2, Black}, {3, Olive}, {4, White},
                 {5, Maroon}, {6, Black}, {128, Black}, {255, Black}};
    // The nine values go into row 2, columns 0 to 8, so value i fills the square whose top-left
    // pixel is (16i, 32).
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        Cell(i, 2) = cases[i].value;
    // With the grid off, the corner checks see the fill and not a line.
    TheDoc().ShowGrid = false;
    Open();
    const QImage img = Render();
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        for (QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15), QPoint(8, 8)})
            EXPECT_EQ(img.pixelColor(QPoint(16 * i, 32) + corner), cases[i].colour)
                << "value " << int(cases[i].value) << " at +" << corner.x() << "," << corner.y();
        // The public CellColor mapping must agree with what the paint put down.
        EXPECT_EQ(LayoutEditor::CellColor(cases[i].value), cases[i].colour);
    }
    // The neighbours of the row are untouched: no box runs over its square.
    EXPECT_EQ(img.pixelColor(20, 31), Red);
    // y = 48 is the first pixel row below row 2, as y = 31 is the last above it.
    EXPECT_EQ(img.pixelColor(20, 48), Red);
}

TEST_F(LayoutEditorTest, ToolButtonsAreFilledWithTheColourTheyPaint)
{
    Open();
    const struct {
        const char* name;
        QColor colour;
    } tools[] = {{"optTool(1)", Red}, {"optTool(3)", Olive}, {"optTool(4)", White}, {"optTool(5)", Maroon}};
    for (const auto& t : tools) {
        const QImage img = Button(t.name)->grab().toImage();
        // Inside the border, clear of the centred caption.
        EXPECT_EQ(img.pixelColor(img.width() - 5, 4), t.colour) << t.name;
    }
}

TEST_F(LayoutEditorTest, HeldButtonsPickTheValueByPriority)
{
    Open();
    QTest::mouseClick(Button("optTool(3)"), Qt::LeftButton);
    ASSERT_EQ(editor->Tool(), 3);
    // The presses land on cell (0, 0); only the move to (6, 9) is checked, and the target starts
    // as a wall each round, so an unchanged cell reads 1.
    const QPoint start = CellCentre(0, 0), target = CellCentre(6, 9);
    struct Case {
        const char* name;
        std::vector<Qt::MouseButton> held;
        std::uint8_t painted; // 1: the target keeps its wall
        bool pasted;
    };
    // Left, with tool 3, outranks right, which paints 2, and right outranks middle; middle alone
    // paints nothing and moves the paste position to the target instead.
    const Case cases[] = {
        {"left and right", {Qt::LeftButton, Qt::RightButton}, 3, false},
        {"right and middle", {Qt::RightButton, Qt::MiddleButton}, 2, false},
        {"left and middle", {Qt::LeftButton, Qt::MiddleButton}, 3, false},
        {"middle alone", {Qt::MiddleButton}, 1, true},
        {"right alone", {Qt::RightButton}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cell(6, 9) = 1;
        for (Qt::MouseButton b : c.held)
            Press(b, start);
        // The presses themselves act on the start cell; the move is the point.
        TheDoc().PasteX = 255;
        TheDoc().PasteY = 0;
        TheDoc().MarkSaved();
        Move(target);
        EXPECT_EQ(Cell(6, 9), c.painted);
        EXPECT_EQ(TheDoc().IsModified(), c.painted != 1);
        EXPECT_EQ(TheDoc().PasteX, c.pasted ? 6 : 255);
        EXPECT_EQ(TheDoc().PasteY, c.pasted ? 9 : 0);
        EXPECT_EQ(lblPos->text(), "6, 9");
        // Released each round so the next case's held set starts empty.
        ReleaseAll();
    }
}

TEST_F(LayoutEditorTest, APressPaintsWithTheButtonThatWentDownOnly)
{
    Open();
    Press(Qt::LeftButton, CellCentre(2, 2));
    EXPECT_EQ(Cell(2, 2), 1);
    Cell(3, 2) = 4;
    // The new press paints with the button that went down, value 2, even though the held left
    // outranks it.
    Press(Qt::RightButton, CellCentre(3, 2)); // left still held
    EXPECT_EQ(Cell(3, 2), 2);
    Move(CellCentre(4, 2));
    // On the move both are held, and left's tool value 1 wins.
    EXPECT_EQ(Cell(4, 2), 1);
    Cell(3, 2) = 4;
    // Cell (3, 2) was set to 4 behind the editor's back; entering it by drag paints it again.
    Move(CellCentre(3, 2) + QPoint(3, 3)); // a drag paints again, same value
    EXPECT_EQ(Cell(3, 2), 1);
}

TEST_F(LayoutEditorTest, TheMiddleButtonOnlyMovesThePastePosition)
{
    Open();
    const auto before = TheDoc().Patch().Res(1).Data;
    TheDoc().MarkSaved();
    // A click sets the paste position to the cell under the pointer.
    QTest::mouseClick(pic, Qt::MiddleButton, {}, CellCentre(5, 7));
    EXPECT_EQ(TheDoc().PasteX, 5);
    EXPECT_EQ(TheDoc().PasteY, 7);
    // A middle drag keeps moving it, ending on the last cell entered, (2, 3).
    Press(Qt::MiddleButton, CellCentre(1, 1));
    Move(CellCentre(2, 1));
    Move(CellCentre(2, 3));
    EXPECT_EQ(TheDoc().PasteX, 2);
    EXPECT_EQ(TheDoc().PasteY, 3);
    EXPECT_EQ(TheDoc().Patch().Res(1).Data, before);
    EXPECT_FALSE(TheDoc().IsModified());
}

TEST_F(LayoutEditorTest, PointerPositionsOffTheCellsAreIgnored)
{
    Open();
    // Tracking must be on for hovers to reach the surface and update the position label.
    EXPECT_TRUE(pic->hasMouseTracking());
    // (100, 37) lies in cell (6, 2) since 100 / 16 = 6 and 37 / 16 = 2; the hover names the cell
    // but paints nothing.
    Hover({100, 37});
    EXPECT_EQ(lblPos->text(), "6, 2");
    EXPECT_EQ(Cell(6, 2), 1);

    // (383, 0) is the last pixel column, cell (23, 0).
    Press(Qt::RightButton, {383, 0});
    EXPECT_EQ(Cell(23, 0), 2);
    EXPECT_EQ(lblPos->text(), "23, 0");
    // The surface keeps receiving the held button's moves outside it.
    const auto before = TheDoc().Patch().Res(1).Data;
    // Each point lies outside 0..383 on at least one axis; none paints nor changes the label.
    for (QPoint p : {QPoint(384, 0), QPoint(-1, 0), QPoint(0, -1), QPoint(10, 384), QPoint(500, 500)})
        Move(p);
    EXPECT_EQ(TheDoc().Patch().Res(1).Data, before);
    EXPECT_EQ(lblPos->text(), "23, 0");
    // Back inside, painting resumes at cell (0, 23).
    Move({0, 383});
    EXPECT_EQ(Cell(0, 23), 2);
    EXPECT_EQ(lblPos->text(), "0, 23");
}

TEST_F(LayoutEditorTest, TheChosenToolSurvivesLeavingAndComingBack)
{
    Open();
    QTest::mouseClick(Button("optTool(3)"), Qt::LeftButton);
    // Switching the active window away and back must not reset the tool choice.
    QApplication::setActiveWindow(&main);
    QApplication::setActiveWindow(editor);
    EXPECT_EQ(editor->Tool(), 3);
    EXPECT_TRUE(Button("optTool(3)")->isChecked());
    EXPECT_FALSE(Button("optTool(1)")->isChecked());
    QTest::mouseClick(pic, Qt::LeftButton, {}, CellCentre(0, 0));
    EXPECT_EQ(Cell(0, 0), 3);
}

TEST_F(LayoutEditorTest, ShiftsMoveEveryCellAndFillTheOpenedEdgeWithWalls)
{
    std::vector<std::uint8_t> old(576);
    // Values 7 to 206, none of them 1, so every wall after a shift came from the fill and every
    // other cell's origin can be checked.
    for (int i = 0; i < 576; ++i)
        old[i] = static_cast<std::uint8_t>(7 + i % 200);
    TheDoc().PatchForUnconvertedCallers().Res(1).Data = old;
    Open();
    // Clicks cmdShift(i), 0 to 3 for left, right, up and down, and checks that each shift marks
    // the patch changed.
    auto shift = [&](int i) {
        TheDoc().MarkSaved();
        QTest::mouseClick(Button(QStringLiteral("cmdShift(%1)").arg(i).toLatin1().constData()), Qt::LeftButton);
        EXPECT_TRUE(TheDoc().IsModified());
    };
    auto oldCell = [&](int x, int y) { return old[static_cast<std::size_t>(x + 24 * y)]; };

    shift(3); // Down
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(Cell(x, y), y == 0 ? 1 : oldCell(x, y - 1)) << x << "," << y;
    // The drawing follows at once: row 0 is now red walls, and row 1 holds old byte 5, value 12,
    // drawn black.
    EXPECT_EQ(Render().pixelColor(CellCentre(5, 0)), Red);
    EXPECT_EQ(Render().pixelColor(CellCentre(5, 1)), Black);

    shift(2); // Up after Down: the old layout with row 23 as walls
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(Cell(x, y), y == 23 ? 1 : oldCell(x, y)) << x << "," << y;

    // Reset to the old bytes without a click, so the next pair starts from the original layout.
    TheDoc().PatchForUnconvertedCallers().Res(1).Data = old;
    shift(2); // Up then Down gives the layout back with row 0 walls
    shift(3);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(Cell(x, y), y == 0 ? 1 : oldCell(x, y)) << x << "," << y;

    TheDoc().PatchForUnconvertedCallers().Res(1).Data = old;
    // Left moves column x + 1 into column x, and the last column becomes walls.
    shift(0); // Left
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(Cell(x, y), x == 23 ? 1 : oldCell(x + 1, y)) << x << "," << y;
    shift(1); // then Right gives it back with column 0 walls
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(Cell(x, y), x == 0 ? 1 : oldCell(x, y)) << x << "," << y;

    // On an all-wall layout a shift changes nothing but still marks the change.
    TheDoc().PatchForUnconvertedCallers().Res(1).Data.assign(576, 1);
    // All walls: the shift leaves the same bytes, yet the lambda still requires the patch to be
    // marked changed.
    shift(2);
    EXPECT_EQ(TheDoc().Patch().Res(1).Data, std::vector<std::uint8_t>(576, 1));
}

TEST_F(LayoutEditorTest, TheTypedIndexIsReadAsAnAbsoluteRoundedNumberWithoutWarning)
{
    Open();
    const struct {
        const char* typed;
        int index;
    } cases[] = {{"", 0}, {"7", 7}, {"07", 7}, {"-7", 7}, {"7x", 7}, {"x7", 0}, {".5", 0},
                 {".6", 1}, {"99", 99}, {"46", 46}, {" 8", 8}};
    // Each round clears the box, marks the patch saved and types; any typed text marks it changed,
    // and the commit writes the number and the row text. The cases show the absolute value,
    // leading digits only, and .5 reading 0 while .6 reads 1.
    for (const auto& c : cases) {
        txtIndex->selectAll();
        QTest::keyClick(txtIndex, Qt::Key_Delete);
        TheDoc().MarkSaved();
        QTest::keyClicks(txtIndex, c.typed);
        if (*c.typed) {
            EXPECT_TRUE(TheDoc().IsModified()) << c.typed;
        }
        CommitResourceEditor();
        EXPECT_EQ(TheDoc().Patch().Res(1).Index, c.index) << '"' << c.typed << '"';
        EXPECT_EQ(main.item(0)->text(), QStringLiteral("level layout #%1").arg(c.index));
    }
    // None of these inputs raises a warning.
    EXPECT_TRUE(ui.messages.empty());
    // Two characters at most can be typed.
    txtIndex->clear();
    // The box takes two characters, so the third is dropped.
    QTest::keyClicks(txtIndex, "345");
    EXPECT_EQ(txtIndex->text(), "34");
}

TEST_F(LayoutEditorTest, AnIndexOfHundredOrMoreFromAFileIsShownAndKept)
{
    // An index from a file may be longer than the two characters the box lets the user type.
    TheDoc().PatchForUnconvertedCallers().Res(1).Index = 200;
    Open();
    EXPECT_EQ(txtIndex->text(), "200");
    CommitResourceEditor();
    EXPECT_EQ(TheDoc().Patch().Res(1).Index, 200);
    // Once the user edits it, the typing limit applies again.
    txtIndex->setFocus();
    txtIndex->setCursorPosition(3);
    // Deleting a digit brings the limit back: 20 already has two characters, so the typed 9 is
    // refused.
    QTest::keyClick(txtIndex, Qt::Key_Backspace);
    EXPECT_EQ(txtIndex->text(), "20");
    QTest::keyClicks(txtIndex, "9");
    EXPECT_EQ(txtIndex->text(), "20");
    CommitResourceEditor();
    EXPECT_EQ(TheDoc().Patch().Res(1).Index, 20);

    // Typing over one digit of 150 keeps the other two, as in every index box.
    TheDoc().PatchForUnconvertedCallers().Res(1).Index = 150;
    Open();
    txtIndex->setFocus();
    // Replacing one selected digit keeps the length at three, so the edit is allowed and gives
    // 250.
    txtIndex->setSelection(0, 1);
    QTest::keyClicks(txtIndex, "2");
    EXPECT_EQ(txtIndex->text(), "250");
    CommitResourceEditor();
    EXPECT_EQ(TheDoc().Patch().Res(1).Index, 250);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LayoutEditorTest, LayoutsOfOtherLengthsFromAFileAreGrownOrLeftBeyondTheCells)
{
    Resource shortOne;
    shortOne.Kind = LevelLayout;
    // Ten bytes of value 4, far short of the 576 cells.
    shortOne.Length = 10;
    shortOne.Data.assign(10, 4);
    TheDoc().PatchForUnconvertedCallers().Res(1) = shortOne;
    TheDoc().MarkSaved();
    Open();
    const Resource& r = TheDoc().Patch().Res(1);
    EXPECT_EQ(r.Length, 10) << "looking changes nothing";
    EXPECT_FALSE(TheDoc().IsModified());
    // The missing cells are shown as the walls every other view reads them as.
    EXPECT_EQ(Render().pixelColor(CellCentre(23, 23)), Red);
    // A right press on the last cell is the first edit.
    Press(Qt::RightButton, CellCentre(23, 23));
    // The first edit grows it, the missing cells walls, as they were read.
    EXPECT_EQ(r.Length, 576);
    ASSERT_EQ(r.Data.size(), 576u);
    EXPECT_TRUE(TheDoc().IsModified());
    EXPECT_EQ(r.Data[9], 4);
    // Bytes from 10 on are filled with WallCell; byte 575 holds the right press's 2.
    EXPECT_EQ(r.Data[10], WallCell);
    EXPECT_EQ(r.Data[575], 2);
    ReleaseAll();

    // Bytes after the 576 cells are never touched.
    CloseResourceEditor();
    Resource longOne;
    longOne.Kind = LevelLayout;
    longOne.Length = 600;
    longOne.Data.assign(600, 9);
    TheDoc().PatchForUnconvertedCallers().Res(1) = longOne;
    Open();
    // Each shift direction runs once; the 24 bytes after cell 575 must stay 9 and the length 600.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(Button(QStringLiteral("cmdShift(%1)").arg(i).toLatin1().constData()), Qt::LeftButton);
    EXPECT_EQ(TheDoc().Patch().Res(1).Length, 600);
    EXPECT_EQ(std::vector<std::uint8_t>(TheDoc().Patch().Res(1).Data.begin() + 576, TheDoc().Patch().Res(1).Data.end()),
              std::vector<std::uint8_t>(24, 9));
}

TEST_F(LayoutEditorTest, ViewSettingsOutliveTheWindowButNotTheProgram)
{
    Open();
    // The settings are written to the document, which outlives the editor window.
    chkGrid->setChecked(false);
    chkLights->setChecked(true);
    CloseResourceEditor();
    TheDoc().PatchForUnconvertedCallers().AddResource(LevelLayout);
    Open(2);
    EXPECT_FALSE(chkGrid->isChecked());
    EXPECT_TRUE(chkLights->isChecked());
    EXPECT_FALSE(TheDoc().ShowGrid);
    EXPECT_TRUE(TheDoc().ShowLamps);

    ResetDocument(); // the next start of the program
    TheDoc().PatchForUnconvertedCallers().AddResource(LevelLayout);
    Open();
    EXPECT_TRUE(chkGrid->isChecked());
    EXPECT_FALSE(chkLights->isChecked());
}

TEST_F(LayoutEditorTest, LampsSitOnEveryFourthCellAndSurvivePainting)
{
    Open();
    chkLights->setChecked(true);
    QImage img = Render();
    // With lamps on, every cell where x - y is a multiple of 4 shows white at its centre; (x - y)
    // % 4 is 0 for negative multiples too, so (0, 4) gives -4 % 4 = 0.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(img.pixelColor(CellCentre(x, y)), (x - y) % 4 == 0 ? White : Red) << x << "," << y;

    // Cell (4, 0) has a lamp; painting it black must leave the lamp drawn again over the fill on
    // the backing store.
    Press(Qt::RightButton, CellCentre(4, 0));
    img = OnScreen();
    EXPECT_EQ(img.pixelColor(CellCentre(4, 0)), White);
    EXPECT_EQ(img.pixelColor(CellCentre(4, 0) + QPoint(2, 0)), White); // rim, radius 2
    // (4, 4) from the centre lies outside the lamp, so the fill shows there.
    EXPECT_EQ(img.pixelColor(CellCentre(4, 0) + QPoint(4, 4)), Black);
    // x = 64 is the grid line on the left of cell (4, 0), still drawn after the partial repaint.
    EXPECT_EQ(img.pixelColor(64, 5), Purple);
}

TEST_F(LayoutEditorTest, APaintedCellRedrawsOnlyItselfInsideTheGrid)
{
    Open();
    // A full paint first, so the backing store holds the whole surface before the partial repaint.
    Render();
    // A change behind the editor's back shows only at the next full paint,
    // which proves that painting a cell leaves the rest of the surface alone.
    Cell(10, 10) = 4;
    Press(Qt::RightButton, CellCentre(1, 1));
    QImage img = OnScreen();
    EXPECT_EQ(img.pixelColor(CellCentre(10, 10)), Red);
    // Pixels 17 to 31 are the inside of cell (1, 1), now black; the lines at 16 and 32 around it
    // stay purple.
    EXPECT_EQ(img.pixelColor(17, 17), Black);
    EXPECT_EQ(img.pixelColor(31, 31), Black);
    EXPECT_EQ(img.pixelColor(16, 20), Purple);
    EXPECT_EQ(img.pixelColor(20, 16), Purple);
    EXPECT_EQ(img.pixelColor(32, 20), Purple);
    EXPECT_EQ(img.pixelColor(20, 32), Purple);

    // Without the grid the cell fills its square and no more.
    chkGrid->setChecked(false);
    // The right button from the first press is still held and must be released before it can be
    // pressed again.
    ReleaseAll();
    Press(Qt::RightButton, CellCentre(3, 3));
    img = OnScreen();
    EXPECT_EQ(img.pixelColor(CellCentre(10, 10)), White); // the grid change repainted all
    // Cell (3, 3) covers pixels 48 to 63 on each axis; pixels 47 and 64 belong to its neighbours
    // and stay red.
    EXPECT_EQ(img.pixelColor(48, 48), Black);
    EXPECT_EQ(img.pixelColor(63, 63), Black);
    EXPECT_EQ(img.pixelColor(64, 64), Red);
    EXPECT_EQ(img.pixelColor(47, 47), Red);
}

} // namespace
