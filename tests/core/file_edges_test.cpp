// Reads and writes that fail part-way, and paths that are not ordinary files:
// what the user is told, and what is left on disk.
#include "document/patchfile.h"
#include "document/processidentity.h"
#include "document/savefile.h"
#include "rom/ips.h"
#include "rom/romcopy.h"
#include "rom/romimage.h"
#include "rom/rompatcher.h"
#include "support/romtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A password resource and an IPS resource with a 3-byte record at 0x2000, with a description;
// tests compare loads and reads against this content.
Patch SmallPatch()
{
    Patch p;
    p.Description = "two resources";
    p.AppendRaw(MakeRes(LevelPassword, 2, {'W', 'X', 'Y', 'Z'}));
    p.AppendRaw(MakeRes(IpsPatch, 0, PlainRec(0x2000, {1, 2, 3})));
    return p;
}

// A patch whose IPS record reaches 0x10 bytes past the end of the image,
// and which also writes inside it.
Patch GrowingPatch()
{
    // The IPS record begins at 0x100000 and holds 16 bytes of 7.
    return MakePatch({MakeRes(LevelPassword, 1, {'A', 'B', 'C', 'D'}), MakeRes(IpsPatch, 0, PlainRec(0x100000, Bytes(16, 7)))});
}

// Joins title and text as the tests compare whole messages.
std::string Text(const Message& m) { return m.title + ": " + m.text; }

// True only when stat succeeds and the node is a character device; used to check that a save did
// not replace a device with a regular file.
bool IsCharDevice(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Each test gets a fresh temporary folder; SetUp stops the test if it could not be made.
class FileEdges : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const char* name) const { return dir.filePath(name); }
    // A copy of a device node such as /dev/null, as a user would make with mknod.
    QString DeviceCopy(const char* name, unsigned minor)
    {
        const QString path = Path(name);
        // mknod can fail without the needed rights; the empty path then lets the caller skip or
        // leave out that check.
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, minor)) != 0)
            return {};
        return path;
    }
    QString Fifo(const char* name)
    {
        const QString path = Path(name);
        // An empty path means the FIFO could not be made.
        return ::mkfifo(QFile::encodeName(path).constData(), 0666) == 0 ? path : QString();
    }
    // System is included so device nodes, FIFOs and sockets are listed too; tests use this to
    // prove that no temporary file was left behind.
    QStringList Entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System); }
    QTemporaryDir dir;
};

} // namespace

// --- injected failures over a device ---------------------------------------

TEST(InjectedFailure, LoadStopsWithTheReasonAndAnEmptyPatch)
{
    const Bytes file = SerializePatch(SmallPatch());
    // The read fails after this many bytes, from none up to one short of the whole file.
    for (const qint64 limit : {qint64{0}, qint64{3}, qint64{9}, static_cast<qint64>(file.size() - 1)}) {
        SCOPED_TRACE(limit);
        // The last argument -1 leaves writes unlimited.
        FailingDevice device(ToQBytes(file), limit, -1);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const LoadedPatch r = LoadPatchFile(device);
        EXPECT_FALSE(r.status.ok());
        // A failed load keeps none of what it read before the failure.
        EXPECT_EQ(r.patch, Patch{});
        ASSERT_FALSE(r.steps.empty());
        const auto shown = std::find_if(r.steps.begin(), r.steps.end(),
                                        [](const LoadStep& s) { return s.kind == LoadStep::ShowMessage; });
        ASSERT_NE(shown, r.steps.end());
        EXPECT_EQ(Text(shown->message), "Can't open file: The patch file could not be read.\r\nInput/output error");
    }
    // A limit equal to the file's size lets the load succeed, which shows that the failures above
    // come from the cut.
    FailingDevice whole(ToQBytes(file), static_cast<qint64>(file.size()), -1);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const LoadedPatch r = LoadPatchFile(whole);
    EXPECT_TRUE(r.status.ok());
    EXPECT_EQ(r.patch, SmallPatch());
}

TEST(InjectedFailure, SaveAndExportGiveTheSystemsReasonNeverUnknownError)
{
    const Bytes file = SerializePatch(SmallPatch());
    for (const qint64 limit : {qint64{0}, qint64{5}, static_cast<qint64>(file.size() - 1)}) {
        SCOPED_TRACE(limit);
        FailingDevice device({}, -1, limit);
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        const Status failure = SavePatchFile(SmallPatch(), device);
        ASSERT_TRUE(failure.failed());
        EXPECT_EQ(Text(failure.message()), "Can't save file: The patch could not be saved.\r\nNo space left on device");
        // The device holds exactly the bytes written before the failure.
        EXPECT_EQ(device.data().size(), limit); // the bytes before the failure, no more
    }

    QTemporaryDir dir;
    const QString rom = dir.filePath("game.vb");
    WriteFile(rom, SyntheticRom());
    for (const qint64 limit : {qint64{0}, qint64{7}}) {
        SCOPED_TRACE(limit);
        FailingDevice out({}, -1, limit);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const Result<Message> r = ExportIpsForRom(SmallPatch(), rom, out);
        EXPECT_FALSE(r.ok());
        // Export only reads the ROM, so its failure is never reported as a partly written one.
        EXPECT_NE(r.kind(), FailureKind::PartlyWritten);
        EXPECT_EQ(Text(MessageToShow(r)),
                  "Can't export IPS file: The IPS file could not be written.\r\nNo space left on device");
    }
    // The ROM file is unchanged after every failed export.
    EXPECT_EQ(ReadFile(rom), SyntheticRom());
}

TEST(InjectedFailure, PatchRomGrowsFirstAndSaysWhatIsLeft)
{
    const Bytes rom = SyntheticRom();
    Bytes patched = rom;
    ApplyPatchToImage(GrowingPatch(), patched);
    const std::string grow = "Can't patch ROM: The ROM file could not be made longer for the patch's IPS records. "
                             "Nothing was written.\r\nNo space left on device";
    const std::string partly = "Can't patch ROM: Writing to the ROM file failed; the image may be partly patched.\r\n"
                               "No space left on device";
    struct Case {
        const char* name;
        Patch patch;
        qint64 readLimit, writeLimit;
        std::string told;
        bool partlyWritten;
        Bytes left;
    };
    // Write limits of 0 or 9 stop the 16 bytes of growth, and the image is left as it was; at 16
    // the growth succeeds and the first write into the image fails.
    const std::vector<Case> cases = {
        {"growth refused at once", GrowingPatch(), -1, 0, grow, false, rom},
        {"growth cut short", GrowingPatch(), -1, 9, grow, false, rom},
        {"growth done, then the image fails", GrowingPatch(), -1, 16, partly, true, {}},
        {"no growth, the first page fails", SmallPatch(), -1, 0, partly, true, rom},
        {"the image cannot be read", SmallPatch(), 4000, -1,
         "Can't patch ROM: The ROM file could not be read.\r\nInput/output error", false, rom},
        {"every byte written", GrowingPatch(), -1, -1, "Success!: ROM patched successfully.", false, patched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailingDevice device(ToQBytes(rom), c.readLimit, c.writeLimit);
        ASSERT_TRUE(device.open(QIODevice::ReadWrite));
        const Result<Message> r = PatchRomFile(c.patch, device);
        EXPECT_EQ(Text(MessageToShow(r)), c.told);
        EXPECT_EQ((r.kind() == FailureKind::PartlyWritten), c.partlyWritten);
        // An empty expected image marks the partly patched case, where only the length, that of
        // the grown image, can be checked.
        if (!c.left.empty())
            EXPECT_TRUE(FromQBytes(device.data()) == c.left);
        else
            EXPECT_EQ(device.data().size(), static_cast<qsizetype>(patched.size()));
    }
}

// --- real files -------------------------------------------------------------

TEST_F(FileEdges, PatchRomOnAFullDiskLeavesTheImageAsItWas)
{
    const QString rom = Path("game.vb");
    WriteFile(rom, SyntheticRom());
    // The file may grow by 9 of the 16 bytes the patch needs past its end.
    const Result<Message> r = [&] {
        // The limit is made inside the lambda, so it is gone before the checks and the second try
        // below.
        FileSizeLimit limit(RomSize + 9);
        return PatchRomFile(GrowingPatch(), rom);
    }();
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.kind(), FailureKind::PartlyWritten);
    EXPECT_EQ(MessageToShow(r).icon, Icon::Error);
    // Exceeding the size limit gives the system's reason, File too large.
    EXPECT_TRUE(MessageToShow(r).text.ends_with("Nothing was written.\r\nFile too large")) << MessageToShow(r).text;
    // The refused growth left no padding behind.
    EXPECT_TRUE(ReadFile(rom) == SyntheticRom()) << "the image changed";
    // And so a second try, with room, still finds an unpadded image.
    EXPECT_TRUE(PatchRomFile(GrowingPatch(), rom).ok());
}

TEST_F(FileEdges, PatchRomThatFailsInsideTheImageSaysItMayBePartlyPatched)
{
    // No write may reach past 512 KiB: the password below it goes down, the
    // layout above it fails.
    const QString rom = Path("game.vb");
    WriteFile(rom, SyntheticRom());
    const Patch password = MakePatch({MakeRes(LevelPassword, 0, {'A', 'B', 'C', 'D'})});
    // 576 bytes of 9 for the layout; per the comment above, this write falls past the 512 KiB
    // limit while the password's falls below it.
    const Patch p = MakePatch({password.Res(1), MakeRes(LevelLayout, 0, Bytes(576, 9))});
    const Result<Message> r = [&] {
        FileSizeLimit limit(0x80000);
        return PatchRomFile(p, rom);
    }();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.kind(), FailureKind::PartlyWritten);
    EXPECT_EQ(Text(MessageToShow(r)),
              "Can't patch ROM: Writing to the ROM file failed; the image may be partly patched.\r\nFile too large");
    Bytes expected = SyntheticRom();
    // Only the password's bytes are expected to have reached the file.
    ApplyPatchToImage(password, expected);
    EXPECT_TRUE(ReadFile(rom) == expected);
}

TEST_F(FileEdges, SaveOnAFullDiskKeepsTheEarlierFileAndLeavesNoTemporary)
{
    const QString path = Path("p.orl");
    Patch big = SmallPatch();
    // A 20000-byte IPS resource makes the file far larger than the 1000-byte limit below.
    big.AppendRaw(MakeRes(IpsPatch, 0, Bytes(20000, 1)));
    ASSERT_EQ(SavePatchFile(SmallPatch(), path), Status::Ok());
    const Status failure = [&] {
        FileSizeLimit limit(1000);
        return SavePatchFile(big, path);
    }();
    ASSERT_TRUE(failure.failed());
    EXPECT_EQ(Text(failure.message()), "Can't save file: The patch could not be saved.\r\nFile too large");
    // The earlier file keeps its exact bytes.
    EXPECT_EQ(ReadFile(path), SerializePatch(SmallPatch()));
    // No temporary file is left beside it.
    EXPECT_EQ(Entries(), QStringList{"p.orl"});
}

TEST_F(FileEdges, OutputsThatAreNotOrdinaryFilesAreWrittenIntoOrRefused)
{
    const QString null = DeviceCopy("null", 3), full = DeviceCopy("full", 7);
    // Without device nodes this test has nothing to check.
    if (null.isEmpty() || full.isEmpty())
        GTEST_SKIP() << "device nodes cannot be made here";
    const QString rom = Path("game.vb");
    WriteFile(rom, SyntheticRom());

    // Writing into the node named null succeeds.
    EXPECT_EQ(SavePatchFile(SmallPatch(), null), Status::Ok());
    EXPECT_TRUE(ExportPatchForRom(SmallPatch(), rom, null, PatchFormat::Ips).ok());
    const auto noSpace = SavePatchFile(SmallPatch(), full);
    ASSERT_TRUE(noSpace.failed());
    // The node named full gives the system's No space left on device.
    EXPECT_EQ(noSpace.message().text, "The patch could not be saved.\r\nNo space left on device");
    const Result<Message> exportFull = ExportPatchForRom(SmallPatch(), rom, full, PatchFormat::Ips);
    EXPECT_EQ(MessageToShow(exportFull).text, "The IPS file could not be written.\r\nNo space left on device");
    // Both nodes are still character devices after the saves and exports.
    EXPECT_TRUE(IsCharDevice(null) && IsCharDevice(full)) << "a device was replaced";

    // A folder, or a FIFO that nobody reads, is refused at once and stays.
    const QString folder = Path("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fifo = Fifo("fifo");
    ASSERT_FALSE(fifo.isEmpty());
    struct Case {
        QString path;
        std::string reason;
    };
    // A folder and an unread FIFO are refused, each with its own reason.
    for (const Case& c : {Case{folder, "It is a folder, not a file."}, Case{fifo, "It is a pipe that nothing reads from."}}) {
        SCOPED_TRACE(c.reason);
        const auto refused = SavePatchFile(SmallPatch(), c.path);
        ASSERT_TRUE(refused.failed());
        EXPECT_EQ(refused.message().text, "The patch could not be saved.\r\n" + c.reason);
    }
    // Both refused targets still exist as they were.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    struct stat st {};
    EXPECT_TRUE(::stat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
}

TEST_F(FileEdges, InputsThatAreNotOrdinaryFilesNeverBlock)
{
    const QString fifo = Fifo("fifo.orl");
    ASSERT_FALSE(fifo.isEmpty());
    // May be empty where mknod fails; its check below is skipped then.
    const QString null = DeviceCopy("null.vb", 3);
    const QString rom = Path("game.vb");
    WriteFile(rom, SyntheticRom());
    const std::string notOrdinary = "It is not an ordinary file (a device, a pipe or a socket).";

    // Opening a FIFO that no process writes to can wait forever, so the whole sequence must end
    // within five seconds.
    const auto start = std::chrono::steady_clock::now();
    const LoadedPatch load = LoadPatchFile(fifo);
    ASSERT_EQ(load.steps.size(), 1u);
    EXPECT_EQ(Text(load.steps[0].message), "Can't open file: The patch file could not be opened.\r\n" + notOrdinary);
    EXPECT_EQ(MessageToShow(PatchRomFile(SmallPatch(), fifo)).text,
              "The ROM file could not be opened.\r\n" + notOrdinary);
    EXPECT_EQ(MessageToShow(ExportPatchForRom(SmallPatch(), fifo, Path("out.ips"), PatchFormat::Ips)).text,
              "The ROM file could not be opened.\r\n" + notOrdinary);
    // Reading the FIFO as an IPS body ends as CannotRead.
    EXPECT_EQ(ips::ReadBodyFile(fifo, 32767).outcome, ips::BodyRead::CannotRead);
    if (!null.isEmpty()) {
        EXPECT_FALSE(PatchRomFile(SmallPatch(), null).ok());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The failed export, whose ROM was the FIFO, created no output file.
    EXPECT_FALSE(QFile::exists(Path("out.ips")));
}

TEST_F(FileEdges, OnlyAMissingFileIsNotAPatch)
{
    // The folder grants the owner read, write and search, and others only search.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ExeOther));
    const QString locked = Path("locked.orl");
    ASSERT_EQ(SavePatchFile(SmallPatch(), locked), Status::Ok());
    // The owner may only write the saved file, not read it.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    const QString closedFolder = Path("closed");
    ASSERT_TRUE(QDir().mkdir(closedFolder));
    // Without search permission no path inside this folder can be reached.
    ASSERT_TRUE(QFile::setPermissions(closedFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    struct Case {
        QString path;
        std::string told;
    };
    // Only the missing file is called not a patch file; every other failure gives the system's
    // reason.
    const std::vector<Case> cases = {
        {Path("missing.orl"), "Can't open file: This is not an Ombrelane patch file."},
        {locked, "Can't open file: The patch file could not be opened.\r\nPermission denied"},
        {closedFolder + "/x.orl", "Can't open file: The patch file could not be opened.\r\nPermission denied"},
        {Path("no-folder/x.orl"), "Can't open file: The patch file could not be opened.\r\nNo such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        LoadedPatch r;
        {
            // The load runs inside an AsOrdinaryUser scope, which ends before the checks.
            AsOrdinaryUser user;
            r = LoadPatchFile(c.path);
        }
        ASSERT_EQ(r.steps.size(), 1u);
        EXPECT_EQ(Text(r.steps[0].message), c.told);
    }
    // Gives search permission back so the temporary folder and its contents can be removed.
    QFile::setPermissions(closedFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(FileEdges, SameFileIsFoundUnderAnyName)
{
    // b.orl becomes a hard link to a.orl; c.orl has the same bytes but is a different file.
    const QString a = Path("a.orl"), link = Path("b.orl");
    WriteFile(a, Bytes{1});
    WriteFile(Path("c.orl"), Bytes{1});
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(IsSameFile(a, link));
    ASSERT_TRUE(QFile::link(a, Path("symlink.orl")));
    // A symbolic link and a path through /./ name the same file.
    EXPECT_TRUE(IsSameFile(Path("symlink.orl"), dir.path() + "/./a.orl"));
    // Equal content alone does not make two files the same.
    EXPECT_FALSE(IsSameFile(a, Path("c.orl")));
    EXPECT_FALSE(IsSameFile(a, Path("missing.orl")));

    // The ROM under another name is still the ROM.
    const QString rom = Path("game.vb"), romLink = Path("game-link.ips");
    WriteFile(rom, SyntheticRom());
    ASSERT_EQ(::link(QFile::encodeName(rom).constData(), QFile::encodeName(romLink).constData()), 0);
    // Exporting onto a hard link to the ROM is refused, and the ROM stays unchanged.
    EXPECT_FALSE(ExportPatchForRom(SmallPatch(), rom, romLink, PatchFormat::Ips).ok());
    EXPECT_TRUE(ReadFile(rom) == SyntheticRom());
}

// --- files that are cut short -----------------------------------------------

namespace {

// A file cut back to `shrinkAt` bytes by someone else once that much of it
// has been read. A reader that asks again and again after the end is
// answered with an error of its own, so a loop that never ends shows as a
// wrong message instead of a test that never ends.
class ShrinkingFile : public QFile {
public:
    ShrinkingFile(const QString& path, qint64 shrinkAt) : QFile(path), shrinkAt_(shrinkAt) {}

protected:
    qint64 readData(char* data, qint64 len) override
    {
        // Once the reader has had shrinkAt_ bytes, the file on disk is cut to that length, once.
        if (!shrunk_ && delivered_ >= shrinkAt_) {
            EXPECT_EQ(::truncate(QFile::encodeName(fileName()).constData(), shrinkAt_), 0);
            shrunk_ = true;
        }
        // Before the cut, reads stop at shrinkAt_: with shrinkAt_ 5 and len 4096 the first read
        // gives 5 bytes, and the next call makes the cut.
        const qint64 k = QFile::readData(data, shrunk_ ? len : std::min(len, shrinkAt_ - delivered_));
        // Counts every empty read; after 100 of them it answers with an error instead of another
        // end of file.
        if (k == 0 && ++emptyReads_ > 100) {
            setErrorString("read on and on after the end");
            return -1;
        }
        // A failed read of -1 adds nothing to the count of delivered bytes.
        delivered_ += std::max<qint64>(k, 0);
        return k;
    }

private:
    // The length the file is cut to, and the point at which the cut is made.
    const qint64 shrinkAt_;
    qint64 delivered_ = 0;
    int emptyReads_ = 0;
    bool shrunk_ = false;
};

} // namespace

TEST_F(FileEdges, AFileThatShrinksWhileItIsReadEndsInItsMessage)
{
    const Bytes patchBytes = SerializePatch(SmallPatch());
    const Bytes rom = SyntheticRom();
    // Cuts from the very start up to one byte before the end.
    for (const qint64 at : {qint64{0}, qint64{5}, qint64{12}, static_cast<qint64>(patchBytes.size() - 1)}) {
        SCOPED_TRACE(at);
        WriteFile(Path("p.orl"), patchBytes);
        ShrinkingFile patch(Path("p.orl"), at);
        // Unbuffered, so each read the loader asks for reaches readData and QFile does not read
        // ahead into a buffer of its own.
        ASSERT_TRUE(patch.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        const LoadedPatch r = LoadPatchFile(patch);
        EXPECT_FALSE(r.status.ok());
        EXPECT_EQ(r.patch, Patch{});
        const auto shown = std::find_if(r.steps.begin(), r.steps.end(),
                                        [](const LoadStep& s) { return s.kind == LoadStep::ShowMessage; });
        ASSERT_NE(shown, r.steps.end());
        EXPECT_EQ(Text(shown->message),
                  "Can't open file: The patch file could not be read.\r\nThe file became shorter while it was read.");
    }
    // From the start, after one 4096-byte page, and one byte short of 0x100000, the 1 MiB named in
    // the message.
    for (const qint64 at : {qint64{0}, qint64{4096}, qint64{0xFFFFF}}) {
        SCOPED_TRACE(at);
        WriteFile(Path("game.vb"), rom);
        ShrinkingFile image(Path("game.vb"), at);
        ASSERT_TRUE(image.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        // A buffer of the full image's size, which the read cannot fill.
        Bytes into(rom.size());
        const Status read = ReadRomImage(image, into.data());
        ASSERT_TRUE(read.failed());
        EXPECT_EQ(Text(read.message()),
                  "Can't patch ROM: The ROM file could not be read.\r\nThe file ended before its 1 MiB had been read.");
    }
}

// Every way a patch file on disk can end early gives the message the same
// bytes give from memory, and no resource.
TEST_F(FileEdges, ATruncatedPatchFileSaysWhatTheSameBytesSayFromMemory)
{
    Patch p = SmallPatch();
    // A 576-byte layout makes the cuts run through a long record as well.
    p.AppendRaw(MakeRes(LevelLayout, 3, Bytes(576, 2)));
    const Bytes whole = SerializePatch(p);
    int damaged = 0, tried = 0;
    // Every cut in the header and the first records, then through the layout.
    for (std::size_t cut = 0; cut < whole.size(); cut += cut < 64 ? 1 : 37) {
        ++tried;
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        WriteFile(Path("cut.orl"), part);
        const LoadedPatch fromFile = LoadPatchFile(Path("cut.orl"));
        const LoadedPatch fromMemory = ParsePatch(part);
        // The file reader must agree with ParsePatch on the same bytes in status, patch, steps and
        // each message.
        ASSERT_EQ(fromFile.status.ok(), fromMemory.status.ok()) << cut;
        ASSERT_EQ(fromFile.patch, fromMemory.patch) << cut;
        ASSERT_EQ(fromFile.steps.size(), fromMemory.steps.size()) << cut;
        for (std::size_t i = 0; i < fromFile.steps.size(); ++i) {
            ASSERT_EQ(fromFile.steps[i].kind, fromMemory.steps[i].kind) << cut;
            ASSERT_EQ(Text(fromFile.steps[i].message), Text(fromMemory.steps[i].message)) << cut;
        }
        damaged += fromFile.status.ok() ? 0 : 1;
    }
    // Every cut fails, the empty cut 0 as well.
    EXPECT_EQ(damaged, tried) << "every cut, the empty file too, is refused";
}

// --- what a save leaves beside the file -------------------------------------

// A save leaves the file alone in its folder, keeps its permissions and a
// link to it, and removes the temporary files that killed saves left.
TEST_F(FileEdges, ASaveLeavesOnlyItsFileAndSweepsWhatKilledSavesLeft)
{
    const QString a = Path("a.orl");
    WriteFile(a, Bytes{1});
    ASSERT_EQ(::chmod(QFile::encodeName(a).constData(), 0640), 0);
    // SaveFileBytes returns nullopt on success.
    ASSERT_EQ(SaveFileBytes(a, Bytes{2, 3}), std::nullopt);
    EXPECT_EQ(ReadFile(a), (Bytes{2, 3}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &st), 0);
    // The save keeps the mode set before it, 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), QStringList{"a.orl"});

    // A symbolic link with the relative target a.orl.
    ASSERT_TRUE(QFile::link("a.orl", Path("link.orl")));
    ASSERT_EQ(SaveFileBytes(Path("link.orl"), Bytes{4}), std::nullopt);
    // Saving through the link writes into its target, and the link stays a link.
    EXPECT_TRUE(QFileInfo(Path("link.orl")).isSymLink());
    EXPECT_EQ(ReadFile(a), Bytes{4});
    ASSERT_TRUE(QFile::remove(Path("link.orl")));

    // Named as a save names them: the file, its writer's pid and start time.
    const ProcessIdentity me = ThisProcess();
    // dead, young and others name a process other than this one; running names this process with
    // its start time.
    const QString dead = "a.orl.korvane-999999999-1-0.tmp";
    const QString running = QStringLiteral("a.orl.korvane-%1-%2-7.tmp").arg(me.pid).arg(me.startTime);
    // Differs from dead in its last field, and keeps its fresh modification time.
    const QString young = "a.orl.korvane-999999999-1-1.tmp";
    const QString others = "b.orl.korvane-999999999-1-0.tmp";
    // Does not follow the save's naming pattern, so a save never touches it.
    const QString users = "a.orl.Ab3dE1";
    for (const QString& name : {dead, running, young, others, users}) {
        WriteFile(dir.filePath(name), Bytes{9});
        if (name != young) {
            // Backdates access and modification times by an hour for every name but young.
            const timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), old, 0), 0);
        }
    }
    ASSERT_EQ(SaveFileBytes(a, Bytes{5}), std::nullopt);
    QStringList left = Entries();
    left.sort();
    QStringList kept{"a.orl", running, young, others, users};
    kept.sort();
    // Only dead goes: it is old, belongs to a.orl and names a process other than this one.
    EXPECT_EQ(left, kept) << "only the old leftover of a process that ended goes";
}

// Killed at any moment of a save, the file is the old one or the new one,
// and nothing half written is left beside it.
TEST_F(FileEdges, ASaveKilledAtAnyMomentLeavesTheOldFileOrTheNew)
{
    const QString path = Path("big.orl");
    // Two 1 MiB contents, so a save takes long enough to be killed partway.
    const Bytes first(1 << 20, 0x11), second(1 << 20, 0x22);
    WriteFile(path, first);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        // The child saves again and again until it is killed.
        if (child == 0) {
            for (;;)
                (void)SaveFileBytes(path, second);
        }
        ::usleep(static_cast<useconds_t>(200 + round * 700));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const Bytes now = ReadFile(path);
        // The file holds one whole version, never a mix of both.
        EXPECT_TRUE(now == first || now == second) << "round " << round;
        for (const QString& name : Entries()) {
            if (name != "big.orl") {
                // A file left beside it by the kill may remain, but only fully written.
                EXPECT_EQ(ReadFile(dir.filePath(name)), second) << name.toStdString() << " is left half written";
            }
        }
    }
}
