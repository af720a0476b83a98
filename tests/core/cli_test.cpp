/*
 * Runs the built korvane-cli as a separate process against a synthetic image and saved patches,
 * and checks its exit status, its exact standard output and standard error, and the files it
 * leaves behind. Each test builds its inputs through the fixture (a scratch folder, a ROM file and
 * SavePatch), runs Cli or RawCli, then rereads the files to show which ones changed. The statuses
 * checked are 0 for success, 1 for a refused or failed run, 2 for wrong usage, 3 when apply
 * patched the image but could not report it, and 4 when apply failed part way. Several tests rely
 * on Linux device files, file-size limits and FIFOs, and skip or narrow their checks where those
 * are not available.
 */
#include "document/patchfile.h"
#include "korvane_version.h"
#include "rom/rompatcher.h"
#include "support/clifixture.h"
#include "support/clitest.h"
#include "support/romtest.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <fcntl.h>
#include <unistd.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The tool run with arguments as raw bytes; standard error is collected
// through a file.
CliRun RawCli(std::vector<std::string> args, const std::string& errFile)
{
    // The binary path goes first as argv[0]. The arguments stay std::string, so bytes that are not
    // valid UTF-8, such as 0xFF in a file name, reach the tool unchanged.
    args.insert(args.begin(), KORVANE_CLI_PATH);
    CliRun r;
    // Standard output is thrown away to /dev/null, and the returned status goes straight into
    // exitCode.
    r.exitCode = SpawnProcess(std::move(args), "/dev/null", errFile.c_str());
    QFile err(QString::fromStdString(errFile));
    // If the error file never appeared, err stays empty, and the caller's starts_with checks then
    // fail.
    if (err.open(QIODevice::ReadOnly))
        r.err = err.readAll().toStdString();
    return r;
}

// Uses SyntheticRom as the image, so each test can compare the ROM file with a fresh
// SyntheticRom() to show it was untouched.
class CliTest : public CliFixture {
protected:
    CliTest() : CliFixture(SyntheticRom()) {}
};

} // namespace

TEST_F(CliTest, UsageAndHelp)
{
    // A path that no case may create: every case checks afterwards that it still does not exist,
    // whether it stood for a patch, an image or an output.
    const QString any = dir.filePath("x");
    const std::string overview = "korvane-cli --help | -h";
    const std::string applyUsage = "Usage: korvane-cli apply PATCH.orl ROM.vb [-o OUT.vb]\n";
    const std::string extractUsage = "Usage: korvane-cli extract ROM.vb OUT.orl LEVEL [LEVEL...]\n";
    const std::string renderRomUsage = "Usage: korvane-cli render-rom ROM.vb LEVEL OUT.png";
    struct Case {
        QStringList args;
        int exitCode;
        bool onStdout;
        std::string text; // found in the output named
    };
    // Help asked for alone goes to standard output with status 0. Help with extra words, no
    // command or an unknown command goes to standard error with status 2. An option given twice is
    // named by its long form, '--output', even when -o was typed. Level arguments reject 46, x,
    // 1e3, -1, -- and 4x; extract names 46 in its message but prints only its usage for the
    // others.
    const std::vector<Case> cases = {
        {{"--help"}, 0, true, overview},
        {{"-h"}, 0, true, overview},
        {{"--help", "info"}, 2, false, overview},
        {{"--version", "x"}, 2, false, overview},
        {{}, 2, false, overview},
        {{"frobnicate"}, 2, false, overview},
        // A command's own help, and its usage line after any wrong usage.
        {{"info", "--help"}, 0, true, "Usage: korvane-cli info PATCH.orl [--long] [--json]\n"},
        {{"diff", "-h"}, 0, true, "Usage: korvane-cli diff ORIGINAL.vb MODIFIED.vb OUT.orl\n"},
        {{"render", "x", "--help"}, 0, true, "Usage: korvane-cli render PATCH.orl {N | --level N"},
        {{"info"}, 2, false, "Usage: korvane-cli info PATCH.orl [--long] [--json]\n"},
        {{"info", any, any}, 2, false, "Usage: korvane-cli info PATCH.orl [--long] [--json]\n"},
        {{"apply", any}, 2, false, applyUsage},
        {{"apply", any, any, "-o", "a", "-o", "b"}, 2, false, "'--output' is given twice\n" + applyUsage},
        {{"apply", any, any, "--frob"}, 2, false, "unknown option '--frob'\n" + applyUsage},
        {{"export-ips", any, any}, 2, false, "Usage: korvane-cli export-ips PATCH.orl ROM.vb OUT.ips\n"},
        {{"render", any, "1", any, "--grid", "--grid"}, 2, false, "'--grid' is given twice"},
        {{"render-rom", rom, "46", any}, 2, false, renderRomUsage},
        {{"render-rom", rom, "x", any}, 2, false, renderRomUsage},
        {{"render-rom", rom, "1e3", any}, 2, false, renderRomUsage},
        {{"render-rom", rom, "-1", any}, 2, false, renderRomUsage},
        {{"render-rom", rom, "--", any}, 2, false, renderRomUsage},
        {{"extract", rom, any, "1", "46"}, 2, false, "'46' is not a level number"},
        {{"extract", rom, any, "-1"}, 2, false, extractUsage},
        {{"extract", rom, any, "x"}, 2, false, extractUsage},
        {{"extract", rom, any, "--"}, 2, false, extractUsage},
        {{"extract", rom, any, "1e3"}, 2, false, extractUsage},
        {{"extract", rom, any, "4x"}, 2, false, extractUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        const std::string& text = c.onStdout ? r.out : r.err;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        // Whenever the overview is expected it must also list export-ips, so output that holds the
        // help line but a cut-down overview still fails.
        if (c.text == overview) {
            EXPECT_NE(text.find("korvane-cli export-ips PATCH.orl ROM.vb OUT.ips"), std::string::npos) << text;
        }
        EXPECT_FALSE(QFile::exists(any));
    }
    // --version alone prints the tool name and the version macro on standard output.
    const CliRun version = Cli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "korvane-cli " KORVANE_VERSION "\n");
}

TEST_F(CliTest, InfoListsResourcesAndPassesNoticesOn)
{
    // Kind 9 has no name, so it is listed as unknown resource (kind 9). The IPS patch with no data
    // is listed with length 0.
    Patch p = MakePatch({MakeRes(LevelLayout, 3, Bytes(576, 1)), MakeRes(9, 7, {1, 2}), MakeRes(IpsPatch, 12, {})});
    const CliRun r = Cli({"info", SavePatch("a.orl", p)});
    EXPECT_EQ(r.exitCode, 0);
    // Each line holds the 1-based index, the description with its number, and the data length,
    // separated by tabs.
    EXPECT_EQ(r.out, "1\tlevel layout #3\t576\n2\tunknown resource (kind 9) #7\t2\n3\tIPS patch #12\t0\n");
    // The notice keeps its line break, without the carriage return.
    EXPECT_EQ(r.err, "Unknown resource kind found: " + dir.filePath("a.orl").toStdString() + ": This patch contains one or more resources that this version of "
                     "Korvane can't edit.\nYou will be able to see such resources, but you will not be able to edit "
                     "them or apply them to ROMs.\n");

    const QString notAPatch = dir.filePath("b.orl");
    // Seven bytes starting with the letters orl are still refused as not a patch, and nothing
    // reaches standard output.
    WriteFile(notAPatch, Bytes{'o', 'r', 'l', 0, 0, 0, 0});
    const CliRun bad = Cli({"info", notAPatch});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "Can't open file: " + notAPatch.toStdString() + ": This is not an Ombrelane patch file.\n");

    // A listing that cannot be written is no success.
    if (QFile::exists("/dev/full")) {
        // Standard output goes to /dev/full, where every write fails, so the listing cannot be
        // written and the status must be 1.
        const CliRun full = Cli({"info", SavePatch("c.orl", p)}, "/dev/full");
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_NE(full.err.find("Can't write output"), std::string::npos) << full.err;
    }
}

TEST_F(CliTest, ApplyPatchesInPlaceOrRefusesWithoutWriting)
{
    // A password for level 2 plus an IPS run record at 0x100 make a patch the synthetic image
    // accepts. The level times resource for level 60 is refused.
    const Patch good = MakePatch({MakeRes(LevelPassword, 2, {'W', 'X', 'Y', 'Z'}), MakeRes(IpsPatch, 0, RunRec(0x100, 9, 3))});
    const QString goodPath = SavePatch("good.orl", good);
    const QString badPath = SavePatch("bad.orl", MakePatch({MakeRes(LevelTimes, 60, {1, 2, 3, 4})}));
    const QString shortRom = dir.filePath("short.vb");
    // The short image is SyntheticRom cut to 0xFFFFF bytes, which the tool refuses as padded.
    Bytes shortBytes = SyntheticRom();
    shortBytes.resize(0xFFFFF);
    WriteFile(shortRom, shortBytes);

    struct Case {
        const char* name;
        QString patch, image;
        int exitCode;
        std::string errStart;
    };
    // A missing image or a missing patch gives status 1, not a usage error. A missing patch is
    // reported the same way as a file that is not a patch.
    const std::vector<Case> cases = {
        {"refused patch", badPath, rom, 1, "Can't patch ROM: Resource 1 (level times #60) is for level 60"},
        {"padded image", goodPath, shortRom, 1, "Can't patch ROM: Only unpadded ROMs can be patched.\n"},
        {"missing image", goodPath, dir.filePath("none.vb"), 1, "Can't patch ROM: The ROM file could not be opened.\n"},
        {"missing patch", dir.filePath("none.orl"), rom, 1,
         "Can't open file: " + dir.filePath("none.orl").toStdString() + ": This is not an Ombrelane patch file.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = Cli({"apply", c.patch, c.image});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        // Only the start of each message is compared, so the explanation after it can change
        // without breaking the test.
        EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << r.err;
    }
    // All four refusals ran before the successful apply, so the ROM must still equal SyntheticRom
    // here, and the short image must keep its own bytes.
    EXPECT_EQ(ReadFile(rom), SyntheticRom());
    EXPECT_EQ(ReadFile(shortRom), shortBytes);

    const CliRun ok = Cli({"apply", goodPath, rom});
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out, "ROM patched successfully.\n");
    EXPECT_EQ(ok.err, "");
    Bytes expected = SyntheticRom();
    // ApplyPatchToImage on a fresh copy gives the bytes that the in-place apply must leave in the
    // ROM file.
    ApplyPatchToImage(good, expected);
    EXPECT_EQ(ReadFile(rom), expected);
}

TEST_F(CliTest, ExportIpsWritesTheChangeAndLeavesTheRom)
{
    // Level 45 is accepted here and level 46 is refused below. The run record sits at 0x454F46,
    // the offset the grown-image test below calls "EOF", and the exported file must still rebuild
    // the patched image.
    const Patch p = MakePatch({MakeRes(LevelLayout, 45, Bytes(576, 2)), MakeRes(IpsPatch, 0, RunRec(0x454F46, 3, 1))});
    const QString out = dir.filePath("out.ips");
    const CliRun r = Cli({"export-ips", SavePatch("p.orl", p), rom, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "IPS file written.\n");
    EXPECT_EQ(ReadFile(rom), SyntheticRom());
    Bytes expected = SyntheticRom();
    ApplyPatchToImage(p, expected);
    // Applying the exported IPS to an untouched SyntheticRom must give the same bytes as applying
    // the patch directly.
    EXPECT_EQ(ApplyIpsFile(SyntheticRom(), ReadFile(out)), expected);

    const QString refusedOut = dir.filePath("refused.ips");
    const CliRun refused =
        Cli({"export-ips", SavePatch("q.orl", MakePatch({MakeRes(LevelLayout, 46, Bytes(576, 2))})), rom, refusedOut});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.starts_with("Can't patch ROM: Resource 1 (level layout #46)")) << refused.err;
    // A refused export leaves no output file behind.
    EXPECT_FALSE(QFile::exists(refusedOut));
}

TEST_F(CliTest, StandardInputAndOutputStandForFiles)
{
    const Patch p = MakePatch({MakeRes(LevelPassword, 2, {'W', 'X', 'Y', 'Z'}), MakeRes(IpsPatch, 0, RunRec(0x100000, 4, 9))});
    // The serialized patch is copied into a QByteArray so it can be fed on standard input.
    const Bytes orl = SerializePatch(p);
    const QByteArray orlBytes(reinterpret_cast<const char*>(orl.data()), static_cast<qsizetype>(orl.size()));

    // The empty second argument leaves standard output to be collected in out. The third argument
    // is what the tool reads on standard input for the name -.
    const CliRun info = Cli({"info", "-"}, {}, orlBytes);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out, "1\tlevel password #2\t4\n2\tIPS patch #0\t8\n");

    const QString ips = dir.filePath("stdout.ips");
    // Both the patch and the output are named -. The patch comes from standard input, and the IPS
    // bytes go to standard output, which is sent to the file named by the second argument.
    const CliRun exported = Cli({"export-ips", "-", rom, "-"}, ips, orlBytes);
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    Bytes expected = SyntheticRom();
    ApplyPatchToImage(p, expected);
    EXPECT_EQ(ApplyIpsFile(SyntheticRom(), ReadFile(ips)), expected);
    EXPECT_EQ(ReadFile(rom), SyntheticRom());

    // Apply refuses an image named - as wrong usage with status 2, and the ROM stays as it was.
    const CliRun romFromStdin = Cli({"apply", SavePatch("p.orl", p), "-"});
    EXPECT_EQ(romFromStdin.exitCode, 2);
    EXPECT_EQ(ReadFile(rom), SyntheticRom());
}

TEST_F(CliTest, AFifoIsRefusedAtOnce)
{
    const QString fifo = dir.filePath("fifo.orl");
    // mkfifo must succeed, or the test stops here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here. Status 1
    // therefore shows that the tool refused the FIFO before trying to read it.
    const CliRun r = Cli({"info", fifo});
    EXPECT_EQ(r.exitCode, 1) << "it hung or crashed";
    EXPECT_EQ(r.err, "Can't open file: " + fifo.toStdString() + ": The patch file could not be opened.\n"
                     "It is not an ordinary file (a device, a pipe or a socket).\n");
}

TEST_F(CliTest, ExportOutputIsNeitherInputAndDevicesStayDevices)
{
    const Patch p = MakePatch({MakeRes(LevelPassword, 2, {'W', 'X', 'Y', 'Z'})});
    const QString orl = SavePatch("p.orl", p);
    const QString hardLink = dir.filePath("same.ips");
    // A hard link shares the patch's inode under another name, so a check on names alone would let
    // the export overwrite the patch.
    ASSERT_TRUE(::link(QFile::encodeName(orl).constData(), QFile::encodeName(hardLink).constData()) == 0);
    for (const std::string format : {"IPS", "BPS"}) {
        const QString command = QString::fromStdString("export-" + format).toLower();
        // Each output is the patch itself, its hard link, or the ROM. For both formats every one
        // must be refused with status 1, and the message must say whether the patch or the ROM
        // would be replaced.
        for (const QString& out : {orl, hardLink, rom}) {
            SCOPED_TRACE((command + " " + out).toStdString());
            const CliRun r = Cli({command, orl, rom, out});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.starts_with("Can't export " + format + " file: The " + format + " file would replace the "
                                          + (out == rom ? "ROM" : "patch") + " it is made from. Nothing was written."))
                << r.err;
        }
    }
    // After the six refused exports, the patch and the ROM keep their bytes.
    EXPECT_EQ(ReadFile(orl), SerializePatch(p));
    EXPECT_EQ(ReadFile(rom), SyntheticRom());

    const QString null = dir.filePath("null");
    // Creating a character device node usually needs privileges. When mknod fails, the device
    // check is skipped.
    if (::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const CliRun r = Cli({"export-ips", orl, rom, null});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        struct stat st {};
        // After the export, the path must still be a character device and not a regular file put
        // in its place.
        EXPECT_TRUE(::stat(QFile::encodeName(null).constData(), &st) == 0 && S_ISCHR(st.st_mode));
    }
}

TEST_F(CliTest, NamesThatAreNotValidTextAreRefusedNotChanged)
{
    const std::string orl = SavePatch("p.orl", MakePatch({MakeRes(LevelPassword, 2, {'W', 'X', 'Y', 'Z'})})).toStdString();
    const std::string folder = dir.path().toStdString() + "/";
    const std::string err = folder + "err.txt";

    // The output name has the byte 0xFF before .ips, which is not valid UTF-8. The tool must
    // refuse with status 1 instead of writing anything.
    const CliRun out = RawCli({"export-ips", orl, rom.toStdString(), folder + "out\xff.ips"}, err);
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_TRUE(out.err.starts_with("Can't export IPS file: The file name")) << out.err;
    // Afterwards, no file may exist either under a name with U+FFFD in place of the bad byte or
    // under the raw name.
    EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromUtf8("out\uFFFD.ips"))));
    EXPECT_EQ(::access((folder + "out\xff.ips").c_str(), F_OK), -1);

    // The file exists under its raw name, so only the name can be at fault.
    const std::string raw = folder + "in\xff.orl";
    // fopen takes the name's bytes as they are, so the file is created without any conversion of
    // its name.
    std::FILE* f = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const Bytes orlBytes = ReadFile(QString::fromStdString(orl));
    std::fwrite(orlBytes.data(), 1, orlBytes.size(), f);
    std::fclose(f);
    const CliRun in = RawCli({"info", raw}, err);
    EXPECT_EQ(in.exitCode, 1);
    EXPECT_TRUE(in.err.starts_with("Can't open file: The file name")) << in.err;
}

TEST_F(CliTest, ApplyTellsAScriptWhenTheImageChangedButTheReportFailed)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const Patch p = MakePatch({MakeRes(LevelPassword, 2, {'W', 'X', 'Y', 'Z'})});
    // The patch is applied in place, and then the success line goes to /dev/full and fails. Status
    // 3 tells a script that the image did change even though no report was printed.
    const CliRun r = Cli({"apply", SavePatch("p.orl", p), rom}, "/dev/full");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("Can't write output"), std::string::npos) << r.err;
    Bytes expected = SyntheticRom();
    ApplyPatchToImage(p, expected);
    EXPECT_EQ(ReadFile(rom), expected);
}

TEST_F(CliTest, ApplyThatFailsPartWayHasItsOwnExitStatus)
{
    // Writes past 512 KiB fail in the tool's process: the password below goes
    // down, the layout above does not.
    const Patch p = MakePatch({MakeRes(LevelPassword, 0, {'A', 'B', 'C', 'D'}), MakeRes(LevelLayout, 0, Bytes(576, 9))});
    // QProcess is used directly so that limits can be set in the child before the tool starts.
    QProcess proc;
    proc.setChildProcessModifier([] {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG, shown as "File too
        // large", instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // 0x80000 bytes is 512 KiB, set as both the soft and the hard limit.
        rlimit lim{0x80000, 0x80000};
        ::setrlimit(RLIMIT_FSIZE, &lim);
    });
    proc.start(QStringLiteral(KORVANE_CLI_PATH), {"apply", SavePatch("p.orl", p), rom});
    ASSERT_TRUE(proc.waitForFinished(30000));
    // Status 4 means part of the patch reached the ROM file before a write failed.
    EXPECT_EQ(proc.exitCode(), 4);
    EXPECT_EQ(proc.readAllStandardError().toStdString(),
              "Can't patch ROM: Writing to the ROM file failed; the image may be partly patched.\nFile too large\n");
}

TEST_F(CliTest, ApplyThatCannotGrowTheImageUnderAFileSizeLimitTouchesNothing)
{
    // Sixteen bytes past the end, with room for eight.
    const Patch p = MakePatch({MakeRes(IpsPatch, 0, RunRec(0x100000, 16, 7))});
    const QString patch = SavePatch("grow.orl", p);
    const QByteArray name = QFile::encodeName(rom);
    // Both timestamps are set to a fixed old time, so an unchanged modification time afterwards
    // shows that the ROM file was not written at all.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), old, 0), 0);
    QProcess proc;
    proc.setChildProcessModifier([] {
        // SIGXFSZ keeps its default action here, which kills the process on a write past the
        // limit. The NormalExit check below shows that this did not happen.
        rlimit lim{0x100008, 0x100008};
        ::setrlimit(RLIMIT_FSIZE, &lim);
    });
    proc.start(QStringLiteral(KORVANE_CLI_PATH), {"apply", patch, rom});
    ASSERT_TRUE(proc.waitForFinished(30000));
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << "killed by SIGXFSZ";
    // The status is 1, not 4, because no byte of the image was changed.
    EXPECT_EQ(proc.exitCode(), 1);
    EXPECT_EQ(proc.readAllStandardError().toStdString(),
              "Can't patch ROM: The ROM file could not be made longer for the patch's IPS records. Nothing was "
              "written.\nFile too large\n");
    EXPECT_EQ(ReadFile(rom), SyntheticRom());
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    // Only tv_sec is compared: the modification second must still be the one set above.
    EXPECT_EQ(st.st_mtim.tv_sec, old[0].tv_sec);
}

TEST_F(CliTest, ExportIpsOfAGrownImageWritesTheGapAsRuns)
{
    // One byte at the last offset an IPS record can name; bytes in the gap,
    // one set ending where the next record would start at "EOF".
    const Patch p = MakePatch({MakeRes(IpsPatch, 0,
                                       Cat({PlainRec(0xFFFFFF, {1}), PlainRec(0x300000, {5, 6, 7}),
                                            PlainRec(0x454F40, {9, 9, 9, 9, 9, 9})}))});
    // The records sit at 0xFFFFFF, 0x300000 and 0x454F40. The six-byte run covers 0x454F40 to
    // 0x454F45 and ends just before 0x454F46.
    const QString out = dir.filePath("grown.ips");
    const CliRun r = Cli({"export-ips", SavePatch("grow.orl", p), rom, out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes ips = ReadFile(out);
    // Writing every byte of the grown gap as plain data would take megabytes, so an IPS file under
    // 4096 bytes shows the gap was written as runs.
    EXPECT_LT(ips.size(), 4096u);
    Bytes expected = SyntheticRom();
    ApplyPatchToImage(p, expected);
    // One byte at 0xFFFFFF makes the image 0xFFFFFF + 1 = 0x1000000 bytes long.
    ASSERT_EQ(expected.size(), 0x1000000u);
    EXPECT_TRUE(ApplyIpsFile(SyntheticRom(), ips) == expected);
}
