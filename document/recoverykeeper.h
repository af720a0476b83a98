// The main window's side of the recovery copy: it follows the document and,
// while the patch has unsaved changes, has the copy written within
// WriteDelayMs of the last change, on the writer's thread.
//
// The writer keeps a copy of the patch of its own, so a write costs this
// thread only the resources changed since the one before (which the
// document's Changed notifications name), never the whole patch.
#pragma once

#include "document/document.h"
#include "document/recovery.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <vector>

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
    // What the timer does: hands the writer what changed since the last
    // write, or has the copy removed when the patch is no longer modified.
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
    void Follow(const DocumentChange& change);

    Document& doc_;
    QTimer timer_;
    RecoveryWriter writer_;
    // For each resource of the document: its place in the writer's copy, or
    // -1 when it changed since the last write (see PatchDelta).
    std::vector<int> origin_;
    bool descriptionChanged_ = false;
    bool copyOnDisk_ = false;
    QDateTime lastChange_;
};

} // namespace korvane
