/*
 * Keeps, reads and acts on the journal of an in-place patch write. Serialize and Parse convert a
 * PatchJournal to and from a magic header followed by little-endian 64-bit numbers and
 * length-prefixed byte strings. The file name is a hash of the image's resolved path.
 * LookAtJournal tests the image against the journal's lengths and its before and after stretches,
 * and removes a journal whose image is whole or was replaced. RefuseIfPartlyPatched and
 * RestoreFromJournal build on that: the latter writes the before bytes back, restores the old
 * length and syncs before it removes the journal.
 */
#include "rom/patchjournal.h"

#include "document/bytes.h"
#include "document/inplacewrite.h"
#include "document/recovery.h"
#include "document/savefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <sys/stat.h>

namespace korvane {

namespace {

// The journal is this program's own, read back only by it; a small binary
// form of its own keeps a megabyte of bytes a megabyte.
constexpr char kMagic[] = "KORVANE PATCH JOURNAL 1\n";
// Length without the literal's terminating NUL, so the header written and the header compared are
// the same bytes.
constexpr std::size_t kMagicLen = sizeof(kMagic) - 1;

// Always eight bytes, least significant first; Reader::U64 reads the same shape.
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A U64 length, then the bytes themselves; Reader::Bytes takes them apart again.
void PutBytes(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes)
{
    PutU64(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads from `in` at `at`, moving forward. `ok` is never set back to true once a read fails, so
// Parse can read every field and check it once at the end.
struct Reader {
    const QByteArray& in;
    qsizetype at = 0;
    bool ok = true;

    std::uint64_t U64()
    {
        if (in.size() - at < 8) {
            ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t(std::uint8_t(in[at + i])) << (8 * i);
        at += 8;
        return v;
    }
    std::vector<std::uint8_t> Bytes()
    {
        const std::uint64_t n = U64();
        // The length is compared with the bytes still left before anything is allocated, so a
        // corrupt huge length fails instead of reading past the end.
        if (!ok || n > std::uint64_t(in.size() - at)) {
            ok = false;
            return {};
        }
        std::vector<std::uint8_t> out(in.begin() + at, in.begin() + at + qsizetype(n));
        at += qsizetype(n);
        return out;
    }
};

std::vector<std::uint8_t> Serialize(const PatchJournal& j)
{
    // The field order here must match Parse exactly: path, device, inode, the two lengths, the
    // count, then pos, before and after for each stretch.
    std::vector<std::uint8_t> out(kMagic, kMagic + kMagicLen);
    const QByteArray path = QFile::encodeName(j.imagePath);
    PutBytes(out, std::vector<std::uint8_t>(path.begin(), path.end()));
    PutU64(out, j.device);
    PutU64(out, j.inode);
    PutU64(out, j.oldLength);
    PutU64(out, j.newLength);
    PutU64(out, j.stretches.size());
    for (const PatchJournal::Stretch& s : j.stretches) {
        PutU64(out, s.pos);
        PutBytes(out, s.before);
        PutBytes(out, s.after);
    }
    return out;
}

std::optional<PatchJournal> Parse(const QByteArray& in)
{
    // Anything that does not start with the magic, including a file shorter than it, is not a
    // journal.
    if (in.size() < qsizetype(kMagicLen) || std::memcmp(in.constData(), kMagic, kMagicLen) != 0)
        return std::nullopt;
    Reader r{in, qsizetype(kMagicLen)};
    PatchJournal j;
    const std::vector<std::uint8_t> path = r.Bytes();
    j.imagePath = QFile::decodeName(QByteArray(reinterpret_cast<const char*>(path.data()), qsizetype(path.size())));
    j.device = r.U64();
    j.inode = r.U64();
    j.oldLength = r.U64();
    j.newLength = r.U64();
    const std::uint64_t count = r.U64();
    // Stops at the first failed read, so a corrupt count does not go on adding empty stretches.
    for (std::uint64_t i = 0; r.ok && i < count; ++i) {
        PatchJournal::Stretch s;
        s.pos = r.U64();
        s.before = r.Bytes();
        s.after = r.Bytes();
        j.stretches.push_back(std::move(s));
    }
    // Bytes left over after the last stretch also make the journal unreadable.
    if (!r.ok || r.at != in.size())
        return std::nullopt;
    return j;
}

QString Resolved(const QString& imagePath)
{
    // canonicalFilePath is empty for a file that does not exist; the absolute path serves then, so
    // a name still comes out.
    const QString canonical = QFileInfo(imagePath).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(imagePath).absoluteFilePath() : canonical;
}

QByteArray ReadWhole(const QString& path)
{
    const OpenedFile opened = OpenOrdinaryFile(path, QIODevice::ReadOnly);
    // A file that cannot be opened reads as empty, which Parse rejects.
    return opened.file ? opened.file->readAll() : QByteArray();
}

// Example: 4 bytes at pos 10 need an image of at least 14 bytes.
bool Holds(const QByteArray& image, std::size_t pos, const std::vector<std::uint8_t>& bytes)
{
    // An empty stretch (nothing held past the old end) has no data to compare.
    return pos + bytes.size() <= std::size_t(image.size())
           && (bytes.empty() || std::memcmp(image.constData() + pos, bytes.data(), bytes.size()) == 0);
}

std::string Native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

} // namespace

QString PatchJournalFolder() { return StateFolder() + QStringLiteral("/patch-journal"); }

QString JournalPathFor(const QString& imagePath)
{
    // The hex of the SHA-1 of the resolved path has a fixed length and no separators, so it always
    // makes a valid file name.
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(Resolved(imagePath)), QCryptographicHash::Sha1);
    return PatchJournalFolder() + "/" + QString::fromLatin1(key.toHex()) + ".journal";
}

std::optional<QString> WriteJournal(const PatchJournal& journal)
{
    const QString folder = PatchJournalFolder();
    // The bytes are the user's image: the folder is theirs alone.
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const std::vector<std::uint8_t> bytes = Serialize(journal);
    return SaveFileBytes(JournalPathFor(journal.imagePath), bytes);
}

void RemoveJournal(const QString& imagePath) { QFile::remove(JournalPathFor(imagePath)); }

ImageAfterJournal LookAtJournal(const QString& imagePath)
{
    const QString journalPath = JournalPathFor(imagePath);
    // A missing journal, the common case, is told apart before anything is read.
    struct stat js {};
    if (::stat(QFile::encodeName(journalPath).constData(), &js) != 0)
        return ImageAfterJournal::NoJournal;
    const std::optional<PatchJournal> j = Parse(ReadWhole(journalPath));
    if (!j)
        return ImageAfterJournal::Unreadable;
    struct stat is {};
    // Device and inode tie the journal to the file itself: an image that is gone, or replaced by
    // another file under the same path, makes the journal stale.
    if (::stat(QFile::encodeName(imagePath).constData(), &is) != 0 || std::uint64_t(is.st_dev) != j->device
        || std::uint64_t(is.st_ino) != j->inode) {
        // Another file stands there now: the journal is not about it.
        QFile::remove(journalPath);
        return ImageAfterJournal::NoJournal;
    }
    const QByteArray image = ReadWhole(imagePath);
    // Before needs the old length and every stretch's before bytes; after needs the new length and
    // every stretch's after bytes. Example: old 1000, new 1200, and an image of 1200 bytes holding
    // each after stretch gives AsPatched.
    bool before = std::size_t(image.size()) == j->oldLength, after = std::size_t(image.size()) == j->newLength;
    for (const PatchJournal::Stretch& s : j->stretches) {
        before = before && Holds(image, s.pos, s.before);
        after = after && Holds(image, s.pos, s.after);
    }
    // The journal is kept here, since its before bytes are the only way back.
    if (!before && !after)
        return ImageAfterJournal::Partly;
    QFile::remove(journalPath);
    // Both can hold when the patch changes nothing; that reads as AsBefore.
    return before ? ImageAfterJournal::AsBefore : ImageAfterJournal::AsPatched;
}

constexpr char kLeftPartly[] = "This ROM file was left partly patched: a Patch ROM on it ended before it had "
                               "written everything.\r\n";

Status RefuseIfPartlyPatched(const QString& imagePath)
{
    const ImageAfterJournal state = LookAtJournal(imagePath);
    // An unreadable journal refuses too, since the image's state cannot be told.
    if (state != ImageAfterJournal::Partly && state != ImageAfterJournal::Unreadable)
        return {};
    std::string text = kLeftPartly;
    if (state == ImageAfterJournal::Partly)
        text += "Its earlier bytes are kept in " + Native(JournalPathFor(imagePath))
                + "; to put them back, run: korvane-cli restore-rom \"" + Native(imagePath) + "\"";
    else
        text += "The record of its earlier bytes, " + Native(JournalPathFor(imagePath))
                + ", is damaged: take the image from a copy of the game.";
    return Status(Refusal(title::CantPatch, text), FailureKind::NothingChanged);
}

Message RestoreQuestion()
{
    return Message{std::string(kLeftPartly)
                       + "Put its earlier bytes back now, so that it is as it was before? Patch ROM can then "
                         "be done again.",
                   title::CantPatch, Icon::Question};
}

Result<Message> RestoreFromJournal(const QString& imagePath)
{
    constexpr const char* kTitle = "Can't restore ROM";
    const QString journalPath = JournalPathFor(imagePath);
    // Whether the file exists separates "nothing to restore" from "damaged record" in the refusal.
    const std::optional<PatchJournal> j = QFile::exists(journalPath) ? Parse(ReadWhole(journalPath)) : std::nullopt;
    if (!j)
        return Status(Refusal(kTitle, QFile::exists(journalPath)
                                          ? "The record of this ROM file's earlier bytes is damaged."
                                          : "No Patch ROM on this ROM file was left unfinished."));
    OpenedFile opened = OpenOrdinaryFile(imagePath, QIODevice::ReadWrite);
    if (!opened.file)
        return Status(RefusalBecause(kTitle, "The ROM file could not be opened for writing.", opened.error.toStdString()));
    for (const PatchJournal::Stretch& s : j->stretches) {
        // Empty before bytes lie past the old end; cutting the length back below removes what was
        // written there.
        if (s.before.empty())
            continue;
        if (auto failure = WriteAt(*opened.file, s.pos, s.before))
            return Status(FailureBecause(kTitle, "Writing to the ROM file failed.", failure->toStdString()),
                          FailureKind::PartlyWritten);
    }
    // The length is changed only when it differs, for instance when the patch grew the image from
    // 1000 to 1200 bytes.
    if (std::size_t(opened.file->size()) != j->oldLength && !SetLength(*opened.file, j->oldLength))
        return Status(FailureBecause(kTitle, "The ROM file could not be cut back to its length.",
                                     opened.file->errorString().toStdString()),
                      FailureKind::PartlyWritten);
    // Synced before the journal goes: a crash up to this point leaves the journal, and the restore
    // can run again.
    if (auto failure = SyncWrites(*opened.file))
        return Status(FailureBecause(kTitle, "Writing to the ROM file failed.", failure->toStdString()),
                      FailureKind::PartlyWritten);
    opened.file->close();
    QFile::remove(journalPath);
    return Message{"The ROM file is as it was before the unfinished Patch ROM.", title::Success, Icon::Information};
}

} // namespace korvane
