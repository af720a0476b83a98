#include "rom/playcopy.h"
#include "rom/levelreader.h"
#include "rom/rompatcher.h"
#include "support/leveltest.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Resource> LevelOf(const Bytes& image, int level)
{
    std::vector<Resource> out;
    const Status read = ReadLevel(image, level, out);
    EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.message().text);
    return out;
}

Bytes Layout(std::uint8_t seed)
{
    Bytes cells(LayoutCells);
    for (std::size_t c = 0; c < cells.size(); ++c)
        cells[c] = static_cast<std::uint8_t>((c * 5 + seed) % 6);
    return cells;
}

// Lists away from the start of the monster area, where a patch packs its
// own: a patch's few lists then cover none of the image's.
Bytes Clean() { return GameRom(0xF0000); }

} // namespace

// The copy's level 0 is level N as F5's copy has it (with the start moved
// for "from here"); every other level reads as in F5's copy.
TEST(PlayCopy, LevelZeroHoldsThePlayedLevelAndTheRestIsF5sCopy)
{
    const Patch wholeLevel = MakePatch({MakeRes(LevelLayout, 7, Layout(7)), MakeRes(LevelPassword, 7, {'W', 'X', 'Y', 'Z'}),
                                        MakeRes(StartingPosition, 7, {3, 4, DirectionLeft}),
                                        MakeRes(LevelTimes, 7, {0x10, 0x02, 0x20, 0x01}),
                                        MakeRes(MusicSelection, 7, {0xFE, 0x04}),
                                        MakeRes(LevelMonsters, 7, {2, 1, 0, 5, 6, 3, 0, 7, 8})});
    // Only a layout and a start with no direction: the rest, and the
    // direction, are the image's own for that level.
    const Patch partLevel = MakePatch({MakeRes(LevelLayout, 12, Layout(1)), MakeRes(StartingPosition, 12, {9, 10}),
                                       MakeRes(LevelLayout, 0, Layout(3))});
    // A later resource of a kind is the one the game gets.
    Patch twice = wholeLevel;
    twice.AppendRaw(MakeRes(LevelPassword, 7, {'L', 'A', 'S', 'T'}));
    twice.AppendRaw(MakeRes(LevelMonsters, 0, {1, 0, 0, 2, 2}));

    // Lists packed from the start of the monster area, as a pack made from
    // the ROM has them: a played list longer than level 0's pushes the ones
    // after it over the image's, which then come along.
    Patch firstLevels;
    for (const Resource& r : [] {
             std::vector<Resource> rs;
             for (int level = 0; level <= 20; ++level)
                 EXPECT_TRUE(ReadLevel(GameRom(), level, rs).ok());
             return rs;
         }())
        firstLevels.AppendRaw(r);

    struct Case {
        const char* name;
        Patch patch;
        PlayFrom play;
        Bytes clean = Clean();
    };
    const Case cases[] = {
        {"whole level", wholeLevel, {7, {}}},
        {"from here", wholeLevel, {7, PlayFrom::Cell{20, 1}}},
        {"image's kinds", partLevel, {12, {}}},
        {"image's kinds from here", partLevel, {12, PlayFrom::Cell{0, 23}}},
        {"a level the patch lacks", partLevel, {33, {}}},
        {"later resources win", twice, {7, {}}},
        {"level 0 itself", partLevel, {0, PlayFrom::Cell{2, 2}}},
        {"a list over other levels' lists", MakePatch({MakeRes(LevelLayout, 3, Layout(3))}), {3, {}}, GameRom()},
        {"a list over the played level's own", MakePatch({MakeRes(LevelLayout, 1, Layout(1))}), {1, {}}, GameRom()},
        {"a pack of the first levels", firstLevels, {12, {}}, GameRom()},
        {"a pack's last level", firstLevels, {19, PlayFrom::Cell{1, 1}}, GameRom()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes& clean = c.clean;
        Bytes f5 = clean;
        ASSERT_TRUE(PatchImage(c.patch, f5).ok());
        Bytes copy = clean;
        const Result<Message> made = MakePlayCopy(c.patch, copy, c.play);
        ASSERT_TRUE(made.ok()) << made.message().text;
        EXPECT_EQ(made.value(), msg::RomPatched);
        ASSERT_EQ(copy.size(), RomSize);

        std::vector<Resource> expected = LevelOf(f5, c.play.level);
        for (Resource& r : expected) {
            r.Index = 0;
            if (r.Kind == StartingPosition && c.play.start) {
                r.Data[0] = static_cast<std::uint8_t>(c.play.start->x);
                r.Data[1] = static_cast<std::uint8_t>(c.play.start->y);
            }
        }
        EXPECT_EQ(LevelOf(copy, 0), expected);
        for (int level = 1; level < LevelCount; ++level)
            EXPECT_EQ(LevelOf(copy, level), LevelOf(f5, level)) << "level " << level;
        // Outside the level tables and the monster area, not a byte differs.
        for (std::size_t at : {std::size_t{0}, std::size_t{0x41000}, std::size_t{0xE0000}, RomIdOffset})
            EXPECT_EQ(copy[at], f5[at]);
        EXPECT_TRUE(std::equal(copy.begin() + romaddr::MonsterAreaEnd, copy.end(), f5.begin() + romaddr::MonsterAreaEnd));
    }
}

TEST(PlayCopy, PlayPatchAddsTheLevelForLevelZeroAfterThePatch)
{
    const Patch patch = MakePatch({MakeRes(StartingPosition, 4, {1, 2})});
    const Bytes clean = Clean();
    const Result<Patch> played = PlayPatch(patch, clean, {4, PlayFrom::Cell{6, 7}});
    ASSERT_TRUE(played.ok());
    ASSERT_EQ(played->ResourceCount(), 1 + static_cast<int>(LevelKinds.size()));
    EXPECT_EQ(played->Res(1), patch.Res(1));
    for (int n = 2; n <= played->ResourceCount(); ++n)
        EXPECT_EQ(played->Res(n).Index, 0);
    const LevelResources zero = FindLevelResources(played.value(), 0);
    const Resource& start = played->Res(zero[StartingPosition]);
    EXPECT_EQ(ReadStart(start), (StartPlace{6, 7, clean[DirectionEntry(4)]}));
}

TEST(PlayCopy, RefusalsLeaveTheImageAsItWas)
{
    Bytes wrongId = Clean();
    wrongId[RomIdOffset] = 'k';
    Bytes noLists = Rom(); // the synthetic pattern: no level's list reads
    const Patch layout3 = MakePatch({MakeRes(LevelLayout, 3, Layout(3))});

    struct Case {
        const char* name;
        Bytes image;
        Patch patch;
        int level;
        std::string says;
        std::string title;
    };
    const Case cases[] = {
        {"not the game", wrongId, layout3, 3, "This is not an Ombrelane ROM.", title::CantPatch},
        {"past the last level", Clean(), layout3, 46, "Level 46 is not one of the game's levels, which are numbered 0 to 45.",
         title::CantReadLevel},
        {"before the first", Clean(), layout3, -1, "Level -1 is not one of the game's levels", title::CantReadLevel},
        {"the patch's own refusal", Clean(), MakePatch({MakeRes(LevelLayout, 50, Layout(1))}), 3,
         "Resource 1 (level layout #50) is for level 50", title::CantPatch},
        {"a list the image cannot give", noLists, layout3, 3, "Level 3 cannot be read from the ROM", title::CantReadLevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = c.image;
        const Result<Message> made = MakePlayCopy(c.patch, image, {c.level, {}});
        ASSERT_TRUE(made.failed());
        EXPECT_NE(made.message().text.find(c.says), std::string::npos) << made.message().text;
        EXPECT_EQ(made.message().title, c.title);
        EXPECT_EQ(image, c.image);
    }
}

// Level 1's list is only moved by a patch that has one of its own: then the
// played level's list follows the patch's and covers nothing.
TEST(PlayCopy, AListFitsAfterThePatchsOwnLists)
{
    const Bytes clean = GameRom();
    Patch patch;
    for (int level = 0; level < LevelCount; ++level)
        patch.AppendRaw(ReadLevelResource(clean, level, LevelMonsters).value());
    Bytes copy = clean;
    ASSERT_TRUE(MakePlayCopy(patch, copy, {44, {}}).ok());
    EXPECT_EQ(LevelOf(copy, 0).back().Data, LevelOf(clean, 44).back().Data);
}

// Level 0 of the copy always has the played level's password; only the
// pack's own shared passwords are findings of the test.
TEST(PlayCopy, TheCheckNamesThePacksSharedPasswordsNotTheCopys)
{
    const auto passwords = [](const std::vector<LevelFinding>& findings) {
        std::vector<std::pair<int, std::string>> out;
        for (const LevelFinding& f : findings)
            if (f.rule == SharedPasswordRule)
                out.emplace_back(f.level, f.text);
        return out;
    };
    const Bytes clean = Clean();
    const Patch own = MakePatch({MakeRes(LevelPassword, 12, {'O', 'W', 'N', '1'})});
    EXPECT_TRUE(passwords(CheckPatch(PlayPatch(own, clean, {12, {}}).value(), clean)).size() == 1)
        << "the copy itself does share level 0's password";
    EXPECT_TRUE(passwords(CheckPlayCopy(own, clean, {12, {}})).empty());

    const Patch shared = MakePatch({MakeRes(LevelPassword, 5, {'S', 'A', 'M', 'E'}),
                                    MakeRes(LevelPassword, 12, {'S', 'A', 'M', 'E'})});
    const std::vector<std::pair<int, std::string>> expected{{12, "the password \"SAME\" is also level 5's"}};
    EXPECT_EQ(passwords(CheckPlayCopy(shared, clean, {12, {}})), expected);
    EXPECT_EQ(passwords(CheckPlayCopy(shared, clean, {5, PlayFrom::Cell{1, 1}})), expected);
}
