// The IPS editor moving bodies between a resource and files.
#include "harness.h"

#include "ui/editors/ipseditor.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Runs the IPS editor on resource 1 through the shared fixture, with helpers that write input
// files into the fixture's directory and feed a path to the Import button.
class IpsEditorTest : public IpsEditorFixture {
protected:
    void SetUp() override
    {
        // A file name left in the shared dialog state before the editor opens lets the tests check
        // that the IPS file requests start with an empty name instead of reusing it.
        extDialog().FileName = "left over.orl";
        IpsEditorFixture::SetUp();
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        WriteFile(path, bytes);
        return path;
    }
    void Import(const QString& path)
    {
        // Queued for the scripted file dialog, which returns it when the button asks for a file.
        ui.files.push_back(path);
        editor->cmdImport->click();
    }
};

} // namespace

TEST_F(IpsEditorTest, NewResourceOpensEmptyWithoutMarkingThePatch)
{
    EXPECT_EQ(editor->lblSize->text(), "Size: 0 bytes");
    EXPECT_FALSE(editor->cmdExport->isEnabled());
    EXPECT_EQ(editor->cmdImport->text(), "&Import…");
    EXPECT_FALSE(TheDoc().IsModified());
    // The expected size follows the same font-dependent scale as the editor's layout, so the check
    // holds at any font size.
    const double s = LayoutScale(editor);
    EXPECT_EQ(editor->size(), QSize(ScaledPx(2055, s), ScaledPx(975, s)));

    // Reopened with a body, Export is ready at once.
    TheDoc().PatchForUnconvertedCallers().SetResourceLength(1, 3);
    OpenResourceEditor(1);
    editor = qobject_cast<IpsEditor*>(ActiveEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->lblSize->text(), "Size: 3 bytes");
    EXPECT_TRUE(editor->cmdExport->isEnabled());
    EXPECT_FALSE(TheDoc().IsModified());
}

TEST_F(IpsEditorTest, ImportStoresTheBodyBetweenHeaderAndTrailer)
{
    struct Case {
        const char* name;
        QByteArray file;
        QByteArray body;
    };
    // The PATCH header (5 bytes) and the EOF trailer (3 bytes) take 8, so this body makes a file
    // of exactly MaxResourceLength bytes.
    const QByteArray big = QByteArray(MaxResourceLength - 8, '\x5A');
    // Each body is what lies between the first five bytes and the last three; the one-record
    // strings carry explicit lengths because they contain zero bytes, 5 + 6 + 3 = 14 for the file.
    const Case cases[] = {
        {"frame only", "PATCHEOF", ""},
        {"one record", QByteArray("PATCH\x00\x01\x02\x00\x01\x7F" "EOF", 14), QByteArray("\x00\x01\x02\x00\x01\x7F", 6)},
        // The last three bytes are dropped unexamined.
        {"bytes after EOF", "PATCHabcEOFxyz", "abcEOF"},
        {"32767 bytes", "PATCH" + big + "EOF", big},
    };
    // Each case starts from a 2-byte body, a saved patch and a disabled Export, so the import
    // itself must set the body, enable Export again and mark the change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheDoc().PatchForUnconvertedCallers().SetResourceLength(1, 2);
        TheDoc().MarkSaved();
        editor->cmdExport->setEnabled(false);
        Import(Write("in.ips", c.file));
        EXPECT_EQ(Body(), c.body);
        EXPECT_EQ(editor->lblSize->text(), QString("Size: %1 bytes").arg(c.body.size()));
        EXPECT_TRUE(editor->cmdExport->isEnabled());
        EXPECT_TRUE(TheDoc().IsModified());
        EXPECT_TRUE(ui.messages.empty());
    }
    // The first request stands for the open-file dialog that the import asks for.
    const FileRequest& r = ui.fileRequests.at(0);
    EXPECT_EQ(r.title, "Import IPS…");
    EXPECT_EQ(r.filter, "IPS (*.ips)|*.ips");
    EXPECT_EQ(r.defaultExt, ".ips");
    EXPECT_TRUE(r.fileName.isEmpty());
    EXPECT_FALSE(r.save);
}

TEST_F(IpsEditorTest, RejectedFilesLeaveTheResourceAsItWas)
{
    struct Case {
        const char* name;
        QByteArray file;
        Icon icon;
    };
    // Each malformed file gets the Error icon and the not-an-IPS text, while the one a byte over
    // MaxResourceLength gets the Warning and the advice to split it; PATCHEO has 7 bytes, too few
    // for both header and trailer.
    const Case cases[] = {
        {"lower-case header", "patchabcEOF", Icon::Error},
        {"shorter than the header", "PATC", Icon::Error},
        {"empty", "", Icon::Error},
        {"header without room for a trailer", "PATCHEO", Icon::Error},
        {"32768 bytes", "PATCH" + QByteArray(MaxResourceLength + 1 - 8, 'x') + "EOF", Icon::Warning},
    };
    // A known 2-byte body is set directly; ShowIpsSize refreshes the label, which would otherwise
    // still show the size from opening.
    TheDoc().PatchForUnconvertedCallers().SetResourceLength(1, 2);
    TheDoc().PatchForUnconvertedCallers().Res(1).Data = {0x11, 0x22};
    editor->ShowIpsSize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        Import(Write("bad.ips", c.file));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].title, "File rejected");
        EXPECT_EQ(ui.messages[0].icon, c.icon);
        EXPECT_EQ(ui.messages[0].text, c.icon == Icon::Error
                                           ? QString("This is not an IPS patch file.")
                                           : QString("This file is too large to be imported into a single resource.\r\n"
                                                     "Please split it into multiple files and import each as a "
                                                     "separate resource."));
        EXPECT_EQ(Body(), QByteArray("\x11\x22"));
        EXPECT_EQ(editor->lblSize->text(), "Size: 2 bytes");
        EXPECT_FALSE(TheDoc().IsModified());
    }

    // Cancelled or unreadable: nothing changes, nothing is said.
    ui.messages.clear();
    // No file from the dialog stands for Cancel.
    ui.files.push_back(std::nullopt);
    editor->cmdImport->click();
    // A path that cannot be opened is passed over without a message, as a cancel is.
    Import(dir.filePath("does not exist.ips"));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Body(), QByteArray("\x11\x22"));
    EXPECT_FALSE(TheDoc().IsModified());
}

TEST_F(IpsEditorTest, ExportWritesHeaderBodyAndTrailerExactly)
{
    // The explicit length of 15 is needed because the record holds zero bytes.
    const QByteArray original = QByteArray("PATCH\x00\x00\x10\x00\x02\xAB\xCD" "EOF", 15);
    Import(Write("original.ips", original));

    // Over a longer file, nothing of it remains.
    const QString out = Write("out.ips", QByteArray(100, '#'));
    // The target already holds 100 bytes; equality with the 15-byte original shows the export
    // truncates it.
    ui.files.push_back(out);
    editor->cmdExport->click();
    EXPECT_EQ(ReadAll(out), original);
    EXPECT_EQ(ui.fileRequests.back().title, "Export IPS…");
    EXPECT_TRUE(ui.fileRequests.back().save);
    EXPECT_TRUE(ui.fileRequests.back().fileName.isEmpty());

    // A file that had bytes after its EOF carries that EOF in its body.
    Import(Write("tail.ips", "PATCHbodyEOF123"));
    // Importing PATCHbodyEOF123 kept bodyEOF as the body, so the export adds its own trailer after
    // it.
    ui.files.push_back(out);
    editor->cmdExport->click();
    EXPECT_EQ(ReadAll(out), QByteArray("PATCHbodyEOFEOF"));
    EXPECT_TRUE(ui.messages.empty());

    // A failed write is reported rather than passed over.
    ui.files.push_back(dir.filePath("no folder/out.ips"));
    // The folder does not exist, so the write fails and the only message is the save error.
    editor->cmdExport->click();
    EXPECT_EQ(ui.Titles(), QStringList({"Can't save file"}));
}

TEST_F(IpsEditorTest, FifosAreNeverWaitedOnAndDevicesNeverReplaced)
{
    // With no writer, opening a FIFO for reading would block the window for
    // ever: the file dialog's choice is refused with a message instead.
    const QString fifo = dir.filePath("fifo.ips");
    // The test needs the FIFO, so it stops here if mkfifo fails.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Import(fifo);
    EXPECT_EQ(ui.Titles(), QStringList({"Can't use this file"}));
    EXPECT_EQ(editor->lblSize->text(), "Size: 0 bytes");
    EXPECT_FALSE(TheDoc().IsModified());
    ui.messages.clear();

    const QString null = dir.filePath("null");
    // Making a character device can need privileges, so the rest of the test is skipped where
    // mknod fails.
    if (::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "device nodes cannot be made here";
    // A 4-byte body is imported first so the export has something to write and the later size
    // check has a known value.
    Import(Write("small.ips", "PATCHbodyEOF"));
    ui.files.push_back(null);
    editor->cmdExport->click();
    EXPECT_EQ(ui.Titles(), QStringList({"Can't use this file"}));
    struct stat st {};
    // stat must still report a character device, showing that the export refused the path instead
    // of putting a regular file in its place.
    EXPECT_TRUE(::stat(QFile::encodeName(null).constData(), &st) == 0 && S_ISCHR(st.st_mode)) << "the device was replaced";

    // The import itself never waits on a FIFO either, whoever hands it one.
    ui.messages.clear();
    // Called directly, without the dialog's check: it returns without a message and leaves the
    // 4-byte body from small.ips.
    editor->ImportFile(fifo);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(editor->lblSize->text(), "Size: 4 bytes");
}
