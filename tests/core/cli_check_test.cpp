// korvane-cli check and check-rom, run as whole processes: what they print,
// and the exit statuses a script tells "clean", "findings" and "unreadable"
// apart by.
#include "document/patchfile.h"
#include "rom/levelcheck.h"
#include "rom/rompatcher.h"
#include "support/clifixture.h"
#include "support/clitest.h"
#include "support/leveltest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the text the CLI prints for findings: one FindingLine per finding, each ending in a line
// break.
std::string Printed(const std::vector<LevelFinding>& findings)
{
    std::string out;
    for (const LevelFinding& f : findings)
        out += FindingLine(f) + "\n";
    return out;
}

class CliCheck : public CliFixture {
protected:
    // The fixture starts from GameRom; SetUp then overwrites its rom file with the patched image.
    CliCheck() : CliFixture(GameRom()) {}
    void SetUp() override
    {
        CliFixture::SetUp();
        // Level 4 of the image: every cell a wall, with GameRom's four
        // monsters in them.
        image = GameRom();
        // The image is patched in memory and written over the fixture's ROM file, so every run
        // that reads rom sees level 4 walled.
        ASSERT_TRUE(PatchImage(MakePatch({MakeRes(LevelLayout, 4, Bytes(LayoutCells, 1))}), image).ok());
        WriteFile(rom, image);

        Bytes open(LayoutCells, 0);
        // Index 575, the last cell, gets value 4. walled differs from open only in cell 0.
        open[23 + 24 * 23] = 4;
        Bytes walled = open;
        walled[0] = 1;
        // Findings on levels 9 and 2, given out of order, and a level 5 that
        // is clean; level 4 has only a start, which says nothing without its
        // layout and monsters: over the image it is in a wall.
        faulty = MakePatch({
            MakeRes(LevelLayout, 9, walled),
            MakeRes(StartingPosition, 9, {0, 0, 2}),
            MakeRes(LevelMonsters, 9, {2, 0, 0, 3, 3, 1, 0, 3, 3}),
            MakeRes(LevelLayout, 2, Bytes(LayoutCells, 0)),
            MakeRes(LevelLayout, 5, open),
            MakeRes(StartingPosition, 5, {1, 1, 1}),
            MakeRes(StartingPosition, 4, {4, 3, 2}),
        });
        // Both patches are saved as files in the fixture's folder for the CLI to read.
        patch = SavePatch("faulty.orl", faulty);
        clean = SavePatch("clean.orl", MakePatch({MakeRes(LevelLayout, 5, open), MakeRes(StartingPosition, 5, {1, 1, 1})}));
    }

    Bytes image;
    Patch faulty;
    QString patch, clean;
};

} // namespace

TEST_F(CliCheck, PrintsTheFindingsSortedAndExitsByWhetherThereWereAny)
{
    // The same patch bytes, passed on standard input for the "-" case.
    const QByteArray patchBytes = ToQBytes(ReadFile(patch));
    // Without an image, level 4 has only a starting position and gets no finding. The lines come
    // sorted by level although the patch gives level 9 first.
    const std::string withoutImage = "level 2: the layout has no exit\n"
                                     "level 9, 0, 0: the starting position is in a wall\n"
                                     "level 9, 3, 3: two or more monsters share this cell\n";
    // Over the image, level 4 is the image's walled layout and monsters, and
    // the lists of levels 9 and 4 would go over those of levels 0 and 1,
    // which apply refuses: that comes first.
    const std::string overImage = "The monster lists of this patch, from Resource 3 (level monsters #9) on, would be "
                                  "placed over the monster lists of levels 0 and 1, which this patch has no level "
                                  "monsters resources for. Add those levels' monsters from the ROM with korvane-cli "
                                  "extract to keep them.\n"
                                  + Printed(CheckPatch(faulty, image));
    // Guards the expected text: level 4's findings must come from the image's walled layout and
    // monsters.
    ASSERT_NE(overImage.find("level 4, 4, 0: a monster is in a wall\n"), std::string::npos) << overImage;
    ASSERT_NE(overImage.find("level 4: the layout has no exit\n"), std::string::npos) << overImage;

    struct Case {
        const char* name;
        QStringList args;
        QByteArray input;
        int exit;
        std::string out;
    };
    // Exit 1 when findings are printed and 0 when there are none. "-" in place of a file name
    // reads that file from standard input.
    const std::vector<Case> cases = {
        {"patch alone", {"check", patch}, {}, 1, withoutImage},
        {"patch from standard input", {"check", "-"}, patchBytes, 1, withoutImage},
        {"clean patch", {"check", clean}, {}, 0, ""},
        {"over an image", {"check", patch, rom}, {}, 1, overImage},
        {"image from standard input", {"check", patch, "-"}, ToQBytes(image), 1, overImage},
        {"image's levels", {"check-rom", rom, "9", "4", "4"}, {}, 1, Printed(CheckRom(image, {4, 9}))},
        {"image's 46 levels", {"check-rom", rom}, {}, 1, Printed(CheckRom(image, [] {
                                                               std::vector<int> all;
                                                               for (int l = 0; l < LevelCount; ++l)
                                                                   all.push_back(l);
                                                               return all;
                                                           }()))},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args, {}, c.input);
        EXPECT_EQ(r.exitCode, c.exit) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        // A run that reads its files prints nothing on standard error.
        EXPECT_EQ(r.err, "") << c.name;
    }
    // Every level of GameRom has its monsters in the synthetic walls, so the
    // full run has findings on many levels, level 0 first.
    const CliRun all = Cli({"check-rom", rom});
    // rfind with position 0 matches only at the start, so this tests that the output begins with
    // level 0.
    EXPECT_EQ(all.out.rfind("level 0", 0), 0u) << all.out;
}

TEST_F(CliCheck, WrongUsageAndUnreadableFilesPrintNothingOnStandardOutput)
{
    const QString missing = dir.filePath("missing.orl");
    // One byte past the image's length is enough for it to be refused as padded.
    Bytes padded = image;
    padded.push_back(0);
    const QString paddedRom = dir.filePath("padded.vb");
    WriteFile(paddedRom, padded);
    Bytes other = image;
    // Changing this one byte is enough for the image to be refused as another game.
    other[0xFFDF9] = 'X';
    const QString otherRom = dir.filePath("other.vb");
    WriteFile(otherRom, other);
    const QString folder = dir.path();

    struct Case {
        const char* name;
        QStringList args;
        int exit;
        std::string errStart; // "" when only the status matters
    };
    // Exit 2 for wrong usage, checked before any file is opened, so a bad level with a missing
    // image still gives 2. Exit 3 for a file that cannot be read.
    const std::vector<Case> cases = {
        {"no patch", {"check"}, 2, "korvane-cli: wrong number of arguments\nUsage: korvane-cli check"},
        {"three names", {"check", patch, rom, rom}, 2, "korvane-cli: wrong number of arguments\nUsage: korvane-cli check"},
        {"both from standard input", {"check", "-", "-"}, 2, "korvane-cli: standard input ('-') can be only one"},
        {"no image", {"check-rom"}, 2, "korvane-cli: wrong number of arguments\nUsage: korvane-cli check"},
        {"level 46", {"check-rom", rom, "4", "46"}, 2, "korvane-cli: '46' is not a level number"},
        {"negative level", {"check-rom", rom, "-1"}, 2, "korvane-cli: '-1' is not a level number"},
        {"not a number", {"check-rom", rom, "4x"}, 2, "korvane-cli: '4x' is not a level number"},
        {"empty level", {"check-rom", rom, ""}, 2, "korvane-cli: '' is not a level number"},
        {"level checked before the image is read", {"check-rom", missing, "46"}, 2, ""},
        {"missing patch", {"check", missing}, 3, "Can't open file: "},
        {"folder as patch", {"check", folder}, 3, ""},
        {"padded image", {"check", patch, paddedRom}, 3,
         "Can't read ROM: " + paddedRom.toStdString() + ": Only unpadded ROMs can be read."},
        {"another game", {"check", patch, otherRom}, 3,
         "Can't read ROM: " + otherRom.toStdString() + ": This is not an Ombrelane ROM."},
        {"missing image", {"check-rom", missing}, 3, "Can't read ROM: " + missing.toStdString() + ": "},
        {"unknown option", {"check", "--bogus", patch}, 2, "korvane-cli: unknown option '--bogus'\nUsage: korvane-cli check"},
        {"folder as image", {"check-rom", folder, "4"}, 3, ""},
    };
    // Every failure prints nothing on standard output and something on standard error beginning
    // with errStart. An empty errStart matches any text.
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_FALSE(r.err.empty()) << c.name;
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << c.name << "\n" << r.err;
    }
}

TEST_F(CliCheck, HelpGivesTheExitStatuses)
{
    // Each command's help exits 0, starts with its usage line, and lists all four exit statuses.
    for (const char* command : {"check", "check-rom"}) {
        const CliRun r = Cli({command, "--help"});
        EXPECT_EQ(r.exitCode, 0) << command;
        EXPECT_EQ(r.out.rfind(std::string("Usage: korvane-cli ") + command + " ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("Exit status: 0 no findings, 1 findings printed, 2 wrong usage, 3 "), std::string::npos)
            << r.out;
    }
    const CliRun overview = Cli({"--help"});
    EXPECT_NE(overview.out.find("korvane-cli check PATCH.orl [ROM.vb]"), std::string::npos);
    EXPECT_NE(overview.out.find("korvane-cli check-rom ROM.vb [LEVEL...]"), std::string::npos);
}
