#include "document/document.h"
#include "document/patchfile.h"
#include "document/recovery.h"
#include "document/recoverykeeper.h"
#include "document/recoverywriter.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
using romtest::ReadFile;
using romtest::WriteFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

Patch SamplePatch(std::uint8_t fill, int resources)
{
    Patch p;
    p.Description = "work in progress\r\n";
    for (int i = 0; i < resources; ++i) {
        const int n = p.AddResource(static_cast<std::uint8_t>(i % 7));
        for (int b = 0; b < static_cast<int>(ContentLength(p.Res(n))); ++b)
            p.Res(n).set(b, static_cast<std::uint8_t>(fill + b));
    }
    return p;
}

QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Every test gets a state folder of its own.
class Recovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = qgetenv("XDG_STATE_HOME");
        hadSaved_ = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        ASSERT_TRUE(state_.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
        folder_ = RecoveryFolder();
    }
    void TearDown() override
    {
        if (hadSaved_)
            qputenv("XDG_STATE_HOME", saved_);
        else
            qunsetenv("XDG_STATE_HOME");
    }

    // A copy as a program that is no longer running would have left it:
    // the pid is past any the kernel hands out.
    QString PlantAbandoned(const QString& stem, const Bytes& copy, const QString& lastChange,
                           const QString& document = {})
    {
        if (!copy.empty()) {
            QFile f(folder_ + "/" + stem + ".orl");
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(reinterpret_cast<const char*>(copy.data()), static_cast<qint64>(copy.size()));
        }
        if (!lastChange.isEmpty())
            WriteFile(folder_ + "/" + stem + ".json",
                      QStringLiteral(R"({"version":1,"document":"%1","lastChange":"%2","pid":"%3",)"
                                     R"("startTime":"1","bootId":"","host":""})")
                          .arg(document, lastChange, stem.section('-', 0, 0))
                          .toUtf8());
        return folder_ + "/" + stem + ".orl";
    }

    QTemporaryDir state_;
    QString folder_;
    QByteArray saved_;
    bool hadSaved_ = false;
};

TEST(RecoveryFolder, FollowsXdgStateHomeOnlyWhenAbsolute)
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    const bool had = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    const QString fallback = QDir::homePath() + "/.local/state/korvane/recovery";
    const struct {
        const char* value; // nullptr: unset
        QString expected;
    } cases[] = {
        {nullptr, fallback},
        {"", fallback},
        {"relative/state", fallback},
        {"/var/tmp/st/", "/var/tmp/st/korvane/recovery"},
    };
    for (const auto& c : cases) {
        if (c.value)
            qputenv("XDG_STATE_HOME", c.value);
        else
            qunsetenv("XDG_STATE_HOME");
        EXPECT_EQ(RecoveryFolder(), c.expected) << (c.value ? c.value : "(unset)");
    }
    if (had)
        qputenv("XDG_STATE_HOME", saved);
    else
        qunsetenv("XDG_STATE_HOME");
}

TEST(RecoveryProcess, TellsRunningFromEndedAndFromReusedPids)
{
    const ProcessIdentity me = ThisProcess();
    ASSERT_GT(me.startTime, 0u);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    ProcessIdentity reused = me; // our pid, but another start: the pid was reused
    reused.startTime += 1;
    ProcessIdentity otherBoot = me;
    otherBoot.bootId = "00000000-0000-0000-0000-000000000000";
    ProcessIdentity otherHost = me;
    otherHost.pid = child;
    otherHost.host = me.host + "-elsewhere";
    ProcessIdentity ended = me;
    ended.pid = child;
    ProcessIdentity nameOnly{me.pid, me.startTime, {}, {}}; // what a damaged description leaves

    EXPECT_TRUE(IsRunning(me));
    EXPECT_TRUE(IsRunning(nameOnly));
    EXPECT_FALSE(IsRunning(reused));
    EXPECT_FALSE(IsRunning(otherBoot));
    EXPECT_FALSE(IsRunning(ended));
    EXPECT_TRUE(IsRunning(otherHost)) << "another host's program cannot be looked at, so it is left alone";
}

// The child edits, its copy reaches the disk, and it is killed: nothing of
// its own ending runs. A later listing offers exactly its document.
TEST_F(Recovery, CopyOfAKilledProgramIsOfferedByteIdentical)
{
    QTemporaryDir docs;
    const QString document = docs.filePath("level.orl");
    WriteFile(document, "ORL-on-disk");
    const Patch edited = SamplePatch(7, 12);
    const QDateTime changed = QDateTime::fromString("2025-03-04T05:06:07.089Z", Qt::ISODateWithMs);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        RecoveryWriter writer;
        writer.Submit(edited, document, changed);
        writer.Flush();
        const char ok = writer.TakeFailure() ? 'F' : 'W';
        if (::write(ready[1], &ok, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char said = 0;
    const bool heard = ::poll(&p, 1, 30000) == 1 && ::read(ready[0], &said, 1) == 1;
    ::close(ready[0]);

    // While the child runs, its copy is not offered.
    const auto whileRunning = ListAbandonedCopies();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(heard);
    ASSERT_EQ(said, 'W') << "the child could not write its copy";
    EXPECT_TRUE(whileRunning.empty());

    const auto entries = ListAbandonedCopies();
    ASSERT_EQ(entries.size(), 1u);
    const RecoveryEntry& e = entries[0];
    EXPECT_FALSE(e.damaged);
    EXPECT_EQ(e.documentPath, document);
    EXPECT_EQ(e.lastChange, changed);
    EXPECT_EQ(e.writer.pid, child);
    EXPECT_EQ(ReadFile(e.copyPath), SerializePatch(edited));

    const LoadedPatch loaded = LoadRecoveryCopy(e);
    ASSERT_TRUE(loaded.status.ok());
    EXPECT_EQ(SerializePatch(loaded.patch), SerializePatch(edited));

    // The user's folder holds only what it held before.
    EXPECT_EQ(Names(docs.path()), QStringList{"level.orl"});
    EXPECT_TRUE(DocumentUnchangedSince(e));
    WriteFile(document, "ORL-saved-elsewhere-since");
    EXPECT_FALSE(DocumentUnchangedSince(e));

    EXPECT_FALSE(DiscardRecoveryCopy(e));
    EXPECT_TRUE(Names(folder_).isEmpty());
    EXPECT_TRUE(ListAbandonedCopies().empty());
}

TEST_F(Recovery, RemoveOnSaveLeavesNothingAndTheFolderIsPrivate)
{
    RecoveryWriter writer;
    writer.Submit(SamplePatch(1, 3), {}, QDateTime::currentDateTimeUtc());
    writer.Flush();
    ASSERT_FALSE(writer.TakeFailure());
    EXPECT_TRUE(QFile::exists(writer.CopyPath()));
    EXPECT_TRUE(QFile::exists(writer.InfoPath()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder_).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    writer.Remove();
    writer.Flush();
    EXPECT_TRUE(Names(folder_).isEmpty());

    // Editing after the save brings the copy back; ending the program keeps it.
    writer.Submit(SamplePatch(2, 1), {}, QDateTime::currentDateTimeUtc());
    writer.Flush();
    EXPECT_EQ(Names(folder_).size(), 2);
}

// The copy on disk is the patch as it was when handed over, whatever the
// caller does to its patch while the worker writes.
TEST_F(Recovery, EditsAfterASnapshotDoNotReachTheCopy)
{
    Patch p = SamplePatch(4, 40);
    const Bytes handedOver = SerializePatch(p);
    // A large copy ahead keeps the worker busy, so the edits below are done
    // before it comes to the snapshot.
    Patch large = SamplePatch(5, 64);
    for (int n = 1; n <= large.ResourceCount(); ++n)
        large.SetResourceLength(n, MaxResourceLength);
    RecoveryWriter writer;
    writer.Submit(large, {}, QDateTime::currentDateTimeUtc());
    writer.Submit(p, {}, QDateTime::currentDateTimeUtc());
    for (int n = 1; n <= p.ResourceCount(); ++n) {
        p.Res(n).set(0, 0xA5);
        p.SetResourceLength(n, 100);
    }
    p.Description = "changed since";
    writer.Flush();
    ASSERT_FALSE(writer.TakeFailure());
    EXPECT_EQ(ReadFile(writer.CopyPath()), handedOver);
    EXPECT_NE(SerializePatch(p), handedOver);
}

TEST_F(Recovery, TwoWritersKeepSeparateCopiesOfTheirNewestSnapshot)
{
    RecoveryWriter a;
    RecoveryWriter b;
    const Patch big = SamplePatch(3, 20);
    const Patch small = SamplePatch(9, 2);
    const Patch other = SamplePatch(5, 4);
    a.Submit(big, {}, QDateTime::currentDateTimeUtc());
    b.Submit(other, {}, QDateTime::currentDateTimeUtc());
    a.Flush();
    // The second snapshot reuses the first one's memory: nothing of the
    // larger patch may show through.
    a.Submit(small, {}, QDateTime::currentDateTimeUtc());
    a.Flush();
    b.Flush();

    EXPECT_NE(a.CopyPath(), b.CopyPath());
    EXPECT_EQ(ReadFile(a.CopyPath()), SerializePatch(small));
    EXPECT_EQ(ReadFile(b.CopyPath()), SerializePatch(other));
    EXPECT_TRUE(ListAbandonedCopies().empty()) << "both writers run in this process";

    b.Remove();
    b.Flush();
    EXPECT_TRUE(QFile::exists(a.CopyPath()));
    EXPECT_FALSE(QFile::exists(b.CopyPath()));
}

TEST_F(Recovery, AbandonedCopiesAreListedNewestFirstAndDamagedOnesSaySo)
{
    ASSERT_TRUE(QDir().mkpath(folder_));
    const Bytes good = SerializePatch(SamplePatch(4, 2));
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    PlantAbandoned("999999991-1-0000000a", good, "2025-01-01T10:00:00.000Z", "/home/u/a.orl");
    PlantAbandoned("999999992-1-0000000b", cut, "2025-01-03T10:00:00.000Z");
    PlantAbandoned("999999993-1-0000000c", {}, "2025-01-02T10:00:00.000Z");
    // A write killed between the copy and its description: still offered.
    PlantAbandoned("999999994-1-0000000d", good, {});
    // Someone else's files and a bad description are not ours to guess at.
    WriteFile(folder_ + "/notes.json", "{}");
    WriteFile(folder_ + "/999999995-1-0000000e.json", "{ broken");

    const auto entries = ListAbandonedCopies();
    ASSERT_EQ(entries.size(), 5u);
    const struct {
        const char* stem;
        bool damaged;
        QString document;
    } expected[] = {
        // Copies known only by their file's own time are newer than 2025.
        {"999999994-1-0000000d", false, {}},
        {"999999992-1-0000000b", true, {}},
        {"999999993-1-0000000c", true, {}},
        {"999999991-1-0000000a", false, "/home/u/a.orl"},
        // No time known at all: last.
        {"999999995-1-0000000e", true, {}},
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].stem);
        EXPECT_EQ(QFileInfo(entries[i].copyPath).completeBaseName(), expected[i].stem);
        EXPECT_EQ(entries[i].damaged, expected[i].damaged);
        EXPECT_EQ(entries[i].documentPath, expected[i].document);
        if (entries[i].damaged) {
            EXPECT_EQ(entries[i].damage.icon, Icon::Error);
        }
        EXPECT_EQ(LoadRecoveryCopy(entries[i]).status.ok(), !expected[i].damaged);
    }
    EXPECT_EQ(entries[2].damage, msg::Damaged);
}

TEST_F(Recovery, UnwritableStateFolderGivesItsReasonOnceAndEditingGoesOn)
{
    QTemporaryDir blocked;
    const QString asFile = blocked.filePath("state-is-a-file");
    WriteFile(asFile, "x");
    const QString readOnly = blocked.filePath("read-only");
    ASSERT_TRUE(QDir().mkdir(readOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0500), 0);

    const struct {
        QString state;
        QString reason;
    } cases[] = {
        {asFile, QString::fromLocal8Bit(std::strerror(ENOTDIR))},
        {readOnly, QString::fromLocal8Bit(std::strerror(EACCES))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state.toStdString());
        if (c.state == readOnly && ::geteuid() == 0)
            continue; // permissions do not stop the superuser
        qputenv("XDG_STATE_HOME", QFile::encodeName(c.state));
        RecoveryWriter writer;
        writer.Submit(SamplePatch(1, 2), {}, QDateTime::currentDateTimeUtc());
        writer.Flush();
        const auto reason = writer.TakeFailure();
        ASSERT_TRUE(reason);
        EXPECT_TRUE(reason->contains(c.reason)) << reason->toStdString();
        EXPECT_TRUE(reason->contains(c.state)) << reason->toStdString();

        writer.Submit(SamplePatch(2, 2), {}, QDateTime::currentDateTimeUtc());
        writer.Remove();
        writer.Submit(SamplePatch(3, 2), {}, QDateTime::currentDateTimeUtc());
        writer.Flush();
        EXPECT_FALSE(writer.TakeFailure()) << "the reason is given once a run";
    }
    ::chmod(QFile::encodeName(readOnly).constData(), 0700);
}

} // namespace

namespace {

// Time that moves only when the test says, firing the keeper's write when due.
class SteppedClock : public RecoveryClock {
public:
    QDateTime Now() const override { return origin_.addMSecs(now_); }
    void Start(int ms) override { due_ = now_ + ms; }
    void Stop() override { due_.reset(); }
    bool Started() const override { return due_.has_value(); }
    void Advance(qint64 ms)
    {
        const qint64 until = now_ + ms;
        while (due_ && *due_ <= until) {
            now_ = *due_;
            due_.reset();
            Due();
        }
        now_ = until;
    }
    qint64 Ms() const { return now_; }

private:
    const QDateTime origin_ = QDateTime::fromString("2026-01-01T00:00:00Z", Qt::ISODate);
    qint64 now_ = 0;
    std::optional<qint64> due_;
};

// A document that the keeper follows on a clock of the test's.
struct Kept {
    Document doc;
    SteppedClock* clock;
    RecoveryKeeper keeper;
    Kept() : Kept(std::make_unique<SteppedClock>()) {}
    explicit Kept(std::unique_ptr<SteppedClock> c) : clock(c.get()), keeper(doc, std::move(c)) {}
    // What a kill now would leave: what the writer was handed, and nothing more.
    std::optional<Bytes> OnDisk()
    {
        keeper.Writer().Flush();
        if (!QFile::exists(keeper.Writer().CopyPath()))
            return std::nullopt;
        return ReadFile(keeper.Writer().CopyPath());
    }
    void SetByte(int n, std::uint8_t v)
    {
        doc.Edit(n, "Edit", [v](Resource& r) {
            r.set(0, v);
            return true;
        });
    }
};

} // namespace

// A user who never pauses: an edit every 150 ms for 10 s. At every moment a
// kill would find on disk every edit made more than 2 s before it.
TEST_F(Recovery, ABusyUserLosesAtMostTheLastTwoSecondsToAKill)
{
    Kept k;
    k.doc.AddResource(LevelTimes);
    std::vector<std::pair<qint64, Bytes>> states{{0, SerializePatch(k.doc.Patch())}};
    std::uint8_t value = 0;
    for (qint64 at = 50; at <= 10000; at += 50) {
        k.clock->Advance(50);
        if (at % 150 == 0) {
            k.SetByte(1, ++value);
            states.emplace_back(at, SerializePatch(k.doc.Patch()));
        }
        // The newest state older than the delay must be held.
        qint64 mustHold = -1;
        for (const auto& [t, bytes] : states)
            if (t <= at - RecoveryKeeper::WriteDelayMs)
                mustHold = t;
        const std::optional<Bytes> copy = k.OnDisk();
        if (mustHold < 0)
            continue; // nothing is older than the delay yet
        ASSERT_TRUE(copy.has_value()) << "no copy " << at << " ms after the first edit";
        const auto held = std::find_if(states.begin(), states.end(), [&](const auto& s) { return s.second == *copy; });
        ASSERT_NE(held, states.end());
        ASSERT_GE(held->first, mustHold) << "a kill at " << at << " ms loses the work since " << held->first << " ms";
    }
}

// The delay itself: the first change is on disk exactly when it is due,
// not before; undone back to the saved state, the copy goes as soon.
TEST_F(Recovery, TheCopyIsDueTwoSecondsAfterTheFirstChangeAndGoesWhenUndoneToSaved)
{
    Kept k;
    k.doc.AddResource(LevelTimes);
    k.doc.MarkSaved();
    k.clock->Advance(10000);
    EXPECT_FALSE(k.OnDisk()) << "a saved patch needs no copy";
    k.SetByte(1, 7);
    k.clock->Advance(RecoveryKeeper::WriteDelayMs - 1);
    EXPECT_FALSE(k.OnDisk()) << "written before it was due";
    k.clock->Advance(1);
    ASSERT_EQ(k.OnDisk(), SerializePatch(k.doc.Patch()));

    k.doc.Undo();
    ASSERT_FALSE(k.doc.IsModified());
    k.clock->Advance(RecoveryKeeper::WriteDelayMs - 1);
    EXPECT_TRUE(k.OnDisk()) << "removed before it was due";
    k.clock->Advance(1);
    EXPECT_FALSE(k.OnDisk()) << "a stale copy of the undone change is left";
    EXPECT_TRUE(Names(folder_).isEmpty());
}
