// The main window's side of the recovery copy: it follows the document and,
// while the patch has unsaved changes, has the copy written at most
// WriteDelayMs after the first change the copy does not hold yet, on the
// writer's thread. Later changes do not put the write off: a user who never
// pauses still loses no more than that delay's work to a kill.
//
// Each write hands the writer a snapshot of the patch. Its resources share
// their bytes with the document's, so taking one costs this thread a
// reference count a resource, never the bytes, even when every resource
// changed since the write before.
#pragma once

#include "document/document.h"
#include "document/recoverywriter.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

namespace korvane {

// The time as the keeper sees it, and its one pending write. The program's is
// the wall clock and a Qt timer; a test gives one whose time it moves itself.
class RecoveryClock {
public:
    virtual ~RecoveryClock() = default;
    virtual QDateTime Now() const = 0;
    // Has Due() called once, `ms` from now, unless Stop comes first.
    virtual void Start(int ms) = 0;
    virtual void Stop() = 0;
    virtual bool Started() const = 0;

    std::function<void()> Due;
};

class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int WriteDelayMs = 2000;

    // The keeper belongs to whoever owns the document, and must go before it.
    // Without a clock, the program's own.
    explicit RecoveryKeeper(Document& doc, std::unique_ptr<RecoveryClock> clock = nullptr);

    // The patch was saved, or its changes were thrown away (New, Open, Exit
    // answered No): the copy goes.
    void Drop();
    // What the timer does: hands the writer a snapshot of the patch, or has
    // the copy removed when the patch is no longer modified.
    // Returns at once; the writing is the writer's thread's.
    void WriteChanges();
    // Writes now what waits for the timer, and returns once it is on disk (or
    // has failed). For an end by a signal, and for tests.
    void WriteNow();

    RecoveryWriter& Writer() { return writer_; }

    // The message for the user, once a run, when no copy can be kept.
    static Message CannotKeepMessage(const QString& reason);

signals:
    // The first write that failed, and why; the writer tells it once.
    void CannotKeep(const QString& reason);

private:
    void Follow();

    Document& doc_;
    std::unique_ptr<RecoveryClock> clock_;
    RecoveryWriter writer_;
    bool copyOnDisk_ = false;
    QDateTime lastChange_;
};

} // namespace korvane
