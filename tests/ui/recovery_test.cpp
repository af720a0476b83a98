// Recovery copies end to end: the built program edits and is killed or ended
// by a signal, and a new start offers its unsaved work back.
#include "harness.h"

#include "document/patchfile.h"
#include "document/recovery.h"
#include "document/recoverywriter.h"
#include "ui/main/mainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

QByteArray Bytes(const Patch& p)
{
    const std::vector<std::uint8_t> b = SerializePatch(p);
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

Patch SamplePatch(std::uint8_t fill)
{
    Patch p;
    p.Description = "levels in the works\r\n";
    for (int kind : {LevelLayout, StartingPosition, LevelMonsters}) {
        const int n = p.AddResource(static_cast<std::uint8_t>(kind));
        p.Res(n).set(1, fill);
    }
    return p;
}

// What the program's test hook (KORVANE_TEST_EDIT) makes of a patch.
Patch TestEdited(Patch p, std::uint8_t value)
{
    p.Res(1).set(0, value);
    return p;
}

// Polls until `done` holds or `ms` have passed, letting events run.
bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

QStringList FilesIn(const QString& folder, const QString& pattern = QStringLiteral("*"))
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The state folder of one test, for this process and the programs it starts.
class RecoveryUi : public MainWindowFixture {
protected:
    QTemporaryDir state;
    QByteArray savedState;

    void SetUp() override
    {
        ASSERT_TRUE(state.isValid());
        savedState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        MainWindowFixture::SetUp();
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        for (auto& child : children)
            if (child->state() != QProcess::NotRunning) {
                child->kill();
                child->waitForFinished(10000);
            }
        qputenv("XDG_STATE_HOME", savedState);
        // A killed program leaves its test-play folder to the next start.
        for (const QString& folder : playFolders)
            QDir(folder).removeRecursively();
    }

    QString Folder() const { return RecoveryFolder(); }

    // A patch file in the test's folder.
    QString PatchFile(const QString& name, const Patch& p)
    {
        const QString path = Path(name);
        WriteFile(path, Bytes(p));
        return path;
    }

    // The built program, opening `patch` and making the test hook's edit;
    // returns once it said so, with its test-play folder.
    QProcess* StartEditing(const QString& patch, std::uint8_t value, QString* playFolder = nullptr)
    {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_STATE_HOME", state.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KORVANE_TEST_EDIT", QString::number(value));
        child->setProcessEnvironment(env);
        child->start(QStringLiteral(KORVANE_PATH), {patch});
        QProcess* p = child.get();
        children.push_back(std::move(child));
        QByteArray out;
        const bool said = WaitFor([&] {
            out += p->readAllStandardOutput();
            return out.contains('\n') || p->state() == QProcess::NotRunning;
        });
        EXPECT_TRUE(said && out.startsWith("edited ")) << out.toStdString() << p->readAllStandardError().toStdString();
        const QString folder = QString::fromLocal8Bit(out.mid(7).trimmed());
        if (folder.startsWith(QDir::tempPath() + "/korvane-play-"))
            playFolders << folder;
        if (playFolder)
            *playFolder = folder;
        return p;
    }

    // Waits until a copy in the folder holds `expected` and its description
    // is beside it; the copy's path, or empty.
    QString WaitForCopy(const QByteArray& expected)
    {
        QString found;
        WaitFor([&] {
            for (const QString& name : FilesIn(Folder(), "*.orl")) {
                const QString copy = QDir(Folder()).filePath(name);
                if (ReadAll(copy) == expected && QFileInfo::exists(copy.chopped(4) + ".json")) {
                    found = copy;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    static void KillHard(QProcess* p)
    {
        ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
        ASSERT_TRUE(p->waitForFinished(10000));
    }

    std::vector<std::unique_ptr<QProcess>> children;
    QStringList playFolders;
};

// A copy as a program that is no longer running leaves it: written by the
// real writer, then handed to a pid that names no process.
RecoveryEntry PlantAbandoned(const Patch& p, const QString& documentPath, const QDateTime& lastChange,
                             const QString& stem)
{
    {
        RecoveryWriter writer;
        writer.Submit(p, documentPath, lastChange);
        writer.Flush();
        EXPECT_FALSE(writer.TakeFailure());
        QFile info(writer.InfoPath());
        EXPECT_TRUE(info.open(QIODevice::ReadOnly));
        QJsonObject o = QJsonDocument::fromJson(info.readAll()).object();
        info.close();
        o["pid"] = QStringLiteral("999999999");
        WriteFile(writer.InfoPath(), QJsonDocument(o).toJson());
        const QDir dir(RecoveryFolder());
        EXPECT_TRUE(QFile::rename(writer.CopyPath(), dir.filePath(stem + ".orl")));
        EXPECT_TRUE(QFile::rename(writer.InfoPath(), dir.filePath(stem + ".json")));
    }
    for (const RecoveryEntry& e : ListAbandonedCopies())
        if (QFileInfo(e.copyPath).completeBaseName() == stem)
            return e;
    ADD_FAILURE() << "the planted copy is not listed";
    return {};
}

} // namespace

TEST_F(RecoveryUi, AKilledProgramsWorkIsOfferedBackByteIdenticalAndASaveRemovesTheCopy)
{
    const Patch original = SamplePatch(3);
    const QString file = PatchFile("level.orl", original);
    const QByteArray edited = Bytes(TestEdited(original, 0x5a));
    QProcess* child = StartEditing(file, 0x5a);
    ASSERT_FALSE(WaitForCopy(edited).isEmpty()) << "no recovery copy within the wait";
    EXPECT_TRUE(ListAbandonedCopies().empty()) << "the copy of a running program is left alone";
    KillHard(child);
    EXPECT_EQ(ReadAll(file), Bytes(original)) << "the user's file is never written";
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"level.orl"});

    ui.answers = {Answer::Yes};
    main->OfferRecovery();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Recover unsaved work");
    EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNoDiscard);
    EXPECT_TRUE(ui.messages[0].text.contains(QDir::toNativeSeparators(file))) << ui.messages[0].text.toStdString();
    EXPECT_EQ(Bytes(TheDoc().Patch()), edited);
    EXPECT_TRUE(TheDoc().IsModified());
    EXPECT_EQ(TheDoc().FileName, file) << "the file is unchanged since, so the copy belongs to it";
    EXPECT_EQ(Rows(main->lstResources).size(), 3);
    // The killed program's copy is gone; this program keeps its own.
    EXPECT_TRUE(ListAbandonedCopies().empty());
    ASSERT_EQ(FilesIn(Folder(), "*.orl").size(), 1u);
    EXPECT_EQ(ReadAll(QDir(Folder()).filePath(FilesIn(Folder(), "*.orl")[0])), edited);

    ASSERT_TRUE(main->Save());
    EXPECT_EQ(ReadAll(file), edited);
    main->Recovery().Writer().Flush();
    EXPECT_TRUE(FilesIn(Folder()).isEmpty()) << FilesIn(Folder()).join(", ").toStdString();
}

TEST_F(RecoveryUi, EachAnswerToTheOfferDoesWhatItSays)
{
    const Patch work = SamplePatch(9);
    const QString file = PatchFile("named.orl", SamplePatch(1));
    const QDateTime older = QDateTime::currentDateTimeUtc().addSecs(-600);
    const QDateTime newer = older.addSecs(60);

    // Newest first: the named file's copy, then the untitled one.
    const RecoveryEntry named = PlantAbandoned(work, file, newer, "999999999-1-0000000a");
    const RecoveryEntry untitled = PlantAbandoned(SamplePatch(7), {}, older, "999999999-1-0000000b");
    ui.answers = {Answer::No, Answer::Discard};
    main->OfferRecovery();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(ui.messages[0].text.contains(QDir::toNativeSeparators(file)));
    EXPECT_TRUE(ui.messages[1].text.contains("untitled"));
    EXPECT_FALSE(TheDoc().IsModified()) << "No and Discard open nothing";
    EXPECT_TRUE(QFileInfo::exists(named.copyPath)) << "No keeps the copy";
    EXPECT_FALSE(QFileInfo::exists(untitled.copyPath)) << "Discard deletes it";
    EXPECT_FALSE(QFileInfo::exists(untitled.infoPath));

    // The file was saved elsewhere since: the copy opens untitled, for Save As.
    WriteFile(file, Bytes(SamplePatch(2)) + QByteArray(1, 0));
    ui.messages.clear();
    ui.answers = {Answer::Yes};
    main->OfferRecovery();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(Bytes(TheDoc().Patch()), Bytes(work));
    EXPECT_TRUE(TheDoc().FileName.isEmpty());
    EXPECT_TRUE(TheDoc().IsModified());
    EXPECT_EQ(main->windowTitle(), "untitled");

    // New answered "No" throws the recovered work away, and its copy with it.
    ui.answers = {Answer::No};
    main->NewPatch();
    main->Recovery().Writer().Flush();
    EXPECT_TRUE(FilesIn(Folder()).isEmpty()) << FilesIn(Folder()).join(", ").toStdString();
}

TEST_F(RecoveryUi, ADamagedCopyIsNamedWithTheDamageAndOffersOnlyNoAndDiscard)
{
    const RecoveryEntry e = PlantAbandoned(SamplePatch(4), Path("lost.orl"), QDateTime::currentDateTimeUtc(),
                                           "999999999-1-0000000c");
    QByteArray bytes = ReadAll(e.copyPath);
    WriteFile(e.copyPath, bytes.left(bytes.size() / 2));
    ui.answers = {Answer::No};
    main->OfferRecovery();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Recover unsaved work");
    EXPECT_EQ(ui.messages[0].buttons, Buttons::NoDiscard);
    EXPECT_TRUE(ui.messages[0].text.contains("lost.orl"));
    const std::vector<RecoveryEntry> listed = ListAbandonedCopies();
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_TRUE(listed[0].damaged);
    EXPECT_TRUE(ui.messages[0].text.contains(QString::fromStdString(listed[0].damage.text)))
        << ui.messages[0].text.toStdString();
    EXPECT_EQ(TheDoc().Patch().ResourceCount(), 0);

    ui.answers = {Answer::Discard};
    main->OfferRecovery();
    EXPECT_TRUE(FilesIn(Folder()).isEmpty());
}

TEST_F(RecoveryUi, TwoProgramsKeepSeparateCopies)
{
    const Patch a = SamplePatch(1), b = SamplePatch(2);
    QProcess* first = StartEditing(PatchFile("a.orl", a), 0x11);
    QProcess* second = StartEditing(PatchFile("b.orl", b), 0x22);
    const QString copyA = WaitForCopy(Bytes(TestEdited(a, 0x11)));
    const QString copyB = WaitForCopy(Bytes(TestEdited(b, 0x22)));
    ASSERT_FALSE(copyA.isEmpty());
    ASSERT_FALSE(copyB.isEmpty());
    EXPECT_NE(copyA, copyB);
    EXPECT_EQ(FilesIn(Folder(), "*.orl").size(), 2u);
    KillHard(first);
    // Only the killed program's copy is offered; the other one's is in use.
    const std::vector<RecoveryEntry> listed = ListAbandonedCopies();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].copyPath, copyA);
    KillHard(second);
    EXPECT_EQ(ListAbandonedCopies().size(), 2u);
}

TEST_F(RecoveryUi, SigtermKeepsTheWorkAndRemovesThePlayCopies)
{
    // A test-play folder of a program that no longer runs goes at the next start.
    const QString stale = QDir::temp().filePath("korvane-play-999999999-1-abcdef");
    ASSERT_TRUE(QDir().mkpath(stale + "/1"));
    WriteFile(stale + "/1/game.vb", QByteArray(64, 'r'));

    const Patch original = SamplePatch(5);
    const QString file = PatchFile("level.orl", original);
    QString play;
    QProcess* child = StartEditing(file, 0x33, &play);
    EXPECT_FALSE(QFileInfo::exists(stale)) << "left by a program no longer running";
    ASSERT_TRUE(play.contains(QString::number(child->processId()))) << play.toStdString();
    ASSERT_TRUE(QFileInfo(play).isDir());
    ASSERT_TRUE(QDir().mkpath(play + "/1"));
    WriteFile(play + "/1/game.vb", QByteArray(1 << 20, 'r'));

    // At once, before the copy's timer: the signal writes what waits.
    ::kill(static_cast<pid_t>(child->processId()), SIGTERM);
    ASSERT_TRUE(child->waitForFinished(20000));
    EXPECT_EQ(child->exitStatus(), QProcess::CrashExit) << "ended by the signal, without questions";
    EXPECT_FALSE(QFileInfo::exists(play)) << "the play copies are removed";
    EXPECT_EQ(ReadAll(file), Bytes(original)) << "the patch is not saved over";
    const std::vector<RecoveryEntry> listed = ListAbandonedCopies();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(ReadAll(listed[0].copyPath), Bytes(TestEdited(original, 0x33)));
}

TEST_F(RecoveryUi, AStateFolderThatCannotBeWrittenIsToldOnceAndEditingGoesOn)
{
    // A folder inside a file cannot be made, whoever runs the test.
    WriteFile(state.filePath("plain-file"), "x");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.filePath("plain-file")));
    main.reset();
    FlushDeletes();
    StartMain();
    AddThroughDialog(LevelLayout);
    main->Recovery().WriteNow();
    QTest::qWait(50);
    AddThroughDialog(LevelPassword);
    main->Recovery().WriteNow();
    QTest::qWait(50);
    const QStringList titles = ui.Titles();
    EXPECT_EQ(titles.count("Can't keep recovery copy"), 1) << titles.join(", ").toStdString();
    for (const Shown& m : ui.messages) {
        if (m.title == "Can't keep recovery copy") {
            EXPECT_TRUE(m.text.contains("plain-file")) << m.text.toStdString();
        }
    }
    EXPECT_EQ(TheDoc().Patch().ResourceCount(), 2);
    EXPECT_TRUE(TheDoc().IsModified());
}

// The keeper's snapshot is the patch as it was at the write: edits made while
// the writer works on it, to every resource, do not reach the copy.
TEST_F(RecoveryUi, EditsAfterTheKeepersSnapshotDoNotReachTheCopy)
{
    Patch large;
    for (int i = 0; i < 32; ++i)
        large.SetResourceLength(large.AddResource(LevelLayout), MaxResourceLength);
    TheDoc().Open(large, {});
    const auto edit = [&](int n, std::uint8_t value) {
        TheDoc().History().Edit(n, "Edit", [&] { TheDoc().PatchForUnconvertedCallers().Res(n).set(5, value); });
        TheDoc().ResourceEdited(n);
    };
    edit(1, 0x33);
    ASSERT_TRUE(TheDoc().IsModified());
    const QByteArray atWrite = Bytes(TheDoc().Patch());
    main->Recovery().WriteChanges();
    for (int n = 1; n <= TheDoc().Patch().ResourceCount(); ++n)
        edit(n, 0x44);
    main->Recovery().Writer().Flush();
    EXPECT_EQ(ReadAll(main->Recovery().Writer().CopyPath()), atWrite);
    EXPECT_NE(Bytes(TheDoc().Patch()), atWrite);
}
