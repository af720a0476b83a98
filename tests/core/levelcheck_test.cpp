/*
 * Tests the level checker through CheckLevel, CheckPatch (on a patch alone or over a ROM image)
 * and CheckRom. Each Rules case starts from GoodLevel, which yields no findings, applies one
 * change, and compares all the findings in order. Findings are printed as a rule number followed
 * by the finding's line. The cases fix which rule fires for each fault and the order by rule, then
 * Y, then X. They also fix how the way out from the start is searched, and which rules stay silent
 * when the layout, the start or the monsters are missing. The patch tests add the choice of the
 * last resource of each kind, hidden-resource findings and filling missing kinds from an image.
 */
#include "rom/levelcheck.h"
#include "rom/rompatcher.h"
#include "support/leveltest.h"

#include <functional>
#include <gtest/gtest.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every expected line names this level number.
constexpr int kLevel = 3;

// Rows are 24 cells wide, so (23, 23) is cell 575, the last of 576.
std::size_t CellIndexOf(int x, int y) { return static_cast<std::size_t>(x + 24 * y); }

// Open floor everywhere, the exit in the far corner, the start at (1, 1)
// facing up, no monsters: a level with nothing to say about it.
LevelData GoodLevel()
{
    // Layout value 0 is open floor and 4 is the exit. The start bytes are x, y and direction, and
    // the monster list is only its lead byte.
    LevelData d;
    d[LevelLayout] = Bytes(LayoutCells, 0);
    (*d[LevelLayout])[CellIndexOf(23, 23)] = 4;
    d[StartingPosition] = Bytes{1, 1, 1};
    d[LevelMonsters] = Bytes{2};
    return d;
}

// Needs the layout present and at least as long as the cell index.
void Put(LevelData& d, int x, int y, std::uint8_t v) { (*d[LevelLayout])[CellIndexOf(x, y)] = v; }

// Appends one 4-byte monster, 1, 0, x, y, after whatever the list holds; the list must be present.
void AddMonster(LevelData& d, std::uint8_t x, std::uint8_t y) { d[LevelMonsters]->insert(d[LevelMonsters]->end(), {1, 0, x, y}); }

// A wall ring around the cells 0..4 × 0..4 (it stands on column 5 and row 5)
// with `gap` put in at (5, 2) unless the gap is a wall.
void Ring(LevelData& d, std::uint8_t gap)
{
    // With k running 0..5, the ring covers column 5 and row 5 with the corner (5, 5). This shuts
    // the start (1, 1) in, away from the exit at (23, 23), unless the gap at (5, 2) lets the
    // search through.
    for (int k = 0; k <= 5; ++k) {
        Put(d, 5, k, 1);
        Put(d, k, 5, 1);
    }
    Put(d, 5, 2, gap);
}

// Each finding as "RULE LINE", so the rule number (which orders them) and the
// printed line are both checked.
std::vector<std::string> Lines(const std::vector<LevelFinding>& findings)
{
    // Findings keep the order CheckLevel gives them, so the comparison also checks their order.
    std::vector<std::string> out;
    for (const LevelFinding& f : findings)
        out.push_back(std::to_string(f.rule) + " " + FindingLine(f));
    return out;
}

struct Case {
    const char* name;
    std::function<void(LevelData&)> change;
    std::vector<std::string> expected;
};

} // namespace

TEST(LevelCheck, Rules)
{
    const Case cases[] = {
        {"good level", [](LevelData&) {}, {}},
        {"start right of the maze", [](LevelData& d) { *d[StartingPosition] = {24, 3, 1}; },
         {"1 level 3, 24, 3: the starting position is outside the maze"}},
        {"start below the maze", [](LevelData& d) { *d[StartingPosition] = {3, 200, 1}; },
         {"1 level 3, 3, 200: the starting position is outside the maze"}},
        {"start in a wall, no way-out finding", [](LevelData& d) { Put(d, 1, 1, 1); },
         {"2 level 3, 1, 1: the starting position is in a wall"}},
        {"start on a moving wall is still a way out", [](LevelData& d) { Put(d, 1, 1, 5); },
         {"3 level 3, 1, 1: the starting position is on a moving wall"}},
        {"direction 0", [](LevelData& d) { (*d[StartingPosition])[2] = 0; },
         {"4 level 3, 1, 1: the starting position faces no known direction"}},
        {"direction 5", [](LevelData& d) { (*d[StartingPosition])[2] = 5; },
         {"4 level 3, 1, 1: the starting position faces no known direction"}},
        {"no exit, no way-out finding", [](LevelData& d) { Put(d, 23, 23, 0); }, {"5 level 3: the layout has no exit"}},
        {"exit walled in", [](LevelData& d) { Ring(d, 1); },
         {"6 level 3: no exit can be reached from the starting position"}},
        {"monster outside, not checked against walls or the start",
         [](LevelData& d) {
             *d[StartingPosition] = {30, 1, 1};
             // With the start outside the maze, a monster at the same coordinates is not reported
             // as standing on it, and no reachability finding is made.
             AddMonster(d, 30, 1);
             AddMonster(d, 2, 24);
         },
         {"1 level 3, 30, 1: the starting position is outside the maze",
          "7 level 3, 30, 1: a monster is outside the maze", "7 level 3, 2, 24: a monster is outside the maze"}},
        {"monsters in walls, once each",
         [](LevelData& d) {
             // Each monster in a wall gets its own rule 8 line, while the shared cell gets one
             // rule 10 line.
             Put(d, 7, 2, 1);
             AddMonster(d, 7, 2);
             AddMonster(d, 7, 2);
         },
         {"8 level 3, 7, 2: a monster is in a wall", "8 level 3, 7, 2: a monster is in a wall",
          "10 level 3, 7, 2: two or more monsters share this cell"}},
        {"monster on a moving wall",
         [](LevelData& d) {
             Put(d, 9, 4, 5);
             AddMonster(d, 9, 4);
         },
         {"9 level 3, 9, 4: a monster is on a moving wall"}},
        {"three monsters, one shared cell finding",
         [](LevelData& d) {
             // Three monsters on (6, 6) still make one shared-cell finding, and the lone one at
             // (6, 7) makes none.
             AddMonster(d, 6, 6);
             AddMonster(d, 6, 6);
             AddMonster(d, 6, 6);
             AddMonster(d, 6, 7);
         },
         {"10 level 3, 6, 6: two or more monsters share this cell"}},
        {"monster on the start",
         [](LevelData& d) {
             AddMonster(d, 1, 1);
             AddMonster(d, 1, 2);
         },
         {"11 level 3, 1, 1: a monster stands on the starting position"}},
        {"short layout: its missing cells, exit among them, read as walls",
         [](LevelData& d) {
             // Cutting the layout to 575 cells drops the exit, so the level has no exit. The
             // missing cell (23, 23) reads as a wall under the monster there. Rule 6 stays silent
             // because rule 5 already fired.
             d[LevelLayout]->resize(575);
             AddMonster(d, 22, 23);
             AddMonster(d, 23, 23);
         },
         {"5 level 3: the layout has no exit", "8 level 3, 23, 23: a monster is in a wall",
          "12 level 3: the layout has 575 cells, not 576"}},
        {"long layout: cells past 576 do not count",
         [](LevelData& d) {
             // The 24 extra cells are exits (value 4), but they lie past cell 575, so the level
             // still has no exit.
             Put(d, 23, 23, 0);
             d[LevelLayout]->resize(600, 4);
         },
         {"5 level 3: the layout has no exit", "12 level 3: the layout has 600 cells, not 576"}},
        {"findings ordered by rule, then Y, then X",
         [](LevelData& d) {
             // The monsters are added in the order (4, 9), (8, 0), (2, 9), yet the rule 8 lines
             // come out sorted by Y and then X.
             Put(d, 8, 0, 1);
             Put(d, 2, 9, 1);
             Put(d, 4, 9, 1);
             AddMonster(d, 4, 9);
             AddMonster(d, 8, 0);
             AddMonster(d, 2, 9);
             AddMonster(d, 40, 2);
         },
         {"7 level 3, 40, 2: a monster is outside the maze", "8 level 3, 8, 0: a monster is in a wall",
          "8 level 3, 2, 9: a monster is in a wall", "8 level 3, 4, 9: a monster is in a wall"}},

        // The way out: 4-neighbour steps through every cell but walls.
        {"single opening", [](LevelData& d) { Ring(d, 0); }, {}},
        {"opening of another floor value", [](LevelData& d) { Ring(d, 7); }, {}},
        {"door in the opening", [](LevelData& d) { Ring(d, 3); }, {}},
        {"moving wall in the opening", [](LevelData& d) { Ring(d, 5); }, {}},
        {"only a diagonal gap",
         [](LevelData& d) {
             // Opening the ring's corner (5, 5) leaves only a diagonal step from (4, 4), which the
             // 4-neighbour search does not take.
             Ring(d, 1);
             Put(d, 5, 5, 0);
         },
         {"6 level 3: no exit can be reached from the starting position"}},
        {"no wrap from the right edge to the next row",
         [](LevelData& d) {
             // The start (23, 5) is cell 143 and the exit (0, 6) is cell 144. A search that
             // stepped to the next index would wrongly cross the wall and reach the exit.
             Put(d, 23, 23, 0);
             for (int y = 0; y < 24; ++y)
                 Put(d, 22, y, 1);
             Put(d, 0, 6, 4);
             *d[StartingPosition] = {23, 5, 2};
         },
         {"6 level 3: no exit can be reached from the starting position"}},
        {"no wrap from the left edge to the row above",
         [](LevelData& d) {
             // The exit (23, 5) is cell 143 and the start (0, 6) is cell 144, so one index back
             // must not count as a step.
             Put(d, 23, 23, 0);
             for (int y = 0; y < 24; ++y)
                 Put(d, 1, y, 1);
             Put(d, 23, 5, 4);
             *d[StartingPosition] = {0, 6, 2};
         },
         {"6 level 3: no exit can be reached from the starting position"}},
        {"exit on the edge",
         [](LevelData& d) {
             // Exit and start sit in opposite edge corners of open floor, and the search must
             // reach the edge cells.
             Put(d, 23, 23, 0);
             Put(d, 23, 0, 4);
             *d[StartingPosition] = {0, 23, 1};
         },
         {}},
        {"start beside the exit, walls all round",
         [](LevelData& d) {
             *d[LevelLayout] = Bytes(LayoutCells, 1);
             Put(d, 5, 5, 0);
             Put(d, 6, 5, 4);
             *d[StartingPosition] = {5, 5, 1};
         },
         {}},
        {"start on the exit", [](LevelData& d) { *d[StartingPosition] = {23, 23, 1}; }, {}},

        // What a finding needs of the data.
        {"no layout",
         [](LevelData& d) {
             // Without a layout, every rule that needs a cell stays silent. The direction,
             // outside, shared-cell and on-start rules still fire, the last once per monster on
             // the start.
             d[LevelLayout].reset();
             *d[StartingPosition] = {1, 1, 9};
             AddMonster(d, 1, 1);
             AddMonster(d, 1, 1);
             AddMonster(d, 99, 0);
         },
         {"4 level 3, 1, 1: the starting position faces no known direction",
          "7 level 3, 99, 0: a monster is outside the maze", "10 level 3, 1, 1: two or more monsters share this cell",
          "11 level 3, 1, 1: a monster stands on the starting position",
          "11 level 3, 1, 1: a monster stands on the starting position"}},
        {"no starting position",
         [](LevelData& d) {
             // Without a start, no reachability finding is made even though the ring shuts the
             // exit away, and no monster can stand on the start.
             d[StartingPosition].reset();
             Ring(d, 1);
             AddMonster(d, 1, 1);
         },
         {}},
        {"no monsters",
         [](LevelData& d) {
             // A missing monster list leaves the layout rules working.
             d[LevelMonsters].reset();
             Put(d, 23, 23, 0);
         },
         {"5 level 3: the layout has no exit"}},
        {"monster list of no bytes", [](LevelData& d) { d[LevelMonsters] = Bytes{}; }, {}},
        {"trailing bytes of a part monster are not a monster", [](LevelData& d) { *d[LevelMonsters] = {2, 1, 0, 99}; }, {}},
        {"starting position of 2 bytes has no direction",
         [](LevelData& d) {
             *d[StartingPosition] = {1, 1};
             Put(d, 1, 1, 1);
         },
         {"2 level 3, 1, 1: the starting position is in a wall"}},
        {"starting position of 1 byte has no cell",
         [](LevelData& d) {
             *d[StartingPosition] = {30};
             Ring(d, 1);
             AddMonster(d, 30, 0);
             AddMonster(d, 0, 0);
         },
         {"7 level 3, 30, 0: a monster is outside the maze"}},
    };
    // Each case starts from a fresh GoodLevel.
    for (const Case& c : cases) {
        LevelData d = GoodLevel();
        c.change(d);
        EXPECT_EQ(Lines(CheckLevel(kLevel, d)), c.expected) << c.name;
    }
}

TEST(LevelCheck, LevelsOfAPatch)
{
    const Bytes noExit(LayoutCells, 0);
    Bytes withExit = noExit;
    withExit[5] = 4;
    // Each of levels 2 and 7 has two layouts; levels 5 and 45 each have a single resource.
    const Patch p = MakePatch({
        MakeRes(LevelLayout, 7, noExit),
        MakeRes(LevelLayout, 7, withExit),   // the last one is what Patch ROM leaves
        MakeRes(LevelLayout, 2, withExit),
        MakeRes(LevelLayout, 2, noExit),
        MakeRes(LevelLayout, 46, noExit),    // belongs to no level
        MakeRes(IpsPatch, 9, {}),            // not a level kind
        MakeRes(StartingPosition, 5, {0, 0, 7}),
        MakeRes(LevelMonsters, 45, {2, 0, 0, 24, 24}),
    });
    // Index 46 and the IpsPatch resource give no level, and the levels come back in ascending
    // order.
    EXPECT_EQ(PatchLevels(p), (std::vector<int>{2, 5, 7, 45}));
    // Findings are grouped by level in ascending order. A layout followed by another of the same
    // level is reported by resource number as hidden under rule 13. Only the last layout is
    // checked, so level 7's has an exit and level 2's does not.
    EXPECT_EQ(Lines(CheckPatch(p)), (std::vector<std::string>{
                                        "5 level 2: the layout has no exit",
                                        "13 level 2: resource 3, level layout #2, is hidden by resource 4",
                                        "4 level 5, 0, 0: the starting position faces no known direction",
                                        "13 level 7: resource 1, level layout #7, is hidden by resource 2",
                                        "7 level 45, 24, 24: a monster is outside the maze",
                                    }));

    const LevelData seven = LevelFromPatch(p, 7);
    EXPECT_EQ(seven[LevelLayout], withExit);
    // Level 7 has only a layout in the patch, and every other kind is absent.
    EXPECT_FALSE(seven[StartingPosition] || seven[LevelPassword] || seven[LevelTimes] || seven[MusicSelection] || seven[LevelMonsters]);
}

TEST(LevelCheck, ImageFillsTheKindsThePatchLacks)
{
    // Level 4 of the image: every cell a wall, and (from GameRom) four
    // monsters at (4, 0), (4, 3), (4, 6), (4, 9).
    Bytes image = GameRom();
    // The image's level 4 layout is made all walls; its monsters come from GameRom.
    ApplyPatchToImage(MakePatch({MakeRes(LevelLayout, 4, Bytes(LayoutCells, 1))}), image);
    const Patch start = MakePatch({MakeRes(StartingPosition, 4, {4, 3, 2})});

    // The patch supplies only the start, so the image's layout and monsters are checked against
    // it.
    EXPECT_EQ(Lines(CheckPatch(start, image)),
              (std::vector<std::string>{"2 level 4, 4, 3: the starting position is in a wall",
                                        "5 level 4: the layout has no exit",
                                        "8 level 4, 4, 0: a monster is in a wall",
                                        "8 level 4, 4, 3: a monster is in a wall",
                                        "8 level 4, 4, 6: a monster is in a wall",
                                        "8 level 4, 4, 9: a monster is in a wall",
                                        "11 level 4, 4, 3: a monster stands on the starting position"}));
    // The patch's own kinds win over the image's.
    Bytes open(LayoutCells, 0);
    open[0] = 4;
    // Once the patch carries the layout, start and an empty monster list, nothing of the image is
    // used, and the level has no findings.
    const Patch both = MakePatch({MakeRes(LevelLayout, 4, open), MakeRes(StartingPosition, 4, {4, 3, 2}),
                                  MakeRes(LevelMonsters, 4, {2})});
    EXPECT_EQ(Lines(CheckPatch(both, image)), std::vector<std::string>{});
    const std::vector<LevelFinding> once = CheckRom(image, {4});
    EXPECT_FALSE(once.empty());
    // Naming level 4 twice gives the same findings as naming it once.
    EXPECT_EQ(CheckRom(image, {4, 4}), once) << "a level named twice is checked once";

    // A monster list the reader refuses: what the patch has is still checked.
    PutLong(image, 0x42450 + 4 * 4, 0x07F00000 + 0x200000);
    const Patch layoutOnly = MakePatch({MakeRes(LevelLayout, 4, Bytes(LayoutCells, 0))});
    const std::vector<LevelFinding> found = CheckPatch(layoutOnly, image);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].rule, CannotBeReadRule);
    // rfind at position 0 makes this a prefix check on the printed line.
    EXPECT_EQ(FindingLine(found[0]).rfind("level 4: cannot be read: Level 4 cannot be read from the ROM: its monster "
                                          "list pointer ",
                                          0),
              0u)
        << FindingLine(found[0]);
    EXPECT_EQ(FindingLine(found[1]), "level 4: the layout has no exit");
    // With its own monsters, the patch never needs the broken list, so nothing is reported.
    EXPECT_EQ(CheckPatch(both, image), std::vector<LevelFinding>{}) << "the patch's monsters replace the broken list";

    // CheckRom returns the levels in ascending order. Level 50 cannot be read, and its finding has
    // no cell.
    const std::vector<LevelFinding> rom = CheckRom(image, {50, 4});
    ASSERT_EQ(rom.size(), 2u);
    EXPECT_EQ(rom[0].level, 4);
    EXPECT_EQ(rom[1].level, 50);
    EXPECT_EQ(rom[1].rule, CannotBeReadRule);
    EXPECT_FALSE(rom[1].hasCell);
}
