// Opening and writing files so that nothing the user had is lost and nothing
// waits for ever.
//
// Every save and export of the program goes through SaveFileBytes; every file
// the program reads (patches, ROM images, IPS files) is opened with
// OpenOrdinaryFile. Both answer with the system's reason, in its words, when
// they fail, for the caller to show after its own sentence.
#pragma once

#include "document/message.h"
#include "document/result.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

class QIODevice;

namespace korvane {

// Writes all of `bytes` at the device's position. A write that stops short is
// tried again for the rest, so a full disk reports "No space left on device"
// rather than a count; a device that gives no reason of its own gets one that
// says how far it got. Returns nothing on success, else the reason.
std::optional<QString> WriteAll(QIODevice& device, std::span<const std::uint8_t> bytes);

// Puts `bytes` into the file at `path`, whole or not at all:
// - a missing or ordinary file is written to a temporary file in the same
//   folder, flushed to disk, and renamed over `path` only when complete, so a
//   failure leaves the earlier file exactly as it was;
// - a character device (/dev/null, a terminal), or a FIFO that a reader holds
//   open, is written into directly and never replaced;
// - anything else (a folder, a block device, a socket, a FIFO nobody reads)
//   is refused and left as it is.
// Returns nothing on success, else the reason.
std::optional<QString> SaveFileBytes(const QString& path, std::span<const std::uint8_t> bytes);

// SaveFileBytes with the message to show: on failure it reads `what`, then
// the system's reason, under `title` with the error icon.
Status WriteFileSafely(const QString& path, std::span<const std::uint8_t> bytes, const std::string& what,
                       const std::string& title);

// An ordinary file, open and unbuffered, or why it is not.
struct OpenedFile {
    std::unique_ptr<QFile> file; // set on success; size() is the open file's own length
    QString error;               // the reason otherwise
    int errorNumber = 0;         // errno of a failed open (ENOENT, EACCES…); 0 for "not an ordinary file"
};

// Opens the existing ordinary file at `path` for `mode` (ReadOnly or
// ReadWrite) without ever blocking: a FIFO with no writer, a device or a
// folder is refused with a reason, never waited on.
OpenedFile OpenOrdinaryFile(const QString& path, QIODevice::OpenMode mode);

// Up to `limit` bytes of the ordinary file at `path`, read with the system's
// calls: the files of /proc report a size of 0, and a FIFO planted where a
// small file was expected must not block. Empty when the file cannot be
// opened or is not an ordinary file.
QByteArray ReadSmallFile(const QString& path, qint64 limit = 4096);

// True when both paths name one existing file (same device and inode),
// however they are spelled: through links, "..", or another name of a hard link.
bool IsSameFile(const QString& a, const QString& b);

// False when `nativeName`, the bytes of a file name as the system gave them,
// would not come back unchanged from the QString the program holds it in:
// bytes that are not valid in the system's encoding are replaced on the way.
bool FileNameSurvives(const QByteArray& nativeName);

} // namespace korvane
