/*
 * Implements the UI test harness. ScriptedPlatform answers every message box, file dialog and
 * number prompt from queues and records each request, turning an unscripted one into a test
 * failure. FakeMainWindow keeps its rows in step with the document through the document's Changed
 * signal. The fixtures first reset the shared document and the run-wide state, then build their
 * window. DragAndDrop sends drag events to the native window, so the window's own routing chooses
 * the target widget, and then delivers any queued calls before returning.
 */
#include "harness.h"
#include "ui/main/rompick.h"

#include "document/history.h"
#include "ui/main/addresourcedialog.h"
#include "ui/common/romofrun.h"

#include <QCoreApplication>
#include <QWindow>
#include <QDropEvent>
#include <QDragEnterEvent>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

namespace korvane::test {

// The message is recorded before whileShown runs, so the hook finds it at the back of `messages`.
// An OK-only box needs no scripted answer. Any other question with an empty queue fails the test
// and returns Cancel, so the code under test takes its cancel path instead of waiting for input.
Answer ScriptedPlatform::Ask(QWidget*, const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    messages.push_back({text, title, icon, buttons});
    if (whileShown)
        whileShown(messages.back());
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << title.toStdString() << ": " << text.toStdString();
        return Answer::Cancel;
    }
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> ScriptedPlatform::ChooseFile(QWidget*, const FileRequest& request)
{
    fileRequests.push_back(request);
    if (files.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << request.title.toStdString();
        return std::nullopt;
    }
    // The front entry is read completely before pop_front, because a reference to it would not
    // survive the pop; a queued nullopt stands for the user cancelling.
    const bool chosen = files.front().has_value();
    const QString path = files.front().value_or(QString());
    files.pop_front();
    if (!chosen)
        return std::nullopt;
    return path;
}

std::optional<int> ScriptedPlatform::AskNumber(QWidget*, const NumberRequest& request)
{
    // Follows the same queue rules as ChooseFile: record the request, fail when nothing is queued,
    // and treat nullopt as a cancel.
    numberRequests.push_back(request);
    if (numbers.empty()) {
        ADD_FAILURE() << "unexpected question for a number: " << request.title.toStdString();
        return std::nullopt;
    }
    const std::optional<int> n = numbers.front();
    numbers.pop_front();
    return n;
}

QStringList ScriptedPlatform::Titles() const
{
    QStringList out;
    for (const Shown& s : messages)
        out << s.title;
    return out;
}

FakeMainWindow::FakeMainWindow()
{
    // Resource numbers start at 1 and rows at 0, so resource n maps to row n - 1; a changed number
    // with no row is skipped because item returns null.
    QObject::connect(&doc, &Document::Changed, this, [this](const DocumentChange& change) {
        for (int n : change.changed)
            if (QListWidgetItem* it = item(n - 1))
                it->setText(QString::fromStdString(doc.Patch().ResourceLabel(n)));
    });
}
// Closes any open editor while the document and the rows it updates still exist.
FakeMainWindow::~FakeMainWindow() { host.Close(); }

QString FakeMainWindow::SelectedRowText() const
{
    const auto sel = selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->text();
}

void FakeMainWindow::Rebuild(int select)
{
    clear();
    for (int n = 1; n <= doc.Patch().ResourceCount(); ++n)
        addItem(QString::fromStdString(doc.Patch().ResourceLabel(n)));
    // A select of 0, the default, leaves no row current.
    if (select > 0)
        setCurrentRow(select - 1);
}

Document& TheDoc()
{
    EditorHost* host = Host();
    if (!host) {
        // A test that asks before any window exists gets a document of its own
        // rather than a crash; its checks then fail where they look.
        ADD_FAILURE() << "no window holds a document";
        // One shared fallback document for every such call, so its contents can carry over between
        // tests that reach it.
        static Document none;
        return none;
    }
    return host->Doc();
}

void ResetDocument()
{
    EditorHost* host = Host();
    if (!host)
        return;
    // The open editor is closed before the patch is replaced by a new one.
    host->Close();
    Document& doc = host->Doc();
    doc.New();
    doc.ShowGrid = true;
    doc.ShowLamps = false;
    doc.PasteX = 255;
    doc.PasteY = 0;
    doc.CurrentResource = 0;
}

void ShowRow(MainWindow& main, int n)
{
    // Appends rather than inserting at n - 1, so rows must be shown in resource order.
    main.lstResources->addItem(QString::fromStdString(main.Doc().Patch().ResourceLabel(n)));
}

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QStringList Rows(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void MainWindowFixture::SetUp()
{
    ResetState();
    // An ASSERT that fails in ResetState returns only from ResetState, so SetUp checks for the
    // failure itself before building the window.
    if (!HasFatalFailure())
        StartMain();
}

void MainWindowFixture::TearDown()
{
    main.reset();
    // Dialogs closed with deleteLater are destroyed here, so none outlives this test.
    FlushDeletes();
}

void MainWindowFixture::ResetState()
{
    ResetDocument();
    extDialog().FileName.clear();
    RomOfRun::Instance().Forget();
    ASSERT_TRUE(dir.isValid());
}

void MainWindowFixture::AddThroughDialog(int kind)
{
    main->AddResource();
    auto* dlg = qobject_cast<AddResourceDialog*>(main->OpenDialog());
    ASSERT_NE(dlg, nullptr);
    // `kind` indexes the dialog's option buttons.
    dlg->optKind[kind]->click();
    dlg->cmdOK->click();
    FlushDeletes();
}

void MainWindowFixture::StartMain()
{
    main = std::make_unique<MainWindow>();
    main->show();
}

void IpsEditorFixture::SetUp()
{
    ResetDocument();
    ASSERT_TRUE(dir.isValid());
    main = std::make_unique<FakeMainWindow>();
    TheDoc().PatchForUnconvertedCallers().AddResource(IpsPatch);
    main->Rebuild(1);
    OpenResourceEditor(1);
    editor = qobject_cast<IpsEditor*>(ActiveEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
}

QByteArray IpsEditorFixture::Body() const
{
    const Resource& r = TheDoc().Patch().Res(1);
    // Only the first Length bytes count as the body.
    return QByteArray(reinterpret_cast<const char*>(r.Data.data()), r.Length);
}

bool DragAndDrop(QWidget* over, const QMimeData& data, Qt::DropActions actions)
{
    // Events go to the native window rather than to the widget, and the point is the widget's
    // centre mapped into window coordinates, so Qt picks the target as it does for a real drag.
    QWidget* window = over->window();
    QWindow* handle = window->windowHandle();
    // A window that was never shown has no handle, and no drag could reach it.
    EXPECT_NE(handle, nullptr);
    if (!handle)
        return false;
    const QPoint at = over->mapTo(window, over->rect().center());
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    // Both enter and move must be accepted; accepting only the enter still counts as a refusal.
    const bool taken = enter.isAccepted() && move.isAccepted();
    if (taken) {
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &drop);
        EXPECT_TRUE(drop.isAccepted());
        // Never a move: the file manager would delete the user's file.
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    } else {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(handle, &leave);
    }
    // Runs calls the drop queued, so their effects are visible to the caller when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return taken;
}

void WriteStandInEmulator(const QString& folder)
{
    QDir().mkpath(folder);
    const QString script = QDir(folder).filePath("emu.sh");
    // Arguments are collected in args.part and renamed to args.txt only at the end, so a reader
    // that sees args.txt sees the whole list; `eval` picks out the last argument.
    WriteFile(script, QByteArray("#!/bin/sh\n"
                                 "here=\"$(dirname \"$0\")\"\n"
                                 ": > \"$here/args.part\"\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$here/args.part\"; done\n"
                                 "eval last=\\${$#}\n"
                                 "cp \"$last\" \"$here/image.vb\"\n"
                                 "mv \"$here/args.part\" \"$here/args.txt\"\n"));
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace korvane::test
