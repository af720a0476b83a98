/*
 * Tests the command-line apply and export commands and the PatchRomCopy and ExportPatchForRom
 * calls behind them. The fixture writes a synthetic ROM and a saved patch into a temporary folder,
 * then patches an in-memory copy of the clean image to get the expected result. Each test runs the
 * CLI through Cli or calls the library directly, then compares files on disk with that
 * expectation. Across all tests the source ROM and patch must stay byte-identical, and every
 * refusal must leave no output or temporary file behind.
 */
#include "document/patchfile.h"
#include "rom/romcopy.h"
#include "rom/rompatcher.h"
#include "support/clitest.h"
#include "support/romtest.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a two-resource patch: a LevelLayout resource with Index 2, changed by set(30, 3),
// followed by a LevelPassword resource left as AddResource made it.
Patch LevelPatch()
{
    Patch p;
    const int n = p.AddResource(LevelLayout);
    p.Res(n).Index = 2;
    p.Res(n).set(30, 3);
    p.AddResource(LevelPassword);
    return p;
}

class RomCopyTest : public ::testing::Test {
protected:
    // Runs after the members are initialised, so clean and patch already exist. The ROM and patch
    // file are written first. The expected image is then the library's own in-memory result, so
    // CLI output is checked against PatchImage rather than against hand-written bytes. Any failed
    // ASSERT here stops the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        rom = dir.filePath("game.vb");
        WriteFile(rom, clean);
        patchPath = dir.filePath("level.orl");
        ASSERT_EQ(SavePatchFile(patch, patchPath), Status::Ok());
        expected = clean;
        ASSERT_TRUE(PatchImage(patch, expected).ok());
    }
    QString Path(const char* name) const { return dir.filePath(name); }

    // Declared first, so the temporary folder exists before the path members are filled in SetUp;
    // it is removed with everything in it when the fixture ends.
    QTemporaryDir dir;
    const Bytes clean = SyntheticRom();
    Patch patch = LevelPatch();
    QString rom, patchPath;
    Bytes expected;
};

} // namespace

TEST_F(RomCopyTest, ApplyToCopyLeavesTheRomAsItWas)
{
    for (const QStringList& option : {QStringList{"-o", Path("a.vb")}, QStringList{"--output", Path("b.vb")},
                                      QStringList{"--output=" + Path("c.vb")}}) {
        SCOPED_TRACE(option.join(' ').toStdString());
        const CliRun r = Cli(QStringList{"apply", patchPath, rom} + option);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "ROM patched successfully.\n");
        // A two-item option holds the path as its second item. The joined form drops the nine
        // characters of "--output=", so "--output=/t/c.vb" gives "/t/c.vb".
        const QString out = option.size() == 2 ? option[1] : option[0].mid(9);
        EXPECT_EQ(ReadFile(out), expected);
        EXPECT_EQ(ReadFile(rom), clean);
    }
    // The option may come first too.
    const CliRun r = Cli({"apply", "-o", Path("d.vb"), patchPath, rom});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("d.vb")), expected);
}

TEST_F(RomCopyTest, RefusalsWriteNothing)
{
    Bytes other = clean;
    // One changed byte is enough for the clean image to be refused as not the expected game, as
    // the first case's message shows.
    other[0xFFDF9] = 'x';
    WriteFile(Path("other.vb"), other);
    // One byte short of the 1 MiB synthetic image, which is refused with the unpadded-ROM message.
    WriteFile(Path("short.vb"), Bytes(0xFFFFF, 0));
    // A named pipe serves twice: as a ROM that is not an ordinary file, and as an output that
    // nothing reads from. Both must fail with their own message.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo.vb")).constData(), 0600), 0);
    QDir(dir.path()).mkdir("folder.vb");

    struct Case {
        QString rom, out;
        std::string message;
    };
    const std::vector<Case> cases = {
        {Path("other.vb"), Path("o1.vb"), "Can't patch ROM: This is not an Ombrelane ROM."},
        {Path("short.vb"), Path("o2.vb"), "Can't patch ROM: Only unpadded ROMs can be patched."},
        {Path("missing.vb"), Path("o3.vb"), "Can't patch ROM: The ROM file could not be opened."},
        {Path("fifo.vb"), Path("o4.vb"),
         "Can't patch ROM: The ROM file could not be opened.\n"
         "It is not an ordinary file (a device, a pipe or a socket)."},
        {Path("folder.vb"), Path("o5.vb"), "The ROM file could not be opened.\nIt is a folder, not a file."},
        {rom, rom, "The patched copy would replace the ROM it is made from."},
        {rom, patchPath, "The patched copy would replace the patch it is made from."},
        {rom, Path("fifo.vb"), "The patched copy could not be written.\nIt is a pipe that nothing reads from."},
        {rom, Path("nowhere/out.vb"), "The patched copy could not be written."},
    };
    const Bytes patchBytes = ReadFile(patchPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun r = Cli({"apply", patchPath, c.rom, "-o", c.out});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The ROM, the patch file and the pipe exist before the run, so only the other outputs can
        // be checked for absence.
        if (c.out != rom && c.out != patchPath && c.out != Path("fifo.vb")) {
            EXPECT_FALSE(QFileInfo::exists(c.out));
        }
    }
    // All nine refusals must leave both inputs unchanged. The entry count below is six: game.vb,
    // level.orl, other.vb, short.vb, fifo.vb and folder.vb.
    EXPECT_EQ(ReadFile(rom), clean);
    EXPECT_EQ(ReadFile(patchPath), patchBytes);
    // Nothing but the files made above, no temporary left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot).size(), 6);
}

TEST_F(RomCopyTest, HardLinkToTheRomIsTheRom)
{
    // A hard link is a second name for the same file, so a check that compares only path strings
    // would let the copy overwrite the ROM. The call must fail and the ROM must stay clean.
    ASSERT_EQ(::link(QFile::encodeName(rom).constData(), QFile::encodeName(Path("alias.vb")).constData()), 0);
    const Result<Message> outcome = PatchRomCopy(patch, rom, Path("alias.vb"), patchPath);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(ReadFile(rom), clean);
}

TEST_F(RomCopyTest, ExportsOfNoChangeWarnAndWriteNothing)
{
    WriteFile(Path("patched.vb"), expected);
    for (const char* command : {"export-ips", "export-bps"}) {
        SCOPED_TRACE(command);
        const QString out = Path("nothing.out");
        const CliRun r = Cli({command, patchPath, Path("patched.vb"), out});
        EXPECT_EQ(r.exitCode, 1);
        // rfind with a start of 0 matches only at position 0, so this checks that the error begins
        // with the warning.
        EXPECT_EQ(r.err.rfind("Nothing to export: The patch changes nothing in this ROM", 0), 0u) << r.err;
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    // The same patch on the clean ROM does export.
    const CliRun r = Cli({"export-bps", patchPath, rom, Path("level.bps")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "BPS file written.\n");
    // An export whose output is the ROM itself is refused with a message and writes nothing.
    EXPECT_EQ(MessageToShow(ExportPatchForRom(patch, rom, rom, PatchFormat::Bps)).text,
              "The BPS file would replace the ROM it is made from. Nothing was written.");
    EXPECT_EQ(ReadFile(rom), clean);
}

TEST_F(RomCopyTest, ExportsRefuseToReplaceThePatchTheyAreMadeFrom)
{
    const Bytes patchBytes = ReadFile(patchPath);
    // The same file under another spelling is the same file.
    const QString again = QFileInfo(patchPath).dir().filePath("./" + QFileInfo(patchPath).fileName());
    for (const char* command : {"export-ips", "export-bps"}) {
        SCOPED_TRACE(command);
        const CliRun r = Cli({command, patchPath, rom, again});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("file would replace the patch it is made from. Nothing was written."), std::string::npos)
            << r.err;
        EXPECT_EQ(ReadFile(patchPath), patchBytes);
    }
}

TEST_F(RomCopyTest, ExportIpsMatchesApply)
{
    const QString out = Path("level.ips");
    const Result<Message> outcome = ExportPatchForRom(patch, rom, out, PatchFormat::Ips);
    ASSERT_TRUE(outcome.ok()) << MessageToShow(outcome).text;
    EXPECT_EQ(MessageToShow(outcome).text, "IPS file written.");
    EXPECT_EQ(ApplyIpsFile(clean, ReadFile(out)), expected);
}

TEST_F(RomCopyTest, CommandsAnswerHelpAndWrongUsage)
{
    // Each command's help is its own, wherever the option stands.
    for (const QStringList& args : std::vector<QStringList>{{"info", "--help"},
                                                            {"apply", "-h"},
                                                            {"export-ips", patchPath, "-h"},
                                                            {"export-bps", "--help"},
                                                            {"render", "--help"},
                                                            {"render-rom", "--help"},
                                                            {"extract", rom, "--help"},
                                                            {"diff", "--help"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun r = Cli(args);
        EXPECT_EQ(r.exitCode, 0);
        // Each help text must start with its own command's usage line. The absence of the general
        // "--version" line shows it is not the program-wide help.
        EXPECT_EQ(r.out.rfind("Usage: korvane-cli " + args[0].toStdString() + " ", 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("korvane-cli --version"), std::string::npos) << r.out;
    }
    struct Case {
        QStringList args;
        std::string err;
    };
    // Usage mistakes exit with 2, unlike the refusals above, which exit with 1, and none of them
    // may touch the ROM.
    for (const Case& c : std::vector<Case>{
             {{"apply", patchPath, rom, "-o"}, "option '-o' needs a value"},
             {{"apply", patchPath, "-o", Path("x.vb")}, "wrong number of arguments"},
             {{"apply", patchPath, rom, "--output="}, "the output name is empty"},
             {{"export-bps", patchPath, rom}, "wrong number of arguments"},
         }) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(rom), clean);
}

TEST_F(RomCopyTest, FullDiskLeavesNoHalfFile)
{
    // A file system far too small for a 1 MiB image; mounting one needs root.
    const QString small = Path("small");
    ASSERT_TRUE(QDir().mkpath(small));
    const QByteArray target = QFile::encodeName(small);
    // A 64 KiB tmpfs cannot hold the 1 MiB copy, so the write runs out of space partway through.
    // The mount needs root, and the test is skipped when it fails.
    const QString mount = "mount -t tmpfs -o size=64k tmpfs '" + small + "' 2>/dev/null";
    if (std::system(mount.toLocal8Bit().constData()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    const Result<Message> outcome = PatchRomCopy(patch, rom, small + "/copy.vb", patchPath);
    // Listed before unmounting, since afterwards the folder no longer shows what the small file
    // system held. Hidden is included so a dot-named temporary would also be caught.
    const QStringList left = QDir(small).entryList(QDir::Files | QDir::Hidden | QDir::System);
    std::system(("umount '" + small + "'").toLocal8Bit().constData());

    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(MessageToShow(outcome).title, "Can't patch ROM");
    // The text must begin with the write failure followed by "\r\n", then go on to mention space.
    EXPECT_EQ(MessageToShow(outcome).text.rfind("The patched copy could not be written.\r\n", 0), 0u)
        << MessageToShow(outcome).text;
    EXPECT_NE(MessageToShow(outcome).text.find("space"), std::string::npos) << MessageToShow(outcome).text;
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    EXPECT_EQ(ReadFile(rom), clean);
}
