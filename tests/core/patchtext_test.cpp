/*
 * Tests the text form of patches, their three-way merge and their combining. Seeded random patches
 * are turned into bytes, read back, written as text and split text, and read again; each step must
 * give the same bytes. Table-driven cases then pin down the text written for each resource kind,
 * the line-numbered messages for malformed text, and the text tolerated from editors and Git. The
 * merge cases run `MergePatches` on a shared base and check the merged values and the exact
 * conflict lines. The combine case checks which resource wins a collision and the 255-resource
 * limit.
 */
#include "document/level.h"
#include "document/patchfile.h"
#include "rom/patchmerge.h"
#include "rom/patchtext.h"
#include "support/romtest.h"

#include <gtest/gtest.h>
#include <functional>
#include <random>

using namespace korvane;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a resource directly from kind, index and bytes with no checks, so the tests can also feed
// in unknown kinds, odd indexes and odd lengths.
Resource Raw(std::uint8_t kind, std::uint8_t index, const Bytes& data)
{
    Resource r;
    r.Kind = kind;
    r.Index = index;
    r.Length = static_cast<std::int16_t>(data.size());
    // The buffer holds at least one byte, so empty data still has storage; `Length` stays 0 in
    // that case.
    r.Data = SharedBytes(std::max<std::size_t>(data.size(), 1), 0);
    std::copy(data.begin(), data.end(), r.Data.data());
    return r;
}

// A well-formed IPS body of a few records, plain and run, sometimes cut short.
Bytes RandomIpsBody(std::mt19937& rng)
{
    Bytes body;
    const int records = static_cast<int>(rng() % 4);
    for (int i = 0; i < records; ++i) {
        // IPS offsets take three bytes, so they are drawn below 0x1000000.
        const std::uint32_t offset = rng() % 0x1000000;
        // Offsets go out high byte first: 0x012345 gives 01 23 45.
        body.push_back(static_cast<std::uint8_t>(offset >> 16));
        body.push_back(static_cast<std::uint8_t>(offset >> 8));
        body.push_back(static_cast<std::uint8_t>(offset));
        // About half the records are plain and half are runs.
        if (rng() % 2) {
            // A plain record holds 1 to 40 bytes, so its two-byte size is always 0 followed by n.
            const int n = 1 + static_cast<int>(rng() % 40);
            body.push_back(0);
            body.push_back(static_cast<std::uint8_t>(n));
            for (int k = 0; k < n; ++k)
                body.push_back(static_cast<std::uint8_t>(rng()));
        } else {
            // A size of 0 0 marks a run: a two-byte count and one fill byte follow, and the count
            // may itself be zero.
            body.insert(body.end(), {0, 0, static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                     static_cast<std::uint8_t>(rng())});
        }
    }
    // One body in five loses its last two bytes, so a record ends part-way; a body of two bytes or
    // fewer becomes empty.
    if (rng() % 5 == 0)
        body.resize(body.size() > 2 ? body.size() - 2 : 0); // a record cut short
    return body;
}

Bytes RandomBytes(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    for (auto& v : b)
        v = static_cast<std::uint8_t>(rng());
    return b;
}

// Mixes well-formed resources with unknown kinds, out-of-range indexes and arbitrary bytes, so the
// text form must carry anything a patch file can hold.
Patch RandomPatch(std::mt19937& rng)
{
    Patch p;
    // One patch in three has no description at all; the rest have 0 to 199 characters.
    const std::size_t descLen = rng() % 3 == 0 ? 0 : rng() % 200;
    for (std::size_t i = 0; i < descLen; ++i) {
        // Line breaks, lone CRs and LFs, spaces at line ends and any byte.
        static const char kSome[] = {'\r', '\n', ' ', '\\', '"', 'a', '|', '['};
        // Two characters in three come from the awkward set above; the rest are any byte,
        // including NUL and bytes above 0x7F.
        p.Description.push_back(rng() % 3 ? kSome[rng() % sizeof kSome] : static_cast<char>(rng()));
    }
    const int count = static_cast<int>(rng() % 30);
    for (int i = 0; i < count; ++i) {
        // One kind in ten is any byte value, so unknown kinds appear; the rest are below
        // `KindCount`.
        const auto kind = static_cast<std::uint8_t>(rng() % 10 == 0 ? rng() % 256 : rng() % KindCount);
        // One index in four is any byte, which can lie past the last level.
        const auto index = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() % 256 : rng() % LevelCount);
        // Two resources in three get data shaped for their kind; the rest get arbitrary bytes.
        const bool usual = rng() % 3 != 0;
        Bytes data;
        if (kind == IpsPatch && usual)
            data = RandomIpsBody(rng);
        else if (IsKnownKind(kind) && usual) {
            data = DefaultData(kind);
            // Layout cells are mostly 1 to 5, with one in eight any byte, so some cells have
            // values the grid cannot show as a character.
            if (kind == LevelLayout)
                for (auto& c : data)
                    c = static_cast<std::uint8_t>(rng() % 8 == 0 ? rng() % 256 : 1 + rng() % 5);
            else if (kind == LevelMonsters)
                data = RandomBytes(rng, 1 + 4 * (rng() % 8));
            else
                data = RandomBytes(rng, data.size());
        } else {
            data = RandomBytes(rng, rng() % 700); // odd lengths, empty ones and unknown kinds
        }
        p.AppendRaw(Raw(kind, index, data));
    }
    return p;
}

// Reads text that must be valid. A failure is recorded as a non-fatal expectation and gives an
// empty patch, so the calling test can go on.
Patch Built(const std::string& text)
{
    Result<Patch> p = PatchFromText(text, "t.txt");
    EXPECT_TRUE(p.ok()) << (p.failed() ? p.message().text : "");
    return p.ok() ? p.value() : Patch{};
}

} // namespace

TEST(PatchText, RandomPatchesComeBackByteForByte)
{
    // A fixed seed makes every run test the same 400 patches.
    std::mt19937 rng(20261218);
    for (int round = 0; round < 400; ++round) {
        const Patch p = RandomPatch(rng);
        const Bytes bytes = SerializePatch(p);
        // What the reader makes of the file, so that every field is as a file holds it.
        const LoadedPatch read = ParsePatch(bytes);
        ASSERT_TRUE(read.status.ok());
        const std::string text = PatchToText(read.patch);
        // Writing the same patch twice must give identical text.
        ASSERT_EQ(text, PatchToText(read.patch)) << "the text is stable";
        const Result<Patch> back = PatchFromText(text, "t.txt");
        ASSERT_TRUE(back.ok()) << back.message().text << "\n" << text;
        // The patch rebuilt from text must serialize to exactly the bytes the round started from.
        ASSERT_EQ(SerializePatch(back.value()), bytes) << text;

        std::vector<PatchTextFile> files = PatchToSplitText(read.patch);
        // The first file is kept in place and the rest are reversed. With only one file the range
        // is empty and nothing moves.
        std::reverse(files.begin() + 1, files.end()); // the order of the files does not matter
        const Result<Patch> fromSplit = PatchFromSplitText(files);
        ASSERT_TRUE(fromSplit.ok()) << fromSplit.message().text;
        ASSERT_EQ(SerializePatch(fromSplit.value()), bytes);
    }
}

// Puts one resource of each kind on level 12 and checks fragments of the text written for each.
TEST(PatchText, ReadsAsDocumented)
{
    Patch p;
    // The Latin-1 é bytes must come out in UTF-8, the CR LF must split the description into two "|
    // " lines, and the trailing space must be written as \x20.
    p.Description = "Pack \xE9t\xE9\r\nline two ";
    // The grid is filled with value 2, shown as '.'. Cells 0 to 4 get 1, 3, 4, 5 and 9, which show
    // as "#DEM?". Value 9 has no character, so it is shown as '?' and also given its own "cell 4,
    // 0 = 9" line.
    Bytes layout(LayoutCells, 2);
    layout[0] = 1;
    layout[1] = 3;
    layout[2] = 4;
    layout[3] = 5;
    layout[4] = 9;
    p.AppendRaw(Raw(LevelLayout, 12, layout));
    // The quotation mark inside the password is escaped as \" and the byte 0x01 as \x01.
    p.AppendRaw(Raw(LevelPassword, 12, {'Q', '"', 'M', 0x01}));
    p.AppendRaw(Raw(StartingPosition, 12, {3, 4, 2}));
    // Words are little-endian and signed: 3C 00 reads as 60 and FF FF as -1.
    p.AppendRaw(Raw(LevelTimes, 12, {0x3C, 0, 0xFF, 0xFF}));
    // The bytes FE 03 make the word 0x03FE.
    p.AppendRaw(Raw(MusicSelection, 12, {0xFE, 0x03}));
    p.AppendRaw(Raw(LevelMonsters, 12, {2, 1, 0, 5, 6}));
    // A record at 0x010203 with size 2 holds AA BB. Then a size of 0 at 0x000010 makes a run of 7
    // bytes of 0x42. IPS headings say "index" rather than "level".
    p.AppendRaw(Raw(IpsPatch, 0, {0x01, 0x02, 0x03, 0, 2, 0xAA, 0xBB, 0x00, 0x00, 0x10, 0, 0, 0, 7, 0x42}));
    // A starting position of two bytes instead of three falls back to a raw "data = 03 04" line.
    p.AppendRaw(Raw(StartingPosition, 13, {3, 4}));
    const std::string text = PatchToText(p);
    for (const char* line : {"| Pack \xC3\xA9t\xC3\xA9\n| line two\\x20\n", "[1] level layout, level 12\n#DEM?...",
                             "\ncell 4, 0 = 9\n", "password = \"Q\\\"M\\x01\"\n", "x = 3\ny = 4\ndirection = 2\n",
                             "start = 60\nintense = -1\n", "music = 0x03FE\n", "kind = 2\nmonster = 5, 6, 1, 0\n",
                             "[7] IPS patch, index 0\nrecord 0x010203 = AA BB\nrun 0x000010 = 7 x 0x42\n",
                             "[8] starting position, level 13\ndata = 03 04\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Reading the text back must give the same bytes as the patch it came from.
    EXPECT_EQ(SerializePatch(Built(text)), SerializePatch(p));
}

// Each malformed text must be refused with the expected words, which include the number of the
// line at fault.
TEST(PatchText, MistakesNameTheLineAndWhatWasExpected)
{
    // The text must start with this exact first line.
    const std::string head = "korvane-patch 1\n";
    std::string rows;
    // A full 24 × 24 grid of '#'. Each row is 25 characters with its newline, so `substr(0, 23 *
    // 25)` keeps exactly 23 rows.
    for (int y = 0; y < 24; ++y)
        rows += std::string(24, '#') + "\n";
    struct Case {
        std::string text;
        std::string expected; // in the message
    };
    const Case cases[] = {
        {"", "line 1: expected the first line to read 'korvane-patch 1'"},
        {head + "description\n", "line 2: expected a line of the description"},
        {head + "| caf\xC3\n", "line 2: expected text in UTF-8"},
        {head + "| \xE2\x82\xAC ok \xE4\xB8\xAD\n", "not U+4E2D"},
        {head + "| a\\q\n", "line 2: expected '\\\\', '\\x'"},
        {head + "[1] level sizes, level 0\n", "line 2: expected a resource's heading"},
        {head + "[0] level password, level 0\npassword = \"AAAA\"\n", "line 2: expected a resource's heading"},
        {head + "[1] IPS patch, level 0\n", "line 2: expected a resource's heading"},
        {head + "[1] level password, level 0\npassword = \"AAA\"\n", "line 3: expected 'password = \"TEXT\"', four characters in quotation marks, not 3"},
        {head + "[1] starting position, level 0\nx = 1\ny = 256\ndirection = 1\n", "line 4: expected 'y = a number' (0 to 255)"},
        {head + "[1] starting position, level 0\nx = 1\ny = 2\n", "line 5: expected 'direction = a number'"},
        {head + "[1] music selection, level 0\nmusic = 0xFE\nmusic = 1\n", "line 4: expected the next resource's heading"},
        {head + "[1] level monsters, level 0\nkind = 2\nmonster = 1, 2, 3\n", "line 4: expected 'monster = X, Y, SIZE AND SHADE, SPARE'"},
        {head + "[1] level layout, level 0\n" + rows.substr(0, 23 * 25), "line 26: expected a row of 24 cells"},
        {head + "[1] level layout, level 0\nx" + rows.substr(1), "line 3: expected a row of 24 cells"},
        {head + "[1] level layout, level 0\n?" + rows.substr(1), "line 27: expected 'cell 0, 0 = VALUE'"},
        {head + "[1] level layout, level 0\n?" + rows.substr(1) + "cell 0, 0 = 1\n", "its value one without a character"},
        {head + "[1] level layout, level 0\n" + rows + "cell 1, 0 = 9\n", "line 27: expected a cell written '?'"},
        {head + "[1] IPS patch, index 0\nrecord 0x1000000 = 01\n", "the offset at most 0xFFFFFF"},
        {head + "[1] IPS patch, index 0\nrecord 0x000001 =\n", "1 to 65535 bytes"},
        {head + "[1] IPS patch, index 0\nrun 0x000001 = 70000 x 0x00\n", "COUNT 0 to 65535"},
        {head + "[1] unknown resource (kind 9), index 0\nkind = 1\n", "line 3: expected 'data = ' and bytes"},
        {head + "[1] level layout, level 0\n", "line 3: expected a row of 24 cells"},
        {head + "[1] level password, level 0\n[2] IPS patch, index 0\n", "line 3: expected 'password = \"TEXT\"'"},
        {head + "[1] IPS patch, index 0\n", "line 3: expected 'record 0xOFFSET = BYTES'"},
        {head + "[1] unknown resource (kind 9), index 0\n", "line 3: expected 'data = ' and bytes"},
        {head + "[1] level password, level 0\ndata = 0G\n", "line 3: expected 'data = ' and bytes in hexadecimal"},
        {head + "[2] level password, level 0\ndata =\n", "line 2: expected resource 1 before resource 2"},
        {head + "[1] level password, level 0\ndata =\n[1] level password, level 0\ndata =\n", "line 4: expected a resource number other than 1"},
    };
    // Every failure must carry the CantBuild title and say that nothing was written.
    for (const Case& c : cases) {
        const Result<Patch> p = PatchFromText(c.text, "t.txt");
        ASSERT_TRUE(p.failed()) << c.text;
        EXPECT_EQ(p.message().title, title::CantBuild);
        EXPECT_NE(p.message().text.find(c.expected), std::string::npos) << p.message().text;
        EXPECT_NE(p.message().text.find("Nothing was written."), std::string::npos);
    }
}

// CR LF line ends, blank lines, spaces around '=' and hexadecimal numbers must all be accepted.
TEST(PatchText, AcceptsWhatPeopleAndGitDoToIt)
{
    // CR LF line ends, blank lines, spaces around '=', decimal and hexadecimal.
    const Patch p = Built("korvane-patch 1\r\n\r\n| a\r\n\r\n[1] starting position, level 3\r\n\r\n x=0x10 \r\n"
                          "y = 2\r\ndirection = 0\r\n");
    ASSERT_EQ(p.ResourceCount(), 1);
    EXPECT_EQ(p.Description, "a");
    // "x=0x10" is read as hexadecimal, so byte 0 is 16.
    EXPECT_EQ(p.Res(1).at(0), 0x10);
    EXPECT_EQ(p.Res(1).Index, 3);
}

// A description line in any file other than patch.txt is refused and named by its file.
TEST(PatchText, SplitFormKeepsTheDescriptionInItsOwnFile)
{
    const std::vector<PatchTextFile> files = {{"patch.txt", "korvane-patch 1\n"},
                                              {"d/level-00.txt", "korvane-patch 1\n| stray\n"}};
    const Result<Patch> p = PatchFromSplitText(files);
    ASSERT_TRUE(p.failed());
    EXPECT_NE(p.message().text.find("d/level-00.txt: only patch.txt holds the description."), std::string::npos);

    Patch two;
    // Passwords for levels 7 and 200, with an IPS resource between them.
    two.AppendRaw(NewResource(LevelPassword, 7));
    two.AppendRaw(NewResource(IpsPatch, 0));
    two.AppendRaw(NewResource(LevelPassword, 200));
    const std::vector<PatchTextFile> split = PatchToSplitText(two);
    // Only two files come out. Level 7 gets its own "level-07.txt", and the level-200 password
    // stays in the first file under its number [3].
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[1].name, "level-07.txt");
    EXPECT_NE(split[0].text.find("[3] level password, level 200"), std::string::npos);
}

// --- merge -------------------------------------------------------------------

namespace {

using romtest::LevelPack;

// Returns the 1-based number of the first resource of that kind and index, or 0 when there is
// none.
int Find(const Patch& p, std::uint8_t kind, int level)
{
    for (int n = 1; n <= p.ResourceCount(); ++n)
        if (p.Res(n).Kind == kind && p.Res(n).Index == level)
            return n;
    return 0;
}

} // namespace

TEST(PatchMerge, Table)
{
    // The base holds the resources of levels 1 and 2, six for each level.
    const Patch base = LevelPack({1, 2});
    struct Case {
        const char* name;
        std::function<void(Patch&)> ours, theirs;
        std::function<void(const Patch&)> expect;
        std::vector<std::string> conflicts;
    };
    // Sets byte i of the given level's layout. With rows of 24, cell i is at column i % 24 and row
    // i / 24: 24·4+3 is cell 3, 4, and 25 is cell 1, 1.
    auto cell = [](Patch& p, int level, int i, std::uint8_t v) { p.Res(Find(p, LevelLayout, level)).set(i, v); };
    const std::vector<Case> cases = {
        {"cells of one layout on both sides", [&](Patch& p) { cell(p, 1, 0, 2); }, [&](Patch& p) { cell(p, 1, 25, 4); },
         [&](const Patch& m) {
             EXPECT_EQ(m.Res(Find(m, LevelLayout, 1)).at(0), 2);
             EXPECT_EQ(m.Res(Find(m, LevelLayout, 1)).at(25), 4);
         },
         {}},
        {"the same cell alike", [&](Patch& p) { cell(p, 1, 0, 2); }, [&](Patch& p) { cell(p, 1, 0, 2); },
         [&](const Patch& m) { EXPECT_EQ(m.Res(Find(m, LevelLayout, 1)).at(0), 2); }, {}},
        {"the same cell differently", [&](Patch& p) { cell(p, 1, 24 * 4 + 3, 2); },
         [&](Patch& p) { cell(p, 1, 24 * 4 + 3, 9); },
         [&](const Patch& m) { EXPECT_EQ(m.Res(Find(m, LevelLayout, 1)).at(24 * 4 + 3), 2); },
         {"level 1, level layout, cell 3, 4: ours Floor (2), theirs Value 9 (9)"}},
        {"start x and y apart", [&](Patch& p) { p.Res(Find(p, StartingPosition, 2)).set(0, 7); },
         [&](Patch& p) { p.Res(Find(p, StartingPosition, 2)).set(1, 8); },
         [&](const Patch& m) {
             EXPECT_EQ(m.Res(Find(m, StartingPosition, 2)).at(0), 7);
             EXPECT_EQ(m.Res(Find(m, StartingPosition, 2)).at(1), 8);
         },
         {}},
        {"times apart and music differently",
         [&](Patch& p) {
             // The two words of the times change at different offsets, so they merge. Both sides
             // change the music, so that is a conflict, and ours is kept.
             p.PutWordLE(Find(p, LevelTimes, 2), 0, 99);
             p.StoreMusic(Find(p, MusicSelection, 2), 0x3FE);
         },
         [&](Patch& p) {
             p.PutWordLE(Find(p, LevelTimes, 2), 2, 5);
             p.StoreMusic(Find(p, MusicSelection, 2), 0x4FE);
         },
         [&](const Patch& m) {
             EXPECT_EQ(m.GetWordLE(Find(m, LevelTimes, 2), 0), 99);
             EXPECT_EQ(m.GetWordLE(Find(m, LevelTimes, 2), 2), 5);
             EXPECT_EQ(m.GetWordLE(Find(m, MusicSelection, 2), 0), 0x3FE);
         },
         {"level 2, music selection, music: ours 0x03FE, theirs 0x04FE"}},
        {"password both", [&](Patch& p) { p.StorePassword(Find(p, LevelPassword, 1), "AAAA"); },
         [&](Patch& p) { p.StorePassword(Find(p, LevelPassword, 1), "BBBB"); }, [&](const Patch&) {},
         {"level 1, level password, password: ours \"AAAA\", theirs \"BBBB\""}},
        {"levels added on each side, one taken out",
         [&](Patch& p) { p.AppendRaw(NewResource(LevelPassword, 30)); },
         [&](Patch& p) {
             p.AppendRaw(NewResource(LevelPassword, 31));
             p.RemoveResource(Find(p, MusicSelection, 2));
         },
         [&](const Patch& m) {
             EXPECT_NE(Find(m, LevelPassword, 30), 0);
             EXPECT_NE(Find(m, LevelPassword, 31), 0);
             EXPECT_EQ(Find(m, MusicSelection, 2), 0);
             // The base's 12 resources, plus two added and one taken out, make 13.
             EXPECT_EQ(m.ResourceCount(), 13);
         },
         {}},
        {"changed and taken out", [&](Patch& p) { cell(p, 2, 0, 2); },
         [&](Patch& p) { p.RemoveResource(Find(p, LevelLayout, 2)); },
         [&](const Patch& m) { EXPECT_EQ(m.Res(Find(m, LevelLayout, 2)).at(0), 2); },
         {"level 2, level layout: changed in ours, taken out in theirs; ours kept"}},
        {"a monster added on one side, moved on the other",
         [&](Patch& p) { AddMonsterAt(p.Res(Find(p, LevelMonsters, 1)), 3, 3, 0); },
         [&](Patch& p) { p.Res(Find(p, LevelMonsters, 1)).set(0, 3); },
         [&](const Patch& m) { EXPECT_EQ(m.Res(Find(m, LevelMonsters, 1)).Length, 5); },
         {"level 1, level monsters: changed on both sides to different lengths: ours 5 bytes, theirs 1 bytes"}},
        {"description lines on both sides",
         [&](Patch& p) { p.Description = "title\r\nby us\r\nend"; },
         [&](Patch& p) { p.Description = "title\r\nby them\r\nend"; },
         [&](const Patch& m) { EXPECT_EQ(m.Description, "title\r\nby us\r\nend"); },
         {"description, line 2: ours \"by us\", theirs \"by them\""}},
    };
    // Both sides and the ancestor get the same three-line description, so only what each case
    // changes differs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Patch ours = base, theirs = base;
        ours.Description = theirs.Description = "title\r\nline\r\nend";
        Patch b = base;
        b.Description = ours.Description;
        c.ours(ours);
        c.theirs(theirs);
        const MergedPatch m = MergePatches(b, ours, theirs);
        c.expect(m.patch);
        EXPECT_EQ(m.conflicts, c.conflicts);
        // Whatever the merge gives must still serialize to a patch the reader accepts.
        EXPECT_TRUE(ParsePatch(SerializePatch(m.patch)).status.ok());
    }
}

// A side that changed nothing gives the other side's patch as it is, order
// included: of two IPS resources over the same bytes the later one wins.
TEST(PatchMerge, WhatOnlyOneSideChangedComesBackInItsOrder)
{
    // Two IPS records for byte 0x100: the second resource's value is the one
    // a patched ROM ends with.
    auto ips = [](std::uint8_t index, std::uint8_t value) {
        // One IPS record at offset 0x000100 of one byte with the given value.
        return romtest::MakeRes(IpsPatch, index, {0x00, 0x01, 0x00, 0x00, 0x01, value});
    };
    const Patch base = romtest::MakePatch({ips(0, 'X'), NewResource(LevelPassword, 1)});
    struct Case {
        const char* name;
        std::function<void(Patch&)> edit;
    };
    const std::vector<Case> cases = {
        {"an IPS resource put in before another", [&](Patch& p) { p.InsertRaw(1, ips(1, 'Y')); }},
        {"a level put in at the front", [&](Patch& p) { p.InsertRaw(1, NewResource(LevelLayout, 5)); }},
        {"a resource given another level in place", [&](Patch& p) { p.Res(1).Index = 9; }},
        {"several put in between", [&](Patch& p) {
             p.InsertRaw(2, NewResource(LevelTimes, 3));
             p.InsertRaw(3, ips(2, 'Z'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Patch changed = base;
        c.edit(changed);
        // The changed side must come back unchanged, whichever side it is on.
        EXPECT_TRUE(romtest::SameContent(MergePatches(base, base, changed).patch, changed));
        EXPECT_TRUE(romtest::SameContent(MergePatches(base, changed, base).patch, changed));
    }
    // A second resource for one kind and level put in before the first, so
    // that they pair the other way round: the one theirs has last is still
    // last, and that is the one the game gets.
    {
        // The original times for level 0 become resource 3. The changed patch puts a second one at
        // the front, which moves the original to resource 4.
        Patch withTimes = base;
        withTimes.AppendRaw(romtest::MakeRes(LevelTimes, 0, {60, 0, 30, 0}));
        Patch changed = withTimes;
        changed.InsertRaw(1, romtest::MakeRes(LevelTimes, 0, {1, 0, 2, 0}));
        const Patch m = MergePatches(withTimes, withTimes, changed).patch;
        ASSERT_EQ(m.ResourceCount(), 4);
        // The level-0 times that the merged patch resolves to must be the data of `changed`'s last
        // one, resource 4.
        EXPECT_EQ(m.Res(FindLevelResources(m, 0)[LevelTimes]).Data, changed.Res(4).Data);
    }
    // Added at the end on both sides: ours's first.
    Patch ours = base, theirs = base;
    ours.AppendRaw(NewResource(LevelPassword, 30));
    theirs.AppendRaw(NewResource(LevelPassword, 31));
    const Patch m = MergePatches(base, ours, theirs).patch;
    ASSERT_EQ(m.ResourceCount(), 4);
    // When both sides append, ours's addition comes first and theirs's follows.
    EXPECT_EQ(m.Res(3).Index, 30);
    EXPECT_EQ(m.Res(4).Index, 31);
}

// Ours adds a line before the text and theirs adds one after it. The changes touch different
// lines, so both are kept with no conflict.
TEST(PatchMerge, DescriptionsMergeLineByLine)
{
    Patch b, o, t;
    b.Description = "one\r\ntwo\r\nthree";
    o.Description = "zero\r\none\r\ntwo\r\nthree";
    t.Description = "one\r\ntwo\r\nthree\r\nfour";
    const MergedPatch m = MergePatches(b, o, t);
    EXPECT_EQ(m.patch.Description, "zero\r\none\r\ntwo\r\nthree\r\nfour");
    EXPECT_TRUE(m.conflicts.empty());
}

// --- combine -----------------------------------------------------------------

TEST(PatchCombine, LaterReplacesEarlierInItsPlace)
{
    // Patch A is level 1's six resources plus a second level-1 password. B's level-1 password
    // replaces both of A's, in the place of A's first at number 2. That gives 7 − 2 + 1 = 6
    // resources, plus B's IPS and level-2 password, for 8 in all.
    Patch a = LevelPack({1});
    a.AppendRaw(NewResource(LevelPassword, 1)); // a second password of level 1 in A: both go
    a.Description = "A";
    Patch b;
    b.AppendRaw(NewResource(IpsPatch, 0));
    b.AppendRaw(NewResource(LevelPassword, 1));
    b.StorePassword(2, "BBBB");
    b.AppendRaw(NewResource(LevelPassword, 2));
    const NamedPatch named[] = {{&a, "a.orl"}, {&b, "b.orl"}};
    const Result<CombinedPatch> c = CombinePatches(named, "t");
    ASSERT_TRUE(c.ok());
    const Patch& p = c->patch;
    ASSERT_EQ(p.ResourceCount(), 8);
    EXPECT_EQ(p.Res(2).Kind, LevelPassword);
    EXPECT_EQ(p.Res(2).at(0), 'B');
    EXPECT_EQ(p.Res(7).Kind, IpsPatch);
    EXPECT_EQ(p.Res(8).Index, 2);
    EXPECT_EQ(c->collisions, std::vector<std::string>{"level 1, level password: b.orl replaces a.orl"});
    // The description comes from the first patch.
    EXPECT_EQ(p.Description, "A");

    // 23 levels and 20 levels at six resources each make 138 + 120 = 258, which is over the limit
    // of 255.
    Patch big = LevelPack({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22});
    Patch more = LevelPack({23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42});
    const NamedPatch over[] = {{&big, "x"}, {&more, "y"}};
    const Result<CombinedPatch> refused = CombinePatches(over, "Can't combine patches");
    ASSERT_TRUE(refused.failed());
    EXPECT_NE(refused.message().text.find("The patches hold 258 resources together; a patch holds at most 255."),
              std::string::npos);
}
