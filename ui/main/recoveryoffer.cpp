// The start-up offer of recovery copies and the end by a signal: the two
// places where the main window meets work it did not see saved.
#include "document/recovery.h"
#include "ui/main/mainwindow.h"
#include "ui/main/playcommands.h"

#include <QDir>
#include <QLocale>

namespace korvane {

namespace {

QString PatchName(const RecoveryEntry& e)
{
    return e.documentPath.isEmpty() ? QStringLiteral("an untitled patch") : QDir::toNativeSeparators(e.documentPath);
}

QString When(const RecoveryEntry& e)
{
    return e.lastChange.isValid() ? QLocale().toString(e.lastChange.toLocalTime(), QLocale::ShortFormat)
                                  : QStringLiteral("at an unknown time");
}

} // namespace

void MainWindow::OfferRecovery()
{
    const QString title = QStringLiteral("Recover unsaved work");
    for (const RecoveryEntry& e : ListAbandonedCopies()) {
        if (e.damaged) {
            const QString text = QStringLiteral("Korvane ended without saving changes to %1, last changed %2, but "
                                                "their recovery copy cannot be read:\r\n%3\r\n\r\n"
                                                "No keeps the copy for later; Discard deletes it.")
                                     .arg(PatchName(e), When(e), QString::fromStdString(e.damage.text));
            if (Ask(this, text, title, Icon::Warning, Buttons::NoDiscard) == Answer::Discard)
                if (auto failure = DiscardRecoveryCopy(e))
                    korvane::ShowMessage(this, Message{failure->toStdString(), title.toStdString(), Icon::Error});
            continue;
        }
        const QString text = QStringLiteral("Korvane ended without saving changes to %1, last changed %2.\r\n"
                                            "Do you want to open them?\r\n\r\n"
                                            "No keeps them for later; Discard deletes them.")
                                 .arg(PatchName(e), When(e));
        const Answer answer = Ask(this, text, title, Icon::Question, Buttons::YesNoDiscard);
        if (answer == Answer::Discard) {
            if (auto failure = DiscardRecoveryCopy(e))
                korvane::ShowMessage(this, Message{failure->toStdString(), title.toStdString(), Icon::Error});
            continue;
        }
        if (answer != Answer::Yes)
            continue;
        if (AskSaveChanges() == Answer::Cancel)
            continue;
        LoadedPatch loaded = LoadRecoveryCopy(e);
        if (loaded.status.failed()) {
            // Changed on disk since it was listed: say what the reader said.
            for (const LoadStep& step : loaded.steps)
                if (step.kind == LoadStep::ShowMessage)
                    korvane::ShowMessage(this, step.message);
            continue;
        }
        host_->Close();
        recovery_->Drop();
        // The file it belongs to, when that is still as it was; otherwise
        // untitled, so that Save cannot write over a file changed since.
        doc_.OpenUnsaved(std::move(loaded.patch), DocumentUnchangedSince(e) ? e.documentPath : QString());
        ShowCaption();
        // This program's own copy is on disk before the old one goes.
        recovery_->WriteNow();
        DiscardRecoveryCopy(e);
        return;
    }
}

void MainWindow::EndBySignal()
{
    // Nothing commits, applies or asks: the editor's typed text not yet
    // stored stays out, as it would after a kill.
    recovery_->WriteNow();
    PlayCommands::Of(this)->RemoveTestPlayFolder();
}

} // namespace korvane
