#include "document/savefile.h"

#include "document/processidentity.h"

#include <QFileInfo>
#include <QList>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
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

// The temporary file that becomes the user's file. Hand-written rather than
// QSaveFile: that names its file with Qt's random generator, whose seeding
// cost a command that replaces one small file a third of a millisecond; it
// never syncs the folder; and a kill leaves its file, under a name nothing
// can tell from a save still going on.
//
// Where the file system allows, the file has no name until it is complete
// (O_TMPFILE), so a kill while writing leaves nothing. It is then linked
// under a name that says whose it is, for the moment before the rename; one
// that a killed process left there is removed by the next save beside it.
constexpr char kTempMark[] = ".korvane-";
constexpr char kTempEnd[] = ".tmp";
// Older than this, a leftover cannot be a save in progress of another host
// that shares the folder, whose processes cannot be looked at from here.
constexpr qint64 kLeftoverAgeSec = 60;

quint64 StartTimeOf(pid_t pid)
{
    const QByteArray text = ReadSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = text.lastIndexOf(')');
    const QList<QByteArray> fields = close < 0 ? QList<QByteArray>() : text.mid(close + 1).simplified().split(' ');
    return fields.size() > 19 ? fields[19].toULongLong() : 0;
}

// This process as temporary names carry it; read again after a fork.
ProcessIdentity Self()
{
    static std::mutex mutex;
    static ProcessIdentity self;
    const std::lock_guard lock(mutex);
    if (self.pid != ::getpid()) {
        self.pid = ::getpid();
        self.startTime = StartTimeOf(::getpid());
    }
    return self;
}

QByteArray TempName(const QByteArray& target)
{
    static std::atomic<unsigned> counter{0};
    const ProcessIdentity self = Self();
    return target + kTempMark + QByteArray::number(self.pid) + "-" + QByteArray::number(self.startTime) + "-"
           + QByteArray::number(counter++) + kTempEnd;
}

std::pair<QByteArray, QByteArray> SplitPath(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {".", path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

// Temporary files of `name` that processes no longer running left in the folder.
void RemoveLeftovers(int dirFd, const QByteArray& name)
{
    const int scanFd = ::dup(dirFd);
    DIR* dir = scanFd < 0 ? nullptr : ::fdopendir(scanFd);
    if (!dir) {
        if (scanFd >= 0)
            ::close(scanFd);
        return;
    }
    const QByteArray prefix = name + kTempMark;
    const qint64 now = ::time(nullptr);
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray entry(e->d_name);
        if (!entry.startsWith(prefix) || !entry.endsWith(kTempEnd))
            continue;
        const QList<QByteArray> parts = entry.mid(prefix.size(), entry.size() - prefix.size() - 4).split('-');
        bool pidOk = false, startOk = false;
        ProcessIdentity owner;
        owner.pid = parts.size() == 3 ? parts[0].toLongLong(&pidOk) : 0;
        owner.startTime = parts.size() == 3 ? parts[1].toULongLong(&startOk) : 0;
        struct stat st {};
        if (!pidOk || !startOk || ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || now - st.st_mtim.tv_sec < kLeftoverAgeSec || IsRunning(owner))
            continue;
        ::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(dir);
}

// Writes `bytes` to a new file and renames it over `target`: the earlier file
// stays exactly as it was until the new one is whole on the disk.
std::optional<QString> ReplaceFile(const QByteArray& target, std::optional<mode_t> keepMode,
                                   std::span<const std::uint8_t> bytes)
{
    const auto [folder, name] = SplitPath(target);
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return SystemReason(errno);
    const auto fail = [&](int err, int fd, const QByteArray& named) {
        if (fd >= 0)
            ::close(fd);
        if (!named.isEmpty())
            ::unlinkat(dirFd, named.constData(), 0);
        ::close(dirFd);
        return std::optional<QString>(SystemReason(err));
    };
    RemoveLeftovers(dirFd, name);

    const mode_t mode = keepMode.value_or(0666);
    QByteArray named;
    int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) {
        // A file system without unnamed files: the name from the start.
        for (int tries = 0; fd < 0 && tries < 100; ++tries) {
            named = TempName(name);
            fd = ::openat(dirFd, named.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
            if (fd < 0 && errno != EEXIST)
                return fail(errno, -1, {});
        }
        if (fd < 0)
            return fail(EEXIST, -1, {});
    }
    // The umask does not apply to an existing file's permissions.
    if (keepMode && ::fchmod(fd, *keepMode) != 0 && errno != EPERM)
        return fail(errno, fd, named);
    if (auto failure = WriteFd(fd, bytes)) {
        ::close(fd);
        if (!named.isEmpty())
            ::unlinkat(dirFd, named.constData(), 0);
        ::close(dirFd);
        return failure;
    }
    if (::fdatasync(fd) != 0)
        return fail(errno, fd, named);
    if (named.isEmpty()) {
        for (int tries = 0; named.isEmpty() && tries < 100; ++tries) {
            named = TempName(name);
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            if (::linkat(AT_FDCWD, self.constData(), dirFd, named.constData(), AT_SYMLINK_FOLLOW) != 0) {
                const int err = errno;
                named.clear();
                if (err != EEXIST)
                    return fail(err, fd, {});
            }
        }
        if (named.isEmpty())
            return fail(EEXIST, fd, {});
    }
    if (::close(fd) != 0 && errno != EINTR)
        return fail(errno, -1, named);
    if (::renameat(dirFd, named.constData(), dirFd, name.constData()) != 0)
        return fail(errno, -1, named);
    // The rename is in the folder, not in the file: until the folder itself
    // is on the disk, a power cut can bring the old file back after "saved".
    // File systems that cannot sync a folder (EINVAL) keep it some other way.
    if (::fsync(dirFd) != 0 && errno != EINVAL && errno != EROFS)
        return fail(errno, -1, {});
    ::close(dirFd);
    return std::nullopt;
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
    QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link is kept and what it points to replaced, as an editor that
        // writes the file itself would.
        native = QFile::encodeName(QFileInfo(path).symLinkTarget());
        if (::stat(native.constData(), &st) != 0)
            st = {};
    }
    const bool exists = st.st_mode != 0;
    if (exists && !S_ISREG(st.st_mode))
        return WriteIntoSpecialFile(native, st, bytes);
    return ReplaceFile(native, exists ? std::optional<mode_t>(st.st_mode & 07777) : std::nullopt, bytes);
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
