#include "rom/levelreader.h"

#include "document/bytes.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace korvane {

namespace {

constexpr std::size_t kEntryBytes = monsterentry::Bytes;
constexpr std::size_t kEntryUsed = monsterentry::Used;

std::string Hex(std::uint32_t v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, static_cast<unsigned>(v));
    return buf;
}

Message LevelError(int level, const char* why)
{
    char text[256];
    std::snprintf(text, sizeof text, "Level %d cannot be read from the ROM: %s", level, why);
    return Message{text, title::CantReadLevel, Icon::Warning};
}

std::uint16_t Word(std::span<const std::uint8_t> image, std::size_t at) { return bytes::GetLe16(image.data() + at); }

// Its six bytes as two words: every list walk asks this of every entry.
bool IsTerminator(const std::uint8_t* e)
{
    static_assert(kEntryUsed == 6 && monsterentry::EndMarker == 0xFF);
    return bytes::GetLe32(e) == 0xFFFFFFFFu && bytes::GetLe16(e + 4) == 0xFFFFu;
}

// How far a walk along `level`'s list got. The guard walks every list it
// might protect and needs no words for the ones that fail, so the walk
// leaves the message to WalkList.
struct Walk {
    enum Stop { Ended, BadPointer, OffImage, HighByte, NoEnd } stop = Ended;
    std::uint32_t pointer = 0;
    std::size_t start = 0;
    int entries = 0; // before the end marker (Ended), the bad entry (HighByte), or walked (NoEnd)
};

Walk WalkEntries(std::span<const std::uint8_t> image, int level)
{
    Walk w;
    w.pointer = bytes::GetLe32(image.data() + MonsterPointerEntry(std::size_t(level)));
    if (w.pointer < romaddr::CartridgeBase || w.pointer - romaddr::CartridgeBase >= image.size()) {
        w.stop = Walk::BadPointer;
        return w;
    }
    w.start = w.pointer - romaddr::CartridgeBase;
    for (int m = 0; m <= MaxListMonsters; ++m) {
        const std::size_t at = w.start + kEntryBytes * std::size_t(m);
        w.entries = m;
        if (at >= image.size() || image.size() - at < kEntryUsed) {
            w.stop = Walk::OffImage;
            return w;
        }
        const std::uint8_t* e = image.data() + at;
        if (IsTerminator(e))
            return w;
        if (e[3] != 0 || e[5] != 0) {
            w.stop = Walk::HighByte;
            return w;
        }
    }
    w.entries = MaxListMonsters + 1;
    w.stop = Walk::NoEnd;
    return w;
}

// The list of `level` as the image holds it, or why it cannot be read.
Result<ListPlace> WalkList(std::span<const std::uint8_t> image, int level)
{
    const Walk w = WalkEntries(image, level);
    if (w.stop == Walk::Ended)
        return ListPlace{w.start, w.entries};
    // One formatted line each: the fuzz targets read lists that fail by the
    // thousand a second, and a chain of concatenations cost more than the walk.
    char why[160] = "";
    const unsigned start = unsigned(w.start);
    switch (w.stop) {
    case Walk::Ended: break;
    case Walk::BadPointer:
        std::snprintf(why, sizeof why, "its monster list pointer 0x%08X does not point into the 1 MiB ROM image.",
                      unsigned(w.pointer));
        break;
    case Walk::OffImage:
        std::snprintf(why, sizeof why, "its monster list at 0x%05X runs off the end of the ROM image.", start);
        break;
    case Walk::HighByte: {
        const std::size_t at = w.start + kEntryBytes * std::size_t(w.entries);
        std::snprintf(why, sizeof why,
                      "monster %d of its list at 0x%05X has a coordinate above 255 (X 0x%04X, Y 0x%04X).", w.entries,
                      start, unsigned(Word(image, at + 2)), unsigned(Word(image, at + 4)));
        break;
    }
    case Walk::NoEnd:
        std::snprintf(why, sizeof why, "its monster list at 0x%05X has no end marker within %d monsters.", start,
                      MaxListMonsters);
        break;
    }
    return LevelError(level, why);
}

// The bytes a resource of a kind carries, without the resource around them.
using Carried = std::vector<std::uint8_t>;

Carried Bytes(std::span<const std::uint8_t> image, std::size_t at, std::size_t count)
{
    return Carried(image.begin() + static_cast<std::ptrdiff_t>(at),
                   image.begin() + static_cast<std::ptrdiff_t>(at + count));
}

Result<Carried> ReadMonsters(std::span<const std::uint8_t> image, int level)
{
    const std::uint16_t kindWord = Word(image, MonsterKindEntry(std::size_t(level)));
    if (kindWord > 0xFF)
        return LevelError(level, ("its monster kind " + Hex(kindWord, 4) + " is above 255.").c_str());
    Result<ListPlace> walked = WalkList(image, level);
    if (walked.failed())
        return std::move(walked).status();
    const ListPlace list = walked.value();
    Carried data(MonsterListLength(list.monsters));
    data[0] = static_cast<std::uint8_t>(kindWord);
    for (int m = 0; m < list.monsters; ++m) {
        const std::uint8_t* e = image.data() + list.offset + kEntryBytes * std::size_t(m);
        for (int f = 0; f < MonsterFieldCount; ++f)
            data[std::size_t(MonsterFieldOffset(m, f))] = e[monsterentry::FieldAt[f]];
    }
    return data;
}

// What a resource of `kind` for `level` carries, as ReadLevelResource
// words it. The bytes are made once, in the vector the caller keeps: the
// check of a whole image reads every kind of every level, and copies of each
// into a resource and back out of it had been most of its time.
Result<Carried> ReadContent(std::span<const std::uint8_t> image, int level, std::uint8_t kind)
{
    if (level < 0 || level >= LevelCount)
        return Message{"Level " + std::to_string(level) + " is not one of the game's levels, which are numbered 0 to "
                           + std::to_string(LevelCount - 1) + ".",
                       title::CantReadLevel, Icon::Warning};
    // Callers check the image first; a short one still must not be read past.
    if (image.size() < RomSize)
        return msg::RomNotUnpadded;
    // The bytes Patch ROM writes for the kind, read back from where it writes them.
    const auto i = static_cast<std::uint8_t>(level);
    const KindPlace* place = KindPlaces.Find(kind);
    if (!place)
        return Message{"Resources of the kind " + KindText(kind) + " are not read from a ROM.", title::CantReadLevel,
                       Icon::Warning};
    switch (place->placing) {
    case Placing::Table: return Bytes(image, TableEntry(kind, i), place->bytes);
    case Placing::TableAndDirection: {
        Carried data;
        data.reserve(place->bytes + 1);
        data.assign(image.begin() + static_cast<std::ptrdiff_t>(TableEntry(kind, i)),
                    image.begin() + static_cast<std::ptrdiff_t>(TableEntry(kind, i) + place->bytes));
        data.push_back(image[DirectionEntry(i)]);
        return data;
    }
    case Placing::MonsterList: return ReadMonsters(image, level);
    }
    return Message{"Resources of the kind " + KindText(kind) + " are not read from a ROM.", title::CantReadLevel,
                   Icon::Warning};
}

} // namespace

Result<Resource> ReadLevelResource(std::span<const std::uint8_t> image, int level, std::uint8_t kind)
{
    Result<Carried> content = ReadContent(image, level, kind);
    if (content.failed())
        return std::move(content).status();
    Resource r;
    r.Kind = kind;
    r.Index = static_cast<std::uint8_t>(level);
    r.Length = static_cast<std::int16_t>(content.value().size());
    r.Data = std::move(content).value();
    return r;
}

Status ReadLevelData(std::span<const std::uint8_t> image, int level, LevelData& data)
{
    // As ReadLevel: only the monster list can be refused, and it goes first.
    Result<Carried> monsters = ReadContent(image, level, LevelMonsters);
    if (monsters.failed())
        return std::move(monsters).status();
    LevelData read;
    for (std::uint8_t kind : LevelKinds) {
        if (kind == LevelMonsters) {
            read[kind] = std::move(monsters).value();
            continue;
        }
        Result<Carried> r = ReadContent(image, level, kind);
        if (r.failed())
            return std::move(r).status();
        read[kind] = std::move(r).value();
    }
    data = std::move(read);
    return {};
}

Status ReadLevel(std::span<const std::uint8_t> image, int level, std::vector<Resource>& out)
{
    // Of a level that exists, only the monster list can be refused: read it
    // first, and a refused level costs no copies of the other kinds. Every
    // refusal the other kinds could give (the level number, a short image)
    // it gives the same.
    Result<Resource> monsters = ReadLevelResource(image, level, LevelMonsters);
    if (monsters.failed())
        return std::move(monsters).status();
    const std::size_t before = out.size();
    out.reserve(before + LevelKinds.size());
    for (std::uint8_t kind : LevelKinds) {
        if (kind == LevelMonsters) {
            out.push_back(std::move(monsters).value());
            continue;
        }
        Result<Resource> r = ReadLevelResource(image, level, kind);
        if (r.failed()) {
            out.resize(before);
            return std::move(r).status();
        }
        out.push_back(std::move(r).value());
    }
    return {};
}

std::optional<ListPlace> FindMonsterList(std::span<const std::uint8_t> image, int level)
{
    if (level < 0 || level >= LevelCount || image.size() < RomSize)
        return std::nullopt;
    const Walk w = WalkEntries(image, level);
    if (w.stop != Walk::Ended)
        return std::nullopt;
    return ListPlace{w.start, w.entries};
}

namespace {

// The entries of `level`'s list that a new list must not cover: a list that
// reads, wherever it lies; otherwise, when its pointer reaches into the
// monster area, every entry from there to its end marker, whatever they
// hold, or to the area's end when no end marker comes first. `readable`
// tells the two apart.
struct GuardedList {
    std::size_t offset = 0;
    int entries = 0; // the end marker included
    std::size_t end = 0; // no guarded byte lies at or past it
    bool readable = true;
};

std::optional<GuardedList> ListToGuard(std::span<const std::uint8_t> image, int level)
{
    const Walk w = WalkEntries(image, level);
    if (w.stop == Walk::Ended)
        return GuardedList{w.start, w.entries + 1, image.size(), true};
    if (w.stop == Walk::BadPointer || w.start < romaddr::MonsterArea || w.start >= romaddr::MonsterAreaEnd)
        return std::nullopt;
    // The walk found no end marker among the entries it passed (nor in the
    // one it stopped at): the search for one goes on from there.
    const std::size_t inArea = (romaddr::MonsterAreaEnd - w.start + kEntryBytes - 1) / kEntryBytes;
    const std::size_t passed = std::size_t(w.stop == Walk::HighByte ? w.entries + 1 : w.entries);
    GuardedList g{w.start, int(std::min(passed, inArea)), romaddr::MonsterAreaEnd, false};
    for (std::size_t at = w.start + kEntryBytes * std::size_t(g.entries); at < romaddr::MonsterAreaEnd;
         at += kEntryBytes) {
        ++g.entries;
        if (romaddr::MonsterAreaEnd - at >= kEntryUsed && IsTerminator(image.data() + at))
            break;
    }
    return g;
}

} // namespace

std::optional<ListClash> FindListClash(const Patch& patch, std::span<const std::uint8_t> image)
{
    if (image.size() < RomSize)
        return std::nullopt;
    // Which resource writes each byte of the area the new lists take, as
    // Patch ROM packs them. Only what lands inside the image matters.
    std::array<bool, LevelCount> hasList{};
    std::vector<std::uint8_t> writer; // resource number, 0 = untouched
    std::size_t listOffset = romaddr::MonsterArea;
    for (int n = 1; n <= patch.ResourceCount(); ++n) {
        const Resource& r = patch.Res(n);
        if (r.Kind != LevelMonsters)
            continue;
        if (r.Index < LevelCount)
            hasList[r.Index] = true;
        const std::size_t end = std::min(listOffset + monsterentry::ListBytes(r.monsterCount()), image.size());
        if (writer.size() < end - romaddr::MonsterArea)
            writer.resize(end - romaddr::MonsterArea, 0);
        for (std::size_t at = listOffset; at < end; at += kEntryBytes)
            std::fill_n(writer.begin() + std::ptrdiff_t(at - romaddr::MonsterArea),
                        std::min(kEntryUsed, end - at), static_cast<std::uint8_t>(n));
        listOffset += monsterentry::ListBytes(r.monsterCount());
    }
    if (writer.empty())
        return std::nullopt;

    const std::size_t writtenEnd = romaddr::MonsterArea + writer.size();
    std::optional<ListClash> clash;
    for (int level = 0; level < LevelCount; ++level) {
        if (hasList[std::size_t(level)])
            continue;
        // Most lists cannot reach the written bytes whatever they hold: one
        // that starts past them, or so far before the monster area that
        // even the longest list ends before it (and a list that cannot be
        // read is guarded only from inside the area). Those are not walked.
        const std::uint32_t pointer = bytes::GetLe32(image.data() + MonsterPointerEntry(std::size_t(level)));
        if (pointer < romaddr::CartridgeBase)
            continue;
        const std::size_t start = pointer - romaddr::CartridgeBase;
        if (start >= writtenEnd || start + monsterentry::ListBytes(MaxListMonsters) <= romaddr::MonsterArea)
            continue;
        const auto list = ListToGuard(image, level);
        if (!list)
            continue;
        int firstWriter = 0;
        // Only the entries that reach into the written bytes are looked at.
        const std::size_t firstEntry = list->offset >= romaddr::MonsterArea
                                           ? 0
                                           : (romaddr::MonsterArea - list->offset) / kEntryBytes;
        for (std::size_t e = firstEntry; e < std::size_t(list->entries); ++e) {
            const std::size_t at = list->offset + kEntryBytes * e;
            if (at >= writtenEnd)
                break;
            for (std::size_t b = at; b < at + kEntryUsed && b < list->end; ++b) {
                if (b < romaddr::MonsterArea || b >= writtenEnd)
                    continue;
                const int n = writer[b - romaddr::MonsterArea];
                if (n != 0 && (firstWriter == 0 || n < firstWriter))
                    firstWriter = n;
            }
        }
        if (firstWriter == 0)
            continue;
        if (!clash)
            clash = ListClash{firstWriter, {}, {}};
        clash->resource = std::min(clash->resource, firstWriter);
        clash->levels.push_back(level);
        if (!list->readable)
            clash->unreadable.push_back(level);
    }
    return clash;
}

Status CheckOtherLevelsLists(const Patch& patch, std::span<const std::uint8_t> image)
{
    const auto clash = FindListClash(patch, image);
    if (!clash)
        return {};
    auto list = [](const std::vector<int>& levels) {
        std::string text;
        for (std::size_t k = 0; k < levels.size(); ++k)
            text += (k == 0 ? "" : k + 1 == levels.size() ? " and " : ", ") + std::to_string(levels[k]);
        return text;
    };
    const std::string resource =
        "Resource " + std::to_string(clash->resource) + " (" + patch.ResourceLabel(clash->resource) + ")";
    std::string text;
    if (clash->levels.size() == 1) {
        const std::string level = std::to_string(clash->levels[0]);
        text = resource + " would place its monster list over the monster list of level " + level
               + ", which this patch has no level monsters resource for. "
               + (clash->unreadable.empty()
                      ? "Add level " + level + "'s monsters " + hint::AddLevelsFromRom + " to keep them."
                      : "That list cannot be read from the ROM, so it cannot be added either; give level " + level
                            + " a level monsters resource of this patch's own in its place.");
    } else {
        // All of them at once: adding one level at a time would only move the
        // refusal on to the next.
        text = "The monster lists of this patch, from " + resource
               + " on, would be placed over the monster lists of levels " + list(clash->levels)
               + ", which this patch has no level monsters resources for. Add those levels' monsters "
               + hint::AddLevelsFromRom + " to keep them.";
        if (!clash->unreadable.empty())
            text += std::string(" The list") + (clash->unreadable.size() == 1 ? " of level " : "s of levels ")
                    + list(clash->unreadable)
                    + " cannot be read from the ROM, so only level monsters resources of this patch's own can take "
                    + (clash->unreadable.size() == 1 ? "its" : "their") + " place.";
    }
    return Refusal(title::CantPatch, text);
}

} // namespace korvane
