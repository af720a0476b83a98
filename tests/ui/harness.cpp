#include "harness.h"

#include "document/history.h"
#include "ui/main/addresourcedialog.h"

#include <QCoreApplication>
#include <QWindow>
#include <QDropEvent>
#include <QDragEnterEvent>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

namespace korvane::test {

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
    const bool chosen = files.front().has_value();
    const QString path = files.front().value_or(QString());
    files.pop_front();
    if (!chosen)
        return std::nullopt;
    return path;
}

QStringList ScriptedPlatform::Titles() const
{
    QStringList out;
    for (const Shown& s : messages)
        out << s.title;
    return out;
}

FakeMainWindow::FakeMainWindow() { SetMainWindow(this); }
FakeMainWindow::~FakeMainWindow()
{
    CloseResourceEditor();
    if (LinkedMainWindow() == this)
        SetMainWindow(nullptr);
}

void FakeMainWindow::RefreshResourceListEntry(int n)
{
    if (QListWidgetItem* it = item(n - 1))
        it->setText(QString::fromStdString(ProcessPatch().ResourceLabel(n)));
}

QString FakeMainWindow::SelectedRowText() const
{
    const auto sel = selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->text();
}

void FakeMainWindow::Rebuild(int select)
{
    clear();
    for (int n = 1; n <= ProcessPatch().ResourceCount(); ++n)
        addItem(QString::fromStdString(ProcessPatch().ResourceLabel(n)));
    if (select > 0)
        setCurrentRow(select - 1);
}

void ResetProcessState()
{
    CloseResourceEditor();
    ProcessPatch().Clear();
    ProcessHistory().Clear();
    ShowGrid = true;
    ShowLamps = false;
    PasteX = 255;
    PasteY = 0;
    CurrentResource = 0;
}

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
    if (!HasFatalFailure())
        StartMain();
}

void MainWindowFixture::TearDown()
{
    main.reset();
    FlushDeletes();
}

void MainWindowFixture::ResetState()
{
    ResetProcessState();
    extDialog().FileName.clear();
    ASSERT_TRUE(dir.isValid());
}

void MainWindowFixture::AddThroughDialog(int kind)
{
    main->mnuResourceAdd_Click();
    auto* dlg = qobject_cast<AddResourceDialog*>(main->OpenDialog());
    ASSERT_NE(dlg, nullptr);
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
    ResetProcessState();
    ASSERT_TRUE(dir.isValid());
    main = std::make_unique<FakeMainWindow>();
    ProcessPatch().AddResource(IpsPatch);
    main->Rebuild(1);
    OpenResourceEditor(1);
    editor = qobject_cast<IpsEditor*>(ActiveEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
}

QByteArray IpsEditorFixture::Body() const
{
    const Resource& r = ProcessPatch().Res(1);
    return QByteArray(reinterpret_cast<const char*>(r.Data.data()), r.Length);
}

bool DragAndDrop(QWidget* over, const QMimeData& data, Qt::DropActions actions)
{
    QWidget* window = over->window();
    QWindow* handle = window->windowHandle();
    EXPECT_NE(handle, nullptr);
    if (!handle)
        return false;
    const QPoint at = over->mapTo(window, over->rect().center());
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return taken;
}

void WriteStandInEmulator(const QString& folder)
{
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath("emu.sh"));
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write("#!/bin/sh\n"
            "here=\"$(dirname \"$0\")\"\n"
            ": > \"$here/args.part\"\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$here/args.part\"; done\n"
            "eval last=\\${$#}\n"
            "cp \"$last\" \"$here/image.vb\"\n"
            "mv \"$here/args.part\" \"$here/args.txt\"\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace korvane::test
