#include "rom/levelreader.h"
#include "rom/romdiff.h"
#include "rom/rompatcher.h"
#include "support/leveltest.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Scramble(Bytes& img, std::size_t at, std::size_t count, std::mt19937& rng)
{
    for (std::size_t k = 0; k < count; ++k)
        img[at + k] = static_cast<std::uint8_t>(rng());
}

int CountKind(const Patch& p, std::uint8_t kind)
{
    return int(std::count_if(p.Resources().begin(), p.Resources().end(),
                             [kind](const Resource& r) { return r.Kind == kind; }));
}

} // namespace

TEST(RomDiff, ApplyingTheDiffToTheOriginalGivesTheModifiedImage)
{
    struct Case {
        const char* name;
        std::function<void(Bytes&, std::mt19937&)> change;
        int levelResources; // expected, or -1 when any number will do
        std::size_t listsAt = 0xED2E0; // where the original's lists lie (GameRom)
    };
    const std::vector<Case> cases = {
        {"one layout cell", [](Bytes& i, std::mt19937&) { i[0xD5268 + 576 * 9 + 100] ^= 0x40; }, 1},
        {"random bytes in every table",
         [](Bytes& i, std::mt19937& rng) {
             for (std::size_t base : {0x415C0, 0xD51B0, 0xD520C, 0xD5268, 0xDBCE0})
                 for (int k = 0; k < 20; ++k)
                     i[base + rng() % 46 * 2] = static_cast<std::uint8_t>(rng());
         },
         -1},
        {"the second byte of a direction entry, which no resource writes",
         [](Bytes& i, std::mt19937&) { i[0xD520C + 2 * 4 + 1] ^= 1; }, 0},
        {"a monster moved inside the monster area", [](Bytes& i, std::mt19937&) { i[0xED2E0 + 8 + 2] = 17; }, -1},
        {"a list grown over the next level's list",
         [](Bytes& i, std::mt19937&) {
             PlaceList(i, 1, 0xED2E0 + 8, {{1, 0, 2, 3}, {2, 0, 4, 5}, {3, 0, 6, 7}});
         },
         -1},
        {"a pointer moved to a new list past the tables",
         [](Bytes& i, std::mt19937&) {
             PlaceList(i, 30, 0xF8000, {{0, 0, 1, 1}});
         },
         -1},
        {"a pointer out of the image", [](Bytes& i, std::mt19937&) { PutLong(i, 0x42450 + 4 * 12, 0x12345678); }, 0},
        {"a kind word above 255", [](Bytes& i, std::mt19937&) { i[0x41B1C + 2 * 5 + 1] = 3; }, 0},
        {"random bytes in the monster area", [](Bytes& i, std::mt19937& rng) { Scramble(i, 0xED2E0, 400, rng); }, -1},
        {"random bytes past every table",
         [](Bytes& i, std::mt19937& rng) {
             for (int k = 0; k < 300; ++k)
                 i[0xEE000 + rng() % 0x10000] = static_cast<std::uint8_t>(rng());
         },
         0},
        {"the first and the last byte",
         [](Bytes& i, std::mt19937&) {
             i[0] ^= 0xFF;
             i[0xFFFFF] ^= 0xFF;
         },
         0},
        {"100 KiB of new code, more than three IPS resources hold",
         [](Bytes& i, std::mt19937& rng) { Scramble(i, 0x10000, 100 * 1024, rng); }, 0},
        {"changes 5 and 6 bytes apart",
         [](Bytes& i, std::mt19937&) {
             for (std::size_t at : {0x20000, 0x20006, 0x2000D, 0x2FFFF})
                 i[at] ^= 0x11;
         },
         0},
        // Grown images: bytes past the end go as IPS records, and the zeros
        // among them are the growth's own, which must still end exactly
        // where the modified image ends.
        {"one byte past the end", [](Bytes& i, std::mt19937&) { i.push_back(0x5A); }, 0},
        {"a zero past the end", [](Bytes& i, std::mt19937&) { i.push_back(0); }, 0},
        {"grown to 16 MiB of zeros", [](Bytes& i, std::mt19937&) { i.resize(0x1000000, 0); }, 0},
        {"bytes past the end between runs of 1 to 12 zeros, then zeros to the end",
         [](Bytes& i, std::mt19937& rng) {
             i[0x400] ^= 1;
             for (int k = 0; k < 3000; ++k) {
                 i.resize(i.size() + rng() % 13, 0);
                 i.push_back(static_cast<std::uint8_t>(1 + rng() % 255));
             }
             i.resize(i.size() + 7, 0);
         },
         0},
        {"a table change and a tail of random bytes",
         [](Bytes& i, std::mt19937& rng) {
             i[0x415C0 + 4 * 9] ^= 0x01;
             const std::size_t end = i.size();
             i.resize(end + 70000);
             Scramble(i, end, 70000, rng);
         },
         1},
        // Packed from the start of the area, the two lists end at 0xFFEF0:
        // inside the image but in the cartridge header, which Patch ROM
        // refuses, so the second one goes as IPS. The original's lists lie
        // before the area, where no packed list can cover them.
        {"two long lists that would be packed into the cartridge header",
         [](Bytes& i, std::mt19937&) {
             PlaceList(i, 0, 0x20000, std::vector<Monster>(4800, {1, 0, 2, 3}));
             PlaceList(i, 1, 0x30000, std::vector<Monster>(4800, {2, 0, 4, 5}));
         },
         1, 0xE0000},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(7);
        const Bytes original = GameRom(c.listsAt);
        Bytes modified = original;
        c.change(modified, rng);
        ASSERT_NE(modified, original) << c.name;

        const Result<ImageDiff> d = DiffImages(original, modified);
        ASSERT_TRUE(d.ok()) << c.name << ": " << d.message().text;
        EXPECT_FALSE(d->identical) << c.name;
        EXPECT_TRUE(d->patch.Description.empty());

        Bytes applied = original;
        const Result<Message> outcome = PatchImage(d->patch, applied); // every check Patch ROM makes
        ASSERT_TRUE(outcome.ok()) << c.name << ": " << MessageToShow(outcome).text;
        EXPECT_TRUE(applied == modified) << c.name;

        // Level resources, then IPS resources, none over the size limit.
        const auto& res = d->patch.Resources();
        const auto firstIps = std::find_if(res.begin(), res.end(), [](const Resource& r) { return r.Kind == IpsPatch; });
        EXPECT_TRUE(std::all_of(firstIps, res.end(), [](const Resource& r) { return r.Kind == IpsPatch; })) << c.name;
        if (c.levelResources >= 0) {
            EXPECT_EQ(firstIps - res.begin(), c.levelResources) << c.name;
        }
        for (const Resource& r : res)
            EXPECT_LE(r.Length, MaxResourceLength) << c.name;
    }
}

TEST(RomDiff, LevelResourcesCarryTheModifiedLevelsData)
{
    // Lists away from the start of the area, so a new one can be packed there.
    const Bytes original = GameRom(0xF4000);
    Bytes modified = original;
    const Bytes password{'W', 'X', 'Y', 'Z'};
    std::copy(password.begin(), password.end(), modified.begin() + 0x415C0 + 4 * 40);
    modified[0xD520C + 2 * 2] = 4;                                           // direction of level 2
    PlaceList(modified, 44, 0xF2000, {{3, 1, 22, 21}}); // level 44's list moved and changed
    const Result<ImageDiff> d = DiffImages(original, modified);
    ASSERT_TRUE(d.ok());
    std::vector<Resource> expected;
    for (auto [level, kind] : {std::pair{2, StartingPosition}, {40, LevelPassword}, {44, LevelMonsters}})
        expected.push_back(ReadLevelResource(modified, level, kind).value());
    ASSERT_GE(d->patch.ResourceCount(), 3);
    EXPECT_EQ(std::vector<Resource>(d->patch.Resources().begin(), d->patch.Resources().begin() + 3), expected);
    EXPECT_EQ(d->patch.Res(3).Data, (Bytes{modified[0x41B1C + 88], 3, 1, 22, 21}));
}

TEST(RomDiff, AMonstersChangeThatWouldCoverAnotherLevelsListGoesAsIps)
{
    // Level 10's new, longer list would be packed at the start of the area,
    // where level 0's untouched list lies: the change travels as IPS.
    const Bytes original = GameRom();
    Bytes modified = original;
    PlaceList(modified, 10, 0xF0000, std::vector<Monster>(5, {1, 0, 2, 3}));
    const Result<ImageDiff> d = DiffImages(original, modified);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(CountKind(d->patch, LevelMonsters), 0);
    EXPECT_EQ(FindListClash(d->patch, original), std::nullopt);
    Bytes applied = original;
    ASSERT_TRUE(PatchImage(d->patch, applied).ok());
    EXPECT_TRUE(applied == modified);
}

TEST(RomDiff, IdenticalImagesManyResourcesAndForeignImages)
{
    const Bytes original = GameRom();
    const Result<ImageDiff> same = DiffImages(original, original);
    ASSERT_TRUE(same.ok());
    EXPECT_TRUE(same->identical);
    EXPECT_EQ(same->patch.ResourceCount(), 0);
    EXPECT_NE(same->message.text.find("identical"), std::string::npos);

    // Every kind of every level changed: 276 level resources.
    Bytes modified = original;
    for (std::size_t i = 0xD51B0; i < 0xD51B0 + 2 * 46 + 2 * 46 + 576 * 46; ++i)
        modified[i] ^= 0x01;
    for (std::size_t i = 0; i < 46; ++i) {
        modified[0x415C0 + 4 * i] ^= 1;
        modified[0xDBCE0 + 6 * i] ^= 1;
        modified[0xDBCE0 + 6 * i + 4] ^= 1;
        modified[0x41B1C + 2 * i] ^= 1;
    }
    // The levels that do not fit go as IPS resources with the rest.
    const Result<ImageDiff> many = DiffImages(original, modified);
    ASSERT_TRUE(many.ok());
    EXPECT_LE(many->patch.ResourceCount(), 255);
    Bytes applied = original;
    ASSERT_TRUE(PatchImage(many->patch, applied).ok());
    EXPECT_TRUE(applied == modified);

    Bytes foreign = original;
    foreign[0xFFDF9] = '3';
    EXPECT_EQ(DiffImages(foreign, original).message(), msg::RomNotOmbrelane);
    EXPECT_EQ(DiffImages(original, Bytes(original.begin(), original.end() - 1)).message(), msg::RomNotUnpadded);

    // Grown past what IPS records reach, or by more than 255 resources hold.
    Bytes tooLong = original;
    tooLong.resize(0x1000001, 0);
    EXPECT_NE(DiffImages(original, tooLong).message().text.find("longer than 16 MiB"), std::string::npos);
    Bytes tooMuch = original;
    std::mt19937 rng(3);
    tooMuch.resize(original.size() + 256 * 32768);
    Scramble(tooMuch, original.size(), tooMuch.size() - original.size(), rng);
    const Result<ImageDiff> refused = DiffImages(original, tooMuch);
    ASSERT_TRUE(refused.failed());
    EXPECT_EQ(refused.message().title, "Can't make patch");
    EXPECT_TRUE(refused.message().text.ends_with("Nothing was written.")) << refused.message().text;
}
