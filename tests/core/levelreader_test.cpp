/*
 * Tests reading levels back out of a ROM image, loading an image file, and the guard that keeps a
 * patch's new monster lists off the lists of levels the patch leaves alone. Patches are written
 * with PatchImage and read back with ReadLevel or ReadLevelResource. Each level's list is found
 * through 4-byte little-endian pointers at 0x42450 + 4 × level, where 0x07000000 is image offset
 * 0. A list has 8-byte entries, with 6 bytes used and a 6-byte 0xFF end marker, and new lists are
 * packed from 0xED2E0 in the patch's order. FindListClash is checked on edge cases worked by hand,
 * then against GuardModel on random images.
 */
#include "rom/levelreader.h"
#include "rom/romcopy.h"
#include "rom/rompatcher.h"
#include "support/leveltest.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// On a read error the reader's message is recorded as a test failure and an empty Resource is
// returned, so the test goes on to its comparisons.
Resource Read(const Bytes& img, int level, std::uint8_t kind)
{
    Result<Resource> r = ReadLevelResource(img, level, kind);
    if (r.failed())
        ADD_FAILURE() << r.message().text;
    return r.ok() ? std::move(r).value() : Resource{};
}

// Data varied per level and kind so a swapped entry or kind shows up.
Patch EveryKindFor(const std::vector<int>& levels)
{
    Patch p;
    for (int level : levels) {
        const auto i = static_cast<std::uint8_t>(level);
        // Each level's layout bytes follow their own pattern, offset by the level, so bytes read
        // from another level's entry would not match.
        Bytes layout(576);
        for (std::size_t c = 0; c < layout.size(); ++c)
            layout[c] = static_cast<std::uint8_t>((c * 3 + i) % 11);
        p.AppendRaw(MakeRes(LevelLayout, i, layout));
        p.AppendRaw(MakeRes(LevelPassword, i, {'A', std::uint8_t('A' + i % 26), 'M', std::uint8_t('0' + i % 10)}));
        p.AppendRaw(MakeRes(StartingPosition, i, {std::uint8_t(i % 24), std::uint8_t(23 - i % 24), std::uint8_t(1 + i % 4)}));
        p.AppendRaw(MakeRes(LevelTimes, i, {std::uint8_t(60 + i), 0, std::uint8_t(i), 1}));
        p.AppendRaw(MakeRes(MusicSelection, i, {std::uint8_t(0xF0 + i % 15), 0}));
        Bytes monsters{std::uint8_t(i % 4)};
        // Level % 7 monsters gives each level between 0 and 6, so empty lists are among those
        // written and read.
        for (int m = 0; m < level % 7; ++m)
            monsters.insert(monsters.end(), {std::uint8_t(m % 4), std::uint8_t(m == 2 ? 9 : 0), std::uint8_t(m + i % 17),
                                             std::uint8_t(23 - m)});
        p.AppendRaw(MakeRes(LevelMonsters, i, monsters));
    }
    return p;
}

} // namespace

TEST(LevelReader, ReadsBackWhatPatchRomWrote)
{
    // 42 levels is the most one patch can hold; two patches cover all 46,
    // the second one's lists packed after the first one's lists.
    std::vector<int> first, second;
    for (int l = 0; l < 42; ++l)
        first.push_back(l);
    for (int l = 42; l < 46; ++l)
        second.push_back(l);
    const Patch a = EveryKindFor(first), b = EveryKindFor(second);
    Bytes img = SyntheticRom();
    ASSERT_TRUE(PatchImage(a, img).ok());
    // The second patch alone would pack its lists over the first one's:
    // rewriting the first one's lists in place first puts them after.
    Patch bAfterA;
    for (const Resource& r : a.Resources())
        if (r.Kind == LevelMonsters)
            bAfterA.AppendRaw(r);
    for (const Resource& r : b.Resources())
        bAfterA.AppendRaw(r);
    ASSERT_TRUE(PatchImage(bAfterA, img).ok());

    // Each level adds six resources in kind order, so every sixth one starts a level. ReadLevel
    // appends that level's six, and the result must equal the patch in the same order.
    for (const Patch* p : {&a, &b}) {
        std::vector<Resource> read;
        for (std::size_t k = 0; k < p->Resources().size(); k += 6)
            ASSERT_EQ(ReadLevel(img, p->Resources()[k].Index, read), Status::Ok());
        EXPECT_EQ(read, p->Resources());
    }
}

TEST(LevelReader, ApplyingWhatWasReadKeepsEveryTableByte)
{
    Bytes img = SyntheticRom();
    ASSERT_TRUE(PatchImage(EveryKindFor({3, 7, 45}), img).ok());
    Patch back;
    std::vector<Resource> read;
    // Read from the last level to the first, so the rebuilt patch packs the lists in another order
    // than the first write.
    for (int level : {45, 7, 3})
        ASSERT_EQ(ReadLevel(img, level, read), Status::Ok());
    for (const Resource& r : read)
        back.AppendRaw(r);
    Bytes again = img;
    ApplyPatchToImage(back, again);
    for (int level : {3, 7, 45}) {
        const std::size_t i = std::size_t(level);
        auto same = [&](std::size_t at, std::size_t n) {
            return std::equal(img.begin() + std::ptrdiff_t(at), img.begin() + std::ptrdiff_t(at + n),
                              again.begin() + std::ptrdiff_t(at));
        };
        // Per level, a table start, a stride and the width compared. Applying what was read must
        // restore each of these ranges exactly. At 0xD520C the stride is 2 but only the first byte
        // is compared.
        EXPECT_TRUE(same(0xD5268 + 576 * i, 576)) << level;
        EXPECT_TRUE(same(0x415C0 + 4 * i, 4)) << level;
        EXPECT_TRUE(same(0xD51B0 + 2 * i, 2)) << level;
        EXPECT_TRUE(same(0xD520C + 2 * i, 1)) << level;
        EXPECT_TRUE(same(0xDBCE0 + 6 * i, 6)) << level;
        EXPECT_TRUE(same(0x41B1C + 2 * i, 2)) << level;
    }
    // The lists moved, but each level still reads the same monsters.
    for (int level : {3, 7, 45})
        EXPECT_EQ(Read(again, level, LevelMonsters), Read(img, level, LevelMonsters)) << level;
}

TEST(LevelReader, MonsterListsAtTheLimitsOfTheImageAndOfAResource)
{
    Bytes img = Rom();
    // An empty list in the image's last six bytes.
    PlaceList(img, 0, 0x100000 - 6, {});
    Resource r = Read(img, 0, LevelMonsters);
    EXPECT_EQ(r.Length, 1);
    EXPECT_EQ(r.Data.size(), 1u);

    // As many monsters as a resource holds: 32765 bytes.
    std::vector<Monster> many(std::size_t(MaxListMonsters), {1, 2, 3, 4});
    // A distinct last monster shows the final entry is read in full, not just counted.
    many.back() = {3, 0, 23, 22};
    PlaceList(img, 1, 0x20000, many);
    r = Read(img, 1, LevelMonsters);
    // 1 kind byte + 4 × 8191 monsters = 32765 bytes.
    ASSERT_EQ(r.Length, 32765);
    EXPECT_EQ(r.monsterCount(), MaxListMonsters);
    EXPECT_EQ((Bytes{r.Data.end() - 4, r.Data.end()}), (Bytes{3, 0, 23, 22}));

    // Bytes 6 and 7 of an entry are not part of it, even when they are 0xFF.
    PlaceList(img, 2, 0x30000, {{0xFF, 0xFF, 0xFF, 0xFF}});
    // With bytes 3 and 5 zeroed the coordinates stay within 255, and bytes 0 to 5 are no longer
    // all 0xFF, so this entry is a monster. Bytes 6 and 7 set to 0xFF must then be neither an end
    // marker nor data.
    img[0x30003] = 0;
    img[0x30005] = 0;
    img[0x30006] = img[0x30007] = 0xFF;
    r = Read(img, 2, LevelMonsters);
    // The first byte is level 2's kind, the low byte of the word at 0x41B1C + 2 × 2.
    EXPECT_EQ(r.Data, (Bytes{img[0x41B1C + 4], 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(LevelReader, BadDataIsRefusedWithTheLevelNamed)
{
    struct Case {
        const char* name;
        int level;
        std::function<void(Bytes&)> damage;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"level past the table", 46, [](Bytes&) {}, "Level 46 is not one of the game's levels"},
        {"negative level", -1, [](Bytes&) {}, "Level -1 is not one of the game's levels"},
        {"pointer below the cartridge", 5, [](Bytes& i) { PutLong(i, 0x42450 + 20, 0x06FFFFFF); },
         "Level 5 cannot be read from the ROM: its monster list pointer 0x06FFFFFF does not point into"},
        {"pointer just past the image", 5, [](Bytes& i) { PutLong(i, 0x42450 + 20, 0x07100000); },
         "pointer 0x07100000 does not point into"},
        {"list cut by the end of the image", 9,
         [](Bytes& i) {
             // A full entry at 0xFFFF8 fills the image's last 8 bytes, so the next entry or end
             // marker would start at 0x100000.
             PutLong(i, 0x42450 + 36, 0x070FFFF8);
             std::copy_n(Bytes{1, 0, 2, 0, 3, 0}.begin(), 6, i.begin() + 0xFFFF8);
         },
         "Level 9 cannot be read from the ROM: its monster list at 0xFFFF8 runs off the end"},
        {"entry cut by the end of the image", 9, [](Bytes& i) { PutLong(i, 0x42450 + 36, 0x070FFFFC); },
         "its monster list at 0xFFFFC runs off the end"},
        {"no end marker within a resource's room", 12,
         [](Bytes& i) {
             PlaceList(i, 12, 0x10000, {});
             // 8192 zero entries are 8191 valid monsters plus the marker's slot with no marker in
             // it.
             std::fill_n(i.begin() + 0x10000, 8 * (MaxListMonsters + 1), 0);
         },
         "Level 12 cannot be read from the ROM: its monster list at 0x10000 has no end marker within 8191 monsters"},
        {"kind word above 255", 45, [](Bytes& i) {
             // Level 45's kind word at 0x41B1C + 90, little-endian: bytes 2 and 1 read 0x0102.
             i[0x41B1C + 90] = 2;
             i[0x41B1C + 91] = 1;
         },
         "Level 45 cannot be read from the ROM: its monster kind 0x0102 is above 255"},
        {"X above 255", 3,
         [](Bytes& i) {
             PlaceList(i, 3, 0x50000, {{0, 0, 1, 1}, {0, 0, 4, 5}});
             // Entry 1 begins at 0x50008, so byte 0x5000B is its X's high byte and turns X 4 into
             // 0x0104.
             i[0x5000B] = 1;
         },
         "monster 1 of its list at 0x50000 has a coordinate above 255 (X 0x0104, Y 0x0005)"},
        {"Y above 255", 3,
         [](Bytes& i) {
             PlaceList(i, 3, 0x50000, {{0, 0, 4, 5}});
             i[0x50005] = 0x80;
         },
         "monster 0 of its list at 0x50000 has a coordinate above 255 (X 0x0004, Y 0x8005)"},
    };
    for (const Case& c : cases) {
        Bytes img = Rom();
        c.damage(img);
        Result<Resource> r = ReadLevelResource(img, c.level, LevelMonsters);
        ASSERT_TRUE(r.failed()) << c.name;
        const Message& m = r.message();
        EXPECT_NE(m.text.find(c.says), std::string::npos) << c.name << ": " << m.text;
        EXPECT_EQ(m.title, "Can't read level") << c.name;
        // A whole-level read stops on the same message and adds nothing.
        std::vector<Resource> out{MakeRes(IpsPatch, 0, {})};
        EXPECT_EQ(ReadLevel(img, c.level, out), Status(m)) << c.name;
        EXPECT_EQ(out.size(), 1u) << c.name;
    }
}

TEST(LevelReader, LoadRomImageRefusesAsPatchRomDoes)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.vb"), padded = dir.filePath("padded.vb"), other = dir.filePath("other.vb");
    Bytes img = SyntheticRom();
    WriteFile(good, img);
    // One extra byte makes the padded file.
    img.push_back(0);
    WriteFile(padded, img);
    img.pop_back();
    // Changing one of the six bytes from 0xFFDF9 makes the file not the game's ROM.
    img[0xFFDF9] = 'k';
    WriteFile(other, img);
    Bytes out;
    EXPECT_EQ(LoadRomImage(good, out), Status::Ok());
    EXPECT_EQ(out, SyntheticRom());
    EXPECT_EQ(LoadRomImage(padded, out), msg::RomNotUnpadded);
    EXPECT_EQ(LoadRomImage(other, out), msg::RomNotOmbrelane);
    // Every one of the six identification bytes counts.
    for (std::size_t k = 0; k < 6; ++k) {
        Bytes off = SyntheticRom();
        off[0xFFDF9 + k] ^= 0x20;
        WriteFile(other, off);
        EXPECT_EQ(LoadRomImage(other, out), msg::RomNotOmbrelane) << "byte " << k;
    }
    // Never read for ever, never waited on for a writer.
    const QString fifo = dir.filePath("fifo.vb");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& special : {QStringLiteral("/dev/zero"), fifo}) {
        // A device and a FIFO with no writer get the same message with the error icon.
        const auto refused = LoadRomImage(special, out);
        ASSERT_TRUE(refused.failed());
        EXPECT_EQ(refused.message().text,
                  "The ROM file could not be opened.\r\nIt is not an ordinary file (a device, a pipe or a socket).");
        EXPECT_EQ(refused.message().icon, Icon::Error);
    }
    const auto missing = LoadRomImage(dir.filePath("none.vb"), out);
    ASSERT_TRUE(missing.failed());
    EXPECT_EQ(missing.message().icon, Icon::Error);
}

// A ROM patched once with level 7's monsters holds level 7's list at the
// start of the monster area; a patch for level 3 alone would pack its list
// right there.
TEST(ProtectOtherLists, RefusesToPackOverTheListOfALevelThePatchLeavesAlone)
{
    Bytes img = SyntheticRom();
    // Level 7's 9-byte list (a kind and two monsters) takes 24 bytes from the area's start. Level
    // 3's one-monster list would be packed at that same start.
    ASSERT_TRUE(PatchImage(MakePatch({MakeRes(LevelMonsters, 7, {1, 0, 0, 4, 5, 2, 0, 6, 7})}), img).ok());
    const Bytes before = img;

    Bytes level3 = {2, 1, 0, 9, 9};
    // The password comes first, so the monster list is Resource 2 in the refusal.
    Patch p = MakePatch({MakeRes(LevelPassword, 0, {'A', 'B', 'C', 'D'}), MakeRes(LevelMonsters, 3, level3)});
    const Result<Message> refused = PatchImage(p, img);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(MessageToShow(refused).title, "Can't patch ROM");
    EXPECT_EQ(MessageToShow(refused).icon, Icon::Warning);
    EXPECT_NE(MessageToShow(refused).text.find("Resource 2 (level monsters #3)"), std::string::npos)
        << MessageToShow(refused).text;
    EXPECT_NE(MessageToShow(refused).text.find("monster list of level 7,"), std::string::npos);
    EXPECT_NE(MessageToShow(refused).text.find("Add level 7's monsters from the ROM"), std::string::npos);
    EXPECT_TRUE(MessageToShow(refused).text.ends_with("\r\nNothing was written."));
    EXPECT_EQ(img, before);

    // Carrying level 7's own monsters lets both lists be packed anew.
    std::vector<Resource> level7;
    // Read from the unchanged image and appended, level 7's list is now in the patch, so it is no
    // longer guarded. Level 3 packs first and level 7 after it.
    ASSERT_EQ(ReadLevel(img, 7, level7), Status::Ok());
    p.AppendRaw(level7.back());
    EXPECT_TRUE(PatchImage(p, img).ok());
    EXPECT_EQ(Read(img, 7, LevelMonsters).Data, (Bytes{1, 0, 0, 4, 5, 2, 0, 6, 7}));
    EXPECT_EQ(Read(img, 3, LevelMonsters).Data, level3);
}

TEST(ProtectOtherLists, OnlyTheBytesAListUsesAreGuarded)
{
    struct Case {
        const char* name;
        std::size_t listAt; // where level 20's list lies
        int oldMonsters;    // in that list
        int newMonsters;    // in the patch's list for level 4, packed from 0xED2E0
        std::optional<int> clashLevel;
    };
    constexpr std::size_t A = 0xED2E0;
    const std::vector<Case> cases = {
        {"right after the new list", A + 16, 1, 1, std::nullopt},
        {"on the new terminator", A + 8, 1, 1, 20},
        {"its terminator under the new first entry", A - 8, 1, 0, 20},
        {"just before the area", A - 16, 1, 3, std::nullopt},
        {"in the unwritten last two bytes of the new list", A + 14, 0, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        Bytes img = SyntheticRom();
        PlaceList(img, 20, c.listAt, std::vector<Monster>(std::size_t(c.oldMonsters), {1, 0, 2, 3}));
        Bytes data{0};
        for (int m = 0; m < c.newMonsters; ++m)
            data.insert(data.end(), {0, 0, 1, 1});
        const Patch p = MakePatch({MakeRes(LevelMonsters, 4, data)});
        const auto clash = FindListClash(p, img);
        EXPECT_EQ(clash.has_value(), c.clashLevel.has_value()) << c.name;
        if (clash && c.clashLevel) {
            EXPECT_EQ(clash->levels, std::vector<int>{*c.clashLevel}) << c.name;
            EXPECT_EQ(clash->resource, 1) << c.name;
        }
    }
}

// The guard at its edges: lists that meet the new ones exactly or by one
// byte, the first and last levels on either side, empty lists, and a second
// new list packed after the first.
TEST(ProtectOtherLists, TheEdgesOfTheGuard)
{
    constexpr std::size_t A = 0xED2E0;
    struct NewList {
        int level, monsters;
    };
    struct Case {
        const char* name;
        std::vector<NewList> lists; // the patch's, packed from A in this order
        int guarded;                // the level whose list the image holds
        std::size_t listAt;
        int oldMonsters;
        std::optional<int> resource; // the first resource that covers it
    };
    const std::vector<Case> cases = {
        // Two monsters and the end marker take 24 bytes, the marker's last
        // used byte at A + 21.
        {"starting exactly where the new lists end", {{4, 2}}, 20, A + 24, 1, std::nullopt},
        {"starting on the new end marker's last used byte", {{4, 2}}, 20, A + 21, 1, 1},
        {"starting on the end marker's unused bytes", {{4, 2}}, 20, A + 22, 1, std::nullopt},
        // One monster at A - 14: its end marker's bytes are A - 6 to A - 1.
        {"its end marker ending right before the area", {{4, 3}}, 20, A - 14, 1, std::nullopt},
        {"its end marker one byte into the area", {{4, 3}}, 20, A - 13, 1, 1},
        {"the last level guarded", {{0, 1}}, 45, A + 8, 0, 1},
        {"the last level's list, the first level guarded", {{45, 1}}, 0, A + 8, 2, 1},
        {"the last level's list over its own old list", {{45, 1}}, 45, A, 2, std::nullopt},
        // An empty list is its end marker alone: 6 bytes written of 8.
        {"a new empty list, the old one just past it", {{4, 0}}, 20, A + 6, 1, std::nullopt},
        {"a new empty list, the old one on its last byte", {{4, 0}}, 20, A + 5, 1, 1},
        {"an old empty list under a new one", {{4, 1}}, 20, A + 8, 0, 1},
        {"an old empty list right after the new ones", {{4, 1}}, 20, A + 16, 0, std::nullopt},
        {"covered by the second new list only", {{3, 1}, {4, 0}}, 20, A + 21, 0, 2},
        {"right after the second new list", {{3, 1}, {4, 0}}, 20, A + 24, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes img = Rom();
        PlaceList(img, c.guarded, c.listAt, std::vector<Monster>(std::size_t(c.oldMonsters), {1, 0, 2, 3}));
        ASSERT_TRUE(FindMonsterList(img, c.guarded)); // guarded as a list that reads
        Patch p;
        for (const NewList& l : c.lists) {
            Bytes data{0};
            for (int m = 0; m < l.monsters; ++m)
                data.insert(data.end(), {0, 0, 1, 1});
            p.AppendRaw(MakeRes(LevelMonsters, std::uint8_t(l.level), data));
        }
        const auto clash = FindListClash(p, img);
        ASSERT_EQ(clash.has_value(), c.resource.has_value());
        if (!clash)
            continue;
        EXPECT_EQ(clash->resource, *c.resource);
        EXPECT_EQ(clash->levels, std::vector<int>{c.guarded});
        EXPECT_TRUE(clash->unreadable.empty());
        Bytes patched = img;
        EXPECT_FALSE(PatchImage(p, patched).ok());
        // A refused patch leaves the image byte for byte as it was.
        EXPECT_TRUE(patched == img);
    }
}

// The new lists fill the monster area to its last byte, or run one entry
// past it. 0x12B00 bytes are 9568 entries: a full list (8191 monsters, 8192
// entries) and one of 1375 monsters fill it exactly.
TEST(ProtectOtherLists, ListsThatFillTheMonsterAreaExactly)
{
    static_assert(romaddr::MonsterAreaEnd - romaddr::MonsterArea == 9568 * 8);
    for (const auto& [second, past] : std::vector<std::pair<int, bool>>{{1375, false}, {1376, true}}) {
        SCOPED_TRACE(second);
        Patch p;
        for (const auto& [level, monsters] : std::vector<std::pair<int, int>>{{0, MaxListMonsters}, {45, second}}) {
            // Only the monster count matters here: the list is a kind byte then four bytes per
            // monster.
            Bytes data(1 + 4 * std::size_t(monsters), 0);
            p.AppendRaw(MakeRes(LevelMonsters, std::uint8_t(level), data));
        }
        // With 1376 monsters the second list needs 1377 entries, one past the area, and the number
        // returned is that list's resource, 2.
        EXPECT_EQ(FirstListPastMonsterArea(p), past ? std::optional<int>(2) : std::nullopt);
        Bytes img = Rom();
        EXPECT_EQ(PatchImage(p, img).ok(), !past);
    }
}

TEST(ProtectOtherLists, ApplyAndExportRefuseBeforeWriting)
{
    QTemporaryDir dir;
    const QString rom = dir.filePath("rom.vb"), ips = dir.filePath("out.ips");
    Bytes img = SyntheticRom();
    // Level 30's list starts at the area's start, where the patch's empty list for level 1 writes
    // its 6-byte marker.
    PlaceList(img, 30, 0xED2E0, {{0, 0, 5, 5}});
    WriteFile(rom, img);
    const Patch p = MakePatch({MakeRes(LevelMonsters, 1, {2})});
    const Result<Message> patched = PatchRomFile(p, rom);
    EXPECT_FALSE(patched.ok());
    EXPECT_NE(MessageToShow(patched).text.find("level 30"), std::string::npos) << MessageToShow(patched).text;
    EXPECT_EQ(ReadFile(rom), img);
    const Result<Message> exported = ExportPatchForRom(p, rom, ips, PatchFormat::Ips);
    EXPECT_FALSE(exported.ok());
    // Export refuses with the same message as patching, and neither the ROM file nor an IPS file
    // is written.
    EXPECT_EQ(MessageToShow(exported), MessageToShow(patched));
    EXPECT_FALSE(QFile::exists(ips));
}

TEST(ProtectOtherLists, EveryCoveredLevelIsNamedAtOnce)
{
    // Lists packed from the start of the area: levels 0, 1 and 2 take 8, 16
    // and 24 bytes. A 32-byte list for level 10 covers all three.
    Bytes img = GameRom();
    const Patch p = MakePatch({MakeRes(LevelTimes, 0, {1, 0, 2, 0}),
                               MakeRes(LevelMonsters, 10, {1, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 3, 3})});
    const auto clash = FindListClash(p, img);
    ASSERT_TRUE(clash);
    // The times resource comes first and is not a list, so the clash is named from Resource 2.
    EXPECT_EQ(clash->resource, 2);
    EXPECT_EQ(clash->levels, (std::vector<int>{0, 1, 2}));
    const auto refusal = CheckOtherLevelsLists(p, img);
    ASSERT_TRUE(refusal.failed());
    EXPECT_NE(refusal.message().text.find(
                  "from Resource 2 (level monsters #10) on, would be placed over the monster lists of "
                  "levels 0, 1 and 2,"),
              std::string::npos)
        << refusal.message().text;
}

TEST(ProtectOtherLists, ListsThatCannotBeReadAreGuardedToTheirEnd)
{
    constexpr std::size_t A = 0xED2E0, AreaEnd = 0xFFDE0;
    struct Case {
        const char* name;
        std::size_t listAt; // level 20's pointer
        int badEntries;     // entries whose X has a high byte, before its end marker; -1: no end marker at all
        int newMonsters;    // in the patch's list for level 4, packed from A
        bool clash;
    };
    const std::vector<Case> cases = {
        {"a coordinate above 255, covered", A + 8, 1, 1, true},
        {"its end marker covered", A + 16, 1, 2, true},
        {"right after the new list", A + 16, 1, 1, false},
        {"no end marker before the area's end", A + 40, -1, 5, true},
        {"pointing outside the image", 0x200000, 1, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes img = SyntheticRom();
        PutLong(img, 0x42450 + 4 * 20, 0x07000000 + std::uint32_t(c.listAt));
        if (c.listAt < img.size()) {
            // A badEntries of -1 fills entries up to the area's end with no end marker. Otherwise
            // the bad entries end in a 0xFF marker.
            const std::size_t end = c.badEntries < 0 ? AreaEnd : c.listAt + 8 * std::size_t(c.badEntries);
            for (std::size_t at = c.listAt; at < end; at += 8)
                std::copy_n(Bytes{1, 0, 2, 1, 3, 0}.begin(), 6, img.begin() + std::ptrdiff_t(at));
            if (c.badEntries >= 0)
                std::fill_n(img.begin() + std::ptrdiff_t(end), 6, 0xFF);
        }
        // Each case's list is unreadable, so any clash found comes from guarding it to its end.
        ASSERT_EQ(FindMonsterList(img, 20), std::nullopt);
        Bytes data{0};
        for (int m = 0; m < c.newMonsters; ++m)
            data.insert(data.end(), {0, 0, 1, 1});
        const Patch p = MakePatch({MakeRes(LevelMonsters, 4, data)});
        const auto clash = FindListClash(p, img);
        ASSERT_EQ(clash.has_value(), c.clash);
        if (!clash)
            continue;
        EXPECT_EQ(clash->levels, std::vector<int>{20});
        EXPECT_EQ(clash->unreadable, std::vector<int>{20});
        const auto refusal = CheckOtherLevelsLists(p, img);
        ASSERT_TRUE(refusal.failed());
        EXPECT_NE(refusal.message().text.find(
                      "monster list of level 20, which this patch has no level monsters resource for. "
                      "That list cannot be read from the ROM"),
                  std::string::npos)
            << refusal.message().text;
        Bytes patched = img;
        EXPECT_FALSE(PatchImage(p, patched).ok());
        EXPECT_TRUE(patched == img);
    }
}

namespace {

// The guard as the rule says it, byte by byte and with no shortcut: which
// levels the new lists of `p` would cover, which of those cannot be read,
// and the first resource that covers one.
struct ModelClash {
    std::vector<int> levels, unreadable;
    int resource = 0;
};

ModelClash GuardModel(const Patch& p, const Bytes& img)
{
    constexpr std::size_t A = 0xED2E0, AreaEnd = 0xFFDE0;
    // writer holds, for each image byte, the 1-based number of the monster resource that writes
    // it, or 0. Only the first 6 bytes of each 8-byte entry are written.
    std::vector<int> writer(img.size(), 0);
    // Levels whose list the patch carries are never guarded.
    std::vector<bool> hasList(46, false);
    std::size_t off = A;
    for (int n = 1; n <= p.ResourceCount(); ++n) {
        const Resource& r = p.Res(n);
        if (r.Kind != LevelMonsters)
            continue;
        if (r.Index < 46)
            hasList[r.Index] = true;
        for (int m = 0; m <= r.monsterCount(); ++m)
            for (std::size_t b = 0; b < 6; ++b)
                if (off + 8 * std::size_t(m) + b < img.size())
                    writer[off + 8 * std::size_t(m) + b] = n;
        // Each list takes 8 bytes per monster plus one entry for its end marker.
        off += 8 * std::size_t(r.monsterCount() + 1);
    }
    ModelClash out;
    for (int level = 0; level < 46; ++level) {
        if (hasList[std::size_t(level)])
            continue;
        std::uint32_t pointer = 0;
        for (std::size_t k = 0; k < 4; ++k)
            pointer |= std::uint32_t(img[0x42450 + 4 * std::size_t(level) + k]) << (8 * k);
        if (pointer < 0x07000000 || pointer - 0x07000000 >= img.size())
            continue;
        const std::size_t start = pointer - 0x07000000;
        auto terminator = [&](std::size_t at) {
            return std::all_of(img.begin() + std::ptrdiff_t(at), img.begin() + std::ptrdiff_t(at + 6),
                               [](std::uint8_t b) { return b == 0xFF; });
        };
        std::vector<std::size_t> guarded; // bytes
        bool readable = false;
        // Up to 8192 entries: 8191 monsters and the marker. The walk stops at an entry that runs
        // off the image or has a coordinate high byte.
        for (std::size_t m = 0; m <= 8191; ++m) {
            const std::size_t at = start + 8 * m;
            if (at + 6 > img.size())
                break;
            if (terminator(at)) {
                readable = true;
                // A readable list guards the 6 used bytes of each entry through its end marker.
                for (std::size_t e = 0; e <= m; ++e)
                    for (std::size_t b = 0; b < 6; ++b)
                        guarded.push_back(start + 8 * e + b);
                break;
            }
            if (img[at + 3] != 0 || img[at + 5] != 0)
                break;
        }
        // An unreadable list that starts in the area is guarded in 8-byte steps to its first end
        // marker or the area's end. One that starts before the area guards nothing here.
        if (!readable && start >= A && start < AreaEnd)
            for (std::size_t at = start; at < AreaEnd; at += 8) {
                for (std::size_t b = at; b < at + 6 && b < AreaEnd; ++b)
                    guarded.push_back(b);
                if (at + 6 <= AreaEnd && terminator(at))
                    break;
            }
        int first = 0;
        for (std::size_t b : guarded)
            if (writer[b] != 0 && (first == 0 || writer[b] < first))
                first = writer[b];
        if (first == 0)
            continue;
        out.levels.push_back(level);
        if (!readable)
            out.unreadable.push_back(level);
        // The resource reported is the lowest writer over every covered level.
        out.resource = out.resource == 0 ? first : std::min(out.resource, first);
    }
    return out;
}

} // namespace

TEST(ProtectOtherLists, TheGuardAgreesWithTheRuleOnRandomLists)
{
    // Lists anywhere from 70,000 bytes before the monster area to just past
    // the new lists, readable or not, short or long enough to reach in from
    // before the area; the guard skips walking most of them, and must skip
    // none it should protect.
    constexpr std::size_t A = 0xED2E0;
    // A fixed seed, so every run checks the same 200 images.
    std::mt19937 rng(20261215);
    int clashes = 0, unreadableClashes = 0, fromBefore = 0;
    for (int round = 0; round < 200; ++round) {
        Bytes img = GameRom();
        for (int level = 0; level < 46; ++level) {
            if (rng() % 3 == 0)
                continue;
            // Lists start from 70000 bytes before A to 2000 bytes after it.
            const std::size_t at = A - 70000 + rng() % 72000;
            PutLong(img, 0x42450 + 4 * std::size_t(level), 0x07000000 + std::uint32_t(at));
            // One list in four may run to 9000 entries, 72000 bytes, long enough to reach into the
            // area from its far start.
            const std::size_t entries = rng() % 4 == 0 ? rng() % 9000 : rng() % 12;
            for (std::size_t e = 0; e < entries && at + 8 * e + 8 <= img.size(); ++e) {
                std::uint8_t* p = img.data() + at + 8 * e;
                // About one entry in fifty gets an X high byte, so some lists cannot be read.
                const bool bad = rng() % 50 == 0;
                const std::uint8_t v[6] = {std::uint8_t(rng()), 0, std::uint8_t(rng()), std::uint8_t(bad ? 1 : 0),
                                           std::uint8_t(rng()), 0};
                std::copy(v, v + 6, p);
            }
            // Three lists in four get an end marker right after their entries.
            if (rng() % 4 != 0 && at + 8 * entries + 6 <= img.size())
                std::fill_n(img.begin() + std::ptrdiff_t(at + 8 * entries), 6, 0xFF);
        }
        Patch p;
        for (int k = 0, n = 1 + int(rng() % 3); k < n; ++k) {
            Bytes data{std::uint8_t(rng())};
            for (int m = 0, count = int(rng() % 40); m < count; ++m)
                data.insert(data.end(), {0, 0, 1, 1});
            p.AppendRaw(MakeRes(LevelMonsters, std::uint8_t(rng() % 46), data));
        }
        const ModelClash want = GuardModel(p, img);
        const auto got = FindListClash(p, img);
        ASSERT_EQ(got.has_value(), !want.levels.empty()) << "round " << round;
        if (!got)
            continue;
        EXPECT_EQ(got->levels, want.levels) << "round " << round;
        EXPECT_EQ(got->unreadable, want.unreadable) << "round " << round;
        EXPECT_EQ(got->resource, want.resource) << "round " << round;
        ++clashes;
        unreadableClashes += !want.unreadable.empty();
        for (int level : want.levels) {
            const std::uint8_t* ptr = img.data() + 0x42450 + 4 * std::size_t(level);
            // The low three pointer bytes are the image offset, so this counts covered levels
            // whose list starts before the area.
            fromBefore += (std::size_t(ptr[0]) | std::size_t(ptr[1]) << 8 | std::size_t(ptr[2]) << 16) < A;
        }
    }
    // The rounds reach every case the shortcuts touch.
    EXPECT_GT(clashes, 20);
    EXPECT_GT(unreadableClashes, 5);
    EXPECT_GT(fromBefore, 0);
}
