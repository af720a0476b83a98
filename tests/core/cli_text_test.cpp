/*
 * Runs korvane-cli's text and multi-patch commands as separate processes: dump and build between
 * patches and text, merge and combine of several patches, render of one level from a patch with or
 * without an image, and the git setup the Readme gives. Tests save patches through the fixture,
 * run the tool, then reread the outputs either byte for byte or through Read, which loads a file
 * with LoadPatchFile. The Readme test builds a scratch git repository whose merge and diff run the
 * tool found first on PATH.
 */
#include "document/patchfile.h"
#include "document/level.h"
#include "rom/patchtext.h"
#include "support/clifixture.h"
#include "support/clitest.h"
#include "support/romtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvane;
using namespace romtest;

namespace {

class CliTextTest : public CliFixture {
protected:
    CliTextTest() : CliFixture(SyntheticRom()) {}

    // Loads a patch file for checking. A failed load is recorded as a test failure naming the
    // path, but the test carries on with whatever patch came back.
    Patch Read(const QString& path)
    {
        LoadedPatch p = LoadPatchFile(path);
        EXPECT_TRUE(p.status.ok()) << path.toStdString();
        return p.patch;
    }
};

// Turns text into the byte vector that ReadFile returns, so tool output and file contents compare
// directly.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

} // namespace

TEST_F(CliTextTest, DumpAndBuildGiveBackTheBytes)
{
    Patch p = OneOfEveryKind();
    // The description holds the byte 0xE9 with no UTF-8 continuation after it, plus a CR LF
    // ending. The odd layout has 10 bytes, where the other layouts in these tests have 576. The
    // round trip must still give back the same bytes.
    p.Description = "caf\xE9\r\n";
    Resource odd = NewResource(LevelLayout, 3);
    odd.SetLength(10);
    p.AppendRaw(odd);
    const QString orl = SavePatch("p.orl", p);
    const QString txt = dir.filePath("p.txt");
    const QString back = dir.filePath("back.orl");
    EXPECT_EQ(Cli({"dump", orl, "-o", txt}).exitCode, 0);
    EXPECT_EQ(Cli({"build", txt, "-o", back}).exitCode, 0);
    // Dump followed by build must reproduce the saved patch file exactly.
    EXPECT_EQ(ReadFile(back), ReadFile(orl));

    // Through the standard streams: dump to standard output, build from standard input.
    const CliRun dumped = Cli({"dump", orl});
    ASSERT_EQ(dumped.exitCode, 0);
    EXPECT_EQ(Bytes(dumped.out), ReadFile(txt));
    // Building from - reads the text on standard input and writes the patch to standard output.
    const CliRun built = Cli({"build", "-"}, {}, QByteArray::fromStdString(dumped.out));
    ASSERT_EQ(built.exitCode, 0);
    EXPECT_EQ(Bytes(built.out), ReadFile(orl));

    // The split form, into a folder with a stale level file from before.
    const QString split = dir.filePath("split");
    QDir().mkpath(split);
    // A file for level 44 is planted before the split dump. The dump must remove it and write
    // files named by two-digit level numbers, such as level-00 and level-03.
    WriteFile(split + "/level-44.txt", Bytes("korvane-patch 1\n[99] level password, level 44\n"));
    EXPECT_EQ(Cli({"dump", orl, "--split", split}).exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(split + "/level-44.txt"));
    EXPECT_TRUE(QFileInfo::exists(split + "/level-00.txt"));
    EXPECT_TRUE(QFileInfo::exists(split + "/level-03.txt"));
    const QString fromSplit = dir.filePath("split.orl");
    // build also accepts the folder, and it must give back the same bytes as the single-file form.
    EXPECT_EQ(Cli({"build", split, "-o", fromSplit}).exitCode, 0);
    EXPECT_EQ(ReadFile(fromSplit), ReadFile(orl));
}

TEST_F(CliTextTest, ADumpThatWouldChangeNothingLeavesTheFileAlone)
{
    const QString orl = SavePatch("p.orl", LevelPack({3}));
    const QString txt = dir.filePath("p.txt");
    // The inode number tells whether the path still names the same file after a second dump.
    const auto inode = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_ino;
    };
    ASSERT_EQ(Cli({"dump", orl, "-o", txt}).exitCode, 0);
    const auto first = inode(txt);
    ASSERT_EQ(Cli({"dump", orl, "-o", txt}).exitCode, 0);
    EXPECT_EQ(inode(txt), first) << "the same text is not written again";

    // A file of the same length but other bytes, and a changed patch, are written.
    std::vector<std::uint8_t> other = ReadFile(txt);
    // Flipping the low bit of the last byte keeps the length the same, so only a comparison of the
    // contents notices the change.
    other.back() ^= 1;
    WriteFile(txt, other);
    ASSERT_EQ(Cli({"dump", orl, "-o", txt}).exitCode, 0);
    EXPECT_EQ(ReadFile(txt), Bytes(Cli({"dump", orl}).out));
    // Saving over p.orl with levels 3 and 4 changes the patch, and the text must be rewritten to
    // match.
    const QString grown = SavePatch("p.orl", LevelPack({3, 4}));
    ASSERT_EQ(Cli({"dump", grown, "-o", txt}).exitCode, 0);
    EXPECT_EQ(ReadFile(txt), Bytes(Cli({"dump", grown}).out));
}

TEST_F(CliTextTest, RefusalsWriteNothing)
{
    const QString out = dir.filePath("out.orl");
    const QString bad = FileIn("bad.txt", Bytes("korvane-patch 1\n[1] starting position, level 0\nx = 1\nz = 2\n"));
    const CliRun r = Cli({"build", bad, "-o", out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Can't build patch: " + bad.toStdString()
                         + ", line 4: expected 'y = a number' (0 to 255). Nothing was written.\n");
    EXPECT_FALSE(QFileInfo::exists(out));

    // A file the patch reader refuses is refused with its words.
    const QString notPatch = FileIn("x.orl", Bytes("hello"));
    const CliRun d = Cli({"dump", notPatch, "-o", dir.filePath("x.txt")});
    EXPECT_EQ(d.exitCode, 1);
    EXPECT_EQ(d.err, "Can't open file: " + notPatch.toStdString() + ": This is not an Ombrelane patch file.\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.txt")));

    // Dumping over the input itself is refused, and the input keeps its five bytes.
    EXPECT_EQ(Cli({"dump", notPatch, "-o", notPatch}).exitCode, 1);
    EXPECT_EQ(ReadFile(notPatch), Bytes("hello"));
    // merge given three patches and no -o, and combine given a single patch, both end with the
    // usage status 2.
    EXPECT_EQ(Cli({"merge", notPatch, notPatch, notPatch}).exitCode, 2);
    EXPECT_EQ(Cli({"combine", notPatch}).exitCode, 2);
}

TEST_F(CliTextTest, MergeKeepsOursAndListsConflicts)
{
    const Patch base = LevelPack({1});
    Patch ours = base, theirs = base;
    // ours changes cells 0 and 1, and theirs changes cell 1 differently and stores the music word
    // 0x3FE. Only cell 1 conflicts.
    ours.Res(1).set(0, 2);
    ours.Res(1).set(1, 3);
    theirs.Res(1).set(1, 4);
    theirs.StoreMusic(5, 0x3FE);
    const QString b = SavePatch("b.orl", base), o = SavePatch("o.orl", ours), t = SavePatch("t.orl", theirs);
    // -o names ours, so the merged result replaces o.orl even though the run ends with status 1
    // for the conflict.
    const CliRun r = Cli({"merge", b, o, t, "-o", o});
    EXPECT_EQ(r.exitCode, 1);
    // Cell index 1 is shown as cell 1, 0, that is x 1 and y 0 on a grid 24 cells wide. In the same
    // way, index 575 is cell 23, 23 in the git test below.
    EXPECT_EQ(r.err, "Merge conflict: level 1, level layout, cell 1, 0: ours Door (3), theirs Exit (4)\n");
    const Patch m = Read(o);
    // On the conflict ours wins: cell 1 keeps 3 and cell 0 keeps 2, while theirs' music word still
    // comes in.
    EXPECT_EQ(m.Res(1).at(0), 2);
    EXPECT_EQ(m.Res(1).at(1), 3);
    EXPECT_EQ(m.GetWordLE(5, 0), 0x3FE);
    const QString clean = dir.filePath("clean.orl");
    // When ours equals base, the merge result is exactly theirs, byte for byte.
    EXPECT_EQ(Cli({"merge", b, b, t, "-o", clean}).exitCode, 0);
    EXPECT_EQ(ReadFile(clean), ReadFile(t));
    EXPECT_EQ(Cli({"merge", b, o, t, "-o", t}).exitCode, 1) << "OUT may not replace THEIRS";
    // The refused merge leaves theirs exactly as it was saved.
    EXPECT_EQ(ReadFile(t), SerializePatch(theirs));
}

TEST_F(CliTextTest, CombineListsEachReplacement)
{
    Patch a = LevelPack({1, 2});
    Patch c = LevelPack({2});
    c.StorePassword(2, "ZZZZ");
    const QString pa = SavePatch("a.orl", a), pc = SavePatch("c.orl", c), out = dir.filePath("out.orl");
    // Level 2 is in both patches, and the later one, c.orl, wins. The tool names each replacement
    // on standard error while still exiting with 0.
    const CliRun r = Cli({"combine", pa, pc, "-o", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Replaced: level 2, level password: " + pc.toStdString() + " replaces " + pa.toStdString()),
              std::string::npos);
    const Patch m = Read(out);
    // The combined patch must hold 12 resources, with c.orl's password, starting with Z, at index
    // 8.
    EXPECT_EQ(m.ResourceCount(), 12);
    EXPECT_EQ(m.Res(8).at(0), 'Z');
}

TEST_F(CliTextTest, RenderByLevelTakesWhatThePatchLacksFromTheImage)
{
    Patch p;
    // A patch whose only resource is a starting position for level 5, with no layout.
    p.AppendRaw(NewResource(StartingPosition, 5));
    const QString orl = SavePatch("p.orl", p);
    // Without --rom there is no layout to draw, so the status is 1.
    const CliRun without = Cli({"render", orl, "--level", "5", dir.filePath("a.png")});
    EXPECT_EQ(without.exitCode, 1);
    EXPECT_NE(without.err.find("Level 5 has no layout in the patch"), std::string::npos);
    // The image's layout with the patch's start: not the image's own picture,
    // whose start is elsewhere.
    const CliRun with = Cli({"render", orl, "--level", "5", "--rom", rom, dir.filePath("b.png")});
    EXPECT_EQ(with.exitCode, 0) << with.err;
    ASSERT_EQ(Cli({"render-rom", rom, "5", dir.filePath("c.png")}).exitCode, 0);
    EXPECT_NE(ReadFile(dir.filePath("b.png")), ReadFile(dir.filePath("c.png")));
    // Level 46, and the positional level form combined with --rom, are both usage errors.
    EXPECT_EQ(Cli({"render", orl, "--level", "46", dir.filePath("d.png")}).exitCode, 2);
    EXPECT_EQ(Cli({"render", orl, "1", dir.filePath("d.png"), "--rom", rom}).exitCode, 2);
}

// The Readme's git lines, as written, in a scratch repository: a real git
// merge of two branches runs the driver, and git diff shows the text.
TEST_F(CliTextTest, GitFollowsTheReadme)
{
    // If git is missing or git --version fails, the test is skipped.
    if (QProcess::execute("git", {"--version"}) != 0)
        GTEST_SKIP() << "git is not installed";
    QFile readme(KORVANE_README_IN);
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QString attributes;
    QStringList configs;
    // Only indented lines are taken: the one starting with *.orl for .gitattributes, and the git
    // config lines, of which there must be exactly two.
    for (const QString& line : QString::fromUtf8(readme.readAll()).split('\n')) {
        if (line.startsWith("  *.orl "))
            attributes = line.trimmed();
        if (line.startsWith("  git config "))
            configs << line.trimmed();
    }
    ASSERT_FALSE(attributes.isEmpty());
    ASSERT_EQ(configs.size(), 2);

    const QString repo = dir.filePath("repo");
    QDir().mkpath(repo);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool's folder goes first on PATH, so the commands named in the config resolve to the
    // built tool.
    env.insert("PATH", QFileInfo(KORVANE_CLI_PATH).absolutePath() + ":" + env.value("PATH"));
    // Turning off system config and using a scratch HOME keep the user's own git settings out of
    // this repository.
    env.insert("GIT_CONFIG_NOSYSTEM", "1");
    env.insert("HOME", dir.path());
    // Runs a shell command in the repository and returns its exit status together with its
    // standard output followed by its standard error.
    auto sh = [&](const QString& command) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(repo);
        p.start("sh", {"-c", command});
        p.waitForFinished(60000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    ASSERT_EQ(sh("git init -q -b main && git config user.email t@t && git config user.name t").first, 0);
    WriteFile(repo + "/.gitattributes", Bytes(attributes.toStdString() + "\n"));
    for (const QString& c : configs)
        ASSERT_EQ(sh(c).first, 0) << c.toStdString();

    const Patch base = LevelPack({4});
    Patch ours = base, theirs = base;
    ours.Res(1).set(0, 2);     // cell 0, 0
    theirs.Res(1).set(575, 4); // cell 23, 23
    EXPECT_EQ(SavePatchFile(base, repo + "/pack.orl"), Status::Ok());
    ASSERT_EQ(sh("git add . && git commit -q -m base && git checkout -q -b theirs").first, 0);
    EXPECT_EQ(SavePatchFile(theirs, repo + "/pack.orl"), Status::Ok());
    ASSERT_EQ(sh("git commit -q -am theirs && git checkout -q main").first, 0);
    EXPECT_EQ(SavePatchFile(ours, repo + "/pack.orl"), Status::Ok());
    // git diff of the uncommitted ours must show the text form of the layout, found here by a line
    // containing +.#######.
    const auto diff = sh("git diff");
    EXPECT_NE(diff.second.indexOf("+.#######"), -1) << diff.second.toStdString();
    ASSERT_EQ(sh("git commit -q -am ours").first, 0);
    // The branches change different cells, 0 and 575, so the merge must succeed and keep both
    // changes.
    const auto merged = sh("git merge -q theirs -m merged");
    EXPECT_EQ(merged.first, 0) << merged.second.toStdString();
    const Patch m = Read(repo + "/pack.orl");
    EXPECT_EQ(m.Res(1).at(0), 2);
    EXPECT_EQ(m.Res(1).at(575), 4);

    // A conflict: git stops, and the file is OURS's, still a patch.
    ASSERT_EQ(sh("git checkout -q -b theirs2 && git checkout -q main").first, 0);
    Patch a = m, b = m;
    a.Res(1).set(1, 3);
    b.Res(1).set(1, 5);
    EXPECT_EQ(SavePatchFile(b, repo + "/pack.orl"), Status::Ok());
    ASSERT_EQ(sh("git commit -q -am b").first, 0);
    ASSERT_EQ(sh("git checkout -q theirs2").first, 0);
    EXPECT_EQ(SavePatchFile(a, repo + "/pack.orl"), Status::Ok());
    ASSERT_EQ(sh("git commit -q -am a && git checkout -q main").first, 0);
    // git merge returns non-zero on the conflict, and the message names main's value as ours,
    // Moving wall (5).
    const auto conflicted = sh("git merge theirs2 -m again");
    EXPECT_NE(conflicted.first, 0);
    EXPECT_NE(conflicted.second.indexOf("Merge conflict: level 4, level layout, cell 1, 0: ours Moving wall (5), "
                                        "theirs Door (3)"),
              -1)
        << conflicted.second.toStdString();
    // The working file is still a loadable patch, holding ours' value 5 at cell 1.
    EXPECT_EQ(Read(repo + "/pack.orl").Res(1).at(1), 5);
}
