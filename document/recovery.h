// Recovery copies: unsaved work that outlives a crash, a kill or a power cut.
//
// While a patch has unsaved changes, each running program keeps one copy of
// it in $XDG_STATE_HOME/korvane/recovery/ (~/.local/state/… when unset): the
// whole patch as an .orl file, and beside it a small JSON file saying what the
// copy belongs to and who wrote it. Both are written through SaveFileBytes,
// so a copy on disk is always whole. Nothing here ever writes anywhere else,
// least of all beside the user's own patch.
//
// The pair is named after the writing process (pid, start time, a random
// part), so two programs never share a copy; a later start offers back only
// the copies of programs that are no longer running.
#pragma once

#include "document/message.h"
#include "document/patch.h"
#include "document/patchfile.h"

#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korvane {

// The folder of the copies. An XDG_STATE_HOME that is unset, empty or not an
// absolute path counts as unset, as the XDG base directory rules say.
QString RecoveryFolder();

// Which process wrote a copy. The pid alone is not enough: pids are reused,
// so the start time (clock ticks after boot, from /proc/<pid>/stat) and the
// boot the process ran in are kept with it.
struct ProcessIdentity {
    qint64 pid = 0;
    quint64 startTime = 0;
    QString bootId; // /proc/sys/kernel/random/boot_id; empty when unknown
    QString host;   // empty when unknown

    friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

ProcessIdentity ThisProcess();

// True while the process that `who` names is still running. A process of
// another host cannot be looked at from here, so it counts as running: its
// copies are left alone rather than taken from a program someone still uses.
bool IsRunning(const ProcessIdentity& who);

// The user's file as it was when a copy was written, to tell later whether
// it has been changed or replaced since.
struct FileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0; // st_mtim in nanoseconds
    quint64 device = 0;
    quint64 inode = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

std::optional<FileStamp> StampOf(const QString& path);

// A copy left by a program that is no longer running.
struct RecoveryEntry {
    QString copyPath;     // the .orl copy
    QString infoPath;     // the JSON file beside it
    QString documentPath; // the user's file the copy belongs to; empty for untitled
    std::optional<FileStamp> documentStamp; // that file when the copy was written
    QDateTime lastChange; // of the patch in the copy (UTC); invalid when unknown
    ProcessIdentity writer;
    // The copy cannot be read back (it is missing, or reading it as a patch
    // fails); `damage` says why. A whole copy whose JSON file is missing or
    // unreadable is not damaged: it is offered as untitled, timed by the
    // copy's own modification time.
    bool damaged = false;
    Message damage;
};

// The copies in `folder` whose programs are no longer running, newest change
// first. Copies of running programs, this one included, are left out.
std::vector<RecoveryEntry> ListAbandonedCopies(const QString& folder = RecoveryFolder());

// The patch of a copy, read with the .orl reader. It holds work that was
// never saved: open it with Document::OpenUnsaved.
LoadedPatch LoadRecoveryCopy(const RecoveryEntry& entry);

// True when the entry belongs to a named file that still is exactly the file
// it was when the copy was written (same file, size and time of change).
bool DocumentUnchangedSince(const RecoveryEntry& entry);

// Deletes the copy and the file beside it (and any temporary file a killed
// write left of them). Returns the reason when something could not be deleted.
std::optional<QString> DiscardRecoveryCopy(const RecoveryEntry& entry);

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
    explicit RecoveryWriter(QString folder = RecoveryFolder());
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

    QString CopyPath() const { return copyPath_; }
    QString InfoPath() const { return infoPath_; }

private:
    struct Request {
        enum Kind { Snapshot, Remove } kind = Snapshot;
        std::shared_ptr<const Patch> snapshot;
        QString documentPath;
        QDateTime lastChange;
    };

    void Run();
    void Post(Request request);
    std::optional<QString> Write(const Request& request);
    void Fail(const QString& reason);

    const QString folder_;
    const ProcessIdentity self_;
    QString copyPath_;
    QString infoPath_;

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
