#include "document/savefile.h"

#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

QString SystemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString ShortWriteReason(std::size_t done, std::size_t total)
{
    return QStringLiteral("Only %1 of %2 bytes could be written.").arg(done).arg(total);
}

// The device's own reason, when it has one. A QFile that stopped short
// without an error would otherwise say "Unknown error".
std::optional<QString> DeviceReason(QIODevice& device)
{
    if (auto* file = qobject_cast<QFileDevice*>(&device))
        return file->error() != QFileDevice::NoError ? std::optional(file->errorString()) : std::nullopt;
    const QString reason = device.errorString();
    return reason.isEmpty() ? std::nullopt : std::optional(reason);
}

// QFile cannot be told to write into a FIFO without waiting for a reader, and
// QSaveFile would rename over a device, so special files are written here.
std::optional<QString> WriteFd(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? SystemReason(errno) : ShortWriteReason(done, bytes.size());
        done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

std::optional<QString> WriteIntoSpecialFile(const QByteArray& native, const struct stat& st,
                                            std::span<const std::uint8_t> bytes)
{
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("It is a folder, not a file.");
    if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
        return QStringLiteral("It is not an ordinary file, so it was left as it is.");
    // A FIFO that nobody reads would block the open for ever; without
    // O_NONBLOCK the open waits, with it the open fails with ENXIO at once.
    const int fd = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENXIO ? QStringLiteral("It is a pipe that nothing reads from.") : SystemReason(errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto failure = WriteFd(fd, bytes);
    if (::close(fd) != 0 && !failure && errno != EINTR)
        failure = SystemReason(errno);
    return failure;
}

} // namespace

std::optional<QString> WriteAll(QIODevice& device, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const qint64 n = device.write(reinterpret_cast<const char*>(bytes.data()) + done,
                                      static_cast<qint64>(bytes.size() - done));
        if (n <= 0)
            return DeviceReason(device).value_or(ShortWriteReason(done, bytes.size()));
        done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

std::optional<QString> SaveFileBytes(const QString& path, std::span<const std::uint8_t> bytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return WriteIntoSpecialFile(native, st, bytes);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (auto failure = WriteAll(file, bytes)) {
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

OpenedFile OpenOrdinaryFile(const QString& path, QIODevice::OpenMode mode)
{
    const bool writing = mode.testFlag(QIODevice::WriteOnly);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), (writing ? O_RDWR : O_RDONLY) | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        return OpenedFile{nullptr, SystemReason(err), err};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        return OpenedFile{nullptr,
                          folder ? QStringLiteral("It is a folder, not a file.")
                                 : QStringLiteral("It is not an ordinary file (a device, a pipe or a socket)."),
                          0};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return OpenedFile{nullptr, file->errorString(), 0};
    }
    return OpenedFile{std::move(file), {}, 0};
}

QByteArray ReadSmallFile(const QString& path, qint64 limit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    QByteArray out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        out.resize(limit);
        qint64 done = 0;
        while (done < limit) {
            const ssize_t n = ::read(fd, out.data() + done, static_cast<std::size_t>(limit - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        out.truncate(done);
    }
    ::close(fd);
    return out;
}

bool IsSameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FileNameSurvives(const QByteArray& nativeName)
{
    return QFile::encodeName(QFile::decodeName(nativeName)) == nativeName;
}

Status WriteFileSafely(const QString& path, std::span<const std::uint8_t> bytes, const std::string& what,
                       const std::string& title)
{
    if (auto reason = SaveFileBytes(path, bytes))
        return Message{what + "\r\n" + reason->toStdString(), title, Icon::Error};
    return {};
}

} // namespace korvane
