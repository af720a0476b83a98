#include "rom/rompatcher.h"

#include "rom/levelreader.h"

#include "document/savefile.h"
#include "rom/ips.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>
#include <memory>
#include <string>
#include <sys/uio.h>

namespace korvane {

namespace msg {
const Message RomNotUnpadded{"Only unpadded ROMs can be patched.", "Can't patch ROM", Icon::Information};
const Message RomNotOmbrelane{"This is not an Ombrelane ROM.", "Can't patch ROM", Icon::Information};
const Message RomPatched{"ROM patched successfully.", "Success!", Icon::Information};
} // namespace msg

namespace {

constexpr const char* kCantPatch = "Can't patch ROM";
constexpr const char* kNothingWritten = "\r\nNothing was written.";

std::size_t MonsterListBytes(const Resource& r)
{
    return 8 * (static_cast<std::size_t>(r.monsterCount()) + 1);
}

Message Refusal(const Patch& patch, int n, const std::string& why)
{
    return Message{"Resource " + std::to_string(n) + " (" + patch.ResourceLabel(n) + ") " + why + kNothingWritten,
                   kCantPatch, Icon::Warning};
}

Message SystemFailure(const std::string& what, const QString& reason)
{
    return Message{what + "\r\n" + reason.toStdString(), kCantPatch, Icon::Error};
}

constexpr std::size_t kPageShift = 12;
constexpr std::size_t kPage = std::size_t{1} << kPageShift;

// The image being patched: the bytes it had, written in place, and the bytes
// past their end that IPS records add, either in `tail` or, for an image held
// in a vector, in that vector itself. When the result goes back to a file, it
// also notes which 4 KiB pages were written: only those need to reach the
// disk. The image as read need not be a vector so that Patch ROM can read into
// memory it never fills with zeros first (about 20 of its 190 µs).
struct Target {
    std::uint8_t* base;
    std::size_t size;
    std::vector<std::uint8_t>* grows = nullptr; // the vector that holds base, if any
    std::vector<std::uint8_t>* pages = nullptr;
    std::vector<std::uint8_t> tail;
    // Patch ROM only (else empty), one per page of the image: the page's
    // bytes as the data of the plain IPS record that wrote it whole, when
    // nothing wrote into it since. Such a page goes to the file straight from
    // the record and is never copied into the image: the copies of IPS data
    // were half of the command's time on the full patch of bench/rom_bench.cpp.
    std::vector<const std::uint8_t*> owners;

    std::size_t End() const { return size + tail.size(); }

    void Touch(std::size_t begin, std::size_t end)
    {
        end = std::min(end, End());
        if (!pages || begin >= end)
            return;
        const std::size_t last = (end - 1) >> kPageShift;
        if (pages->size() <= last)
            pages->resize(last + 1, 0);
        std::fill(pages->begin() + static_cast<std::ptrdiff_t>(begin >> kPageShift),
                  pages->begin() + static_cast<std::ptrdiff_t>(last + 1), 1);
        if (!owners.empty())
            Settle(begin, end);
    }
    // Before [begin, end) is written: a lent page gets its bytes copied in,
    // unless the write covers all of it.
    void Settle(std::size_t begin, std::size_t end)
    {
        const std::size_t last = std::min((end - 1) >> kPageShift, owners.size() - 1);
        for (std::size_t p = begin >> kPageShift; p <= last; ++p) {
            if (!owners[p])
                continue;
            const std::size_t pageBegin = p << kPageShift;
            if (begin > pageBegin || end < pageBegin + kPage)
                std::memcpy(base + pageBegin, owners[p], kPage);
            owners[p] = nullptr;
        }
    }
    // A plain record: its whole pages inside the image are lent, the rest copied.
    void Lend(std::size_t pos, std::size_t count, const std::uint8_t* bytes)
    {
        const std::size_t first = (pos + kPage - 1) & ~(kPage - 1);
        const std::size_t end = std::min((pos + count) & ~(kPage - 1), owners.size() << kPageShift);
        if (first >= end)
            return Write(pos, count, bytes);
        Write(pos, first - pos, bytes);
        Touch(first, end);
        for (std::size_t p = first >> kPageShift; p < end >> kPageShift; ++p)
            owners[p] = bytes + ((p << kPageShift) - pos);
        Write(end, pos + count - end, bytes + (end - pos));
    }
    // Where the bytes of page `p` of the image are now.
    const std::uint8_t* PageBytes(std::size_t p) const
    {
        return p < owners.size() && owners[p] ? owners[p] : base + (p << kPageShift);
    }
    // Copies `count` bytes from `bytes` to `pos`, or, when `bytes` is null,
    // writes `value` `count` times; as far as the image reaches.
    void Write(std::size_t pos, std::size_t count, const std::uint8_t* bytes, std::uint8_t value = 0)
    {
        if (pos >= End())
            return;
        count = std::min(count, End() - pos);
        Touch(pos, pos + count);
        auto copy = [&](std::uint8_t* to, std::size_t from, std::size_t n) {
            if (bytes)
                std::memcpy(to, bytes + from, n);
            else
                std::memset(to, value, n);
        };
        const std::size_t inBase = pos < size ? std::min(count, size - pos) : 0;
        if (inBase > 0)
            copy(base + pos, 0, inBase);
        if (count > inBase)
            copy(tail.data() + (pos + inBase - size), inBase, count - inBase);
    }
    // Writes that land outside the image are dropped; only IPS records grow it.
    void Put(std::size_t pos, std::uint8_t v)
    {
        if (pos >= size)
            return Write(pos, 1, nullptr, v);
        if (pages)
            Touch(pos, pos + 1);
        base[pos] = v;
    }
    void PutWord(std::size_t pos, std::uint16_t v)
    {
        Put(pos, static_cast<std::uint8_t>(v & 0xFF));
        Put(pos + 1, static_cast<std::uint8_t>(v >> 8));
    }
    void PutLong(std::size_t pos, std::uint32_t v)
    {
        PutWord(pos, static_cast<std::uint16_t>(v & 0xFFFF));
        PutWord(pos + 2, static_cast<std::uint16_t>(v >> 16));
    }
    // Makes room up to `end`; the zeros between the old end and the record
    // count as written, so the file holds them whatever its file system does.
    void Reach(std::size_t end)
    {
        if (end <= End())
            return;
        const std::size_t oldEnd = End();
        if (grows) {
            grows->resize(end, 0);
            base = grows->data();
            size = end;
        } else {
            tail.resize(end - size, 0);
        }
        Touch(oldEnd, end);
    }
};

// Records cut short by the end of the body end the walk: nothing more can be read.
void ApplyIps(const Resource& r, Target& t)
{
    ips::RecordReader records({r.Data.data(), ContentLength(r)});
    ips::Record rec;
    while (records.Next(rec)) {
        if (rec.count == 0)
            continue;
        t.Reach(rec.offset + rec.count);
        if (rec.data && !t.owners.empty())
            t.Lend(rec.offset, rec.count, rec.data);
        else
            t.Write(rec.offset, rec.count, rec.data, rec.value);
    }
}

// Returns where the next list begins.
std::size_t ApplyMonsters(const Resource& r, std::size_t listOffset, Target& t)
{
    const std::size_t i = r.Index;
    t.PutWord(romaddr::MonsterKinds + 2 * i, r.at(0));
    t.PutLong(romaddr::MonsterPointers + 4 * i, romaddr::CartridgeBase + static_cast<std::uint32_t>(listOffset));
    std::size_t pos = listOffset;
    const int monsters = r.monsterCount();
    for (int m = 0; m < monsters; ++m) {
        const int base = 1 + 4 * m;
        t.Put(pos, r.at(base));
        t.Put(pos + 1, r.at(base + 1));
        t.PutWord(pos + 2, r.at(base + 2));
        t.PutWord(pos + 4, r.at(base + 3));
        pos += 8; // bytes 6 and 7 keep what the image holds
    }
    for (int k = 0; k < 6; ++k)
        t.Put(pos + k, 0xFF);
    return pos + 8;
}

void Apply(const Patch& patch, Target& t)
{
    std::size_t listOffset = romaddr::MonsterArea;
    for (const Resource& r : patch.Resources()) {
        switch (r.Kind) {
        case LevelLayout:
        case LevelPassword:
        case StartingPosition:
        case LevelTimes:
        case MusicSelection: {
            const std::size_t at = TableEntry(r.Kind, r.Index);
            t.Write(at, std::min(PlacedBytes(r.Kind), ContentLength(r)), r.Data.data());
            if (r.Kind == StartingPosition && r.Length > 2)
                t.Put(DirectionEntry(r.Index), r.at(2));
            break;
        }
        case IpsPatch: ApplyIps(r, t); break;
        case LevelMonsters: listOffset = ApplyMonsters(r, listOffset, t); break;
        default: break; // kinds this version does not know
        }
    }
}

struct Range {
    std::size_t begin, end;
};

// The stretches in which `patched` differs from `original`, plus everything
// past the end of `original`. Stretches closer than `mergeGap` are joined.
std::vector<Range> ChangedRanges(std::span<const std::uint8_t> original, std::span<const std::uint8_t> patched,
                                 std::size_t mergeGap)
{
    // Whole 4 KiB pages are compared first: a small patch leaves most pages
    // unchanged, and each of those then costs one comparison instead of 64.
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kBlock = 64;
    std::vector<Range> out;
    auto add = [&](std::size_t b, std::size_t e) {
        if (!out.empty() && b - out.back().end <= mergeGap)
            out.back().end = e;
        else
            out.push_back({b, e});
    };
    const std::size_t n = std::min(original.size(), patched.size());
    const std::uint8_t* o = original.data();
    const std::uint8_t* p = patched.data();
    for (std::size_t i = 0; i < n; i += kBlock) {
        if (i % kPage == 0 && n - i >= kPage && std::memcmp(o + i, p + i, kPage) == 0) {
            i += kPage - kBlock;
            continue;
        }
        const std::size_t len = std::min(kBlock, n - i);
        if (std::memcmp(o + i, p + i, len) == 0)
            continue;
        std::size_t first = i, last = i + len - 1;
        while (o[first] == p[first])
            ++first;
        while (o[last] == p[last])
            --last;
        add(first, last + 1);
    }
    if (patched.size() > n)
        add(n, patched.size());
    return out;
}

// The refusals of the command once the image is in memory, in its order.
std::optional<Message> CheckImageAndPatch(const Patch& patch, std::span<const std::uint8_t> image)
{
    if (auto stop = CheckRomImage(image))
        return stop;
    if (auto stop = CheckPatchForRom(patch))
        return stop;
    return CheckOtherLevelsLists(patch, image);
}

PatchOutcome Failed(const Message& m) { return PatchOutcome{false, m}; }

// Reads `n` bytes at `pos` of the device into `out`; the reason when it cannot.
std::optional<QString> ReadAt(QIODevice& device, std::size_t pos, std::uint8_t* out, std::size_t n)
{
    if (device.pos() != static_cast<qint64>(pos) && !device.seek(static_cast<qint64>(pos)))
        return device.errorString();
    std::size_t got = 0;
    while (got < n) {
        const qint64 k = device.read(reinterpret_cast<char*>(out) + got, static_cast<qint64>(n - got));
        if (k <= 0)
            return k < 0 ? device.errorString() : QStringLiteral("The file ended before its 1 MiB had been read.");
        got += static_cast<std::size_t>(k);
    }
    return std::nullopt;
}

// The image from an open device into `image` (room for RomSize bytes), its
// length taken from the device itself (for a file, from the open file rather
// than from its name, which may have changed hands in between). The pages in
// `unread` (sorted, apart, page-aligned, never the last, which holds the
// identification) are left as they are. Returns the refusal or failure when
// the image cannot be had.
std::optional<Message> ReadImage(QIODevice& device, std::uint8_t* image, const std::vector<Range>& unread = {})
{
    if (device.size() != static_cast<qint64>(RomSize))
        return msg::RomNotUnpadded;
    std::size_t pos = 0;
    for (std::size_t k = 0; pos < RomSize; ++k) {
        const Range next = k < unread.size() ? unread[k] : Range{RomSize, RomSize};
        if (next.begin > pos) {
            if (auto failure = ReadAt(device, pos, image + pos, next.begin - pos))
                return SystemFailure("The ROM file could not be read.", *failure);
        }
        pos = next.end;
    }
    return std::nullopt;
}

// ReadImage, then the command's refusals. Returns the outcome to report when
// the command must stop here.
std::optional<PatchOutcome> ReadAndCheck(const Patch& patch, QIODevice& device, std::uint8_t* image,
                                         const std::vector<Range>& unread = {})
{
    if (auto stop = ReadImage(device, image, unread))
        return Failed(*stop);
    if (auto stop = CheckImageAndPatch(patch, {image, RomSize}))
        return Failed(*stop);
    return std::nullopt;
}

// The pages inside the image that the patch writes from end to end, whatever
// it writes there: their old bytes are never seen, so Patch ROM need not read
// them. Only IPS records and layouts are counted; the other kinds write a few
// bytes. The full patch of bench/rom_bench.cpp covers most of the image, and
// skipping its pages took about a sixth off the command's time (213 to 182 µs
// of processor time). Call only for a patch that CheckPatchForRom accepts.
std::vector<Range> PagesWrittenWhole(const Patch& patch)
{
    std::vector<Range> writes;
    for (const Resource& r : patch.Resources()) {
        if (r.Kind == LevelLayout) {
            const std::size_t at = TableEntry(r.Kind, r.Index);
            writes.push_back({at, at + LayoutCells});
        } else if (r.Kind == IpsPatch) {
            ips::RecordReader records({r.Data.data(), ContentLength(r)});
            ips::Record rec;
            while (records.Next(rec))
                if (rec.count != 0 && rec.offset < RomSize)
                    writes.push_back({rec.offset, std::min(rec.offset + rec.count, RomSize)});
        }
    }
    std::sort(writes.begin(), writes.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
    constexpr std::size_t kLastPage = RomSize - kPage; // holds the identification, which is always read
    std::vector<Range> pages;
    for (std::size_t i = 0; i < writes.size();) {
        Range joined = writes[i++];
        while (i < writes.size() && writes[i].begin <= joined.end)
            joined.end = std::max(joined.end, writes[i++].end);
        const std::size_t first = (joined.begin + kPage - 1) & ~(kPage - 1);
        const std::size_t end = std::min(joined.end & ~(kPage - 1), kLastPage);
        if (first >= end)
            continue;
        if (!pages.empty() && pages.back().end == first)
            pages.back().end = end;
        else
            pages.push_back({first, end});
    }
    return pages;
}

// Only files and buffers can be cut back; other devices keep what they got.
bool SetLength(QIODevice& device, std::size_t length)
{
    if (auto* file = qobject_cast<QFileDevice*>(&device))
        return file->resize(static_cast<qint64>(length));
    if (auto* buffer = qobject_cast<QBuffer*>(&device)) {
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

const char* const kPartlyPatched = "Writing to the ROM file failed; the image may be partly patched.";

// The written pages back into the device. Growth comes first: a disk too
// full for it then fails the command before any byte of the original image
// has changed, and the length is put back.
// Bytes to write at `pos`, from wherever they are.
struct Piece {
    std::size_t pos;
    std::span<const std::uint8_t> bytes;
};

// Pieces that follow one another in the file go down in one call of the
// system: a write per piece costs the file system its per-write work each
// time, which on large page-cache folios was more than the copying itself.
std::optional<QString> WritePieces(QIODevice& device, std::span<const Piece> pieces)
{
    auto* file = qobject_cast<QFileDevice*>(&device);
    const int fd = file ? file->handle() : -1;
    if (fd < 0) {
        for (const Piece& piece : pieces)
            if (auto failure = WriteAt(device, piece.pos, piece.bytes))
                return failure;
        return std::nullopt;
    }
    std::vector<iovec> iov;
    for (std::size_t i = 0; i < pieces.size();) {
        const std::size_t start = pieces[i].pos;
        std::size_t end = start;
        iov.clear();
        for (; i < pieces.size() && pieces[i].pos == end && iov.size() < IOV_MAX; ++i) {
            iov.push_back({const_cast<std::uint8_t*>(pieces[i].bytes.data()), pieces[i].bytes.size()});
            end += pieces[i].bytes.size();
        }
        std::size_t done = 0, first = 0;
        while (start + done < end) {
            const ssize_t n = ::pwritev(fd, iov.data() + first, static_cast<int>(iov.size() - first),
                                        static_cast<off_t>(start + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                             : QStringLiteral("Only part of the image could be written.");
            done += static_cast<std::size_t>(n);
            // Past what went down, for a write that stopped short.
            for (std::size_t k = static_cast<std::size_t>(n); k > 0;) {
                const std::size_t step = std::min(k, iov[first].iov_len);
                iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + step;
                iov[first].iov_len -= step;
                k -= step;
                if (iov[first].iov_len == 0)
                    ++first;
            }
        }
    }
    return std::nullopt;
}

PatchOutcome WriteBack(QIODevice& device, const Target& image, const std::vector<Piece>& pieces)
{
    if (!image.tail.empty()) {
        if (auto failure = WriteAt(device, RomSize, image.tail)) {
            if (SetLength(device, RomSize))
                return Failed(SystemFailure(
                    "The ROM file could not be made longer for the patch's IPS records. Nothing was written.", *failure));
            return PatchOutcome{false, SystemFailure(kPartlyPatched, *failure), true};
        }
    }
    if (auto failure = WritePieces(device, pieces))
        return PatchOutcome{false, SystemFailure(kPartlyPatched, *failure), true};
    // "ROM patched successfully." is a promise that the bytes are on the
    // disk, as a saved patch is: a write error the system only finds while
    // writing its cache back (a full or failing disk) surfaces here instead
    // of after the success message. A device that cannot sync (EINVAL) has
    // nothing to wait for.
    if (auto* file = qobject_cast<QFileDevice*>(&device); file && file->handle() >= 0) {
        if (::fdatasync(file->handle()) != 0 && errno != EINVAL && errno != EROFS)
            return PatchOutcome{false, SystemFailure(kPartlyPatched, QString::fromLocal8Bit(std::strerror(errno))),
                                true};
    }
    return PatchOutcome{true, msg::RomPatched};
}

// The command once the image is open. `writeError` says why the device is
// open for reading only, when it is; that is reported after the refusals.
PatchOutcome PatchOpenImage(const Patch& patch, QIODevice& device, const QString& writeError)
{
    // The pages the patch will cover are not read; that is safe only for a
    // patch the checks accept, so an unchecked one has every page read.
    const std::vector<Range> unread = CheckPatchForRom(patch) ? std::vector<Range>{} : PagesWrittenWhole(patch);
    const auto image = std::make_unique_for_overwrite<std::uint8_t[]>(RomSize);
    if (auto stop = ReadAndCheck(patch, device, image.get(), unread))
        return *stop;
    // An image the command may not write is a failure even when the patch
    // would change nothing: success would claim a patched image.
    if (!device.isWritable())
        return Failed(SystemFailure("The ROM file could not be opened for writing. Nothing was written.",
                                    writeError.isEmpty() ? QStringLiteral("It is open for reading only.") : writeError));

    // Patched in place in memory; the pages it wrote go back to the file.
    // Bytes of those pages that kept their value are rewritten with it.
    std::vector<std::uint8_t> pages;
    Target target{image.get(), RomSize, nullptr, &pages, {}, std::vector<const std::uint8_t*>(RomSize >> kPageShift)};
    Apply(patch, target);

    std::vector<Piece> pieces;
    for (std::size_t p = 0; p < std::min(pages.size(), RomSize >> kPageShift); ++p) {
        if (!pages[p])
            continue;
        const std::uint8_t* bytes = target.PageBytes(p);
        Piece& last = pieces.empty() ? pieces.emplace_back(Piece{p << kPageShift, {bytes, 0}}) : pieces.back();
        if (last.pos + last.bytes.size() == p << kPageShift && last.bytes.data() + last.bytes.size() == bytes)
            last.bytes = {last.bytes.data(), last.bytes.size() + kPage};
        else
            pieces.push_back({p << kPageShift, {bytes, kPage}});
    }
    return WriteBack(device, target, pieces);
}

} // namespace

bool IsOmbrelaneImage(std::span<const std::uint8_t> image)
{
    constexpr std::size_t idLen = sizeof(RomId) - 1;
    return image.size() >= RomIdOffset + idLen && std::memcmp(image.data() + RomIdOffset, RomId, idLen) == 0;
}

std::optional<Message> ReadRomImage(const QString& path, std::vector<std::uint8_t>& image)
{
    const OpenedFile opened = OpenOrdinaryFile(path, QIODevice::ReadOnly);
    if (!opened.file)
        return SystemFailure("The ROM file could not be opened.", opened.error);
    image.resize(RomSize);
    return ReadImage(*opened.file, image.data());
}

std::optional<int> FirstListPastMonsterArea(const Patch& patch)
{
    std::size_t listOffset = romaddr::MonsterArea;
    for (int n = 1; n <= patch.ResourceCount(); ++n) {
        const Resource& r = patch.Res(n);
        if (r.Kind != LevelMonsters)
            continue;
        const std::size_t end = listOffset + MonsterListBytes(r);
        if (end > romaddr::MonsterAreaEnd)
            return n;
        listOffset = end;
    }
    return std::nullopt;
}

std::optional<Message> CheckPatchForRom(const Patch& patch)
{
    // Every resource before the one refused passed, so the first list past
    // the area is the one this walk would meet.
    const std::optional<int> pastArea = FirstListPastMonsterArea(patch);
    for (int n = 1; n <= patch.ResourceCount(); ++n) {
        const Resource& r = patch.Res(n);
        if (!IsKnownKind(r.Kind))
            continue;
        if (r.Kind != IpsPatch && r.Index >= LevelCount)
            return Refusal(patch, n,
                           "is for level " + std::to_string(r.Index) + ", but the game's levels are numbered 0 to "
                               + std::to_string(LevelCount - 1) + ".");
        const std::size_t len = ContentLength(r);
        if (len < PlacedBytes(r.Kind))
            return Refusal(patch, n,
                           "holds " + std::to_string(len) + (len == 1 ? " byte" : " bytes")
                               + ", but this kind of resource needs " + std::to_string(PlacedBytes(r.Kind)) + ".");
        if (r.Kind == IpsPatch) {
            ips::RecordReader records({r.Data.data(), len});
            ips::Record rec;
            while (records.Next(rec)) {
            }
            if (records.CutShort())
                return Refusal(patch, n,
                               "has an IPS record at byte " + std::to_string(records.CutShortAt()) + " whose "
                                   + (records.HeaderWhole() ? "data" : "header") + " runs past the end of its "
                                   + std::to_string(len) + " bytes.");
        }
        if (r.Kind == LevelMonsters && pastArea == n)
            return Refusal(patch, n,
                           "has a monster list that would run past the end of the monster area into the "
                           "cartridge header at 0xFFDE0.");
    }
    return std::nullopt;
}

void ApplyPatchToImage(const Patch& patch, std::vector<std::uint8_t>& image)
{
    Target t{image.data(), image.size(), &image, nullptr, {}, {}};
    Apply(patch, t);
}

PatchOutcome PatchImage(const Patch& patch, std::vector<std::uint8_t>& image)
{
    if (auto stop = CheckImageAndPatch(patch, image))
        return PatchOutcome{false, *stop};
    ApplyPatchToImage(patch, image);
    return PatchOutcome{true, msg::RomPatched};
}

PatchOutcome PatchRomFile(const Patch& patch, const QString& path)
{
    // One open serves reading and writing; a file that may only be read
    // still gets its refusals before the write access is reported missing.
    OpenedFile opened = OpenOrdinaryFile(path, QIODevice::ReadWrite);
    QString writeError;
    if (!opened.file) {
        writeError = opened.error;
        opened = OpenOrdinaryFile(path, QIODevice::ReadOnly);
    }
    if (!opened.file)
        return Failed(SystemFailure("The ROM file could not be opened.", opened.error));
    PatchOutcome outcome = PatchOpenImage(patch, *opened.file, writeError);
    opened.file->close();
    if (outcome.ok && opened.file->error() != QFileDevice::NoError)
        return PatchOutcome{false, SystemFailure(kPartlyPatched, opened.file->errorString()), true};
    return outcome;
}

PatchOutcome PatchRomFile(const Patch& patch, QIODevice& image) { return PatchOpenImage(patch, image, {}); }

std::vector<std::uint8_t> BuildIps(std::span<const std::uint8_t> original, std::span<const std::uint8_t> patched)
{
    if (patched.size() < original.size() || patched.size() > ips::MaxOffset + ips::MaxRecordSize)
        return {};
    // Joining stretches up to 5 bytes apart never makes the file longer: a
    // record header costs 5 bytes.
    const std::vector<Range> ranges = ChangedRanges(original, patched, 5);
    std::size_t total = 8;
    for (const Range& range : ranges)
        total += range.end - range.begin + 6 * ((range.end - range.begin) / ips::MaxRecordSize + 1);
    std::vector<std::uint8_t> out(ips::Header, ips::Header + ips::HeaderSize);
    out.reserve(total);
    for (const Range& range : ranges) {
        std::size_t pos = range.begin;
        while (pos < range.end) {
            std::size_t start = pos;
            if (start > ips::MaxOffset) // only the tail past 16 MiB: reach it from an earlier offset
                start = range.end - ips::MaxRecordSize;
            if (start == ips::EofOffset)
                --start; // rewriting one byte with its patched value is harmless
            const std::size_t end = std::min(range.end, start + ips::MaxRecordSize);
            ips::AppendRecord(out, start, patched.subspan(start, end - start));
            pos = end;
        }
    }
    out.insert(out.end(), ips::Trailer, ips::Trailer + 3);
    return out;
}

} // namespace korvane
