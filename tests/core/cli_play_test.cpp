// korvane-cli apply -o OUT --play-level N [--start X,Y]: the test copy the
// editor's Test-play This Level and Test-play from Here give the emulator.
#include "rom/playcopy.h"
#include "support/clifixture.h"
#include "support/clitest.h"
#include "support/leveltest.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Saves a patch with a layout and a starting position for level 9 next to the fixture's
// GameRom(0xF0000) image, and names out.vb in the scratch folder as the output. The patch is kept
// as a member so each test can build the expected copy itself.
class CliPlay : public CliFixture {
protected:
    CliPlay() : CliFixture(GameRom(0xF0000)) {}
    void SetUp() override
    {
        CliFixture::SetUp();
        patch = MakePatch({MakeRes(LevelLayout, 9, Bytes(LayoutCells, 2)), MakeRes(StartingPosition, 9, {4, 4, 2})});
        orl = SavePatch("p.orl", patch);
        out = dir.filePath("out.vb");
    }
    Patch patch;
    QString orl, out;
};

} // namespace

TEST_F(CliPlay, WritesTheCopyTheEditorPlays)
{
    struct Case {
        QStringList options;
        PlayFrom play;
    };
    // Without --start the cell is left empty, and --start may come before --play-level. Level 40
    // has no resources in this patch and is still accepted. Worked example: "20,3" becomes
    // PlayFrom::Cell{20, 3}.
    for (const Case& c : {Case{{"--play-level", "9"}, {9, {}}}, Case{{"--play-level", "9", "--start", "20,3"}, {9, PlayFrom::Cell{20, 3}}},
                          Case{{"--start", "0,23", "--play-level", "40"}, {40, PlayFrom::Cell{0, 23}}}}) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const CliRun r = Cli(QStringList{"apply", orl, rom, "-o", out} + c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "ROM patched successfully.\n");
        Bytes expected = GameRom(0xF0000);
        // MakePlayCopy on a fresh image gives the bytes the tool must write to out, while the rom
        // file itself must stay as it was.
        ASSERT_TRUE(MakePlayCopy(patch, expected, c.play).ok());
        EXPECT_EQ(ReadFile(out), expected);
        EXPECT_EQ(ReadFile(rom), GameRom(0xF0000));
    }
}

TEST_F(CliPlay, RefusesWhatItCannotPlay)
{
    struct Case {
        QStringList args;
        int exitCode;
        std::string says;
    };
    // All six are usage errors with status 2. Level 46 is past the last level, and 24,1 is off a
    // grid 24 cells wide. A lone 5 has no Y, --start needs --play-level, and a play copy needs -o.
    const Case cases[] = {
        {{"apply", orl, rom, "-o", out, "--play-level", "46"}, 2, "'46' is not a level number"},
        {{"apply", orl, rom, "-o", out, "--play-level", "x"}, 2, "'x' is not a level number"},
        {{"apply", orl, rom, "-o", out, "--play-level", "3", "--start", "24,1"}, 2, "--start takes a cell as X,Y"},
        {{"apply", orl, rom, "-o", out, "--play-level", "3", "--start", "5"}, 2, "--start takes a cell as X,Y"},
        {{"apply", orl, rom, "-o", out, "--start", "5,5"}, 2, "--start goes with --play-level N"},
        {{"apply", orl, rom, "--play-level", "3"}, 2, "give -o OUT.vb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_EQ(ReadFile(rom), GameRom(0xF0000));
    }

    // An image whose lists cannot be read gives no level 3 to play.
    const QString unreadable = FileIn("unreadable.vb", Rom());
    // These arguments are well formed, so the failure has status 1 rather than the usage status 2,
    // and still no output file appears.
    const CliRun r = Cli({"apply", orl, unreadable, "-o", out, "--play-level", "3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Level 3 cannot be read from the ROM"), std::string::npos) << r.err;
    EXPECT_FALSE(QFileInfo::exists(out));
}
