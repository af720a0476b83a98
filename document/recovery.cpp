#include "document/recovery.h"

#include "document/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr int InfoVersion = 1;
const QString CopySuffix = QStringLiteral(".orl");
const QString InfoSuffix = QStringLiteral(".json");

QString SystemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The description beside a copy is a few hundred bytes; one that claims more
// is not ours to parse at length.
constexpr qint64 MaxInfoBytes = 64 * 1024;

// Read with the system's calls: the files of /proc report a size of 0, and a
// FIFO planted in the folder must not block the listing.
QByteArray ReadSmallFile(const QString& path, qint64 limit = 4096)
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

// The state of a process and its start time, from /proc/<pid>/stat. The
// command name may hold spaces and parentheses, so the fields are counted
// from the last ')'.
struct ProcStat {
    char state = '?';
    quint64 startTime = 0;
};

std::optional<ProcStat> ReadProcStat(qint64 pid)
{
    const QByteArray text = ReadSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Field 3 (state) comes first after the name; field 22 is the start time.
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20 || fields[0].isEmpty())
        return std::nullopt;
    bool ok = false;
    const quint64 start = fields[19].toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ProcStat{fields[0][0], start};
}

// Makes every missing folder of `path` with mode 0700, as the XDG rules ask
// of state folders, and narrows the last one to 0700 should it be wider:
// the copies are the user's unsaved work.
std::optional<QString> EnsurePrivateFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += u'/' + part;
        const QByteArray native = QFile::encodeName(current);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return QStringLiteral("%1: %2").arg(current, SystemReason(ENOTDIR));
            continue;
        }
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("%1: %2").arg(current, SystemReason(errno));
    }
    struct stat st {};
    const QByteArray native = QFile::encodeName(clean);
    if (::stat(native.constData(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700)
        ::chmod(native.constData(), 0700);
    if (::access(native.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("%1: %2").arg(clean, SystemReason(errno));
    return std::nullopt;
}

QJsonObject StampToJson(const FileStamp& s)
{
    // 64-bit numbers go as text: JSON numbers are doubles.
    return QJsonObject{
        {"size", QString::number(s.size)},
        {"modifiedNs", QString::number(s.modifiedNs)},
        {"device", QString::number(s.device)},
        {"inode", QString::number(s.inode)},
    };
}

std::optional<FileStamp> StampFromJson(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    bool a = false, b = false, c = false, d = false;
    FileStamp s;
    s.size = o.value("size").toString().toLongLong(&a);
    s.modifiedNs = o.value("modifiedNs").toString().toLongLong(&b);
    s.device = o.value("device").toString().toULongLong(&c);
    s.inode = o.value("inode").toString().toULongLong(&d);
    if (!(a && b && c && d))
        return std::nullopt;
    return s;
}

struct Info {
    QString documentPath;
    std::optional<FileStamp> documentStamp;
    QDateTime lastChange;
    ProcessIdentity writer;
};

QByteArray InfoToJson(const Info& info)
{
    QJsonObject o{
        {"version", InfoVersion},
        {"document", info.documentPath},
        {"lastChange", info.lastChange.toUTC().toString(Qt::ISODateWithMs)},
        {"pid", QString::number(info.writer.pid)},
        {"startTime", QString::number(info.writer.startTime)},
        {"bootId", info.writer.bootId},
        {"host", info.writer.host},
    };
    if (info.documentStamp)
        o.insert("documentStamp", StampToJson(*info.documentStamp));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<Info> InfoFromJson(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value("version").toInt(-1) != InfoVersion)
        return std::nullopt;
    Info info;
    bool pidOk = false, startOk = false;
    info.writer.pid = o.value("pid").toString().toLongLong(&pidOk);
    info.writer.startTime = o.value("startTime").toString().toULongLong(&startOk);
    if (!pidOk || !startOk)
        return std::nullopt;
    info.writer.bootId = o.value("bootId").toString();
    info.writer.host = o.value("host").toString();
    info.documentPath = o.value("document").toString();
    info.documentStamp = StampFromJson(o.value("documentStamp"));
    info.lastChange = QDateTime::fromString(o.value("lastChange").toString(), Qt::ISODateWithMs);
    return info;
}

// "<pid>-<start time>-<random>": the writer is known from the name alone,
// even when the file beside the copy is unreadable.
const QRegularExpression& StemPattern()
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)-(\\d+)-([0-9a-f]{8})$"));
    return re;
}

// Deletes the copy, the file beside it and whatever a killed write left of
// them (SaveFileBytes writes to a temporary file beside its target).
std::optional<QString> RemoveStem(const QString& folder, const QString& stem)
{
    QDir dir(folder);
    std::optional<QString> failure;
    const QStringList names =
        dir.entryList({stem + CopySuffix + "*", stem + InfoSuffix + "*"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QByteArray native = QFile::encodeName(dir.filePath(name));
        if (::unlink(native.constData()) != 0 && errno != ENOENT && !failure)
            failure = QStringLiteral("%1: %2").arg(dir.filePath(name), SystemReason(errno));
    }
    return failure;
}

Message DamageOf(const LoadedPatch& r)
{
    for (auto it = r.steps.rbegin(); it != r.steps.rend(); ++it)
        if (it->kind == LoadStep::ShowMessage && it->message.icon == Icon::Error)
            return it->message;
    return msg::Damaged;
}

} // namespace

QString RecoveryFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/korvane/recovery"));
}

ProcessIdentity ThisProcess()
{
    ProcessIdentity me;
    me.pid = ::getpid();
    if (auto st = ReadProcStat(me.pid))
        me.startTime = st->startTime;
    me.bootId = QString::fromLatin1(ReadSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
    me.host = QSysInfo::machineHostName();
    return me;
}

bool IsRunning(const ProcessIdentity& who)
{
    static const ProcessIdentity me = ThisProcess();
    if (!who.host.isEmpty() && !me.host.isEmpty() && who.host != me.host)
        return true;
    if (!who.bootId.isEmpty() && !me.bootId.isEmpty() && who.bootId != me.bootId)
        return false;
    if (who.pid <= 0 || who.pid > INT_MAX)
        return false;
    if (::kill(static_cast<pid_t>(who.pid), 0) != 0 && errno == ESRCH)
        return false;
    const auto st = ReadProcStat(who.pid);
    // A process this user may not look into (/proc mounted with hidepid):
    // when in doubt its copies are left alone.
    if (!st)
        return true;
    // A zombie has ended; only its parent has not yet collected it.
    if (st->state == 'Z' || st->state == 'X')
        return false;
    return st->startTime == who.startTime;
}

std::optional<FileStamp> StampOf(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{static_cast<qint64>(st.st_size),
                     static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
                     static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

std::vector<RecoveryEntry> ListAbandonedCopies(const QString& folder)
{
    QDir dir(folder);
    // Every stem with a copy or a description; a write killed between the
    // two leaves a copy alone, which is still worth offering.
    std::map<QString, std::pair<bool, bool>> stems; // stem -> (copy, info)
    const QStringList names = dir.entryList({"*" + CopySuffix, "*" + InfoSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const bool copy = name.endsWith(CopySuffix);
        const QString stem = name.chopped(copy ? CopySuffix.size() : InfoSuffix.size());
        if (!StemPattern().match(stem).hasMatch())
            continue;
        (copy ? stems[stem].first : stems[stem].second) = true;
    }

    std::vector<RecoveryEntry> out;
    for (const auto& [stem, present] : stems) {
        RecoveryEntry e;
        e.copyPath = dir.filePath(stem + CopySuffix);
        e.infoPath = dir.filePath(stem + InfoSuffix);
        std::optional<Info> info =
            present.second ? InfoFromJson(ReadSmallFile(e.infoPath, MaxInfoBytes)) : std::nullopt;
        if (info) {
            e.writer = info->writer;
            e.documentPath = info->documentPath;
            e.documentStamp = info->documentStamp;
            e.lastChange = info->lastChange;
        } else {
            const QRegularExpressionMatch m = StemPattern().match(stem);
            e.writer.pid = m.captured(1).toLongLong();
            e.writer.startTime = m.captured(2).toULongLong();
        }
        if (IsRunning(e.writer))
            continue;
        if (!present.first) {
            e.damaged = true;
            e.damage = msg::Damaged;
        } else {
            const LoadedPatch r = LoadPatchFile(e.copyPath);
            e.damaged = r.status.failed();
            if (e.damaged)
                e.damage = DamageOf(r);
        }
        if (!e.lastChange.isValid() && present.first)
            e.lastChange = QFileInfo(e.copyPath).lastModified().toUTC();
        out.push_back(std::move(e));
    }
    std::stable_sort(out.begin(), out.end(), [](const RecoveryEntry& a, const RecoveryEntry& b) {
        if (a.lastChange.isValid() != b.lastChange.isValid())
            return a.lastChange.isValid();
        return a.lastChange > b.lastChange;
    });
    return out;
}

LoadedPatch LoadRecoveryCopy(const RecoveryEntry& entry) { return LoadPatchFile(entry.copyPath); }

bool DocumentUnchangedSince(const RecoveryEntry& entry)
{
    if (entry.documentPath.isEmpty() || !entry.documentStamp)
        return false;
    return StampOf(entry.documentPath) == entry.documentStamp;
}

std::optional<QString> DiscardRecoveryCopy(const RecoveryEntry& entry)
{
    const QFileInfo copy(entry.copyPath);
    return RemoveStem(copy.absolutePath(), copy.completeBaseName());
}

// --- the writer ------------------------------------------------------------

RecoveryWriter::RecoveryWriter(QString folder) : folder_(QDir::cleanPath(folder)), self_(ThisProcess())
{
    const QString stem = QStringLiteral("%1-%2-%3")
                             .arg(self_.pid)
                             .arg(self_.startTime)
                             .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    copyPath_ = folder_ + u'/' + stem + CopySuffix;
    infoPath_ = folder_ + u'/' + stem + InfoSuffix;
    worker_ = std::thread([this] { Run(); });
}

RecoveryWriter::~RecoveryWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void RecoveryWriter::Submit(std::shared_ptr<const Patch> snapshot, const QString& documentPath,
                            const QDateTime& lastChange)
{
    Request r;
    r.kind = Request::Snapshot;
    r.snapshot = std::move(snapshot);
    r.documentPath = documentPath;
    r.lastChange = lastChange;
    Post(std::move(r));
}

void RecoveryWriter::Submit(const Patch& patch, const QString& documentPath, const QDateTime& lastChange)
{
    Submit(std::make_shared<const Patch>(patch), documentPath, lastChange);
}

void RecoveryWriter::Remove()
{
    Request r;
    r.kind = Request::Remove;
    Post(std::move(r));
}

void RecoveryWriter::Flush()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && !busy_; });
}

std::optional<QString> RecoveryWriter::TakeFailure()
{
    std::lock_guard lock(mutex_);
    return std::exchange(failure_, std::nullopt);
}

void RecoveryWriter::Post(Request request)
{
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(request));
    }
    wake_.notify_one();
}

void RecoveryWriter::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty())
            break;
        std::vector<Request> batch = std::exchange(pending_, {});
        busy_ = true;
        lock.unlock();
        // Of the writes and removals waiting only the last counts.
        const Request* last = batch.empty() ? nullptr : &batch.back();
        if (last && last->kind == Request::Remove) {
            if (auto failure = RemoveStem(folder_, QFileInfo(copyPath_).completeBaseName()))
                Fail(*failure);
        } else if (last) {
            if (auto failure = Write(*last))
                Fail(*failure);
        }
        batch.clear();
        lock.lock();
        busy_ = false;
        if (pending_.empty())
            idle_.notify_all();
    }
    idle_.notify_all();
}

std::optional<QString> RecoveryWriter::Write(const Request& request)
{
    if (auto failure = EnsurePrivateFolder(folder_))
        return failure;
    // The copy first, then what it belongs to: a write killed in between
    // leaves a whole copy that is still found, never a description of a
    // copy that is not there.
    const std::vector<std::uint8_t> bytes = SerializePatch(*request.snapshot);
    if (auto failure = SaveFileBytes(copyPath_, bytes))
        return QStringLiteral("%1: %2").arg(copyPath_, *failure);
    Info info;
    info.documentPath = request.documentPath;
    info.documentStamp = StampOf(request.documentPath);
    info.lastChange = request.lastChange.isValid() ? request.lastChange : QDateTime::currentDateTimeUtc();
    info.writer = self_;
    const QByteArray json = InfoToJson(info);
    if (auto failure = SaveFileBytes(infoPath_, std::span(reinterpret_cast<const std::uint8_t*>(json.constData()),
                                                          static_cast<std::size_t>(json.size()))))
        return QStringLiteral("%1: %2").arg(infoPath_, *failure);
    return std::nullopt;
}

void RecoveryWriter::Fail(const QString& reason)
{
    {
        std::lock_guard lock(mutex_);
        if (failed_)
            return;
        failed_ = true;
        failure_ = reason;
    }
    if (onFailure_)
        onFailure_();
}

} // namespace korvane
