#include "ui/editors/resourceeditor.h"

#include "ui/common/keyboard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>

namespace korvane {

ResourceEditor::ResourceEditor(Document& doc, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , doc_(doc)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    InstallKeyboardRules();
    connect(&doc_, &Document::Changed, this, &ResourceEditor::Follow);
}

void ResourceEditor::Follow(const DocumentChange& change)
{
    // What this editor did itself it shows already.
    if (!editing_ && !change.replaced && change.Changed(N()))
        Refill();
}

void ResourceEditor::SetFixedTwips(int width, int height) { SetFixedTwipSize(this, width, height); }


void ResourceEditor::CommitIfPending()
{
    if (!pending_ || closing_)
        return;
    pending_ = false;
    CommitEdits();
}

void ResourceEditor::ShowResource()
{
    filling_ = true;
    Fill();
    filling_ = false;
    ForgetEdits();
}

void ResourceEditor::Refill()
{
    if (closing_ || N() < 1 || N() > P().ResourceCount())
        return;
    filling_ = true;
    RefillControls();
    filling_ = false;
    ForgetEdits();
    pending_ = false;
}

void ResourceEditor::EnsureActivated()
{
    if (activatedOnce_ || closing_)
        return;
    activatedOnce_ = true;
    pending_ = true;
    Activated();
}

void ResourceEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || closing_)
        return;
    if (isActiveWindow()) {
        activatedOnce_ = true;
        pending_ = true;
        Activated();
    } else if (QApplication::activeWindow()) {
        // Another window of this program took over. When the program as a
        // whole lost the focus there is no active window, and the commit
        // waits for the next window of this program to become active.
        CommitIfPending();
    }
}

void ResourceEditor::closeEvent(QCloseEvent* event)
{
    if (closing_)
        event->accept();
    else
        event->ignore();
}

} // namespace korvane
