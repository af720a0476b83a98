/*
 * Drives the extract and diff commands of korvane-cli on the fixture's copy of the game image,
 * then reads back what they wrote with LoadPatchFile and compares it with ReadLevel. extract turns
 * the levels named on its command line into a patch of six resources per level. diff turns the
 * differences between an original and a modified image into level resources, and puts changes
 * outside the levels into an IPS resource. Each diff is proven by applying it to a copy of the
 * original and comparing the bytes. Each refusal must leave no output file and the image
 * unchanged.
 */
#include "document/patchfile.h"
#include "rom/levelreader.h"
#include "support/clifixture.h"
#include "support/clitest.h"
#include "support/leveltest.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Loads the patch at path. A failed load fails the test, but whatever patch LoadPatchFile returned
// is still handed back.
Patch Loaded(const QString& path)
{
    LoadedPatch r = LoadPatchFile(path);
    EXPECT_TRUE(r.status.ok());
    return r.patch;
}

class CliLevels : public CliFixture {
protected:
    CliLevels() : CliFixture(GameRom()) {}
    void SetUp() override
    {
        CliFixture::SetUp();
        // out lies in the fixture's folder; the tests check that it is absent after every refusal.
        out = dir.filePath("out.orl");
    }
    QString out;
};

} // namespace

TEST_F(CliLevels, ExtractWritesTheSixResourcesOfEachLevelInTheOrderGiven)
{
    // Level 3 is given twice: 4 levels at 6 resources each make 24, and the duplicate is kept, not
    // merged.
    const CliRun r = Cli({"extract", rom, out, "3", "0", "45", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Patch written: 4 levels, 24 resources.\n");
    EXPECT_EQ(r.err, "");
    std::vector<Resource> expected;
    // ReadLevel appends each level's six resources in the order given, building what extract
    // should have written.
    for (int level : {3, 0, 45, 3})
        ASSERT_EQ(ReadLevel(GameRom(), level, expected), Status::Ok());
    const Patch p = Loaded(out);
    EXPECT_EQ(p.Resources(), expected);
    // extract writes no description.
    EXPECT_TRUE(p.Description.empty());
}

TEST_F(CliLevels, ExtractRefusesWithoutWritingAnything)
{
    Bytes broken = GameRom();
    PutLong(broken, 0x42450 + 4 * 5, 0x08000000);
    const QString brokenRom = FileIn("broken.vb", broken);
    Bytes padded = GameRom();
    padded.push_back(0);
    const QString paddedRom = FileIn("padded.vb", padded);
    QStringList fortyThree;
    // The numbers 0 to 42 are all valid levels, so only their count is refused: 42 levels need 252
    // resources, 43 would need 258, past the limit of 255.
    for (int k = 0; k < 43; ++k)
        fortyThree << QString::number(k % 46);

    struct Case {
        const char* name;
        QStringList args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"43 levels", QStringList{rom, out} + fortyThree,
         "Can't extract levels: A patch holds at most 255 resources, so at most 42 levels; 43 were given."},
        {"padded ROM", {paddedRom, out, "1"},
         "Can't read ROM: " + paddedRom.toStdString() + ": Only unpadded ROMs can be read.\n"},
        {"missing ROM", {dir.filePath("none.vb"), out, "1"},
         "Can't read ROM: " + dir.filePath("none.vb").toStdString() + ": The ROM file could not be opened."},
        {"a FIFO or device", {"/dev/zero", out, "1"},
         "Can't read ROM: /dev/zero: The ROM file could not be opened.\n"
         "It is not an ordinary file (a device, a pipe or a socket).\n"},
        {"a level that cannot be read", {brokenRom, out, "4", "5"},
         "Can't read level: Level 5 cannot be read from the ROM: its monster list pointer 0x08000000"},
        {"the patch over the ROM", {rom, rom, "1"}, "Can't extract levels: The patch would replace the ROM image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = Cli(QStringList{"extract"} + c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        // Only the start of each message is fixed; some messages go on after it.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
        // In the last case the output is rom itself, which is checked below to be unchanged.
        EXPECT_FALSE(QFile::exists(out));
    }
    EXPECT_EQ(ReadFile(rom), GameRom());
    // extract with no level numbers is a usage error.
    EXPECT_EQ(Cli({"extract", rom, out}).exitCode, 2);
}

TEST_F(CliLevels, DiffAppliedWithApplyGivesTheModifiedImage)
{
    Bytes modified = GameRom();
    modified[0xD5268 + 576 * 20 + 7] = 0x33; // a layout cell
    modified[0x415C0 + 4 * 2] = 'Z';          // a password letter
    modified[0x1234] ^= 0x80;                 // code
    modified[0xFFFFF] ^= 0x80;                // the last byte
    const QString modifiedRom = FileIn("modified.vb", modified);
    const QString copy = FileIn("copy.vb", GameRom());

    const CliRun r = Cli({"diff", rom, modifiedRom, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The password and layout changes become level resources, and both changes outside the levels
    // share one IPS resource, making 3.
    EXPECT_EQ(r.out, "Patch made: 3 resources.\n");
    const Patch p = Loaded(out);
    ASSERT_EQ(p.ResourceCount(), 3);
    // Resources come in the order password, layout, IPS, numbered from 1.
    EXPECT_EQ(p.ResourceLabel(1), "level password #2");
    EXPECT_EQ(p.ResourceLabel(2), "level layout #20");
    EXPECT_EQ(p.Res(3).Kind, IpsPatch);

    // Applying the patch to an unchanged copy gives back the modified image byte for byte,
    // including its last byte.
    EXPECT_EQ(Cli({"apply", out, copy}).exitCode, 0);
    EXPECT_TRUE(ReadFile(copy) == modified);

    Bytes oneByte = GameRom();
    oneByte[0x1234] ^= 0x80;
    const CliRun one = Cli({"diff", rom, FileIn("one.vb", oneByte), dir.filePath("one.orl")});
    // A count of one is worded in the singular.
    EXPECT_EQ(one.out, "Patch made: 1 resource.\n");

    // A modified image grown past 1 MiB, named or on standard input: the
    // patched copy grows to exactly its length.
    Bytes grown = modified;
    // The image grows to 0x180000 bytes, 1.5 MiB. Its last byte stays 0, so the patch must carry
    // the length itself and cannot end at the last byte that differs.
    grown.resize(0x180000, 0);
    grown[0x100000] = 1;
    grown[0x17FFFE] = 2;
    const QString grownRom = FileIn("grown.vb", grown);
    for (const QString& given : {grownRom, QStringLiteral("-")}) {
        SCOPED_TRACE(given.toStdString());
        const QString orl = dir.filePath("grown.orl"), applied = dir.filePath("applied.vb");
        // Only the "-" run sends the grown image on standard input; the run with a named file gets
        // empty input.
        const QByteArray input = given == "-"
                                     ? QByteArray(reinterpret_cast<const char*>(grown.data()), qsizetype(grown.size()))
                                     : QByteArray();
        const CliRun g = Cli({"diff", rom, given, orl}, {}, input);
        ASSERT_EQ(g.exitCode, 0) << g.err;
        // -o writes the patched image to applied and leaves rom as it was for the next run.
        ASSERT_EQ(Cli({"apply", orl, rom, "-o", applied}).exitCode, 0);
        EXPECT_TRUE(ReadFile(applied) == grown);
        // Removed so that the next run's comparison cannot pass on this run's file.
        QFile::remove(applied);
    }
}

TEST_F(CliLevels, DiffOfIdenticalImagesAndRefusals)
{
    const QString twin = FileIn("twin.vb", GameRom());
    const CliRun same = Cli({"diff", rom, twin, out});
    // Identical images still give status 0 and a written patch with no resources.
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_EQ(same.out, "The two images are identical; the patch is empty.\n");
    EXPECT_EQ(Loaded(out).ResourceCount(), 0);
    // Removed so that the refusals below can check that out is never made.
    QFile::remove(out);

    Bytes foreign = GameRom();
    // One byte changed at 0xFFDFA is enough to have the image refused as foreign, on either side
    // of the diff.
    foreign[0xFFDFA] = 'k';
    const QString foreignRom = FileIn("foreign.vb", foreign);
    Bytes shorter = GameRom();
    // One byte short: 1048575 bytes instead of 1048576.
    shorter.pop_back();
    const QString small = FileIn("small.vb", shorter);
    struct Case {
        const char* name;
        QStringList args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"foreign original",
         {foreignRom, rom, out},
         "Can't read ROM: " + foreignRom.toStdString() + ": This is not an Ombrelane ROM.\n"},
        {"foreign modified",
         {rom, foreignRom, out},
         "Can't read ROM: " + foreignRom.toStdString() + ": This is not an Ombrelane ROM.\n"},
        {"the patch over an image", {rom, twin, twin}, "Can't make patch: The patch would replace the ROM image"},
        {"a modified image smaller than the original",
         {rom, small, out},
         "Can't read ROM: " + small.toStdString()
             + ": The modified image is smaller than the original (1048575 bytes, not 1048576); a patch can make an "
               "image longer, never shorter. Nothing was written.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = Cli(QStringList{"diff"} + c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
        EXPECT_FALSE(QFile::exists(out));
    }
    // The twin, which is also the output path in one case, is unchanged.
    EXPECT_TRUE(ReadFile(twin) == GameRom());
    // diff with only two names is a usage error.
    EXPECT_EQ(Cli({"diff", rom, out}).exitCode, 2);
}

TEST_F(CliLevels, TheListGuardTellsACommandLineUserHowToKeepTheLevel)
{
    // Level 0's list is the first in the area; a list for level 10 goes there.
    const QString orl = dir.filePath("p.orl");
    // The patch is saved directly with SavePatchFile instead of through the fixture's SavePatch.
    ASSERT_EQ(SavePatchFile(MakePatch({MakeRes(LevelMonsters, 10, {1, 0, 0, 1, 1})}), orl), Status::Ok());
    const CliRun r = Cli({"apply", orl, rom});
    EXPECT_EQ(r.exitCode, 1);
    // The refusal ends with advice that names korvane-cli extract, and the Add Levels wording does
    // not appear.
    EXPECT_NE(r.err.find("monsters from the ROM with korvane-cli extract to keep them."), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Add Levels"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadFile(rom) == GameRom());
}

TEST_F(CliLevels, DiffNeverNeedsMoreResourcesThanAPatchHolds)
{
    // Every kind of every level (276 level resources), and an image unrelated
    // to the original but for its identification.
    Bytes everything = GameRom();
    // One bit is flipped in each of six places per level, which is more than the 255 resources a
    // patch holds. diff must place the rest elsewhere, and the patch must still apply back
    // exactly.
    for (std::size_t i = 0; i < 46; ++i) {
        for (std::size_t at : {0xD5268 + 576 * i, 0x415C0 + 4 * i, 0xD51B0 + 2 * i, 0xDBCE0 + 6 * i,
                               0xDBCE0 + 6 * i + 4, 0x41B1C + 2 * i})
            everything[at] ^= 1;
    }
    Bytes unrelated = GameRom();
    std::uint32_t x = 12345;
    // A linear congruential sequence fills every byte before 0xFFDE0 with bits 16 to 23 of its
    // state; the bytes from 0xFFDE0 on keep their original values.
    for (std::size_t at = 0; at < 0xFFDE0; ++at) {
        x = x * 1103515245 + 12345;
        unrelated[at] = static_cast<std::uint8_t>(x >> 16);
    }
    for (const Bytes& modified : {everything, unrelated}) {
        const QString modifiedRom = FileIn("modified.vb", modified), copy = FileIn("copy.vb", GameRom());
        const CliRun r = Cli({"diff", rom, modifiedRom, out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Patch p = Loaded(out);
        EXPECT_LE(p.ResourceCount(), 255);
        // The success line gives the count that the loaded patch holds.
        EXPECT_EQ(r.out, "Patch made: " + std::to_string(p.ResourceCount()) + " resources.\n");
        EXPECT_EQ(Cli({"apply", out, copy}).exitCode, 0);
        EXPECT_TRUE(ReadFile(copy) == modified);
    }
    // The levels that fit are still level resources.
    EXPECT_EQ(Cli({"diff", rom, FileIn("modified.vb", everything), out}).exitCode, 0);
    EXPECT_EQ(Loaded(out).Res(1).Kind, LevelLayout);
}
