// Patch ROM in place, ended at every write: the image is as before, as
// patched, or said to be partly patched, with its way back.
#include "rom/patchjournal.h"
#include "rom/romimage.h"
#include "rom/rompatcher.h"
#include "support/clifixture.h"
#include "support/clitest.h"
#include "support/romtest.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
using romtest::ReadFile;
using romtest::WriteFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Patch ROM keeps its journals in the state folder. Tests across this program
// fail writes part-way on purpose: their journals go to a folder of the
// tests' own, never to the user's.
class PrivateStateFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(folder_.path()));
    }

private:
    QTemporaryDir folder_;
};
::testing::Environment* const kPrivateState = ::testing::AddGlobalTestEnvironment(new PrivateStateFolder);

// Stretches far enough apart to go down as writes of their own, and one
// record past the end, so the image grows: a patch written in five writes.
Patch SpreadPatch(const Bytes& clean)
{
    auto flipped = [&](std::uint32_t at) {
        Bytes b(16);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<std::uint8_t>(~clean[at + i]);
        return romtest::PlainRec(at, b);
    };
    Resource ips = romtest::MakeRes(IpsPatch, 0,
                                    romtest::Cat({flipped(0x10000), flipped(0x40000), flipped(0x80000),
                                                  romtest::PlainRec(0x100000, {1, 2, 3, 4})}));
    return romtest::MakePatch({ips});
}

class PatchJournalTest : public romtest::CliFixture {
protected:
    PatchJournalTest() : CliFixture(romtest::SyntheticRom()) {}
    void SetUp() override
    {
        CliFixture::SetUp();
        hadState_ = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        savedState_ = qgetenv("XDG_STATE_HOME");
        ASSERT_TRUE(state_.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
        clean = ReadFile(rom);
        patch = SpreadPatch(clean);
        patched = clean;
        ASSERT_TRUE(PatchImage(patch, patched).ok());
    }
    void TearDown() override
    {
        if (hadState_)
            qputenv("XDG_STATE_HOME", savedState_);
        else
            qunsetenv("XDG_STATE_HOME");
    }

    // PatchRomFile in a child that is killed before write `k`; whether it
    // ran to its end instead.
    bool KilledAt(int k)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const Result<Message> r = PatchRomFile(patch, rom, [k](int write) {
                if (write == k)
                    ::raise(SIGKILL);
            });
            ::_exit(r.ok() ? 0 : 1);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "Patch ROM failed without a kill";
            return false;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        return true;
    }

    QStringList Journals() const { return QDir(PatchJournalFolder()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir state_;
    QByteArray savedState_;
    bool hadState_ = false;
    Bytes clean, patched;
    Patch patch;
};

TEST_F(PatchJournalTest, AKillAtEveryWriteLeavesTheImageWholeOrSaysHowToGetItBack)
{
    int before = 0, after = 0, partly = 0, k = 0;
    for (;; ++k) {
        WriteFile(rom, clean);
        const bool killed = KilledAt(k);
        const Bytes now = ReadFile(rom);
        if (now == clean) {
            ++before;
            // Nothing to tell: the next Patch ROM works and cleans up.
            EXPECT_TRUE(RefuseIfPartlyPatched(rom).ok()) << "write " << k;
            EXPECT_TRUE(Journals().isEmpty()) << "write " << k;
        } else if (now == patched) {
            ++after;
            EXPECT_TRUE(RefuseIfPartlyPatched(rom).ok()) << "write " << k;
            EXPECT_TRUE(Journals().isEmpty()) << "write " << k;
        } else {
            ++partly;
            // Every command that would take the image says so, and changes nothing.
            const Result<Message> again = PatchRomFile(patch, rom);
            ASSERT_TRUE(again.failed()) << "write " << k;
            EXPECT_EQ(again.kind(), FailureKind::NothingChanged);
            EXPECT_NE(again.message().text.find("left partly patched"), std::string::npos) << again.message().text;
            EXPECT_NE(again.message().text.find("korvane-cli restore-rom"), std::string::npos);
            Bytes read;
            EXPECT_TRUE(LoadRomImage(rom, read).failed());
            EXPECT_EQ(ReadFile(rom), now);
            // And the way back gives the image as it was.
            const Result<Message> back = RestoreFromJournal(rom);
            ASSERT_TRUE(back.ok()) << back.message().text;
            EXPECT_EQ(ReadFile(rom), clean) << "write " << k;
            EXPECT_TRUE(Journals().isEmpty());
            EXPECT_TRUE(PatchRomFile(patch, rom).ok());
            EXPECT_EQ(ReadFile(rom), patched);
        }
        if (!killed)
            break;
        ASSERT_LT(k, 20) << "the writes never end";
    }
    // The journal, the growth, three stretches, the sync, the journal's removal.
    EXPECT_EQ(k, 7);
    EXPECT_EQ(before, 2); // before the journal, and with only the journal written
    EXPECT_EQ(partly, 3); // after the growth, after one and after two stretches
    EXPECT_EQ(after, 3);  // before the sync, before the journal went, and not killed at all
    EXPECT_TRUE(Journals().isEmpty());
}

// A journal is about one file: a fresh copy put where the image was is
// not partly patched, and a damaged journal is said to be one.
TEST_F(PatchJournalTest, AJournalOfAReplacedImageIsDroppedAndADamagedOneIsTold)
{
    ASSERT_TRUE(KilledAt(3));
    ASSERT_FALSE(RefuseIfPartlyPatched(rom).ok());
    ASSERT_TRUE(QFile::remove(rom));
    WriteFile(rom, clean);
    EXPECT_TRUE(RefuseIfPartlyPatched(rom).ok());
    EXPECT_TRUE(Journals().isEmpty());

    ASSERT_TRUE(KilledAt(3));
    const QString journal = JournalPathFor(rom);
    Bytes cut = ReadFile(journal);
    cut.resize(cut.size() / 2);
    WriteFile(journal, cut);
    const Status told = RefuseIfPartlyPatched(rom);
    ASSERT_TRUE(told.failed());
    EXPECT_NE(told.message().text.find("is damaged"), std::string::npos) << told.message().text;
    EXPECT_TRUE(RestoreFromJournal(rom).failed());
}

// The commands as a script meets them.
TEST_F(PatchJournalTest, TheCommandLineRefusesAPartlyPatchedImageAndRestoresIt)
{
    const QString orl = SavePatch("pack.orl", patch);
    ASSERT_TRUE(KilledAt(3));
    const Bytes left = ReadFile(rom);

    const romtest::CliRun apply = romtest::Cli({"apply", orl, rom});
    EXPECT_EQ(apply.exitCode, 1);
    EXPECT_NE(apply.err.find("Can't patch ROM: This ROM file was left partly patched"), std::string::npos) << apply.err;
    EXPECT_TRUE(apply.out.empty());
    const romtest::CliRun check = romtest::Cli({"check-rom", rom});
    EXPECT_EQ(check.exitCode, 3);
    EXPECT_NE(check.err.find("left partly patched"), std::string::npos) << check.err;
    EXPECT_EQ(ReadFile(rom), left);

    const romtest::CliRun restore = romtest::Cli({"restore-rom", rom});
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_EQ(ReadFile(rom), clean);
    const romtest::CliRun twice = romtest::Cli({"restore-rom", rom});
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_NE(twice.err.find("No Patch ROM on this ROM file was left unfinished."), std::string::npos) << twice.err;
    EXPECT_EQ(romtest::Cli({"apply", orl, rom}).exitCode, 0);
    EXPECT_EQ(ReadFile(rom), patched);
}

} // namespace
