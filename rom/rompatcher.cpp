#include "rom/rompatcher.h"

#include "rom/levelreader.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace korvane {

namespace msg {
const Message RomNotUnpadded{"Only unpadded ROMs can be patched.", "Can't patch ROM", Icon::Information};
const Message RomNotOmbrelane{"This is not an Ombrelane ROM.", "Can't patch ROM", Icon::Information};
const Message RomPatched{"ROM patched successfully.", "Success!", Icon::Information};
} // namespace msg

namespace {

constexpr const char* kCantPatch = "Can't patch ROM";
constexpr const char* kNothingWritten = "\r\nNothing was written.";

// The largest offset a 3-byte IPS offset can hold, and the offset that
// readers mistake for the "EOF" trailer.
constexpr std::size_t kIpsMaxOffset = 0xFFFFFF;
constexpr std::size_t kIpsMaxSize = 0xFFFF;
constexpr std::size_t kIpsEofOffset = 0x454F46;

std::size_t PlacedBytes(std::uint8_t kind)
{
    switch (kind) {
    case LevelLayout: return LayoutCells;
    case LevelPassword:
    case LevelTimes: return 4;
    case StartingPosition:
    case MusicSelection: return 2;
    case LevelMonsters: return 1; // the monster kind
    default: return 0;
    }
}

std::size_t TableEntry(std::uint8_t kind, std::uint8_t index)
{
    switch (kind) {
    case LevelLayout: return romaddr::Layouts + LayoutCells * std::size_t{index};
    case LevelPassword: return romaddr::Passwords + 4 * std::size_t{index};
    case StartingPosition: return romaddr::StartPositions + 2 * std::size_t{index};
    case LevelTimes: return romaddr::TimesAndMusic + 6 * std::size_t{index};
    case MusicSelection: return romaddr::TimesAndMusic + 6 * std::size_t{index} + 4;
    default: return 0;
    }
}

// Bytes of Data that are content: Length, never more than Data holds.
std::size_t ContentLength(const Resource& r)
{
    return std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(r.Length, 0)), r.Data.size());
}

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

// Leaves new elements uninitialised: the image buffer is filled by a read at
// once, so zeroing it first would only cost time.
template <class T>
struct NoInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = NoInitAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using ImageBuffer = std::vector<std::uint8_t, NoInitAllocator<std::uint8_t>>;

// The image being patched, and, when the result goes back to a file, which
// 4 KiB pages of it were written: only those need to reach the disk.
template <class Buffer>
struct Target {
    Buffer& image;
    std::vector<std::uint8_t>* pages = nullptr;

    void Touch(std::size_t begin, std::size_t end)
    {
        end = std::min(end, image.size());
        if (!pages || begin >= end)
            return;
        const std::size_t last = (end - 1) >> kPageShift;
        if (pages->size() <= last)
            pages->resize(last + 1, 0);
        for (std::size_t p = begin >> kPageShift; p <= last; ++p)
            (*pages)[p] = 1;
    }
    // Copies bytes to `pos`, as far as the image reaches.
    void PutBytes(std::size_t pos, const std::uint8_t* bytes, std::size_t count)
    {
        if (pos >= image.size())
            return;
        count = std::min(count, image.size() - pos);
        std::memcpy(image.data() + pos, bytes, count);
        Touch(pos, pos + count);
    }
    // Writes that land outside the image are dropped; only IPS records grow it.
    void Put(std::size_t pos, std::uint8_t v)
    {
        if (pos < image.size()) {
            image[pos] = v;
            Touch(pos, pos + 1);
        }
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
        if (end <= image.size())
            return;
        const std::size_t oldEnd = image.size();
        image.resize(end, 0);
        Touch(oldEnd, end);
    }
};

template <class Buffer>
void ApplyIps(const Resource& r, Target<Buffer>& t)
{
    const std::size_t len = ContentLength(r);
    const std::uint8_t* d = r.Data.data();
    std::size_t p = 0;
    while (p < len) {
        if (len - p < 5)
            return; // a record header cut short: nothing more can be read
        const std::size_t offset = (std::size_t{d[p]} << 16) | (std::size_t{d[p + 1]} << 8) | d[p + 2];
        const std::size_t size = (std::size_t{d[p + 3]} << 8) | d[p + 4];
        if (size != 0) {
            if (len - p - 5 < size)
                return;
            t.Reach(offset + size);
            std::memcpy(t.image.data() + offset, d + p + 5, size);
            t.Touch(offset, offset + size);
            p += 5 + size;
        } else {
            if (len - p < 8)
                return;
            const std::size_t count = (std::size_t{d[p + 5]} << 8) | d[p + 6];
            if (count != 0) {
                t.Reach(offset + count);
                std::memset(t.image.data() + offset, d[p + 7], count);
                t.Touch(offset, offset + count);
            }
            p += 8;
        }
    }
}

// Returns where the next list begins.
template <class Buffer>
std::size_t ApplyMonsters(const Resource& r, std::size_t listOffset, Target<Buffer>& t)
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

template <class Buffer>
void Apply(const Patch& patch, Target<Buffer>& t)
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
            t.PutBytes(at, r.Data.data(), std::min(PlacedBytes(r.Kind), ContentLength(r)));
            if (r.Kind == StartingPosition && r.Length > 2)
                t.Put(romaddr::StartDirections + 2 * std::size_t{r.Index}, r.at(2));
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

template <class Buffer>
bool ReadAll(QFile& file, Buffer& buf)
{
    std::size_t got = 0;
    while (got < buf.size()) {
        const qint64 r = file.read(reinterpret_cast<char*>(buf.data()) + got, static_cast<qint64>(buf.size() - got));
        if (r <= 0)
            return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// The refusals of the command once the image is in memory, in its order.
std::optional<Message> CheckImageAndPatch(const Patch& patch, std::span<const std::uint8_t> image)
{
    if (image.size() != RomSize)
        return msg::RomNotUnpadded;
    if (!IsOmbrelaneImage(image))
        return msg::RomNotOmbrelane;
    if (auto stop = CheckPatchForRom(patch))
        return stop;
    return CheckOtherLevelsLists(patch, image);
}

// Everything the command does before it changes anything: the image's
// length and identification, reading it into `image`, and the patch's checks.
// `file` is left open, for reading and writing when `forWriting` and the
// system allows it; otherwise for reading, with the system's reason for
// refusing write access in `writeError`. Returns the outcome to report when
// the command must stop here.
template <class Buffer>
std::optional<PatchOutcome> ReadAndCheck(const Patch& patch, const QString& path, QFile& file, bool forWriting,
                                         QString& writeError, Buffer& image)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        QFile probe(path);
        (void)probe.open(QIODevice::ReadOnly);
        return PatchOutcome{false, SystemFailure("The ROM file could not be opened.", probe.errorString())};
    }
    if (static_cast<std::size_t>(info.size()) != RomSize || info.size() < 0)
        return PatchOutcome{false, msg::RomNotUnpadded};

    // One open serves reading and writing; a file that may only be read
    // still gets its refusals before the write access is reported missing.
    file.setFileName(path);
    if (forWriting && !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        writeError = file.errorString();
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return PatchOutcome{false, SystemFailure("The ROM file could not be opened.", file.errorString())};
    image.resize(RomSize);
    if (!ReadAll(file, image)) {
        const QString reason = file.error() != QFileDevice::NoError
                                   ? file.errorString()
                                   : QStringLiteral("The file ended before its 1 MiB had been read.");
        return PatchOutcome{false, SystemFailure("The ROM file could not be read.", reason)};
    }

    if (auto stop = CheckImageAndPatch(patch, image))
        return PatchOutcome{false, *stop};
    return std::nullopt;
}

void AppendIpsRecord(std::vector<std::uint8_t>& out, std::size_t offset, std::span<const std::uint8_t> bytes)
{
    out.push_back(static_cast<std::uint8_t>(offset >> 16));
    out.push_back(static_cast<std::uint8_t>(offset >> 8));
    out.push_back(static_cast<std::uint8_t>(offset));
    out.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

bool IsOmbrelaneImage(std::span<const std::uint8_t> image)
{
    constexpr std::size_t idLen = sizeof(RomId) - 1;
    return image.size() >= RomIdOffset + idLen && std::memcmp(image.data() + RomIdOffset, RomId, idLen) == 0;
}

std::optional<Message> CheckPatchForRom(const Patch& patch)
{
    std::size_t listOffset = romaddr::MonsterArea;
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
            std::size_t p = 0;
            while (p < len) {
                const bool headerFits = len - p >= 5;
                const std::size_t size = headerFits ? r.Data[p + 3] << 8 | r.Data[p + 4] : 0;
                const std::size_t recordLen = size != 0 ? 5 + size : 8;
                if (!headerFits || len - p < recordLen)
                    return Refusal(patch, n,
                                   "has an IPS record at byte " + std::to_string(p) + " whose "
                                       + (headerFits && size != 0 ? "data" : "header")
                                       + " runs past the end of its " + std::to_string(len) + " bytes.");
                p += recordLen;
            }
        }
        if (r.Kind == LevelMonsters) {
            const std::size_t end = listOffset + MonsterListBytes(r);
            if (end > RomSize)
                return Refusal(patch, n, "has a monster list that would reach past the end of the 1 MiB ROM image.");
            listOffset = end;
        }
    }
    return std::nullopt;
}

void ApplyPatchToImage(const Patch& patch, std::vector<std::uint8_t>& image)
{
    Target<std::vector<std::uint8_t>> t{image};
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
    ImageBuffer image;
    QFile file;
    QString writeError;
    if (auto stop = ReadAndCheck(patch, path, file, true, writeError, image))
        return *stop;
    // An image the command may not write is a failure even when the patch
    // would change nothing: success would claim a patched image.
    if (!file.isWritable())
        return PatchOutcome{false, SystemFailure("The ROM file could not be opened for writing. Nothing was written.",
                                                 writeError)};

    // Patched in place in memory; the pages it wrote go back to the file.
    // Bytes of those pages that kept their value are rewritten with it.
    std::vector<std::uint8_t> pages;
    Target<ImageBuffer> target{image, &pages};
    Apply(patch, target);

    std::vector<Range> ranges;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (!pages[p])
            continue;
        const std::size_t begin = p << kPageShift;
        const std::size_t end = std::min(image.size(), (p + 1) << kPageShift);
        if (!ranges.empty() && ranges.back().end == begin)
            ranges.back().end = end;
        else
            ranges.push_back({begin, end});
    }
    if (ranges.empty())
        return PatchOutcome{true, msg::RomPatched};

    for (const Range& range : ranges) {
        const auto len = static_cast<qint64>(range.end - range.begin);
        if (!file.seek(static_cast<qint64>(range.begin))
            || file.write(reinterpret_cast<const char*>(image.data() + range.begin), len) != len) {
            const QString reason = file.errorString();
            return PatchOutcome{
                false, SystemFailure("Writing to the ROM file failed; the image may be partly patched.", reason)};
        }
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        return PatchOutcome{
            false, SystemFailure("Writing to the ROM file failed; the image may be partly patched.", file.errorString())};
    return PatchOutcome{true, msg::RomPatched};
}

std::vector<std::uint8_t> BuildIps(std::span<const std::uint8_t> original, std::span<const std::uint8_t> patched)
{
    if (patched.size() < original.size() || patched.size() > kIpsMaxOffset + kIpsMaxSize)
        return {};
    // Joining stretches up to 5 bytes apart never makes the file longer: a
    // record header costs 5 bytes.
    const std::vector<Range> ranges = ChangedRanges(original, patched, 5);
    std::size_t total = 8;
    for (const Range& range : ranges)
        total += range.end - range.begin + 6 * ((range.end - range.begin) / kIpsMaxSize + 1);
    std::vector<std::uint8_t> out{'P', 'A', 'T', 'C', 'H'};
    out.reserve(total);
    for (const Range& range : ranges) {
        std::size_t pos = range.begin;
        while (pos < range.end) {
            std::size_t start = pos;
            if (start > kIpsMaxOffset) // only the tail past 16 MiB: reach it from an earlier offset
                start = range.end - kIpsMaxSize;
            if (start == kIpsEofOffset)
                --start; // rewriting one byte with its patched value is harmless
            const std::size_t end = std::min(range.end, start + kIpsMaxSize);
            AppendIpsRecord(out, start, patched.subspan(start, end - start));
            pos = end;
        }
    }
    out.insert(out.end(), {'E', 'O', 'F'});
    return out;
}

PatchOutcome ExportIpsForRom(const Patch& patch, const QString& romPath, const QString& outPath)
{
    std::vector<std::uint8_t> original;
    QString unused;
    {
        QFile file;
        if (auto stop = ReadAndCheck(patch, romPath, file, false, unused, original))
            return *stop;
    }
    std::vector<std::uint8_t> patched = original;
    ApplyPatchToImage(patch, patched);

    const QFileInfo romInfo(romPath), outInfo(outPath);
    if (outInfo.exists() && outInfo.canonicalFilePath() == romInfo.canonicalFilePath())
        return PatchOutcome{false, Message{"The IPS file would replace the ROM it is made from. Nothing was written.",
                                           "Can't export IPS file", Icon::Error}};

    const std::vector<std::uint8_t> ips = BuildIps(original, patched);
    QSaveFile file(outPath);
    auto failure = [&file]() {
        return PatchOutcome{false, Message{"The IPS file could not be written.\r\n" + file.errorString().toStdString(),
                                           "Can't export IPS file", Icon::Error}};
    };
    if (!file.open(QIODevice::WriteOnly))
        return failure();
    if (file.write(reinterpret_cast<const char*>(ips.data()), static_cast<qint64>(ips.size()))
        != static_cast<qint64>(ips.size())) {
        auto f = failure();
        file.cancelWriting();
        return f;
    }
    if (!file.commit())
        return failure();
    return PatchOutcome{true, Message{"IPS file written.", "Success!", Icon::Information}};
}

} // namespace korvane
