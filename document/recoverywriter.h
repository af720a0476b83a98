// The thread that keeps this program's recovery copy (see recovery.h) up to
// date while the patch has unsaved changes, so that no edit waits on the disk.
#pragma once

#include "document/patch.h"
#include "document/recovery.h"

#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korvane {

// Keeps this program's copy up to date, off the calling thread.
//
// Each write is of a snapshot: a copy of the patch taken on the calling
// thread, which shares every resource's bytes with the document (see
// SharedBytes), so taking it costs no byte copy however large the patch. The
// worker only reads it and lets it go once written; an edit made meanwhile
// gives the edited resource bytes of its own and leaves the snapshot as it
// was. Requests are done in order, and of the writes and removals waiting
// only the last one counts, so a fast run of edits costs one write, not one
// each.
//
// A folder that cannot be written never stops editing: each write that fails
// is skipped (and tried again with the next request), and the reason of the
// first failure is kept for TakeFailure and told to the failure handler.
class RecoveryWriter {
public:
    explicit RecoveryWriter(const QString& folder = RecoveryFolder());
    // Writes what is still waiting, then stops. The copy stays: ending the
    // program is not a decision about unsaved work; Remove is.
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // Has the copy written from `snapshot`. `documentPath` is the user's
    // file, empty for untitled; `lastChange` the time of the patch's last
    // change.
    void Submit(std::shared_ptr<const Patch> snapshot, const QString& documentPath, const QDateTime& lastChange);
    // The same with a snapshot of `patch` taken here.
    void Submit(const Patch& patch, const QString& documentPath, const QDateTime& lastChange);

    // Deletes this program's copy: call it when the patch is saved and when
    // its changes are discarded. A write still waiting is dropped.
    void Remove();

    // Waits until every request made so far is done (written, removed or failed).
    void Flush();

    // The reason the first failed write gave, once per writer: the first
    // call after a failure returns it, every later call nothing.
    std::optional<QString> TakeFailure();
    // Called on the worker thread when the first write fails; set it before
    // the first request.
    void SetFailureHandler(std::function<void()> handler) { onFailure_ = std::move(handler); }

    QString CopyPath() const { return paths_.copy; }
    QString InfoPath() const { return paths_.info; }

private:
    struct Request {
        enum Kind { Snapshot, Removal } kind = Snapshot;
        std::shared_ptr<const Patch> snapshot;
        QString documentPath;
        QDateTime lastChange;
    };

    void Run();
    void Post(Request request);
    void Fail(const QString& reason);

    const ProcessIdentity self_;
    const RecoveryCopyPaths paths_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Request> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::optional<QString> failure_;
    bool failed_ = false;
    std::function<void()> onFailure_;
    std::thread worker_;
};

} // namespace korvane
