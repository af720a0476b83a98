// The rules the parts' editors and the Level window share, run through each
// window with the same input and compared byte for byte: a typed password,
// and a paint on a layout shorter than the maze. Each table is the input
// once; each window a way of putting it in.
#include "values_fixture.h"

#include "document/level.h"
#include "ui/level/levelcanvas.h"
#include "ui/level/levelwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <functional>
#include <utility>

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr int TheLevel = 3;

class BothWindows : public EditorTest {
protected:
    void TearDown() override
    {
        CloseLevelWindows();
        EditorTest::TearDown();
    }

public:
    // A resource of the level, new or with these bytes, and the window open
    // over it; the resource's number.
    LevelWindow* OpenLevel(std::uint8_t kind, std::optional<Bytes> data, int& n)
    {
        ResetDocument();
        n = Add(kind, std::move(data));
        Doc().Res(n).Index = TheLevel;
        main.Rebuild(n);
        TheDoc().MarkSaved();
        return OpenLevelWindow(TheDoc(), TheLevel, &main);
    }

    Bytes PasswordInEditor(const QString& typed)
    {
        ResetDocument();
        const int n = Add(LevelPassword);
        Doc().Res(n).Index = TheLevel;
        Open(n);
        Type("txtPassword", typed);
        ActiveEditor()->CommitIfPending();
        return Stored(n);
    }

    Bytes PasswordInLevelWindow(const QString& typed)
    {
        int n = 0;
        LevelWindow* w = OpenLevel(LevelPassword, std::nullopt, n);
        auto* box = w->findChild<QLineEdit*>(QStringLiteral("levelPassword"));
        EXPECT_NE(box, nullptr);
        if (!box)
            return {};
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        TypeMore(box, typed);
        w->CommitTyped();
        const Bytes stored = Stored(n);
        CloseLevelWindows();
        return stored;
    }

    // The right button (the floor value in both windows) on one cell.
    Bytes RightClickInLevelWindow(const Bytes& layout, CellPos cell)
    {
        int n = 0;
        LevelWindow* w = OpenLevel(LevelLayout, layout, n);
        LevelCanvas* canvas = w->Canvas();
        const QPoint p = canvas->CellBounds(cell).center();
        QMouseEvent press(QEvent::MouseButtonPress, p, canvas->mapToGlobal(p), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, canvas->mapToGlobal(p), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(canvas, &release);
        const Bytes stored = Stored(n);
        CloseLevelWindows();
        return stored;
    }
};

using Way = std::pair<const char*, std::function<Bytes(BothWindows&, const QString&)>>;

TEST_F(BothWindows, ATypedPasswordIsStoredTheSameInTheEditorAndTheLevelWindow)
{
    const Way ways[] = {
        {"password editor", [](BothWindows& t, const QString& s) { return t.PasswordInEditor(s); }},
        {"Level window", [](BothWindows& t, const QString& s) { return t.PasswordInLevelWindow(s); }},
    };
    const struct {
        QString typed;
        Bytes stored;
    } cases[] = {
        // "ß" has no single upper-case letter and "µ" none in the set: kept.
        {QString::fromUtf8("\u00df\u00b5a"), {0xDF, 0xB5, 'A', 'X'}},
        {QStringLiteral("ab"), {'A', 'B', 'X', 'X'}},
        {QString(), {'X', 'X', 'X', 'X'}},
        {QStringLiteral("a b"), {'A', ' ', 'B', 'X'}},
        {QStringLiteral("abcdef"), {'A', 'B', 'C', 'D'}},
        // Upper-case letters the set has in its upper half.
        {QString::fromUtf8("\u00ff\u0153\u00e9"), {0x9F, 0x8C, 0xC9, 'X'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        for (const Way& way : ways)
            EXPECT_EQ(way.second(*this, c.typed), c.stored) << way.first;
    }
}

// A paint on a cell the layout lacks: it grows to the whole maze, and every
// other cell it lacked becomes the wall it was shown as.
TEST_F(BothWindows, APaintThatCompletesAShortLayoutWritesWalls)
{
    using Paint = std::pair<const char*, std::function<Bytes(BothWindows&, const Bytes&, CellPos)>>;
    const Paint ways[] = {
        {"Level window", [](BothWindows& t, const Bytes& l, CellPos c) { return t.RightClickInLevelWindow(l, c); }},
    };
    const auto expected = [](Bytes layout, CellPos cell) {
        layout.resize(LayoutCells, MissingCell);
        layout[static_cast<std::size_t>(cell.X + LayoutSide * cell.Y)] = FloorCell;
        return layout;
    };
    const struct {
        const char* name;
        Bytes layout;
        CellPos cell;
    } cases[] = {
        {"ten exits, the last cell", Bytes(10, ExitCell), {23, 23}},
        {"ten exits, the first missing cell", Bytes(10, ExitCell), {10, 0}},
        {"one cell short, that cell", Bytes(LayoutCells - 1, ExitCell), {23, 23}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Paint& way : ways)
            EXPECT_EQ(way.second(*this, c.layout, c.cell), expected(c.layout, c.cell)) << way.first;
    }
}

} // namespace
