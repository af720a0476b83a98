#include "rom/romdiff.h"

#include "rom/ips.h"
#include "rom/levelreader.h"
#include "rom/rompatcher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace korvane {

namespace {

struct Place {
    std::size_t at, count;
};

bool Differs(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, Place p)
{
    return std::memcmp(a.data() + p.at, b.data() + p.at, p.count) != 0;
}

// At most two stretches, held in place: a diff asks for them for every kind
// of every level, and a list on the heap each time cost more than comparing.
struct Places {
    std::array<Place, 2> places{};
    std::size_t count = 0;

    const Place* begin() const { return places.data(); }
    const Place* end() const { return places.data() + count; }
};

// The table bytes that a resource of `kind` for level `i` writes, but for the
// monster list itself.
Places TablePlaces(std::uint8_t kind, std::size_t i)
{
    const auto index = static_cast<std::uint8_t>(i);
    const KindPlace* place = KindPlaces.Find(kind);
    if (!place)
        return {};
    switch (place->placing) {
    case Placing::Table: return {{{{TableEntry(kind, index), place->bytes}}}, 1};
    case Placing::TableAndDirection: return {{{{TableEntry(kind, index), place->bytes}, {DirectionEntry(index), 1}}}, 2};
    // The whole kind word, not only the byte a resource carries: a high byte
    // that differs is a change too.
    case Placing::MonsterList: return {{{{MonsterKindEntry(i), 2}, {MonsterPointerEntry(i), 4}}}, 2};
    }
    return {};
}

// The resource of `kind` for `level` when the two images differ in what it
// carries and `modified` can be read as one.
std::optional<Resource> LevelChange(std::span<const std::uint8_t> original, std::span<const std::uint8_t> modified,
                                    int level, std::uint8_t kind)
{
    bool changed = false;
    for (const Place& p : TablePlaces(kind, std::size_t(level)))
        changed = changed || Differs(original, modified, p);
    // Only a monster list can change behind table entries that did not.
    if (!changed && KindPlaces[kind].placing != Placing::MonsterList)
        return std::nullopt;
    if (!changed) {
        // Same pointer and kind: a list whose bytes, as far as the walk along
        // it reads, are the same in both images reads the same from both,
        // and nothing is read or compared. Most lists of a diff are such.
        const std::optional<ListPlace> list = FindMonsterList(modified, level);
        if (!list)
            return std::nullopt; // the IPS resources carry it
        const std::size_t end = list->offset + monsterentry::Bytes * std::size_t(list->monsters) + monsterentry::Used;
        if (end <= original.size() && std::memcmp(original.data() + list->offset, modified.data() + list->offset,
                                                  end - list->offset) == 0)
            return std::nullopt;
    }
    Result<Resource> now = ReadLevelResource(modified, level, kind);
    if (now.failed())
        return std::nullopt; // the IPS resources carry it
    if (!changed && KindPlaces[kind].placing == Placing::MonsterList) {
        // Same pointer and kind, but the list it points at may have changed.
        const Result<Resource> before = ReadLevelResource(original, level, kind);
        changed = before.failed() || before.value() != now.value();
    }
    if (!changed)
        return std::nullopt;
    return std::move(now).value();
}

// Drops the monsters resources whose lists Patch ROM could not place: past
// the monster area (its own limit, so it never refuses what is kept), or over
// the list of a level the patch leaves alone. Dropping one moves the lists
// after it and leaves its own level's list to be guarded, so the guard runs
// again until nothing is in the way.
void KeepPlaceableLists(Patch& patch, std::span<const std::uint8_t> original)
{
    while (auto past = FirstListPastMonsterArea(patch))
        patch.RemoveResource(*past);
    while (auto clash = FindListClash(patch, original))
        patch.RemoveResource(clash->resource);
}

// IPS records for every change, packed into as few resources as hold them.
// Past the end of `from` the zeros can be left out but the last byte: Patch
// ROM fills the growth before a record with zeros.
std::vector<Resource> IpsResources(std::span<const std::uint8_t> from, std::span<const std::uint8_t> to)
{
    std::vector<Resource> out;
    std::vector<std::uint8_t> body;
    auto flush = [&] {
        if (body.empty())
            return;
        Resource r;
        r.Kind = IpsPatch;
        r.Length = static_cast<std::int16_t>(body.size());
        r.Data = std::move(body);
        out.push_back(std::move(r));
        body.clear();
    };
    for (ips::Planned record : ips::PlanRecords(from, to, ips::Growth::ZeroFilled)) {
        for (;;) {
            const std::size_t room = std::size_t(MaxResourceLength) - body.size();
            if (record.Size() <= room) {
                ips::AppendPlanned(body, record, to);
                break;
            }
            // A plain record is cut to fill the resource; a run (8 bytes)
            // or a sliver of room waits for the next one.
            if (!record.run && room >= 7) {
                const std::size_t cut = ips::CutPoint(record.offset, record.count, room - 5);
                ips::AppendPlanned(body, {record.offset, cut, false, 0}, to);
                record.offset += cut;
                record.count -= cut;
            }
            flush();
        }
    }
    flush();
    return out;
}

} // namespace

Result<ImageDiff> DiffImages(std::span<const std::uint8_t> original, std::span<const std::uint8_t> modified)
{
    if (Status stop = CheckRomImage(original); stop.failed())
        return stop;
    // A longer modified image is the game grown by IPS records; one shorter
    // than the original no patch can make.
    if (modified.size() < original.size())
        return msg::RomNotUnpadded;
    if (modified.size() > MaxModifiedImage)
        return Refusal(title::CantDiff, "The modified image is longer than 16 MiB, beyond the reach of IPS records.");
    if (!IsOmbrelaneImage(modified))
        return msg::RomNotOmbrelane;
    ImageDiff out;
    if (std::equal(original.begin(), original.end(), modified.begin(), modified.end())) {
        out.identical = true;
        out.message = Message{"The two images are identical; the patch is empty.", title::Diff, Icon::Information};
        return out;
    }

    // Level resources first, in level order and the kinds' order.
    std::vector<std::vector<Resource>> levels;
    for (int level = 0; level < LevelCount; ++level) {
        std::vector<Resource> changed;
        for (std::uint8_t kind : LevelKinds)
            if (auto r = LevelChange(original, modified, level, kind))
                changed.push_back(std::move(*r));
        if (!changed.empty())
            levels.push_back(std::move(changed));
    }
    // The levels that fit beside the IPS resources of the rest. IPS
    // resources alone always fit (a 1 MiB image needs at most 33), so levels
    // are given up from the last one until the patch holds them all.
    Patch& patch = out.patch;
    std::vector<Resource> ips;
    for (std::size_t keep = levels.size() + 1; keep-- > 0;) {
        patch.Clear();
        for (std::size_t l = 0; l < keep; ++l)
            for (const Resource& r : levels[l])
                patch.AppendRaw(Resource(r));
        KeepPlaceableLists(patch, original);
        // Kept from one diff to the next and copied into, not made afresh: a
        // new megabyte each time, its pages faulted in one by one, cost more
        // than all the comparing (the fuzz target runs thousands of diffs).
        // memcpy, not assign: the sanitizers' memmove, which assign comes
        // down to, goes byte by byte.
        thread_local std::vector<std::uint8_t> placed;
        placed.resize(original.size());
        std::memcpy(placed.data(), original.data(), original.size());
        ApplyPatchToImage(patch, placed);
        ips = IpsResources(placed, modified);
        if (std::size_t(patch.ResourceCount()) + ips.size() <= MaxResources)
            break;
    }
    // Only bytes past the original's end can need more: the image itself
    // always fits.
    if (std::size_t(patch.ResourceCount()) + ips.size() > MaxResources)
        return Refusal(title::CantDiff, "The modified image's bytes past the original's end need more than "
                                            + std::to_string(MaxResources) + " resources of IPS records.");
    for (Resource& r : ips)
        patch.AppendRaw(std::move(r));
    const int count = patch.ResourceCount();
    out.message = Message{"Patch made: " + std::to_string(count) + (count == 1 ? " resource." : " resources."),
                          title::Diff, Icon::Information};
    return out;
}

} // namespace korvane
