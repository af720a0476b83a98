#include "harness.h"

#include "document/history.h"

#include <gtest/gtest.h>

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
    if (MainWindow() == this)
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

} // namespace korvane::test
