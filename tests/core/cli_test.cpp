#include "document/patchfile.h"
#include "rom/rompatcher.h"
#include "rom_test_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

CliRun Cli(const QStringList& args, const QString& stdoutFile = {})
{
    QProcess p;
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start(QStringLiteral(KORVANE_CLI_PATH), args);
    CliRun r;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        rom = dir.filePath("game.vb");
        WriteFile(rom, SyntheticRom());
    }
    QString SavePatch(const QString& name, const Patch& p)
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(SavePatchFile(p, path), std::nullopt);
        return path;
    }
    QTemporaryDir dir;
    QString rom;
};

} // namespace

TEST_F(CliTest, UsageAndHelp)
{
    const QString any = dir.filePath("x");
    struct Case {
        QStringList args;
        int exitCode;
        bool usageOnStdout;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, true},
        {{}, 2, false},
        {{"frobnicate"}, 2, false},
        {{"info"}, 2, false},
        {{"info", any, any}, 2, false},
        {{"apply", any}, 2, false},
        {{"export-ips", any, any}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        const std::string& usage = c.usageOnStdout ? r.out : r.err;
        EXPECT_NE(usage.find("korvane-cli export-ips PATCH.orl ROM.vb OUT.ips"), std::string::npos) << usage;
    }
}

TEST_F(CliTest, InfoListsResourcesAndPassesNoticesOn)
{
    Patch p = MakePatch({MakeRes(LevelLayout, 3, Bytes(576, 1)), MakeRes(9, 7, {1, 2}), MakeRes(IpsPatch, 12, {})});
    const CliRun r = Cli({"info", SavePatch("a.orl", p)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "1\tlevel layout #3\t576\n2\tunknown resource (kind 9) #7\t2\n3\tIPS patch #12\t0\n");
    // The notice keeps its line break, without the carriage return.
    EXPECT_EQ(r.err, "Unknown resource kind found: This patch contains one or more resources that this version of "
                     "Korvane can't edit.\nYou will be able to see such resources, but you will not be able to edit "
                     "them or apply them to ROMs.\n");

    const QString notAPatch = dir.filePath("b.orl");
    WriteFile(notAPatch, Bytes{'o', 'r', 'l', 0, 0, 0, 0});
    const CliRun bad = Cli({"info", notAPatch});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "Can't open file: This is not an Ombrelane patch file.\n");

    // A listing that cannot be written is no success.
    if (QFile::exists("/dev/full")) {
        const CliRun full = Cli({"info", SavePatch("c.orl", p)}, "/dev/full");
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_NE(full.err.find("Can't write output"), std::string::npos) << full.err;
    }
}

TEST_F(CliTest, ApplyPatchesInPlaceOrRefusesWithoutWriting)
{
    const Patch good = MakePatch({MakeRes(LevelPassword, 2, {'W', 'X', 'Y', 'Z'}), MakeRes(IpsPatch, 0, RunRec(0x100, 9, 3))});
    const QString goodPath = SavePatch("good.orl", good);
    const QString badPath = SavePatch("bad.orl", MakePatch({MakeRes(LevelTimes, 60, {1, 2, 3, 4})}));
    const QString shortRom = dir.filePath("short.vb");
    Bytes shortBytes = SyntheticRom();
    shortBytes.resize(0xFFFFF);
    WriteFile(shortRom, shortBytes);

    struct Case {
        const char* name;
        QString patch, image;
        int exitCode;
        std::string errStart;
    };
    const std::vector<Case> cases = {
        {"refused patch", badPath, rom, 1, "Can't patch ROM: Resource 1 (level times #60) is for level 60"},
        {"padded image", goodPath, shortRom, 1, "Can't patch ROM: Only unpadded ROMs can be patched.\n"},
        {"missing image", goodPath, dir.filePath("none.vb"), 1, "Can't patch ROM: The ROM file could not be opened.\n"},
        {"missing patch", dir.filePath("none.orl"), rom, 1, "Can't open file: This is not an Ombrelane patch file.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = Cli({"apply", c.patch, c.image});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << r.err;
    }
    EXPECT_EQ(ReadFile(rom), SyntheticRom());
    EXPECT_EQ(ReadFile(shortRom), shortBytes);

    const CliRun ok = Cli({"apply", goodPath, rom});
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out, "ROM patched successfully.\n");
    EXPECT_EQ(ok.err, "");
    Bytes expected = SyntheticRom();
    ApplyPatchToImage(good, expected);
    EXPECT_EQ(ReadFile(rom), expected);
}

TEST_F(CliTest, ExportIpsWritesTheChangeAndLeavesTheRom)
{
    const Patch p = MakePatch({MakeRes(LevelLayout, 45, Bytes(576, 2)), MakeRes(IpsPatch, 0, RunRec(0x454F46, 3, 1))});
    const QString out = dir.filePath("out.ips");
    const CliRun r = Cli({"export-ips", SavePatch("p.orl", p), rom, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "IPS file written.\n");
    EXPECT_EQ(ReadFile(rom), SyntheticRom());
    Bytes expected = SyntheticRom();
    ApplyPatchToImage(p, expected);
    EXPECT_EQ(ApplyIpsFile(SyntheticRom(), ReadFile(out)), expected);

    const QString refusedOut = dir.filePath("refused.ips");
    const CliRun refused =
        Cli({"export-ips", SavePatch("q.orl", MakePatch({MakeRes(LevelLayout, 46, Bytes(576, 2))})), rom, refusedOut});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.starts_with("Can't patch ROM: Resource 1 (level layout #46)")) << refused.err;
    EXPECT_FALSE(QFile::exists(refusedOut));
}
