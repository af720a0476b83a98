/*
 * Implements the in-place write helpers on a QIODevice. Buffers are resized in memory, and files
 * are reached through QFileDevice, whose OS handle is used for POSIX calls: getrlimit and
 * fallocate to ask for room before writing, fdatasync to make write errors show up now.
 */
#include "document/inplacewrite.h"

#include "document/savefile.h"

#include <QBuffer>
#include <QFileDevice>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace korvane {

namespace {

QString SystemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace

bool SetLength(QIODevice& device, std::size_t length)
{
    if (auto* file = qobject_cast<QFileDevice*>(&device))
        return file->resize(static_cast<qint64>(length));
    if (auto* buffer = qobject_cast<QBuffer*>(&device)) {
        // A buffer lives in memory, so its resize is taken to succeed.
        buffer->buffer().resize(static_cast<qsizetype>(length));
        return true;
    }
    return false;
}

std::optional<QString> WriteAt(QIODevice& device, std::size_t pos, std::span<const std::uint8_t> bytes)
{
    if (!device.seek(static_cast<qint64>(pos)))
        return device.errorString();
    return WriteAll(device, bytes);
}

std::optional<QString> RoomToGrow(QIODevice& device, std::size_t length, std::size_t growth)
{
    auto* file = qobject_cast<QFileDevice*>(&device);
    // Without an OS handle there is nothing to ask, and zero growth needs no room.
    if (growth == 0 || !file || file->handle() < 0)
        return std::nullopt;
    rlimit limit{};
    // An unknown or unlimited limit skips this check; a file that would pass the limit is refused
    // with the same reason the system would give.
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && length + growth > limit.rlim_cur)
        return SystemReason(EFBIG);
    // FALLOC_FL_KEEP_SIZE reserves blocks without changing the file's length; failures other than
    // these three, such as a file system without fallocate, are ignored and left to the writes.
    if (::fallocate(file->handle(), FALLOC_FL_KEEP_SIZE, off_t(length), off_t(growth)) != 0
        && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        return SystemReason(errno);
    return std::nullopt;
}

std::optional<QString> SyncWrites(QIODevice& device)
{
    // EINVAL and EROFS: a special file that cannot be synced.
    if (auto* file = qobject_cast<QFileDevice*>(&device); file && file->handle() >= 0) {
        // fdatasync flushes the file's data, so a cached write that fails is reported here.
        if (::fdatasync(file->handle()) != 0 && errno != EINVAL && errno != EROFS)
            return SystemReason(errno);
    }
    return std::nullopt;
}

} // namespace korvane
