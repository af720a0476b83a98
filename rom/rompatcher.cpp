#include "rom/rompatcher.h"

#include "document/bytes.h"
#include "document/inplacewrite.h"
#include "document/savefile.h"
#include "rom/changedranges.h"
#include "rom/ips.h"
#include "rom/levelreader.h"
#include "rom/patchjournal.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace korvane {

namespace msg {
const Message RomPatched{"ROM patched successfully.", title::Success, Icon::Information};
} // namespace msg

namespace {

Message ResourceRefusal(const Patch& patch, int n, const std::string& why)
{
    return Refusal(title::CantPatch, "Resource " + std::to_string(n) + " (" + patch.ResourceLabel(n) + ") " + why);
}

Message SystemFailure(const std::string& what, const QString& reason)
{
    return Message{what + "\r\n" + reason.toStdString(), title::CantPatch, Icon::Error};
}

// Which bytes of the image a patch wrote, one bit a byte. A patch of IPS
// records may hold over a million of them, mostly a byte or two each: a list
// of ranges to sort grew to dozens of megabytes and cost more than applying
// the records; the bits take an eighth of the image whatever the patch.
class WrittenBytes {
public:
    using Word = std::uint64_t;
    static constexpr std::size_t Bits = 64;

    // Marks [begin, end), as far as the image reaches.
    void Mark(std::size_t begin, std::size_t end)
    {
        end = std::min(end, RomSize);
        if (begin >= end)
            return;
        std::size_t first = begin / Bits;
        const std::size_t last = (end - 1) / Bits;
        low_ = std::min(low_, first);
        high_ = std::max(high_, last + 1);
        const Word head = ~Word(0) << (begin % Bits);
        const Word tail = ~Word(0) >> (Bits - 1 - (end - 1) % Bits);
        if (first == last) {
            words_[first] |= head & tail;
            return;
        }
        words_[first] |= head;
        while (++first < last)
            words_[first] = ~Word(0);
        words_[last] |= tail;
    }

    // The first marked byte at or after `from` (RomSize when none is).
    // Only the words from the first to the last marked one are searched: a
    // patch of a few table entries and lists marks a handful of the 16,384,
    // and a search through all of them cost more than applying it.
    std::size_t NextMarked(std::size_t from) const { return Next(std::max(from, low_ * Bits), Word(0), high_); }
    // The first unmarked byte at or after `from` (RomSize when none is).
    std::size_t NextUnmarked(std::size_t from) const { return Next(from, ~Word(0), words_.size()); }

private:
    static_assert(RomSize % Bits == 0);
    // The first bit at or after `from`, in the words before `endWord`, that
    // differs from every bit of `skip` (RomSize when none does).
    std::size_t Next(std::size_t from, Word skip, std::size_t endWord) const
    {
        std::size_t w = from / Bits;
        if (w >= endWord)
            return RomSize;
        Word bits = (words_[w] ^ skip) & (~Word(0) << (from % Bits));
        while (bits == 0) {
            if (++w == endWord)
                return RomSize;
            bits = words_[w] ^ skip;
        }
        return w * Bits + static_cast<std::size_t>(std::countr_zero(bits));
    }

    std::vector<Word> words_ = std::vector<Word>(RomSize / Bits, 0);
    std::size_t low_ = RomSize / Bits, high_ = 0; // the marked words lie in [low_, high_)
};

// The image being patched: its bytes in place, and past their end the bytes
// IPS records add, zero-filled up to where they write. Writes that land
// outside are dropped; only IPS records grow it. When asked, it notes where
// it wrote, so only those stretches go back to the file.
struct Target {
    std::span<std::uint8_t> base;
    std::vector<std::uint8_t> tail;
    WrittenBytes* written = nullptr;

    std::size_t End() const { return base.size() + tail.size(); }

    // Copies `count` bytes from `bytes` to `pos`, or, when `bytes` is null,
    // writes `value` `count` times; as far as the image reaches.
    void Write(std::size_t pos, std::size_t count, const std::uint8_t* bytes, std::uint8_t value = 0)
    {
        if (pos >= End())
            return;
        count = std::min(count, End() - pos);
        if (written && count > 0)
            written->Mark(pos, pos + count);
        auto copy = [&](std::uint8_t* to, std::size_t from, std::size_t n) {
            if (bytes)
                std::memcpy(to, bytes + from, n);
            else
                std::memset(to, value, n);
        };
        const std::size_t inBase = pos < base.size() ? std::min(count, base.size() - pos) : 0;
        if (inBase > 0)
            copy(base.data() + pos, 0, inBase);
        if (count > inBase)
            copy(tail.data() + (pos + inBase - base.size()), inBase, count - inBase);
    }
    void Put(std::size_t pos, std::uint8_t v) { Write(pos, 1, &v); }
    void PutLe16(std::size_t pos, std::uint16_t v)
    {
        std::uint8_t b[2];
        bytes::PutLe16(b, v);
        Write(pos, 2, b);
    }
    void PutLe32(std::size_t pos, std::uint32_t v)
    {
        std::uint8_t b[4];
        bytes::PutLe32(b, v);
        Write(pos, 4, b);
    }
    void Reach(std::size_t end)
    {
        if (end > End())
            tail.resize(end - base.size(), 0);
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
        t.Write(rec.offset, rec.count, rec.data, rec.value);
    }
}

// Returns where the next list begins.
std::size_t ApplyMonsters(const Resource& r, std::size_t listOffset, Target& t)
{
    t.PutLe16(MonsterKindEntry(r.Index), r.at(0));
    t.PutLe32(MonsterPointerEntry(r.Index), romaddr::CartridgeBase + static_cast<std::uint32_t>(listOffset));
    std::size_t pos = listOffset;
    const int monsters = r.monsterCount();
    for (int m = 0; m < monsters; ++m) {
        // The coordinates are words whose high byte is 0; bytes 6 and 7 keep
        // what the image holds.
        for (int f = 0; f < MonsterFieldCount; ++f)
            t.Put(pos + monsterentry::FieldAt[f], r.at(MonsterFieldOffset(m, f)));
        t.Put(pos + monsterentry::FieldAt[2] + 1, 0);
        t.Put(pos + monsterentry::FieldAt[3] + 1, 0);
        pos += monsterentry::Bytes;
    }
    for (std::size_t k = 0; k < monsterentry::Used; ++k)
        t.Put(pos + k, monsterentry::EndMarker);
    return pos + monsterentry::Bytes;
}

void Apply(const Patch& patch, Target& t)
{
    std::size_t listOffset = romaddr::MonsterArea;
    for (const Resource& r : patch.Resources()) {
        if (r.Kind == IpsPatch) {
            ApplyIps(r, t);
            continue;
        }
        const KindPlace* place = KindPlaces.Find(r.Kind);
        if (!place)
            continue; // kinds this version does not know
        switch (place->placing) {
        case Placing::Table:
        case Placing::TableAndDirection:
            t.Write(TableEntry(r.Kind, r.Index), std::min(place->bytes, ContentLength(r)), r.Data.data());
            if (place->placing == Placing::TableAndDirection && r.Length > static_cast<int>(place->bytes))
                t.Put(DirectionEntry(r.Index), r.at(static_cast<int>(place->bytes)));
            break;
        case Placing::MonsterList: listOffset = ApplyMonsters(r, listOffset, t); break;
        }
    }
}

// The refusals of the command once the image is in memory, in its order.
Status CheckImageAndPatch(const Patch& patch, std::span<const std::uint8_t> image)
{
    if (Status rom = CheckRomImage(image); rom.failed())
        return rom;
    if (Status own = CheckPatchForRom(patch); own.failed())
        return own;
    return CheckOtherLevelsLists(patch, image);
}

Result<Message> Failed(const Message& m) { return Status(m); }

const char* const kPartlyPatched = "Writing to the ROM file failed; the image may be partly patched.";

Result<Message> PartlyPatched(const QString& reason)
{
    return Status(SystemFailure(kPartlyPatched, reason), FailureKind::PartlyWritten);
}

// Written stretches this close go down as one: a write costs the file
// system more than rewriting a few kilobytes with the values they hold.
constexpr std::size_t kJoinWrites = 4096;

// Where the patch wrote inside the image, in order and joined.
std::vector<ByteRange> JoinWrites(const WrittenBytes& written)
{
    std::vector<ByteRange> out;
    for (std::size_t at = written.NextMarked(0); at < RomSize;) {
        const std::size_t end = written.NextUnmarked(at);
        if (!out.empty() && at <= out.back().end + kJoinWrites)
            out.back().end = end;
        else
            out.push_back({at, end});
        at = written.NextMarked(end);
    }
    return out;
}

// The image file being patched, for its journal (see patchjournal.h), and
// the test's hook before each write.
struct JournalSite {
    QString path;
    std::uint64_t device = 0, inode = 0;
    std::vector<std::uint8_t> original; // the image as read, before the patch
    const std::function<void(int)>* beforeWrite = nullptr;
    int writes = 0;

    void Step()
    {
        if (beforeWrite && *beforeWrite)
            (*beforeWrite)(writes);
        ++writes;
    }
};

// The journal of the writes about to be made: what they overwrite and what
// they put there, the growth past the image's end included.
PatchJournal JournalOf(const JournalSite& site, const Target& image, const std::vector<ByteRange>& writes)
{
    PatchJournal j{site.path, site.device, site.inode, RomSize, image.End(), {}};
    for (const ByteRange& range : writes) {
        const auto at = [&](std::span<const std::uint8_t> from) {
            return std::vector<std::uint8_t>(from.begin() + std::ptrdiff_t(range.begin),
                                             from.begin() + std::ptrdiff_t(range.end));
        };
        j.stretches.push_back({range.begin, at(site.original), at(image.base)});
    }
    if (!image.tail.empty())
        j.stretches.push_back({RomSize, {}, image.tail});
    return j;
}

// The patched image back into the device, only where the patch wrote.
// Growth comes first: a disk too full for it then fails the command before
// any byte of the original image has changed, and the length is put back.
// With a site, the journal is on the disk before the first byte changes and
// goes once every byte is; a write that fails part-way keeps it, for the
// next command on the image to find.
Result<Message> WriteBack(QIODevice& device, const Target& image, const std::vector<ByteRange>& writes,
                          JournalSite* site)
{
    if (auto noRoom = RoomToGrow(device, RomSize, image.tail.size()))
        return Failed(RefusalBecause(title::CantPatch, "The ROM file could not be made longer for the patch's IPS records.",
                                     noRoom->toStdString()));
    const bool journaled = site && (!writes.empty() || !image.tail.empty());
    if (journaled) {
        site->Step();
        if (auto failure = WriteJournal(JournalOf(*site, image, writes)))
            return Failed(RefusalBecause(title::CantPatch,
                                         "The record of the bytes the patch overwrites could not be kept.",
                                         failure->toStdString()));
    }
    const auto step = [&] {
        if (site)
            site->Step();
    };
    if (!image.tail.empty()) {
        step();
        if (auto failure = WriteAt(device, RomSize, image.tail)) {
            if (SetLength(device, RomSize)) {
                if (journaled)
                    RemoveJournal(site->path);
                return Failed(RefusalBecause(title::CantPatch,
                                             "The ROM file could not be made longer for the patch's IPS records.",
                                             failure->toStdString()));
            }
            return PartlyPatched(*failure);
        }
    }
    for (const ByteRange& range : writes) {
        step();
        if (auto failure = WriteAt(device, range.begin, image.base.subspan(range.begin, range.end - range.begin)))
            return PartlyPatched(*failure);
    }
    // "ROM patched successfully." is a promise that the bytes are on the
    // disk, as a saved patch is: a write error found while the cache goes
    // back surfaces here instead of after the success message.
    step();
    if (auto failure = SyncWrites(device))
        return PartlyPatched(*failure);
    if (journaled) {
        step();
        RemoveJournal(site->path);
    }
    return msg::RomPatched;
}

// The memory the image is read into and patched in. It is never
// zero-filled, and it is kept on the thread from one command to the next: a
// fresh megabyte costs a page fault a page, which was most of the command's
// processor time where commands follow one another (the fuzz target's
// thousands a second). A command begun while another on the thread still
// patches (from the test's hook before a write) gets memory of its own.
class ImageMemory {
public:
    ImageMemory()
    {
        if (busy_) {
            own_ = std::make_unique_for_overwrite<std::uint8_t[]>(RomSize);
            data_ = own_.get();
            return;
        }
        if (!kept_)
            kept_ = std::make_unique_for_overwrite<std::uint8_t[]>(RomSize);
        data_ = kept_.get();
        busy_ = true;
    }
    ~ImageMemory()
    {
        if (!own_)
            busy_ = false;
    }
    ImageMemory(const ImageMemory&) = delete;
    ImageMemory& operator=(const ImageMemory&) = delete;

    std::uint8_t* get() const { return data_; }

private:
    static thread_local std::unique_ptr<std::uint8_t[]> kept_;
    static thread_local bool busy_;
    std::unique_ptr<std::uint8_t[]> own_;
    std::uint8_t* data_ = nullptr;
};

thread_local std::unique_ptr<std::uint8_t[]> ImageMemory::kept_;
thread_local bool ImageMemory::busy_ = false;

// The command once the image is open. `writeError` says why the device is
// open for reading only, when it is; that is reported after the refusals.
Result<Message> PatchOpenImage(const Patch& patch, QIODevice& device, const QString& writeError,
                               JournalSite* site = nullptr)
{
    // Patched in the memory it is read into: copies of it were most of the
    // command's processor time.
    const ImageMemory image;
    if (Status read = ReadRomImage(device, image.get()); read.failed())
        return read;
    if (Status stop = CheckImageAndPatch(patch, {image.get(), RomSize}); stop.failed())
        return stop;
    // An image the command may not write is a failure even when the patch
    // would change nothing: success would claim a patched image.
    if (!device.isWritable())
        return Failed(RefusalBecause(title::CantPatch, "The ROM file could not be opened for writing.",
                                     writeError.isEmpty() ? "It is open for reading only." : writeError.toStdString()));
    if (site)
        site->original.assign(image.get(), image.get() + RomSize);
    WrittenBytes written;
    Target target{{image.get(), RomSize}, {}, &written};
    Apply(patch, target);
    return WriteBack(device, target, JoinWrites(written), site);
}

} // namespace

std::optional<int> FirstListPastMonsterArea(const Patch& patch)
{
    std::size_t listOffset = romaddr::MonsterArea;
    for (int n = 1; n <= patch.ResourceCount(); ++n) {
        const Resource& r = patch.Res(n);
        if (r.Kind != LevelMonsters)
            continue;
        const std::size_t end = listOffset + monsterentry::ListBytes(r.monsterCount());
        if (end > romaddr::MonsterAreaEnd)
            return n;
        listOffset = end;
    }
    return std::nullopt;
}

std::vector<RomRefusal> RomRefusals(const Patch& patch)
{
    std::vector<RomRefusal> out;
    // Every resource before the one refused passed, so the first list past
    // the area is the one this walk would meet.
    const std::optional<int> pastArea = FirstListPastMonsterArea(patch);
    auto refuse = [&](int n, const std::string& why) { out.push_back({n, ResourceRefusal(patch, n, why)}); };
    for (int n = 1; n <= patch.ResourceCount(); ++n) {
        const Resource& r = patch.Res(n);
        if (!IsKnownKind(r.Kind))
            continue;
        if (r.Kind != IpsPatch && r.Index >= LevelCount) {
            refuse(n, "is for level " + std::to_string(r.Index) + ", but the game's levels are numbered 0 to "
                          + std::to_string(LevelCount - 1) + ".");
            continue;
        }
        const std::size_t len = ContentLength(r);
        if (len < PlacedBytes(r.Kind)) {
            refuse(n, "holds " + std::to_string(len) + (len == 1 ? " byte" : " bytes")
                          + ", but this kind of resource needs " + std::to_string(PlacedBytes(r.Kind)) + ".");
            continue;
        }
        if (r.Kind == IpsPatch) {
            ips::RecordReader records({r.Data.data(), len});
            ips::Record rec;
            while (records.Next(rec)) {
            }
            if (records.CutShort())
                refuse(n, "has an IPS record at byte " + std::to_string(records.CutShortAt()) + " whose "
                              + (records.HeaderWhole() ? "data" : "header") + " runs past the end of its "
                              + std::to_string(len) + " bytes.");
            continue;
        }
        if (r.Kind == LevelMonsters && pastArea == n)
            refuse(n, "has a monster list that would run past the end of the monster area into the "
                      "cartridge header at 0xFFDE0.");
    }
    return out;
}

Status CheckPatchForRom(const Patch& patch)
{
    std::vector<RomRefusal> refusals = RomRefusals(patch);
    if (refusals.empty())
        return {};
    return std::move(refusals.front().message);
}

void ApplyPatchToImage(const Patch& patch, std::vector<std::uint8_t>& image)
{
    Target t{image, {}, nullptr};
    Apply(patch, t);
    image.insert(image.end(), t.tail.begin(), t.tail.end());
}

Result<Message> PatchImage(const Patch& patch, std::vector<std::uint8_t>& image)
{
    if (Status stop = CheckImageAndPatch(patch, image); stop.failed())
        return stop;
    ApplyPatchToImage(patch, image);
    return msg::RomPatched;
}

Result<Message> PatchRomFile(const Patch& patch, const QString& path)
{
    return PatchRomFile(patch, path, std::function<void(int)>());
}

Result<Message> PatchRomFile(const Patch& patch, const QString& path, const std::function<void(int)>& beforeWrite)
{
    // An image a killed Patch ROM left half written is not patched over:
    // its earlier bytes could then no longer be told from the patch's.
    if (Status left = RefuseIfPartlyPatched(path); left.failed())
        return left;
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
    JournalSite site{QFileInfo(path).absoluteFilePath(), 0, 0, {}, &beforeWrite};
    if (struct stat st {}; ::fstat(opened.file->handle(), &st) == 0) {
        site.device = std::uint64_t(st.st_dev);
        site.inode = std::uint64_t(st.st_ino);
    }
    Result<Message> outcome = PatchOpenImage(patch, *opened.file, writeError, &site);
    opened.file->close();
    if (outcome.ok() && opened.file->error() != QFileDevice::NoError)
        return PartlyPatched(opened.file->errorString());
    return outcome;
}

Result<Message> PatchRomFile(const Patch& patch, QIODevice& image) { return PatchOpenImage(patch, image, {}); }

} // namespace korvane
