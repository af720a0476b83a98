#include "document/recoverykeeper.h"

#include <QDir>
#include <memory>

namespace korvane {

RecoveryKeeper::RecoveryKeeper(Document& doc) : doc_(doc)
{
    timer_.setSingleShot(true);
    timer_.setInterval(WriteDelayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { WriteChanges(); });
    connect(&doc_, &Document::Changed, this, &RecoveryKeeper::Follow);
    // The writer's reason comes once; it is told on this object's thread.
    writer_.SetFailureHandler([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (const std::optional<QString> reason = writer_.TakeFailure())
                    emit CannotKeep(*reason);
            },
            Qt::QueuedConnection);
    });
}

void RecoveryKeeper::Follow()
{
    lastChange_ = QDateTime::currentDateTimeUtc();
    // An opened patch that is not modified needs no copy; WriteChanges decides.
    timer_.start();
}

void RecoveryKeeper::WriteChanges()
{
    if (!doc_.IsModified()) {
        // Undone back to the saved state, or nothing to keep: no copy.
        if (copyOnDisk_)
            writer_.Remove();
        copyOnDisk_ = false;
        return;
    }
    const korvane::Patch& patch = std::as_const(doc_).Patch();
    writer_.Submit(std::make_shared<const korvane::Patch>(patch), doc_.FileName,
                   lastChange_.isValid() ? lastChange_ : QDateTime::currentDateTimeUtc());
    copyOnDisk_ = true;
}

void RecoveryKeeper::Drop()
{
    timer_.stop();
    writer_.Remove();
    copyOnDisk_ = false;
}

void RecoveryKeeper::WriteNow()
{
    // Also without a change waiting: a window may have marked the patch
    // modified without telling (see History::MarkChanged).
    timer_.stop();
    WriteChanges();
    writer_.Flush();
}

Message RecoveryKeeper::CannotKeepMessage(const QString& reason)
{
    return Message{"No recovery copy of unsaved work can be kept in " + QDir::toNativeSeparators(RecoveryFolder()).toStdString()
                       + ".\r\n" + reason.toStdString()
                       + "\r\nEditing goes on; should Korvane end without saving, unsaved changes are lost.",
                   "Can't keep recovery copy", Icon::Warning};
}

} // namespace korvane
