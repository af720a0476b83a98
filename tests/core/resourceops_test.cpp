/*
 * Checks the operations that edit resources: shifting a layout one cell, adding and removing
 * monsters in a monster list, setting monster fields, storing bodies, and reading typed times.
 * Each test builds a Resource directly, runs one operation and compares the bytes up to Length,
 * which Content returns, against what the case expects.
 */
#include "document/resourceops.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A layout whose cell (x, y) holds 10·y + x mod 256: every cell tells where it came from.
Resource NumberedLayout()
{
    Resource r;
    // The largest value is 10·23 + 23 = 253, so the cast never wraps.
    SetLength(r, LayoutCells);
    for (int i = 0; i < LayoutCells; ++i)
        r.Data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(10 * (i / 24) + i % 24);
    return r;
}

// Cells are in row order, LayoutSide of them to a row.
std::uint8_t Cell(const Resource& r, int x, int y) { return r.at(x + LayoutSide * y); }

Resource Monsters(Bytes data)
{
    Resource r;
    r.Kind = LevelMonsters;
    r.Length = static_cast<std::int16_t>(data.size());
    // Data keeps at least one byte even when Length is 0.
    r.Data = data.empty() ? Bytes{0} : data;
    return r;
}

// Only the first Length bytes count as content; Data may hold more.
Bytes Content(const Resource& r) { return Bytes(r.Data.begin(), r.Data.begin() + r.Length); }

} // namespace

TEST(ResourceOps, EachShiftMovesEveryCellOneStepAndFillsTheOpenedEdgeWithWalls)
{
    struct Case {
        Shift direction;
        int dx, dy; // the new cell (x, y) holds the old cell (x + dx, y + dy)
    };
    for (const Case c : {Case{Shift::Left, 1, 0}, Case{Shift::Right, -1, 0}, Case{Shift::Up, 0, 1},
                         Case{Shift::Down, 0, -1}}) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        const Resource before = NumberedLayout();
        Resource r = before;
        ShiftLayout(r, c.direction);
        for (int y = 0; y < LayoutSide; ++y) {
            for (int x = 0; x < LayoutSide; ++x) {
                const int sx = x + c.dx, sy = y + c.dy;
                const bool opened = sx < 0 || sx >= LayoutSide || sy < 0 || sy >= LayoutSide;
                // Cells whose source lies outside the layout must hold 1, the wall value.
                ASSERT_EQ(Cell(r, x, y), opened ? 1 : Cell(before, sx, sy)) << x << ", " << y;
            }
        }
        EXPECT_EQ(r.Length, LayoutCells);
    }
}

TEST(ResourceOps, ShiftsLeaveBytesPastTheCellsAndAShortLayoutIsNotOverrun)
{
    Resource longer = NumberedLayout();
    SetLength(longer, LayoutCells + 3);
    // Byte 576 lies just past the 576 cells and must survive the shift.
    longer.Data[576] = 7;
    ShiftLayout(longer, Shift::Up);
    EXPECT_EQ(longer.Data[576], 7);
    // Up opens the bottom row, which fills with walls.
    EXPECT_EQ(Cell(longer, 0, 23), 1);

    Resource shorter;
    SetLength(shorter, 30);
    ShiftLayout(shorter, Shift::Down); // cells past Data are neither read nor written
    EXPECT_EQ(shorter.Data.size(), 30u);
    // Down opens the top row: the first 24 bytes become walls, and the other 6 take old cells 0 to
    // 5, which were 0.
    Bytes expected(24, 1);
    expected.resize(30, 0);
    EXPECT_EQ(Content(shorter), expected);
}

TEST(ResourceOps, AddAndRemoveMonstersKeepTheSpareBytesAtTheEnd)
{
    struct Case {
        const char* what;
        Bytes before;
        bool add;   // else remove monster m
        int m;
        Bytes after;
    };
    const std::vector<Case> cases = {
        {"add to a new resource", {2}, true, 0, {2, 1, 0, 0, 0}},
        {"add to an empty resource from a file", {}, true, 0, {0, 1, 0, 0, 0}},
        {"add before two spare bytes", {3, 0, 9, 4, 5, 0xAA, 0xBB}, true, 1, {3, 0, 9, 4, 5, 1, 0, 0, 0, 0xAA, 0xBB}},
        {"remove the middle one of three", {1, 0, 0, 1, 1, 1, 0, 2, 2, 2, 0, 3, 3}, false, 1, {1, 0, 0, 1, 1, 2, 0, 3, 3}},
        {"remove the last one", {1, 0, 0, 1, 1, 1, 0, 2, 2}, false, 1, {1, 0, 0, 1, 1}},
        {"remove the only one, spare bytes move up", {1, 3, 0, 5, 6, 0xAA}, false, 0, {1, 0xAA}},
        {"remove a monster that is not there", {1, 3, 0, 5, 6}, false, 1, {1, 3, 0, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Resource r = Monsters(c.before);
        // monsterCount counts whole monsters; adding appends at that index, which AddMonster must
        // return.
        const int count = r.monsterCount();
        if (c.add)
            EXPECT_EQ(AddMonster(r, count, 0, 0, 1), count);
        else
            RemoveMonster(r, c.m, count);
        EXPECT_EQ(Content(r), c.after);
        // Data ends up exactly as long as the content, but never shorter than one byte.
        EXPECT_EQ(r.Data.size(), std::max<std::size_t>(c.after.size(), 1));
    }
}

TEST(ResourceOps, MonsterFieldsAndBodiesLandWhereTheyBelong)
{
    Resource r = Monsters({2, 0, 0, 0, 0, 1, 0, 0, 0});
    SetMonsterField(r, 1, 2, 17);
    SetMonsterField(r, 1, 3, 23);
    SetMonsterField(r, 5, 0, 3); // no sixth monster: nothing is written
    EXPECT_EQ(Content(r), (Bytes{2, 0, 0, 0, 0, 1, 0, 17, 23}));

    Resource ips;
    StoreBody(ips, Bytes{1, 2, 3});
    EXPECT_EQ(Content(ips), (Bytes{1, 2, 3}));
    // An empty body leaves Length 0 with one byte of Data.
    StoreBody(ips, Bytes{});
    EXPECT_EQ(ips.Length, 0);
    EXPECT_EQ(ips.Data.size(), 1u);
    // A body longer than MaxResourceLength is cut to that length.
    StoreBody(ips, Bytes(MaxResourceLength + 5, 9));
    EXPECT_EQ(ips.Length, MaxResourceLength);
}

TEST(ResourceOps, TypedTimesAreAbsoluteRoundedHalvesToEvenAndAtMost32767)
{
    // The sign is dropped, halves round to even (2.5 gives 2 and 3.5 gives 4), text that does not
    // start with a number gives 0, trailing text is ignored, and anything above 32767 gives no
    // value.
    const std::vector<std::pair<const char*, std::optional<std::int16_t>>> cases = {
        {"60", 60}, {"-5", 5}, {"2.5", 2}, {"3.5", 4}, {"", 0}, {"x9", 0}, {"7s", 7},
        {"32767", 32767}, {"-32767", 32767}, {"32768", std::nullopt}, {"1e9", std::nullopt},
    };
    for (const auto& [text, time] : cases)
        EXPECT_EQ(TypedTime(text), time) << text;
}
