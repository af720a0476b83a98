/*
 * Keeps recovery copies in a folder as pairs that share a stem "<pid>-<start time>-<8 hex
 * digits>": the serialized patch ends in .orl and a JSON description ends in .json.
 * WriteRecoveryCopy makes the folder private and writes the copy before the description, each
 * through SaveFileBytes. ListAbandonedCopies groups the folder's files by stem and reads each
 * description, falling back on the stem when it cannot. It skips writers that IsRunning reports as
 * alive, loads every remaining copy to judge damage, and sorts by last change. RemoveStem deletes
 * a pair and its leftovers by name prefix. FileStamp records the user's file when a copy is
 * written, so DocumentUnchangedSince can compare it later.
 */
#include "document/recovery.h"

#include "document/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// InfoFromJson rejects a description with any other version, and the copy is then known only by
// its stem.
constexpr int InfoVersion = 1;
const QString CopySuffix = QStringLiteral(".orl");
const QString InfoSuffix = QStringLiteral(".json");

// Turns an errno value into the system's text for it, decoded with the local 8-bit encoding.
QString SystemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The description beside a copy is a few hundred bytes; one that claims more
// is not ours to parse at length.
constexpr qint64 MaxInfoBytes = 64 * 1024;

// Makes every missing folder of `path` with mode 0700, as the XDG rules ask
// of state folders, and narrows the last one to 0700 should it be wider:
// the copies are the user's unsaved work.
std::optional<QString> EnsurePrivateFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        // Each prefix is built as an absolute path from the root, so for /a/b/c the code checks
        // /a, then /a/b, then /a/b/c.
        current += u'/' + part;
        const QByteArray native = QFile::encodeName(current);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return QStringLiteral("%1: %2").arg(current, SystemReason(ENOTDIR));
            continue;
        }
        // EEXIST is accepted because another program may have made the same folder between the
        // stat and the mkdir.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("%1: %2").arg(current, SystemReason(errno));
    }
    struct stat st {};
    const QByteArray native = QFile::encodeName(clean);
    // The mode is narrowed only on a folder owned by the effective user, and a failing chmod is
    // ignored. The access check that follows decides whether the folder can be used.
    if (::stat(native.constData(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700)
        ::chmod(native.constData(), 0700);
    // Write and search permission are both needed to create files in the folder.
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
    // All four fields must parse. Otherwise the stamp is dropped, and DocumentUnchangedSince then
    // returns false.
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
    // The pid and start time go as text, like the stamp fields, to keep them exact.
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
    // The default of -1 makes a missing version count as a mismatch.
    if (o.value("version").toInt(-1) != InfoVersion)
        return std::nullopt;
    Info info;
    bool pidOk = false, startOk = false;
    info.writer.pid = o.value("pid").toString().toLongLong(&pidOk);
    info.writer.startTime = o.value("startTime").toString().toULongLong(&startOk);
    // Only pid and startTime are required. Missing text fields come back empty, and an unparsable
    // lastChange comes back invalid.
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
    // The eight lowercase hex digits match the zero-padded base-16 random part that
    // NewRecoveryCopyPaths writes.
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
        // A name that is already gone counts as deleted. Every name is still tried after a
        // failure, but only the first failure is reported.
        if (::unlink(native.constData()) != 0 && errno != ENOENT && !failure)
            failure = QStringLiteral("%1: %2").arg(dir.filePath(name), SystemReason(errno));
    }
    return failure;
}

Message DamageOf(const LoadedPatch& r)
{
    // Scans the steps from the end for the latest error message and falls back on the generic
    // damaged message.
    for (auto it = r.steps.rbegin(); it != r.steps.rend(); ++it)
        if (it->kind == LoadStep::ShowMessage && it->message.icon == Icon::Error)
            return it->message;
    return msg::Damaged;
}

} // namespace

QString StateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/korvane"));
}

QString RecoveryFolder() { return StateFolder() + QStringLiteral("/recovery"); }

std::optional<FileStamp> StampOf(const QString& path)
{
    struct stat st {};
    // The modification time becomes nanoseconds: tv_sec 2 and tv_nsec 5 give 2000000005.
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
        // Only stems of the writer pattern are kept, so other .orl or .json files in the folder
        // are ignored.
        const QString stem = name.chopped(copy ? CopySuffix.size() : InfoSuffix.size());
        if (!StemPattern().match(stem).hasMatch())
            continue;
        (copy ? stems[stem].first : stems[stem].second) = true;
    }

    std::vector<RecoveryEntry> out;
    // The map yields stems in sorted order, and the stable sort below keeps that order among equal
    // times.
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
            // Without a readable description, the writer comes from the stem, with bootId and host
            // left empty, so IsRunning skips those two checks.
            const QRegularExpressionMatch m = StemPattern().match(stem);
            e.writer.pid = m.captured(1).toLongLong();
            e.writer.startTime = m.captured(2).toULongLong();
        }
        // Copies of running writers, this program included, are left for them.
        if (IsRunning(e.writer))
            continue;
        // A description whose copy is missing cannot be read back, so it is marked damaged with
        // the generic message.
        if (!present.first) {
            e.damaged = true;
            e.damage = msg::Damaged;
        } else {
            // The whole copy is loaded here only to learn whether it reads back and why it fails.
            const LoadedPatch r = LoadPatchFile(e.copyPath);
            e.damaged = r.status.failed();
            if (e.damaged)
                e.damage = DamageOf(r);
        }
        // A copy with no usable time in its description is timed by the file's own modification
        // time.
        if (!e.lastChange.isValid() && present.first)
            e.lastChange = QFileInfo(e.copyPath).lastModified().toUTC();
        out.push_back(std::move(e));
    }
    std::stable_sort(out.begin(), out.end(), [](const RecoveryEntry& a, const RecoveryEntry& b) {
        // Entries with a valid time come first, newest first, and those without one go last.
        if (a.lastChange.isValid() != b.lastChange.isValid())
            return a.lastChange.isValid();
        return a.lastChange > b.lastChange;
    });
    return out;
}

LoadedPatch LoadRecoveryCopy(const RecoveryEntry& entry) { return LoadPatchFile(entry.copyPath); }

bool DocumentUnchangedSince(const RecoveryEntry& entry)
{
    // An untitled document or a missing stamp never counts as unchanged.
    if (entry.documentPath.isEmpty() || !entry.documentStamp)
        return false;
    return StampOf(entry.documentPath) == entry.documentStamp;
}

std::optional<QString> DiscardRecoveryCopy(const RecoveryEntry& entry) { return RemoveRecoveryCopy(entry.copyPath); }

RecoveryCopyPaths NewRecoveryCopyPaths(const QString& folder, const ProcessIdentity& writer)
{
    const QString stem = QStringLiteral("%1-%2-%3")
                             .arg(writer.pid)
                             .arg(writer.startTime)
                             .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    const QString clean = QDir::cleanPath(folder);
    return {clean + u'/' + stem + CopySuffix, clean + u'/' + stem + InfoSuffix};
}

std::optional<QString> WriteRecoveryCopy(const RecoveryCopyPaths& paths, const Patch& patch,
                                         const QString& documentPath, const QDateTime& lastChange,
                                         const ProcessIdentity& writer)
{
    // The folder is ensured first, so a failure there stops the write before any file is touched.
    if (auto failure = EnsurePrivateFolder(QFileInfo(paths.copy).path()))
        return failure;
    // The copy first, then what it belongs to: a write killed in between
    // leaves a whole copy that is still found, never a description of a
    // copy that is not there.
    const std::vector<std::uint8_t> bytes = SerializePatch(patch);
    if (auto failure = SaveFileBytes(paths.copy, bytes))
        return QStringLiteral("%1: %2").arg(paths.copy, *failure);
    Info info;
    info.documentPath = documentPath;
    info.documentStamp = StampOf(documentPath);
    // A patch with no recorded change time is stamped with the current time.
    info.lastChange = lastChange.isValid() ? lastChange : QDateTime::currentDateTimeUtc();
    info.writer = writer;
    const QByteArray json = InfoToJson(info);
    // The JSON bytes are passed as a byte view of the same buffer.
    if (auto failure = SaveFileBytes(paths.info, std::span(reinterpret_cast<const std::uint8_t*>(json.constData()),
                                                           static_cast<std::size_t>(json.size()))))
        return QStringLiteral("%1: %2").arg(paths.info, *failure);
    return std::nullopt;
}

std::optional<QString> RemoveRecoveryCopy(const QString& copyPath)
{
    const QFileInfo copy(copyPath);
    // completeBaseName drops only the last suffix, so /x/12-34-0a1b2c3d.orl gives the stem
    // 12-34-0a1b2c3d in folder /x.
    return RemoveStem(copy.absolutePath(), copy.completeBaseName());
}

} // namespace korvane
