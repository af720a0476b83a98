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
// the copies of programs that are no longer running. The copies on disk are
// here; the thread that keeps one up to date is RecoveryWriter
// (recoverywriter.h), and who wrote a copy is a ProcessIdentity.
#pragma once

#include "document/message.h"
#include "document/patch.h"
#include "document/patchfile.h"
#include "document/processidentity.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace korvane {

// The program's own state folder, $XDG_STATE_HOME/korvane. An XDG_STATE_HOME
// that is unset, empty or not an absolute path counts as unset
// (~/.local/state), as the XDG base directory rules say.
QString StateFolder();

// The folder of the copies, in the state folder.
QString RecoveryFolder();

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

// Where one program's copy and the file beside it go in `folder`: named
// "<pid>-<start time>-<random>" after `writer`, so the writer is known from
// the name alone, even when the file beside the copy is unreadable.
struct RecoveryCopyPaths {
    QString copy; // the .orl copy
    QString info; // the JSON file beside it
};
RecoveryCopyPaths NewRecoveryCopyPaths(const QString& folder, const ProcessIdentity& writer);

// Writes the copy of `patch` and the file beside it (making the folder, for
// this user only, when it is missing), each whole or not at all. `documentPath`
// is the user's file, empty for untitled; `lastChange` the time of the
// patch's last change (now when invalid). Returns the reason, naming the
// file, when a write fails.
std::optional<QString> WriteRecoveryCopy(const RecoveryCopyPaths& paths, const Patch& patch,
                                         const QString& documentPath, const QDateTime& lastChange,
                                         const ProcessIdentity& writer);

// Deletes the copy at `copyPath`, the file beside it and whatever a killed
// write left of them. Returns the reason when something could not be deleted.
std::optional<QString> RemoveRecoveryCopy(const QString& copyPath);

} // namespace korvane
