/*
 * Checks how a patch's resources are written into a game image: each kind at its table entry, IPS
 * records, monster lists with their pointers, the checks that refuse a patch before anything is
 * written, patching a file in place, and IPS export. Expected images start from SyntheticRom and
 * are built with Expect from the stretches each case should overwrite. Applied runs
 * ApplyPatchToImage in memory, and the file tests compare what PatchRomFile leaves on disk or in a
 * buffer against it. EXPECT_IMAGE reports where two images first differ rather than printing whole
 * megabyte buffers.
 */
#include "rom/ips.h"
#include "rom/romcopy.h"
#include "rom/rompatcher.h"
#include "support/romtest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Expected image: the synthetic ROM with the given stretches overwritten.
struct Write {
    // Offset in the image where the bytes are written.
    std::size_t at;
    Bytes bytes;
};

Bytes Expect(std::initializer_list<Write> writes, Bytes base = SyntheticRom())
{
    for (const Write& w : writes) {
        // A write past the end grows the image and fills the gap with zeros, matching the growth
        // the IPS cases expect.
        if (base.size() < w.at + w.bytes.size())
            base.resize(w.at + w.bytes.size(), 0);
        std::copy(w.bytes.begin(), w.bytes.end(), base.begin() + static_cast<std::ptrdiff_t>(w.at));
    }
    return base;
}

Bytes Applied(const Patch& p)
{
    Bytes img = SyntheticRom();
    ApplyPatchToImage(p, img);
    return img;
}

// Where the first difference is, for a readable failure on 1 MiB buffers.
std::string FirstDifference(const Bytes& a, const Bytes& b)
{
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "first difference at 0x" + QString::number(i, 16).toStdString();
    return "equal";
}

// Compared as a string, so a failure shows the first differing offset.
#define EXPECT_IMAGE(actual, expected) EXPECT_EQ(FirstDifference(actual, expected), "equal")

Bytes Layout(std::uint8_t fill)
{
    Bytes b(576);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(fill + i % 5);
    return b;
}

} // namespace

TEST(RomApply, EachKindLandsInItsTableEntryAndNowhereElse)
{
    const Bytes rom = SyntheticRom();
    struct Case {
        const char* name;
        Resource res;
        std::vector<Write> writes;
    };
    // Layouts lie 576 bytes apart from 0xD5268, so level 45 lands at 0xD5268 + 45 × 576 = 0xDB7A8.
    // Passwords are 4 bytes apart from 0x415C0, level 7 at 0x415DC; starts are 2 bytes apart from
    // 0xD51B0, level 45 at 0xD520A.
    const std::vector<Case> cases = {
        {"layout of level 45, the last entry", MakeRes(LevelLayout, 45, Layout(9)), {{0xDB7A8, Layout(9)}}},
        {"layout of level 0", MakeRes(LevelLayout, 0, Layout(3)), {{0xD5268, Layout(3)}}},
        {"password of level 7", MakeRes(LevelPassword, 7, {'Q', 'A', 'M', 'B'}), {{0x415DC, {'Q', 'A', 'M', 'B'}}}},
        {"start of level 45 with direction", MakeRes(StartingPosition, 45, {5, 6, 3}),
         {{0xD520A, {5, 6}}, {0xD5266, {3}}}},
        {"start of length 2 keeps the direction", MakeRes(StartingPosition, 0, {5, 6}), {{0xD51B0, {5, 6}}}},
        {"times of level 2", MakeRes(LevelTimes, 2, {60, 0, 30, 0}), {{0xDBCEC, {60, 0, 30, 0}}}},
        {"music of level 2", MakeRes(MusicSelection, 2, {0xFE, 0}), {{0xDBCF0, {0xFE, 0}}}},
        {"longer resources place only their kind's bytes", MakeRes(LevelPassword, 0, {'A', 'B', 'C', 'D', 'E', 'F'}),
         {{0x415C0, {'A', 'B', 'C', 'D'}}}},
        {"unknown kind is passed over", MakeRes(9, 3, {1, 2, 3, 4}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes expected = rom;
        for (const Write& w : c.writes)
            expected = Expect({w}, expected);
        // Each case starts from the plain ROM, and the patch holds only the one resource.
        EXPECT_IMAGE(Applied(MakePatch({c.res})), expected);
    }
}

TEST(RomApply, LaterResourcesOverwriteEarlierOnes)
{
    // A plain IPS record writing two bytes at 0x415C1, inside level 0's password.
    const Bytes ipsOverPassword = PlainRec(0x415C1, {'x', 'y'});
    // Same level twice: the later layout wins.
    EXPECT_IMAGE(Applied(MakePatch({MakeRes(LevelLayout, 4, Layout(1)), MakeRes(LevelLayout, 4, Layout(7))})),
                 Expect({{0xD5268 + 4 * 576, Layout(7)}}));
    // The resource later in the patch wins: here the IPS record replaces the password's middle two
    // bytes.
    EXPECT_IMAGE(Applied(MakePatch({MakeRes(LevelPassword, 0, {'Q', 'A', 'M', 'B'}),
                                    MakeRes(IpsPatch, 0, ipsOverPassword)})),
                 Expect({{0x415C0, {'Q', 'x', 'y', 'B'}}}));
    EXPECT_IMAGE(Applied(MakePatch({MakeRes(IpsPatch, 0, ipsOverPassword),
                                    MakeRes(LevelPassword, 0, {'Q', 'A', 'M', 'B'})})),
                 Expect({{0x415C0, {'Q', 'A', 'M', 'B'}}}));
}

TEST(RomApply, IpsRecords)
{
    struct Case {
        const char* name;
        Bytes body;
        std::vector<Write> writes;
    };
    // A run of 0 writes nothing but reading goes on after it. In the growth case, the run covers
    // 0xFFFFE to 0x100000 and the plain record 0x100004 to 0x100005, so the image grows to
    // 0x100006 bytes.
    const std::vector<Case> cases = {
        {"no records", {}, {}},
        {"plain record", PlainRec(0x1234, {1, 2, 3}), {{0x1234, {1, 2, 3}}}},
        {"run of 0 writes nothing", RunRec(0x2000, 0, 0xAA), {}},
        {"run of 65535", RunRec(0x10000, 65535, 0xAB), {{0x10000, Bytes(65535, 0xAB)}}},
        {"reading goes on after a run of 0", Cat({RunRec(0x3000, 0, 1), PlainRec(0x3000, {9})}), {{0x3000, {9}}}},
        {"a later record overwrites an earlier one", Cat({PlainRec(0x500, {1, 2, 3, 4}), RunRec(0x501, 2, 7)}),
         {{0x500, {1, 7, 7, 4}}}},
        {"the identification bytes too", PlainRec(0xFFDF9, {'x'}), {{0xFFDF9, {'x'}}}},
        {"growth past the end, the gap zero", Cat({PlainRec(0x100004, {5, 6}), RunRec(0xFFFFE, 3, 0xCC)}),
         {{0xFFFFE, {0xCC, 0xCC, 0xCC}}, {0x100004, {5, 6}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes expected = SyntheticRom();
        for (const Write& w : c.writes)
            expected = Expect({w}, expected);
        EXPECT_IMAGE(Applied(MakePatch({MakeRes(IpsPatch, 0, c.body)})), expected);
    }
    // Growth leaves zeros between the old end and the first byte written.
    const Bytes grown = Applied(MakePatch({MakeRes(IpsPatch, 0, PlainRec(0x100004, {5}))}));
    // SyntheticRom is 0x100000 bytes, so one byte at 0x100004 gives 0x100005 bytes, with the four
    // bytes from 0x100000 zero.
    ASSERT_EQ(grown.size(), 0x100005u);
    EXPECT_EQ((Bytes{grown.begin() + 0x100000, grown.end()}), (Bytes{0, 0, 0, 0, 5}));
}

TEST(RomApply, MonsterListsPointersAndKeptBytes)
{
    const Bytes rom = SyntheticRom();
    // Level 4: kind 1, two monsters; level 9: kind 3 and a trailing partial monster (length 4: none).
    const Patch p = MakePatch({MakeRes(LevelMonsters, 4, {1, 2, 0, 10, 11, 3, 7, 20, 21}),
                               MakeRes(LevelMonsters, 9, {3, 1, 1, 1})});
    const Bytes img = Applied(p);

    // Reads the two bytes at the end of an 8-byte entry that the writer must leave as they were.
    auto keep = [&](std::size_t at) { return Bytes{rom[at], rom[at + 1]}; };
    // Lists are packed from 0xED2E0. Level 4's list holds two monsters and a terminator, 3 entries
    // of 8 bytes, so level 9's list starts 24 bytes later.
    const std::size_t first = 0xED2E0, second = 0xED2E0 + 8 * 3;
    // The kind goes as two bytes at 0x41B1C + 2 × level, the list's address as a little-endian
    // pointer at 0x42450 + 4 × level, each monster as six bytes with X and Y widened to two, and
    // six 0xFF bytes end each list. Level 9's four trailing bytes hold no whole monster, so its
    // list is only the terminator.
    Bytes expected = Expect({
        {0x41B1C + 2 * 4, {1, 0}},
        {0x42450 + 4 * 4, {0xE0, 0xD2, 0x0E, 0x07}}, // 0x070ED2E0
        {first, Cat({{2, 0, 10, 0, 11, 0}, keep(first + 6)})},
        {first + 8, Cat({{3, 7, 20, 0, 21, 0}, keep(first + 14)})},
        {first + 16, Cat({Bytes(6, 0xFF), keep(first + 22)})},
        {0x41B1C + 2 * 9, {3, 0}},
        {0x42450 + 4 * 9, {0xF8, 0xD2, 0x0E, 0x07}}, // 0x070ED2F8
        {second, Bytes(6, 0xFF)},
    });
    EXPECT_IMAGE(img, expected);

    // The same level twice: both lists are written, the later one is pointed to.
    const Bytes twice = Applied(MakePatch({MakeRes(LevelMonsters, 4, {1, 2, 0, 10, 11}),
                                           MakeRes(LevelMonsters, 4, {2})}));
    // The first list, one monster and a terminator, takes 16 bytes, so the second starts at
    // 0xED2F0 and level 4 points there, while the first list's bytes stay.
    EXPECT_EQ((Bytes{twice.begin() + 0x41B1C + 8, twice.begin() + 0x41B1C + 10}), (Bytes{2, 0}));
    EXPECT_EQ((Bytes{twice.begin() + 0x42450 + 16, twice.begin() + 0x42450 + 20}), (Bytes{0xF0, 0xD2, 0x0E, 0x07}));
    EXPECT_EQ((Bytes{twice.begin() + first, twice.begin() + first + 6}), (Bytes{2, 0, 10, 0, 11, 0}));
}

TEST(RomCheck, RefusesWhatCannotBeAppliedSafely)
{
    // 32765 bytes hold 8191 whole monsters of 4 bytes and one spare byte; in the image that is
    // 8192 entries of 8 bytes with the terminator, 65536 bytes.
    Bytes maxMonsters(32765, 0); // 8191 monsters: a 64 KiB list
    struct Case {
        const char* name;
        Resource bad;
        // Matched against the start of the refusal text.
        std::string textStart;
    };
    // Levels run 0 to 45. In the IPS cases, {0, 0x10, 0, 0} ends before its two size bytes; the
    // 6-byte record for 0x10 is followed by one at byte 6 claiming 3 bytes with only 2 there; and
    // {0, 0, 0x10, 0, 0, 0, 4} has size 0, which makes it a run record whose count and value need
    // 3 bytes where only 1 remains. The monster area runs from 0xED2E0 to 0xFFDE0, 76544 bytes:
    // one 65536-byte list fits, a second one does not.
    const std::vector<Case> cases = {
        {"layout for level 50", MakeRes(LevelLayout, 50, Layout(1)), "Resource 2 (level layout #50) is for level 50"},
        {"monsters for level 46", MakeRes(LevelMonsters, 46, {2}), "Resource 2 (level monsters #46) is for level 46"},
        {"password for level 255", MakeRes(LevelPassword, 255, {1, 2, 3, 4}), "Resource 2 (level password #255)"},
        {"short layout", MakeRes(LevelLayout, 1, Bytes(575, 1)), "Resource 2 (level layout #1) holds 575 bytes"},
        {"short password", MakeRes(LevelPassword, 1, {1, 2, 3}), "Resource 2 (level password #1) holds 3 bytes"},
        {"short times", MakeRes(LevelTimes, 1, {1, 2, 3}), "Resource 2 (level times #1) holds 3 bytes"},
        {"short start", MakeRes(StartingPosition, 1, {1}), "Resource 2 (starting position #1) holds 1 byte,"},
        {"empty music", MakeRes(MusicSelection, 1, {}), "Resource 2 (music selection #1) holds 0 bytes"},
        {"empty monsters", MakeRes(LevelMonsters, 1, {}), "Resource 2 (level monsters #1) holds 0 bytes"},
        {"IPS header cut short", MakeRes(IpsPatch, 0, {0, 0x10, 0, 0}),
         "Resource 2 (IPS patch #0) has an IPS record at byte 0 whose header"},
        {"IPS data past Length", MakeRes(IpsPatch, 0, Cat({PlainRec(0x10, {1}), {0, 0, 0x20, 0, 3, 1, 2}})),
         "Resource 2 (IPS patch #0) has an IPS record at byte 6 whose data"},
        {"IPS run record cut short", MakeRes(IpsPatch, 0, {0, 0, 0x10, 0, 0, 0, 4}),
         "Resource 2 (IPS patch #0) has an IPS record at byte 0 whose header"},
        {"monster list past the image", MakeRes(LevelMonsters, 2, Cat({{0}, maxMonsters})),
         "Resource 2 (level monsters #2) has a monster list that would run past the end of the monster area"},
    };

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("rom.vb");
    const Bytes rom = SyntheticRom();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resource 1 is applicable, so a refusal must come before any write.
        const Resource good = c.bad.Kind == LevelMonsters ? MakeRes(LevelMonsters, 0, Cat({{1}, maxMonsters}))
                                                         : MakeRes(LevelPassword, 3, {'Z', 'Z', 'Z', 'Z'});
        // The level-99 layout after the bad resource is also unfit, but the refusal must name
        // resource 2, the first that fails.
        const Patch p = MakePatch({good, c.bad, MakeRes(LevelLayout, 99, Layout(0))});
        const Status checked = CheckPatchForRom(p);
        ASSERT_TRUE(checked.failed());
        const Message& refusal = checked.message();
        EXPECT_EQ(refusal.text.substr(0, c.textStart.size()), c.textStart) << refusal.text;
        EXPECT_TRUE(refusal.text.ends_with("\r\nNothing was written.")) << refusal.text;
        EXPECT_EQ(refusal.title, "Can't patch ROM");
        EXPECT_EQ(refusal.icon, Icon::Warning);

        // The file is rewritten before each case and must be byte for byte unchanged after the
        // refusal, on disk and in memory.
        WriteFile(path, rom);
        const Result<Message> out = PatchRomFile(p, path);
        EXPECT_FALSE(out.ok());
        EXPECT_EQ(MessageToShow(out), refusal);
        EXPECT_IMAGE(ReadFile(path), rom);

        Bytes inMemory = rom;
        EXPECT_EQ(MessageToShow(PatchImage(p, inMemory)), refusal);
        EXPECT_IMAGE(inMemory, rom);
    }
}

TEST(RomCheck, AcceptsWhatTheGameHasRoomFor)
{
    // 8001 bytes make 2000 monsters, so each list takes 2001 entries of 8 bytes, 16008 bytes.
    Bytes manyMonsters(1 + 4 * 2000, 1);
    const Patch ok = MakePatch({
        MakeRes(IpsPatch, 200, Cat({PlainRec(0xFFFFFF, {1}), RunRec(0, 0, 0)})), // the index of an IPS patch is unused
        MakeRes(StartingPosition, 45, {1, 2}),
        MakeRes(LevelMonsters, 45, manyMonsters), // 16 KB lists, four fit in the area
        MakeRes(LevelMonsters, 45, manyMonsters),
        MakeRes(LevelMonsters, 45, manyMonsters),
        MakeRes(LevelMonsters, 45, manyMonsters),
        MakeRes(200, 255, {}),
    });
    EXPECT_EQ(CheckPatchForRom(ok), Status::Ok());
    // A fifth list of the same size no longer fits.
    Patch tooMany = ok;
    // Five lists take 5 × 16008 = 80040 bytes, more than the 76544 from 0xED2E0 to 0xFFDE0.
    tooMany.AppendRaw(MakeRes(LevelMonsters, 0, manyMonsters));
    ASSERT_TRUE(CheckPatchForRom(tooMany).failed());
    EXPECT_TRUE(CheckPatchForRom(tooMany).message().text.starts_with("Resource 8 (level monsters #0)"));

    // Two lists of 4783 monsters end exactly where the cartridge header
    // begins; one more monster would overwrite it.
    const Resource half = MakeRes(LevelMonsters, 1, Bytes(1 + 4 * 4783, 2));
    Patch exact = MakePatch({half, half});
    EXPECT_EQ(CheckPatchForRom(exact), Status::Ok());
    Bytes img = SyntheticRom();
    ApplyPatchToImage(exact, img);
    const auto header = img.begin() + 0xFFDE0;
    // The last entry's six 0xFF bytes end two bytes short of the header, where that entry's own
    // two bytes are left as they were.
    EXPECT_EQ((Bytes{header - 8, header - 2}), Bytes(6, 0xFF)); // the second terminator
    const Bytes rom = SyntheticRom();
    EXPECT_EQ((Bytes{header, img.end()}), (Bytes{rom.begin() + 0xFFDE0, rom.end()}));
    // Four more bytes add one monster to resource 2, which puts eight more bytes in the image,
    // past 0xFFDE0.
    exact.Res(2).Data.insert(exact.Res(2).Data.end(), {2, 2, 2, 2});
    exact.Res(2).Length += 4;
    EXPECT_TRUE(CheckPatchForRom(exact).failed());
}

// Gives each test a temporary directory with the path game.vb in it; both go away with the
// fixture.
class RomFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("game.vb");
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(RomFile, WritesExactlyTheAppliedImageInPlace)
{
    const Patch p = MakePatch({
        MakeRes(LevelLayout, 3, Layout(4)),
        MakeRes(LevelMonsters, 3, {1, 2, 0, 10, 11}),
        MakeRes(9, 0, {1}),
        MakeRes(StartingPosition, 3, {7, 8, 2}),
        MakeRes(IpsPatch, 0, Cat({RunRec(0x100, 300, 0x55), PlainRec(0x80000, {1, 2, 3})})),
    });
    WriteFile(path, SyntheticRom());
    // A hard link sees the change only when the file is written in place, not replaced.
    const QString link = dir.filePath("link.vb");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);

    const Result<Message> out = PatchRomFile(p, path);
    EXPECT_TRUE(out.ok());
    EXPECT_EQ(MessageToShow(out), (Message{"ROM patched successfully.", "Success!", Icon::Information}));
    EXPECT_IMAGE(ReadFile(link), Applied(p));

    // Applying again changes nothing more.
    EXPECT_TRUE(PatchRomFile(p, path).ok());
    EXPECT_IMAGE(ReadFile(path), Applied(p));
}

// The run of 0 at 0x100010 writes nothing, so only the plain record grows the file, to 0x100003 +
// 2 = 0x100005 bytes.
TEST_F(RomFile, GrowsOnlyWhereAnIpsRecordReachesAndIsThenRefused)
{
    const Patch p = MakePatch({MakeRes(IpsPatch, 0, Cat({RunRec(0x100010, 0, 1), PlainRec(0x100003, {9, 8})}))});
    WriteFile(path, SyntheticRom());
    ASSERT_TRUE(PatchRomFile(p, path).ok());
    const Bytes after = ReadFile(path);
    EXPECT_EQ(after.size(), 0x100005u);
    EXPECT_IMAGE(after, Applied(p));

    // The grown file is no longer 0x100000 bytes, so a second apply is refused and leaves it as it
    // is.
    const Result<Message> again = PatchRomFile(p, path);
    EXPECT_FALSE(again.ok());
    EXPECT_EQ(MessageToShow(again),
              (Message{"Only unpadded ROMs can be patched.", "Can't patch ROM", Icon::Information}));
    EXPECT_IMAGE(ReadFile(path), after);
}

TEST_F(RomFile, RefusesImagesThatAreNotTheGame)
{
    const Message unpadded{"Only unpadded ROMs can be patched.", "Can't patch ROM", Icon::Information};
    const Message notGame{"This is not an Ombrelane ROM.", "Can't patch ROM", Icon::Information};
    Bytes lowerCase = SyntheticRom();
    // Lowers the case of the third identification byte.
    lowerCase[0xFFDF9 + 2] = 'w';
    Bytes shortRom = SyntheticRom();
    shortRom.pop_back();
    Bytes longRom = SyntheticRom();
    longRom.push_back(0);
    struct Case {
        const char* name;
        Bytes image;
        Message message;
    };
    // Only an image of exactly 0x100000 bytes with the identification, case included, is taken.
    const std::vector<Case> cases = {
        {"0xFFFFF bytes", shortRom, unpadded},
        {"0x100001 bytes", longRom, unpadded},
        {"empty file", {}, unpadded},
        {"identification in the wrong case", lowerCase, notGame},
        {"no identification", Bytes(0x100000, 0), notGame},
    };
    const Patch p = MakePatch({MakeRes(LevelPassword, 1, {'A', 'B', 'C', 'D'})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.image);
        const Result<Message> out = PatchRomFile(p, path);
        EXPECT_FALSE(out.ok());
        EXPECT_EQ(MessageToShow(out), c.message);
        EXPECT_IMAGE(ReadFile(path), c.image);
    }
}

TEST_F(RomFile, EmptyPatchSucceedsWithoutChange)
{
    WriteFile(path, SyntheticRom());
    // Even with no resources the file is opened, and it must come back unchanged.
    EXPECT_TRUE(PatchRomFile(Patch{}, path).ok());
    EXPECT_IMAGE(ReadFile(path), SyntheticRom());
}

TEST_F(RomFile, MissingImageIsAnErrorWithTheSystemsReason)
{
    const Patch p = MakePatch({MakeRes(LevelPassword, 1, {'A', 'B', 'C', 'D'})});
    const Result<Message> missing = PatchRomFile(p, dir.filePath("nowhere.vb"));
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(MessageToShow(missing).title, "Can't patch ROM");
    EXPECT_EQ(MessageToShow(missing).icon, Icon::Error);
    // The line break separates the message from the system's reason.
    EXPECT_NE(MessageToShow(missing).text.find("\r\n"), std::string::npos)
        << "no reason given: " << MessageToShow(missing).text;
}

TEST_F(RomFile, ReadOnlyImageIsAnErrorAndStaysUnchanged)
{
    // Even a patch with nothing to write must not report success on an image
    // that cannot be opened for writing.
    const std::vector<std::pair<const char*, Patch>> cases = {
        {"a password", MakePatch({MakeRes(LevelPassword, 1, {'A', 'B', 'C', 'D'})})},
        {"no resources", Patch{}},
    };
    // A user counted under others can read and enter the directory but not create files in it, so
    // a patch run as such a user can neither open the read-only file for writing nor put a new
    // file in its place.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                      | QFileDevice::ExeOther));
    for (const auto& [name, p] : cases) {
        SCOPED_TRACE(name);
        WriteFile(path, SyntheticRom());
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        // clang before 16 cannot capture a structured binding in a lambda.
        const Patch& patch = p;
        const Result<Message> readOnly = [&] {
            // user is scoped to the lambda, so whatever it changes ends before the checks below.
            AsOrdinaryUser user;
            return PatchRomFile(patch, path);
        }();
        EXPECT_FALSE(readOnly.ok());
        EXPECT_EQ(MessageToShow(readOnly).title, "Can't patch ROM");
        EXPECT_EQ(MessageToShow(readOnly).icon, Icon::Error);
        EXPECT_NE(MessageToShow(readOnly).text.find("\r\n"), std::string::npos)
            << "no reason given: " << MessageToShow(readOnly).text;
        EXPECT_IMAGE(ReadFile(path), SyntheticRom());
        // Owner write is restored so the next case and the temporary directory's removal can
        // rewrite the file.
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
}

TEST(IpsExport, AnyIpsReaderReproducesTheAppliedImage)
{
    // An image already grown past 0x454F46, so changes there are changes
    // inside the original and not part of the growth.
    const Patch grownTo5MiB = MakePatch({MakeRes(IpsPatch, 0, RunRec(0x4FFFFF, 1, 0))});
    struct Case {
        const char* name;
        Patch before; // makes the original image from the synthetic ROM
        Patch patch;
    };
    const std::vector<Case> cases = {
        {"nothing changes", {}, {}},
        {"every kind", {},
         MakePatch({MakeRes(LevelLayout, 3, Layout(4)), MakeRes(LevelPassword, 5, {'A', 'B', 'C', 'D'}),
                    MakeRes(StartingPosition, 3, {7, 8, 2}), MakeRes(LevelTimes, 1, {1, 2, 3, 4}),
                    MakeRes(MusicSelection, 1, {5, 6}), MakeRes(LevelMonsters, 3, {1, 2, 0, 10, 11})})},
        {"a change starting at 0x454F46, which reads as EOF", grownTo5MiB,
         MakePatch({MakeRes(IpsPatch, 0, PlainRec(0x454F46, {1, 2}))})},
        {"an unchanged gap before 0x454F46", grownTo5MiB,
         MakePatch({MakeRes(IpsPatch, 0, Cat({PlainRec(0x454F30, Bytes(0x10, 1)), PlainRec(0x454F46, {2})}))})},
        {"a record boundary falling on 0x454F46", grownTo5MiB,
         MakePatch({MakeRes(IpsPatch, 0, Cat({RunRec(0x454F46 - 0xFFFF, 0xFFFF, 1), RunRec(0x454F46, 10, 2)}))})},
        {"a stretch of 150000 changed bytes", {},
         MakePatch({MakeRes(IpsPatch, 0, Cat({RunRec(0x20000, 65535, 1), RunRec(0x20000 + 65535, 65535, 2),
                                              RunRec(0x20000 + 131070, 20000, 3)}))})},
        {"growth up to the farthest byte IPS can reach", {},
         MakePatch({MakeRes(IpsPatch, 0, Cat({RunRec(0xFFFFFF, 65535, 0xEE), PlainRec(0xFFFFF0, {4})}))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes original = SyntheticRom();
        ApplyPatchToImage(c.before, original);
        Bytes patched = original;
        ApplyPatchToImage(c.patch, patched);
        // BuildIps records the differences from original to patched, and ApplyIpsFile replays them
        // on the original; the round trip must give the patched image exactly.
        const Bytes ips = BuildIps(original, patched);
        const auto rebuilt = ApplyIpsFile(original, ips);
        ASSERT_TRUE(rebuilt.has_value());
        EXPECT_IMAGE(*rebuilt, patched);
    }
    // Equal images give only the five-byte PATCH header and the three-byte EOF trailer.
    EXPECT_EQ(BuildIps(SyntheticRom(), SyntheticRom()), (Bytes{'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'}));
}

TEST_F(RomFile, ExportLeavesTheRomAloneAndKeepsTheRefusals)
{
    const QString ips = dir.filePath("out.ips");
    // The IPS record at 0x100000 grows the image, and the exported file must carry that growth
    // too.
    const Patch p = MakePatch({MakeRes(LevelLayout, 3, Layout(4)), MakeRes(IpsPatch, 0, PlainRec(0x100000, {1}))});
    WriteFile(path, SyntheticRom());
    const Result<Message> out = ExportPatchForRom(p, path, ips, PatchFormat::Ips);
    EXPECT_TRUE(out.ok()) << MessageToShow(out).text;
    // Exporting writes only the IPS file; the ROM stays as it was.
    EXPECT_IMAGE(ReadFile(path), SyntheticRom());
    const auto rebuilt = ApplyIpsFile(SyntheticRom(), ReadFile(ips));
    ASSERT_TRUE(rebuilt.has_value());
    EXPECT_IMAGE(*rebuilt, Applied(p));

    const QString refusedIps = dir.filePath("refused.ips");
    // A layout for level 46 is refused as it would be when patching, with the same warning icon,
    // and no file is written.
    const Result<Message> refused = ExportPatchForRom(MakePatch({MakeRes(LevelLayout, 46, Layout(0))}), path,
                                                      refusedIps, PatchFormat::Ips);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(MessageToShow(refused).icon, Icon::Warning);
    EXPECT_FALSE(QFile::exists(refusedIps));

    // The output must not take the place of its own source.
    const Result<Message> overRom = ExportPatchForRom(p, path, path, PatchFormat::Ips);
    EXPECT_FALSE(overRom.ok());
    EXPECT_IMAGE(ReadFile(path), SyntheticRom());
}

TEST_F(RomFile, WholePagesOfIpsRecordsAndWhatIsWrittenOverThem)
{
    // Pages that a plain record writes whole go to the file from the record;
    // later writes over part of such a page, over all of it, and a second
    // record over it must all show, on a file as in memory.
    Bytes big(0x3000), second(0x1200), page(0x1000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 13 + 5);
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<std::uint8_t>(i);
    // Resource 1 writes 0x1800 to 0x47FF. Resource 2 writes over part of that (0x2100 to 0x210F),
    // over the whole page 0x3000 to 0x3FFF, and then a plain record over 0x2F00 to 0x40FF.
    // Resource 3 writes page 0x5000 whole and two bytes into it, then page 0x6000; the last run
    // writes 0x6FFF and 0x7000, across a page edge.
    const Patch p = MakePatch({
        MakeRes(IpsPatch, 0, PlainRec(0x1800, big)),
        MakeRes(IpsPatch, 0, Cat({RunRec(0x2100, 0x10, 0xAA), RunRec(0x3000, 0x1000, 0xBB), PlainRec(0x2F00, second)})),
        MakeRes(IpsPatch, 0, Cat({PlainRec(0x5000, page), PlainRec(0x5000, {'x', 'y'}), PlainRec(0x6000, page)})),
        MakeRes(LevelPassword, 0, {'A', 'B', 'C', 'D'}),
        MakeRes(IpsPatch, 0, RunRec(0x6FFF, 2, 0xCC)),
    });
    WriteFile(path, SyntheticRom());
    ASSERT_TRUE(PatchRomFile(p, path).ok());
    EXPECT_IMAGE(ReadFile(path), Applied(p));

    // The QIODevice form of PatchRomFile must give the same image in a buffer as on a file.
    QByteArray bytes = ToQBytes(SyntheticRom());
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    ASSERT_TRUE(PatchRomFile(p, buffer).ok());
    EXPECT_IMAGE(FromQBytes(bytes), Applied(p));
}

namespace {

// A buffer that notes where each write lands.
class RecordingBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    // Half-open ranges of each stretch written, in the order written; a write that continues the
    // previous stretch extends it.
    std::vector<std::pair<std::size_t, std::size_t>> writes; // begin, end

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        const auto at = static_cast<std::size_t>(pos());
        if (!writes.empty() && writes.back().second == at)
            writes.back().second = at + static_cast<std::size_t>(len); // one stretch sent in parts
        else
            writes.push_back({at, at + static_cast<std::size_t>(len)});
        return QBuffer::writeData(data, len);
    }
};

} // namespace

TEST(RomFileWrites, OnlyTheWrittenStretchesGoBackJoinedWhenClose)
{
    // Written stretches at most 4 KiB apart go back as one; the image's end
    // cuts a record that reaches past it, whose rest grows the file first.
    using Stretches = std::vector<std::pair<std::size_t, std::size_t>>;
    struct Case {
        const char* name;
        Bytes records;
        Stretches expected;
    };
    // Stretches from end on lie past the image.
    const std::size_t end = RomSize;
    // In the 4096 case, the stretch ending at 1 and the one starting at 4097 are 4096 bytes apart
    // and are joined; at 4097 apart they stay two. Overlapping records are joined into one and
    // sent in offset order. A record past the end writes its 2 outside bytes first, growing the
    // file, then the 2 inside it.
    const std::vector<Case> cases = {
        {"one byte", PlainRec(100, {1}), {{100, 101}}},
        {"across a 64-byte boundary", PlainRec(62, {1, 2, 3, 4}), {{62, 66}}},
        {"a run over many words", RunRec(0x1003, 0x3001, 7), {{0x1003, 0x4004}}},
        {"4096 bytes apart: joined", Cat({PlainRec(0, {1}), PlainRec(4097, {2})}), {{0, 4098}}},
        {"4097 bytes apart: two", Cat({PlainRec(0, {1}), PlainRec(4098, {2})}), {{0, 1}, {4098, 4099}}},
        {"out of order, overlapping", Cat({PlainRec(0x9000, {1, 2, 3}), PlainRec(0x2000, {4}), PlainRec(0x8FFF, {5, 6})}),
         {{0x2000, 0x2001}, {0x8FFF, 0x9003}}},
        {"the last byte", PlainRec(std::uint32_t(end - 1), {9}), {{end - 1, end}}},
        {"past the end", PlainRec(std::uint32_t(end - 2), {1, 2, 3, 4}), {{end, end + 2}, {end - 2, end}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Patch p = MakePatch({MakeRes(IpsPatch, 0, c.records)});
        QByteArray bytes = ToQBytes(SyntheticRom());
        RecordingBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
        ASSERT_TRUE(PatchRomFile(p, buffer).ok());
        EXPECT_EQ(buffer.writes, c.expected);
        EXPECT_IMAGE(FromQBytes(bytes), Applied(p));
    }
}
