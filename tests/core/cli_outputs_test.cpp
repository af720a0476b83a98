// What every korvane-cli command that writes a file shares: its output is
// never one of its inputs, '-' is standard output (or, for a ROM that is
// only read, standard input), and a report that cannot be written after the
// work is done is status 3.
#include "document/patchfile.h"
#include "support/clifixture.h"
#include "support/clitest.h"
#include "support/leveltest.h"
#include "support/romtest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test has the fixture's rom, a modified image that differs in one byte, a patch of one
// resource, and an empty folder named sub, all in dir.
class CliOutputs : public CliFixture {
protected:
    CliOutputs() : CliFixture(GameRom()) {}
    void SetUp() override
    {
        CliFixture::SetUp();
        Bytes changed = GameRom();
        // One layout byte is changed, so diff has a difference to write.
        changed[0xD5268 + 576 * 3 + 5] ^= 0x11;
        modified = dir.filePath("modified.vb");
        WriteFile(modified, changed);
        orl = dir.filePath("p.orl");
        ASSERT_EQ(SavePatchFile(MakePatch({MakeRes(LevelLayout, 1, Bytes(576, 2))}), orl), Status::Ok());
        // sub must exist for the "/sub/../" spelling to resolve.
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    }

    // Describes one command that writes a file: args builds its command line for a given output
    // path, and inputs lists the files it reads.
    struct Command {
        QString name;
        std::function<QStringList(const QString& out)> args;
        QStringList inputs;
        bool reports; // prints a line on success
    };
    std::vector<Command> Commands() const
    {
        // render reads only the patch. render and render-rom print no success line, so the report
        // test skips them.
        return {
            {"apply -o", [this](const QString& o) { return QStringList{"apply", orl, rom, "-o", o}; }, {rom, orl}, true},
            {"export-ips", [this](const QString& o) { return QStringList{"export-ips", orl, rom, o}; }, {rom, orl}, true},
            {"export-bps", [this](const QString& o) { return QStringList{"export-bps", orl, rom, o}; }, {rom, orl}, true},
            {"render", [this](const QString& o) { return QStringList{"render", orl, "1", o}; }, {orl}, false},
            {"render-rom", [this](const QString& o) { return QStringList{"render-rom", rom, "1", o}; }, {rom}, false},
            {"extract", [this](const QString& o) { return QStringList{"extract", rom, o, "1"}; }, {rom}, true},
            {"diff", [this](const QString& o) { return QStringList{"diff", rom, modified, o}; }, {rom, modified}, true},
        };
    }
    // Takes a snapshot of each input's bytes; the tests compare snapshots from before and after to
    // show that no run wrote into an input.
    std::map<QString, Bytes> Inputs() const { return {{rom, ReadFile(rom)}, {orl, ReadFile(orl)}, {modified, ReadFile(modified)}}; }

    QString modified, orl;
};

} // namespace

TEST_F(CliOutputs, AnOutputThatIsAnInputIsRefusedUnderAnyName)
{
    const auto before = Inputs();
    // Every other spelling of the input's path, in turn.
    int spelling = 0;
    // Each call returns the next of five spellings: the path itself, through "/./", through
    // "sub/..", a symbolic link and a hard link. The counter runs across all commands and inputs,
    // and each link gets a fresh name.
    auto spell = [&](const QString& path) -> QString {
        const QString name = QFileInfo(path).fileName();
        const QString alias = dir.filePath("alias" + QString::number(spelling));
        switch (spelling++ % 5) {
        case 0: return path;
        case 1: return dir.path() + "/./" + name;
        case 2: return dir.path() + "/sub/../" + name;
        case 3: EXPECT_TRUE(QFile::link(path, alias)); return alias;
        default:
            // A hard link is the same file under another name, so only a comparison of the files,
            // not of their paths, can find the input.
            EXPECT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(alias).constData()), 0);
            return alias;
        }
    };
    for (const Command& c : Commands()) {
        for (const QString& input : c.inputs) {
            const QString out = spell(input);
            SCOPED_TRACE((c.name + " over " + out).toStdString());
            const CliRun r = Cli(c.args(out));
            EXPECT_EQ(r.exitCode, 1);
            // Each message says what would be replaced and that nothing was written, and no
            // success line is printed.
            EXPECT_NE(r.err.find(" would replace the "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_TRUE(Inputs() == before);
}

TEST_F(CliOutputs, StandardOutputIsComparedWithTheInputsToo)
{
    const auto before = Inputs();
    for (const Command& c : Commands()) {
        for (const QString& input : c.inputs) {
            SCOPED_TRACE((c.name + " - >> " + input).toStdString());
            // The output is "-", and standard output is opened for appending onto the input, so
            // the test harness itself does not empty the file.
            const CliRun r = Cli(c.args("-"), input, {}, QIODevice::Append);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find(" would replace the "), std::string::npos) << r.err;
        }
    }
    EXPECT_TRUE(Inputs() == before);
}

TEST_F(CliOutputs, DashIsStandardOutputForEveryOutput)
{
    // Run where a file named "-" would show.
    const QString home = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name.toStdString());
        const QString named = dir.filePath("named.out"), piped = dir.filePath("piped.out");
        const CliRun toFile = Cli(c.args(named));
        ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
        // The same command, with output "-" and standard output sent to piped.
        const CliRun toStdout = Cli(c.args("-"), piped);
        EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
        EXPECT_EQ(toStdout.err, "");
        // The data alone: no success line in it.
        EXPECT_TRUE(ReadFile(piped) == ReadFile(named));
        EXPECT_FALSE(QFile::exists(dir.filePath("-")));
        QFile::remove(named);
    }
    QDir::setCurrent(home);
}

TEST_F(CliOutputs, DashAsARomThatIsOnlyReadIsStandardInput)
{
    // The image is fed on standard input to the second command of each pair.
    const QByteArray image = ToQBytes(ReadFile(rom));
    const QString a = dir.filePath("a.out"), b = dir.filePath("b.out");
    // Each pair is the same command, once with the image named and once with "-". render is absent
    // because it reads no image.
    const std::vector<std::pair<QStringList, QStringList>> cases = {
        {{"apply", orl, rom, "-o", a}, {"apply", orl, "-", "-o", b}},
        {{"export-ips", orl, rom, a}, {"export-ips", orl, "-", b}},
        {{"export-bps", orl, rom, a}, {"export-bps", orl, "-", b}},
        {{"render-rom", rom, "1", a}, {"render-rom", "-", "1", b}},
        {{"extract", rom, a, "1"}, {"extract", "-", b, "1"}},
        {{"diff", rom, modified, a}, {"diff", "-", modified, b}},
    };
    for (const auto& [named, stdinArgs] : cases) {
        SCOPED_TRACE(stdinArgs.join(' ').toStdString());
        ASSERT_EQ(Cli(named).exitCode, 0);
        const CliRun r = Cli(stdinArgs, {}, image);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(ReadFile(a) == ReadFile(b));
        QFile::remove(a);
        QFile::remove(b);
    }
    const QByteArray orlBytes = ToQBytes(ReadFile(orl));
    // Two inputs cannot both be standard input, so this is a usage error with status 2 and no
    // output.
    for (const QStringList& twice : std::vector<QStringList>{{"export-ips", "-", "-", a},
                                                              {"apply", "-", "-", "-o", a},
                                                              {"diff", "-", "-", a}}) {
        SCOPED_TRACE(twice.join(' ').toStdString());
        const CliRun r = Cli(twice, {}, orlBytes);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("Usage: korvane-cli " + twice[0].toStdString()), std::string::npos) << r.err;
        EXPECT_FALSE(QFile::exists(a));
    }
}

TEST_F(CliOutputs, WorkDoneButItsReportLostIsStatusThree)
{
    // Standard output full, or closed by the caller.
    const std::vector<std::function<void(QProcess&)>> lost = {
        [](QProcess& p) { p.setStandardOutputFile("/dev/full"); },
        [](QProcess& p) { p.setChildProcessModifier([] { ::close(STDOUT_FILENO); }); },
    };
    for (const Command& c : Commands()) {
        // Only commands that print a success line have a report to lose.
        if (!c.reports)
            continue;
        const QString expected = dir.filePath("expected.out"), out = dir.filePath("written.out");
        // Makes the output the command writes when nothing goes wrong.
        ASSERT_EQ(Cli(c.args(expected)).exitCode, 0);
        for (std::size_t k = 0; k < lost.size(); ++k) {
            SCOPED_TRACE(c.name.toStdString() + (k == 0 ? " >/dev/full" : " >&-"));
            QProcess p;
            lost[k](p);
            // Run directly as a QProcess, because standard output has to be set up before the
            // start.
            p.start(QStringLiteral(KORVANE_CLI_PATH), c.args(out));
            ASSERT_TRUE(p.waitForFinished(30000));
            // Status 3, yet the work is done: the written file matches the expected one in full.
            EXPECT_EQ(p.exitCode(), 3) << p.readAllStandardError().toStdString();
            EXPECT_TRUE(ReadFile(out) == ReadFile(expected));
            QFile::remove(out);
        }
    }
}
