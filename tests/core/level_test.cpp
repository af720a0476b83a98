/*
 * Tests the level helpers that read and edit the resources of one level. Some tests find a level's
 * resources by index, turn and place the start, and add, find, move and remove monsters. Others
 * give the status text of a cell, complete a short layout and build a new resource. Most cases
 * build a Resource by hand with Bytes and compare it byte for byte after one call, which pins the
 * exact encoding each helper writes. The rest build a Patch and go through FindLevelResources
 * first, as the status text, the picture marks and LevelFromPatch do.
 */
#include "document/level.h"

#include "document/cellops.h"
#include "render/levelpicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvane;

namespace {

// Length follows the data's size. An empty list still gets one zero byte of Data while Length
// stays 0, so the helpers must go by Length, not by the size of Data.
Resource Bytes(std::uint8_t kind, std::vector<std::uint8_t> data)
{
    Resource r;
    r.Kind = kind;
    r.Length = static_cast<std::int16_t>(data.size());
    r.Data = data.empty() ? std::vector<std::uint8_t>(1, 0) : std::move(data);
    return r;
}

// The number returned is the one AddResource gave. Numbers start at 1, which is why 0 can mean
// "none" and ResourceCount names the newest resource.
int Add(Patch& p, std::uint8_t kind, std::uint8_t index)
{
    const int n = p.AddResource(kind);
    p.Res(n).Index = index;
    return n;
}

} // namespace

TEST(LevelResources, LastOfEachKindWithTheIndexCounts)
{
    Patch p;
    // Two layouts share index 3, and the later one, layout2, is the one that counts.
    const int layout1 = Add(p, LevelLayout, 3);
    Add(p, LevelLayout, 4);
    const int layout2 = Add(p, LevelLayout, 3);
    const int monsters = Add(p, LevelMonsters, 3);
    Add(p, IpsPatch, 3); // not a level kind
    const int start = Add(p, StartingPosition, 3);
    const int music = Add(p, MusicSelection, 3);
    // A resource with another index does not count for level 3, even when its kind matches.
    Add(p, MusicSelection, 30);

    const LevelResources found = FindLevelResources(p, 3);
    EXPECT_NE(found[LevelLayout], layout1);
    EXPECT_EQ(found[LevelLayout], layout2);
    EXPECT_EQ(found[LevelMonsters], monsters);
    EXPECT_EQ(found[StartingPosition], start);
    EXPECT_EQ(found[MusicSelection], music);
    // Kinds with no resource for the level read as 0.
    EXPECT_EQ(found[LevelPassword], 0);
    EXPECT_EQ(found[LevelTimes], 0);
    ASSERT_NE(found.Find(LevelLayout), nullptr);
    EXPECT_EQ(*found.Find(LevelLayout), layout2);
    // Find gives null for IpsPatch, which has no slot among the level kinds, even though an
    // IpsPatch resource with index 3 exists.
    EXPECT_EQ(found.Find(IpsPatch), nullptr);

    EXPECT_EQ(FindLevelResources(p, 5), LevelResources{});
    // An index above 45 is found only by asking for it; no level of the game has it.
    Add(p, LevelTimes, 200);
    // The TimeTimes resource just added is the newest, so its number equals ResourceCount.
    EXPECT_EQ(FindLevelResources(p, 200)[LevelTimes], p.ResourceCount());
}

TEST(LevelResources, TurningGoesClockwiseAndAnUnknownDirectionTurnsUp)
{
    // Values 0 and 9 are not directions, and turning either one faces up rather than keeping the
    // unknown value.
    const struct {
        std::uint8_t from, to;
    } cases[] = {{DirectionUp, DirectionRight},
                 {DirectionRight, DirectionDown},
                 {DirectionDown, DirectionLeft},
                 {DirectionLeft, DirectionUp},
                 {0, DirectionUp},
                 {9, DirectionUp}};
    for (const auto& c : cases)
        EXPECT_EQ(TurnedClockwise(c.from), c.to) << int(c.from);
}

TEST(LevelResources, StartEdits)
{
    // A start is stored as x, y and direction bytes. The cases show that placing writes only x and
    // y, keeps any bytes after them and grows a 1-byte start only to 2 bytes. Turning adds a
    // direction byte (facing up) when there is none.
    const struct {
        const char* name;
        std::vector<std::uint8_t> before;
        bool turn;
        int x, y;
        std::vector<std::uint8_t> after;
        bool changed;
    } cases[] = {
        {"place keeps the direction", {1, 1, DirectionLeft}, false, 7, 9, {7, 9, DirectionLeft}, true},
        {"place on itself", {7, 9, 2}, false, 7, 9, {7, 9, 2}, false},
        {"place keeps an unknown direction", {1, 1, 9}, false, 0, 23, {0, 23, 9}, true},
        {"place keeps a 2-byte start at 2 bytes", {1, 1}, false, 5, 6, {5, 6}, true},
        {"place keeps bytes past the third", {1, 1, 3, 77}, false, 2, 2, {2, 2, 3, 77}, true},
        {"place grows a 1-byte start", {4}, false, 5, 6, {5, 6}, true},
        {"turn right to down", {3, 4, DirectionRight}, true, 0, 0, {3, 4, DirectionDown}, true},
        {"turn a 2-byte start faces up", {3, 4}, true, 0, 0, {3, 4, DirectionUp}, true},
        {"turn an unknown direction faces up", {3, 4, 0}, true, 0, 0, {3, 4, DirectionUp}, true},
    };
    for (const auto& c : cases) {
        Resource r = Bytes(StartingPosition, c.before);
        // Turn cases ignore x and y; place cases ignore the direction.
        const bool changed = c.turn ? TurnStart(r) : PlaceStart(r, c.x, c.y);
        EXPECT_EQ(changed, c.changed) << c.name;
        EXPECT_EQ(r, Bytes(StartingPosition, c.after)) << c.name;
    }
}

TEST(LevelResources, AddingMonstersStopsAtSix)
{
    // A list holding only its lead byte (2) has no monsters.
    Resource r = Bytes(LevelMonsters, {2});
    for (int m = 0; m < MonsterLimit; ++m)
        ASSERT_TRUE(AddMonsterAt(r, m, 10 + m, static_cast<std::uint8_t>(m % 4))) << m;
    EXPECT_EQ(r.Length, MonsterListLength(MonsterLimit));
    EXPECT_EQ(r.monsterCount(), 6);
    // One lead byte, then four bytes per monster: the last argument to AddMonsterAt, a 0, x and y.
    // Monster 1 therefore reads 1, 0, 1, 11.
    EXPECT_EQ(std::vector<std::uint8_t>(r.Data.begin(), r.Data.begin() + 9),
              (std::vector<std::uint8_t>{2, 0, 0, 0, 10, 1, 0, 1, 11}));

    const Resource full = r;
    // A full list refuses another monster and stays byte for byte as it was.
    EXPECT_FALSE(AddMonsterAt(r, 5, 5, 0));
    EXPECT_EQ(r, full);

    // A list longer than the editor allows, from a file, is kept and refused too.
    Resource seven = Bytes(LevelMonsters, std::vector<std::uint8_t>(MonsterListLength(7), 0));
    const Resource before = seven;
    EXPECT_FALSE(AddMonsterAt(seven, 1, 1, 0));
    EXPECT_EQ(seven, before);
}

TEST(LevelResources, AddingToOddLengths)
{
    // An empty resource gets a kind byte of 0 in front of the monster.
    Resource empty = Bytes(LevelMonsters, {});
    // The new monster is 2, 0, 3, 4, after a lead byte of 0.
    ASSERT_TRUE(AddMonsterAt(empty, 3, 4, 2));
    EXPECT_EQ(empty, Bytes(LevelMonsters, {0, 2, 0, 3, 4}));

    // Stray bytes past the last monster stay at the end, as in the monsters editor.
    Resource stray = Bytes(LevelMonsters, {1, 9, 8});
    // Lead byte 1, then stray bytes 9 and 8. The new monster goes in after the lead byte, before
    // the strays.
    ASSERT_TRUE(AddMonsterAt(stray, 3, 4, 1));
    EXPECT_EQ(stray, Bytes(LevelMonsters, {1, 1, 0, 3, 4, 9, 8}));
    // Coordinates past a byte are held at 255, never wrapped.
    ASSERT_TRUE(AddMonsterAt(stray, 300, -2, 0));
    // x 300 is held at 255 and y -2 at 0, and the new monster is monster 1, after the one added
    // above.
    EXPECT_EQ(MonsterAt(stray, 255, 0), 1);
}

TEST(LevelResources, FindMoveAndRemoveMonsters)
{
    // Monsters 0 and 2 share (5, 5); 1 stands at (6, 5).
    const Resource three = Bytes(LevelMonsters, {2, 0, 0, 5, 5, 1, 7, 6, 5, 3, 0, 5, 5});
    // Two monsters share (5, 5), and the one with the higher index wins.
    EXPECT_EQ(MonsterAt(three, 5, 5), 2); // the one drawn on top
    EXPECT_EQ(MonsterAt(three, 6, 5), 1);
    EXPECT_EQ(MonsterAt(three, 7, 5), std::nullopt);

    Resource r = three;
    // Moving rewrites only x and y, so the second byte, 7, survives.
    EXPECT_TRUE(MoveMonster(r, 1, 20, 21));
    EXPECT_EQ(r, Bytes(LevelMonsters, {2, 0, 0, 5, 5, 1, 7, 20, 21, 3, 0, 5, 5})); // field 1 kept
    // Moving to the place it already has reports no change, and indexes outside 0..2 are refused.
    EXPECT_FALSE(MoveMonster(r, 1, 20, 21));
    EXPECT_FALSE(MoveMonster(r, 3, 1, 1));
    EXPECT_FALSE(MoveMonster(r, -1, 1, 1));

    r = three;
    // Removing shifts the later monsters down, so monster 2 becomes index 1, the next removal
    // takes it, and only the lead byte 2 is left.
    EXPECT_TRUE(RemoveMonsterAt(r, 1));
    EXPECT_EQ(r, Bytes(LevelMonsters, {2, 0, 0, 5, 5, 3, 0, 5, 5}));
    EXPECT_TRUE(RemoveMonsterAt(r, 1));
    EXPECT_TRUE(RemoveMonsterAt(r, 0));
    EXPECT_EQ(r, Bytes(LevelMonsters, {2}));
    EXPECT_FALSE(RemoveMonsterAt(r, 0));
}

TEST(LevelResources, StatusTextOfACell)
{
    Patch p;
    const int layout = Add(p, LevelLayout, 1);
    // Cells are numbered x + 24 × y, so (2, 3) is cell 74.
    p.Res(layout).set(2 + 24 * 3, 3);  // a door at (2, 3)
    p.Res(layout).set(4 + 24 * 4, 77); // a value no tool paints
    const int start = Add(p, StartingPosition, 1);
    p.StoreStartingPosition(start, 8, 9, DirectionRight);
    const int monsters = Add(p, LevelMonsters, 1);
    // The status text numbers monsters from 1, so these three are Monster 1, 2 and 3. The value 1
    // given to the second one is what adds "tall, bright" to its text.
    AddMonsterAt(p.Res(monsters), 0, 0, 0);
    AddMonsterAt(p.Res(monsters), 10, 11, 1);
    AddMonsterAt(p.Res(monsters), 12, 12, 9);
    const LevelResources level = FindLevelResources(p, 1);

    const struct {
        int x, y;
        const char* text;
    } cases[] = {
        {2, 3, "2, 3: Door"},
        {1, 1, "1, 1: Wall"},
        {4, 4, "4, 4: Value 77"},
        {8, 9, "8, 9: Start, facing right"},
        {10, 11, "10, 11: Monster 2, tall, bright"},
        {12, 12, "12, 12: Monster 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeCell(p, level, c.x, c.y), c.text);

    // Short layouts and missing ones read as walls; a start without direction says so.
    p.SetResourceLength(layout, 10);
    p.SetResourceLength(start, 2);
    EXPECT_EQ(DescribeCell(p, level, 2, 3), "2, 3: Wall");
    EXPECT_EQ(DescribeCell(p, level, 8, 9), "8, 9: Start, no known direction");
    EXPECT_EQ(DescribeCell(p, LevelResources{}, 0, 0), "0, 0: Wall");
}

// Two starts for one level, a whole one and then a 1-byte one: Patch ROM
// writes the second last, so it is the one that counts, and it gives the
// start no cell. The picture, the status bar and the check all say so.
TEST(LevelResources, TheStartPatchRomLeavesCountsForThePictureTheStatusBarAndTheCheck)
{
    Patch p;
    const int layout = Add(p, LevelLayout, 4);
    p.Res(layout).set(5 + 24 * 6, FloorCell);
    const int whole = Add(p, StartingPosition, 4);
    p.StoreStartingPosition(whole, 5, 6, DirectionRight);
    const int cut = Add(p, StartingPosition, 4);
    // The later start holds a single byte, 9. ReadStart gives it no place, so no start is drawn or
    // named, while LevelFromPatch still hands out the raw byte.
    p.Res(cut).SetLength(1);
    p.Res(cut).set(0, 9);

    const LevelResources found = FindLevelResources(p, 4);
    EXPECT_EQ(found[StartingPosition], cut);
    EXPECT_EQ(ReadStart(p.Res(cut)), std::nullopt);
    EXPECT_EQ(MarksForLevel(p, 4).start, std::nullopt) << "the picture draws no start";
    EXPECT_EQ(DescribeCell(p, found, 5, 6), "5, 6: Floor") << "the status bar names no start";
    const LevelData data = LevelFromPatch(p, 4);
    ASSERT_TRUE(data[StartingPosition].has_value());
    EXPECT_EQ(*data[StartingPosition], std::vector<std::uint8_t>{9});

    // The whole one last: every one of them has it.
    const int again = Add(p, StartingPosition, 4);
    p.StoreStartingPosition(again, 5, 6, DirectionRight);
    ASSERT_TRUE(MarksForLevel(p, 4).start.has_value());
    EXPECT_EQ(MarksForLevel(p, 4).start->direction, DirectionRight);
    EXPECT_EQ(DescribeCell(p, FindLevelResources(p, 4), 5, 6), "5, 6: Start, facing right");
    EXPECT_EQ(ReadStart(p.Res(again)), (StartPlace{5, 6, DirectionRight}));
}

TEST(LevelResources, CompletingALayoutAddsWallsAndLeavesAWholeOneAlone)
{
    const struct {
        const char* name;
        std::vector<std::uint8_t> before;
        std::size_t length;
    } cases[] = {
        {"empty", {}, LayoutCells},
        {"ten cells", std::vector<std::uint8_t>(10, ExitCell), LayoutCells},
        {"whole", std::vector<std::uint8_t>(LayoutCells, FloorCell), LayoutCells},
        {"longer than the maze", std::vector<std::uint8_t>(600, FloorCell), 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Resource r = Bytes(LevelLayout, c.before);
        CompleteLayout(r);
        ASSERT_EQ(static_cast<std::size_t>(r.Length), c.length);
        for (std::size_t i = 0; i < c.length; ++i)
            ASSERT_EQ(r.Data[i], i < c.before.size() ? c.before[i] : MissingCell) << i;
        // The missing cells read the same before completion as the filled ones after it, so
        // completing a layout never changes what is shown.
        EXPECT_EQ(ReadLayout(r), ReadLayout(Bytes(LevelLayout, c.before))) << "what was shown is what is held";
    }
}

TEST(LevelResources, ANewResourceIsTheAddCommandsWithTheLevelsIndex)
{
    for (const KindInfo& k : ResourceKinds) {
        Patch p;
        // A copy of the resource the add command made, given the level's index, must equal
        // NewResource for every kind.
        Resource added = p.Res(p.AddResource(k.kind));
        added.Index = 17;
        EXPECT_EQ(NewResource(k.kind, 17), added) << k.text;
    }
}
