#include "document/recoverykeeper.h"

#include <QDir>
#include <QTimer>
#include <memory>

namespace korvane {

namespace {

class TimerClock : public RecoveryClock {
public:
    TimerClock()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Due(); });
    }
    QDateTime Now() const override { return QDateTime::currentDateTimeUtc(); }
    void Start(int ms) override { timer_.start(ms); }
    void Stop() override { timer_.stop(); }
    bool Started() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

RecoveryKeeper::RecoveryKeeper(Document& doc, std::unique_ptr<RecoveryClock> clock)
    : doc_(doc), clock_(clock ? std::move(clock) : std::make_unique<TimerClock>())
{
    clock_->Due = [this] { WriteChanges(); };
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
    lastChange_ = clock_->Now();
    // An opened patch that is not modified needs no copy; WriteChanges decides.
    // A write already due is not put off: restarting it on every change would
    // keep a busy user's work off the disk until the first pause.
    if (!clock_->Started())
        clock_->Start(WriteDelayMs);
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
                   lastChange_.isValid() ? lastChange_ : clock_->Now());
    copyOnDisk_ = true;
}

void RecoveryKeeper::Drop()
{
    clock_->Stop();
    writer_.Remove();
    copyOnDisk_ = false;
}

void RecoveryKeeper::WriteNow()
{
    // Also without a change waiting: a window may have marked the patch
    // modified without telling (see History::MarkChanged).
    clock_->Stop();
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
