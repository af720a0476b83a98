/*
 * Tests the played view of a level, which joins a patch with the game image, and the level
 * operations on a Document. AllLevels builds every level as played: the patch's resources first,
 * and the game's data for any kind the patch lacks. Each operation case edits a copy of the levels
 * from before the operation, and the whole list is compared with the result. The operations must
 * record one named undo step that undo and redo fully restore, and must leave the IPS resource
 * alone. They need the image to fill in game data and are refused when the resource count would
 * pass 255.
 */
#include "document/charset.h"
#include "rom/levelcheck.h"
#include "rom/levelops.h"
#include "rom/levelreader.h"
#include "rom/playedlevel.h"
#include "support/leveltest.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Built once and kept for the whole test run, so every lookup below reads the same image.
const std::vector<std::uint8_t>& Game()
{
    static const std::vector<std::uint8_t> image = GameRom();
    return image;
}

// The game's own bytes for one kind of one level, the baseline that played and patched data are
// compared with.
Bytes GameData(int level, std::uint8_t kind) { return Content(ReadLevelResource(Game(), level, kind).value()); }

// Every level as the game will have it: what the operations must leave,
// compared whole so that a level they were not meant to touch shows too.
std::vector<LevelData> AllLevels(const Patch& patch, std::span<const std::uint8_t> image)
{
    std::vector<LevelData> out;
    for (int level = 0; level < LevelCount; ++level)
        out.push_back(LevelAsPlayed(patch, level, image).data);
    return out;
}

TEST(PlayedLevel, KindsThePatchLacksComeFromTheGameAndAreMarked)
{
    const Patch patch = MakePatch({MakeRes(LevelPassword, 12, {'A', 'B', 'C', 'D'})});
    // The patch holds only level 12's password, so that kind must come from the patch and the five
    // others from the game.
    const PlayedLevel played = LevelAsPlayed(patch, 12, Game());
    ASSERT_TRUE(played.read.ok());
    EXPECT_EQ(*played.data[LevelPassword], (Bytes{'A', 'B', 'C', 'D'}));
    EXPECT_FALSE(played.fromGame[LevelPassword]);
    for (std::uint8_t kind : {LevelLayout, StartingPosition, LevelTimes, MusicSelection, LevelMonsters}) {
        EXPECT_TRUE(played.fromGame[kind]) << int(kind);
        EXPECT_EQ(*played.data[kind], GameData(12, kind)) << int(kind);
    }
    // Without an image the patch alone: nothing from the game.
    const PlayedLevel alone = LevelAsPlayed(patch, 12, {});
    EXPECT_FALSE(alone.data[LevelLayout].has_value());
    EXPECT_FALSE(alone.fromGame[LevelLayout]);
}

TEST(PlayedLevel, NewResourceFromGameHoldsTheGamesDataOrTheDefaults)
{
    const Resource fromGame = NewResourceFromGame(LevelLayout, 12, Game());
    EXPECT_EQ(fromGame.Index, 12);
    EXPECT_EQ(Content(fromGame), GameData(12, LevelLayout));
    // The game's layout must differ from the default one, or the line before would not show that
    // the game's data was used.
    EXPECT_NE(Content(fromGame), Content(NewResource(LevelLayout, 12)));
    // An empty image has nothing to give, so the result equals the plain default resource.
    EXPECT_EQ(NewResourceFromGame(LevelLayout, 12, {}), NewResource(LevelLayout, 12));
}

TEST(PlayedLevel, ComparisonNamesTheChangedCellsAndKinds)
{
    Bytes layout = GameData(7, LevelLayout);
    // XOR with 3 changes these two cells whatever they held, so exactly cells 5 and 100 must be
    // named.
    layout[5] ^= 0x3;
    layout[100] ^= 0x3;
    Bytes start = GameData(7, StartingPosition);
    // Adding one changes the byte even at 255, where it wraps to 0.
    start[0] = static_cast<std::uint8_t>(start[0] + 1);
    const Patch patch = MakePatch({MakeRes(LevelLayout, 7, layout), MakeRes(StartingPosition, 7, start),
                                   MakeRes(LevelTimes, 7, GameData(7, LevelTimes))});
    const LevelDifferences d = CompareWithGame(LevelAsPlayed(patch, 7, Game()).data, 7, Game());
    EXPECT_EQ(d.cells, (std::vector<int>{5, 100}));
    EXPECT_TRUE(d.start);
    EXPECT_FALSE(d.monsters);
    EXPECT_FALSE(d.times); // the same bytes as the game's
    // A patch with nothing for level 7 plays as the game, so no difference of any kind is
    // reported.
    EXPECT_FALSE(CompareWithGame(LevelAsPlayed(Patch(), 7, Game()).data, 7, Game()).Any());
}

// One level operation, the change it should make to the expected levels, and the undo step name it
// must record. A null step means it must record no step.
struct OpCase {
    const char* name;
    std::function<Status(Document&)> op;
    // What every level should be afterwards, worked out from the levels before.
    std::function<void(std::vector<LevelData>&)> expect;
    const char* step;
};

TEST(LevelOps, EachLeavesTheLevelsAsTheGameWillHaveThemInOneUndoStep)
{
    // Level 3 wholly in the patch, level 5 partly, with a hidden layout;
    // level 9 untouched (from the game).
    const Patch start = MakePatch({
        MakeRes(LevelLayout, 5, Bytes(LayoutCells, 2)),
        MakeRes(LevelLayout, 3, Bytes(LayoutCells, 4)),
        MakeRes(LevelPassword, 3, {'T', 'H', 'R', 'E'}),
        MakeRes(StartingPosition, 3, {2, 2, 1}),
        MakeRes(LevelTimes, 3, {1, 0, 2, 0}),
        MakeRes(MusicSelection, 3, {0xFE, 0x03}),
        MakeRes(LevelMonsters, 3, {1, 0, 0, 4, 4}),
        MakeRes(IpsPatch, 0, {1, 2, 3}),
        MakeRes(LevelLayout, 5, Bytes(LayoutCells, 3)),
        MakeRes(LevelPassword, 5, {'F', 'I', 'V', 'E'}),
    });
    const std::vector<OpCase> cases = {
        {"copy", [](Document& d) { return CopyLevel(d, 3, 9, Game()); },
         [](std::vector<LevelData>& l) { l[9] = l[3]; }, "Copy Level 3 to 9"},
        {"copy partly from the game", [](Document& d) { return CopyLevel(d, 5, 3, Game()); },
         [](std::vector<LevelData>& l) { l[3] = l[5]; }, "Copy Level 5 to 3"},
        {"swap", [](Document& d) { return SwapLevels(d, 5, 9, Game()); },
         [](std::vector<LevelData>& l) { std::swap(l[5], l[9]); }, "Swap Levels 5 and 9"},
        {"move a block", [](Document& d) { return MoveLevels(d, {3, 5}, 8, Game()); },
         [](std::vector<LevelData>& l) {
             // Copies come first because l is replaced. Once levels 3 and 5 are taken out,
             // inserting at index 8 of the rest puts them at levels 8 and 9 and keeps the count.
             const LevelData three = l[3], five = l[5];
             std::vector<LevelData> rest;
             for (int i = 0; i < LevelCount; ++i)
                 if (i != 3 && i != 5)
                     rest.push_back(l[static_cast<std::size_t>(i)]);
             rest.insert(rest.begin() + 8, {three, five});
             l = rest;
         }, "Move 2 Levels to 8"},
        {"revert", [](Document& d) { return RevertLevel(d, 5); },
         [](std::vector<LevelData>& l) {
             // After a revert, every kind of level 5 plays as the game's, whether the patch held
             // it, hid it or lacked it.
             for (std::uint8_t kind : LevelKinds)
                 l[5][kind] = GameData(5, kind);
         }, "Revert Level 5 to the Game"},
        {"take", [](Document& d) { return TakeLevel(d, 3, Game()); },
         [](std::vector<LevelData>& l) {
             for (std::uint8_t kind : LevelKinds)
                 l[3][kind] = GameData(3, kind);
         }, "Take Level 3 from the Game"},
        {"copy onto itself", [](Document& d) { return CopyLevel(d, 3, 3, Game()); },
         [](std::vector<LevelData>&) {}, nullptr},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh document on the same patch, so no case sees another's changes.
        Document doc;
        doc.Open(start, QString());
        // The expectation comes from the patch before the operation, read through the same played
        // view, so only the case's edit separates it from the result.
        std::vector<LevelData> expected = AllLevels(start, Game());
        c.expect(expected);
        int told = 0;
        QObject::connect(&doc, &Document::Changed, [&told](const DocumentChange&) { ++told; });
        ASSERT_TRUE(c.op(doc).ok());
        EXPECT_EQ(AllLevels(doc.Patch(), Game()), expected);
        // The IPS resource is no level's and stays.
        EXPECT_EQ(std::count_if(doc.Patch().Resources().begin(), doc.Patch().Resources().end(),
                                [](const Resource& r) { return r.Kind == IpsPatch; }), 1);
        // Copying a level onto itself must leave the history empty.
        if (!c.step) {
            EXPECT_EQ(doc.History().StepCount(), 0u);
            continue;
        }
        EXPECT_GT(told, 0);
        ASSERT_EQ(doc.History().StepCount(), 1u);
        EXPECT_EQ(doc.History().UndoName(), c.step);
        const Patch after = doc.Patch();
        // Undo must give back the starting content and redo the result, which shows the whole
        // operation is one step.
        doc.Undo();
        EXPECT_TRUE(SameContent(doc.Patch(), start));
        doc.Redo();
        EXPECT_TRUE(SameContent(doc.Patch(), after));
    }
}

TEST(LevelOps, WithoutAnImageALevelKeepsOnlyWhatThePatchHas)
{
    Document doc;
    doc.Open(MakePatch({MakeRes(LevelPassword, 1, {'O', 'N', 'E', 'E'}), MakeRes(LevelLayout, 2, Bytes(LayoutCells, 2))}),
             QString());
    // With no image only what the patch holds moves: the password goes to level 2, the layout to
    // level 1, and no game data is added.
    ASSERT_TRUE(SwapLevels(doc, 1, 2, {}).ok());
    const LevelResources one = FindLevelResources(doc.Patch(), 1), two = FindLevelResources(doc.Patch(), 2);
    EXPECT_TRUE(one[LevelLayout] && !one[LevelPassword]);
    EXPECT_TRUE(two[LevelPassword] && !two[LevelLayout]);
    EXPECT_EQ(doc.Patch().ResourceCount(), 2);
    // Taking a level needs the game's data, so it fails without an image.
    EXPECT_TRUE(TakeLevel(doc, 1, {}).failed());
}

TEST(LevelOps, AnOperationPassing255ResourcesIsRefusedWithTheCountAndChangesNothing)
{
    Patch patch;
    for (int n = 0; n < 250; ++n)
        patch.AppendRaw(MakeRes(IpsPatch, 0, {1}));
    Document doc;
    doc.Open(patch, QString());
    // The 250 resources plus level 4's six kinds make 256, one past the 255 the message names. The
    // document and its history must stay as they were.
    const Status refused = TakeLevel(doc, 4, Game());
    ASSERT_TRUE(refused.failed());
    EXPECT_NE(refused.message().text.find("256"), std::string::npos) << refused.message().text;
    EXPECT_NE(refused.message().text.find("255"), std::string::npos);
    EXPECT_TRUE(SameContent(doc.Patch(), patch));
    EXPECT_EQ(doc.History().StepCount(), 0u);
    EXPECT_TRUE(CopyLevel(doc, 0, 46, Game()).failed());
}

TEST(LevelCheckPatch, HiddenResourcesAndSharedPasswordsAreFound)
{
    const Patch patch = MakePatch({
        MakeRes(LevelPassword, 5, {'L', 'V', '0', '4'}),
        MakeRes(LevelPassword, 4, {'L', 'V', '0', '4'}),
        MakeRes(LevelPassword, 5, {'L', 'V', '0', '4'}),
        MakeRes(LevelPassword, 6, {'L', 'V', '0', '6'}),
    });
    // Resource 3 is a later password for level 5 and hides resource 1. Level 5's password matches
    // level 4's, and level 6's matches no other.
    const std::vector<std::string> expected = {
        "level 5: resource 1, level password #5, is hidden by resource 3",
        "level 5: the password \"LV04\" is also level 4's",
    };
    for (const auto& found : {CheckPatch(patch), CheckPatch(patch, Game())}) {
        std::vector<std::string> lines;
        for (const LevelFinding& f : found)
            if (f.rule == HiddenResourceRule || f.rule == SharedPasswordRule)
                lines.push_back(FindingLine(f));
        EXPECT_EQ(lines, expected);
    }
    // With the image, a patch's password that a level it leaves alone has.
    const Bytes game9 = GameData(9, LevelPassword);
    std::vector<std::string> shared;
    for (const LevelFinding& f : CheckPatch(MakePatch({MakeRes(LevelPassword, 20, game9)}), Game()))
        if (f.rule == SharedPasswordRule)
            shared.push_back(FindingLine(f));
    EXPECT_EQ(shared, (std::vector<std::string>{"level 20: the password \"" +
                                                 FromAnsi(std::string(game9.begin(), game9.end())).toStdString() + "\" is also level 9's"}));
}

} // namespace
