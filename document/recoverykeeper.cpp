#include "document/recoverykeeper.h"

#include <QDir>
#include <numeric>

namespace korvane {

namespace {

std::vector<int> Unchanged(int count)
{
    std::vector<int> same(static_cast<std::size_t>(count));
    std::iota(same.begin(), same.end(), 0);
    return same;
}
} // namespace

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
    writer_.SetBase(doc_.Patch());
    origin_ = Unchanged(doc_.Patch().ResourceCount());
}

void RecoveryKeeper::Follow(const DocumentChange& change)
{
    lastChange_ = QDateTime::currentDateTimeUtc();
    if (change.replaced) {
        // A new or opened patch: the writer starts over from it. This copies
        // the whole patch once, beside reading it from its file.
        writer_.SetBase(doc_.Patch());
        origin_ = Unchanged(doc_.Patch().ResourceCount());
        descriptionChanged_ = false;
    } else {
        const auto at = [this](int n) { return origin_.begin() + (n - 1); };
        if (change.removedCount > 0 && change.removedFirst >= 1
            && change.removedFirst - 1 + change.removedCount <= static_cast<int>(origin_.size()))
            origin_.erase(at(change.removedFirst), at(change.removedFirst) + change.removedCount);
        if (change.insertedCount > 0 && change.insertedFirst >= 1
            && change.insertedFirst - 1 <= static_cast<int>(origin_.size()))
            origin_.insert(at(change.insertedFirst), static_cast<std::size_t>(change.insertedCount), -1);
        for (const int n : change.changed)
            if (n >= 1 && n <= static_cast<int>(origin_.size()))
                origin_[static_cast<std::size_t>(n - 1)] = -1;
        descriptionChanged_ = descriptionChanged_ || change.description;
        // Should the table be out of step with the document after all, the
        // whole patch goes rather than a wrong copy.
        if (static_cast<int>(origin_.size()) != doc_.Patch().ResourceCount())
            origin_.assign(static_cast<std::size_t>(doc_.Patch().ResourceCount()), -1);
    }
    // An opened patch that is not modified needs no copy; WriteChanges decides.
    timer_.start();
}

void RecoveryKeeper::WriteChanges()
{
    if (!doc_.IsModified()) {
        // Undone back to the saved state, or nothing to keep: no copy. The
        // changes stay noted for the next write.
        if (copyOnDisk_)
            writer_.Remove();
        copyOnDisk_ = false;
        return;
    }
    PatchDelta delta;
    delta.origin = std::move(origin_);
    for (std::size_t i = 0; i < delta.origin.size(); ++i)
        if (delta.origin[i] < 0)
            delta.fresh.push_back(doc_.Patch().Res(static_cast<int>(i) + 1));
    if (descriptionChanged_)
        delta.description = doc_.Patch().Description;
    writer_.Update(std::move(delta), doc_.FileName,
                   lastChange_.isValid() ? lastChange_ : QDateTime::currentDateTimeUtc());
    origin_ = Unchanged(doc_.Patch().ResourceCount());
    descriptionChanged_ = false;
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
