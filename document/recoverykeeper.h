// The main window's side of the recovery copy: it follows the document and,
// while the patch has unsaved changes, has the copy written within
// WriteDelayMs of the last change, on the writer's thread.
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
#include <QTimer>

namespace korvane {

class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int WriteDelayMs = 2000;

    // The keeper belongs to whoever owns the document, and must go before it.
    explicit RecoveryKeeper(Document& doc);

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
    QTimer timer_;
    RecoveryWriter writer_;
    bool copyOnDisk_ = false;
    QDateTime lastChange_;
};

} // namespace korvane
