/*
 * Merges two patches three ways against a common base, and combines several patches into one.
 * MergePatches pairs resources across the three patches by kind, Index and occurrence, and keeps
 * ours's order. It takes whichever side changed a resource and merges field by field where both
 * did. It then inserts what only theirs added after the resources those follow. Descriptions merge
 * line by line around longest common subsequences. Every disagreement it cannot settle keeps ours
 * and adds a readable line to the conflicts. CombineResources chains patches in order, and a later
 * patch's level resources take the place of an earlier patch's.
 */
#include "rom/patchmerge.h"

#include "document/bytes.h"
#include "document/level.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

namespace korvane {

namespace {

// A resource's place across the three patches: kind, Index and which of the
// resources with that kind and Index it is.
using Key = std::tuple<std::uint8_t, std::uint8_t, int>;

// The third element counts the earlier resources with the same kind and Index, so the second
// resource of one kind for level 3 gets 1. Keys follow the order of Resources().
std::vector<Key> KeysOf(const Patch& p)
{
    std::map<std::pair<std::uint8_t, std::uint8_t>, int> seen;
    std::vector<Key> out;
    out.reserve(p.Resources().size());
    for (const Resource& r : p.Resources())
        out.emplace_back(r.Kind, r.Index, seen[{r.Kind, r.Index}]++);
    return out;
}

// Pairs keys[i] with resource i, so `keys` must come from KeysOf(p). Keys are unique, so emplace
// never drops one.
std::map<Key, const Resource*> ByKey(const Patch& p, const std::vector<Key>& keys)
{
    std::map<Key, const Resource*> out;
    for (std::size_t i = 0; i < keys.size(); ++i)
        out.emplace(keys[i], &p.Resources()[i]);
    return out;
}

const Resource* Lookup(const std::map<Key, const Resource*>& m, const Key& k)
{
    const auto it = m.find(k);
    return it == m.end() ? nullptr : it->second;
}

bool SameContent(const Resource* a, const Resource* b)
{
    // Two nulls are equal; a null and a resource are not.
    if (!a || !b)
        return a == b;
    const std::size_t n = ContentLength(*a);
    // Compares Index and content bytes only; callers pair resources by key, which already fixes
    // the kind.
    return a->Index == b->Index && n == ContentLength(*b) && std::equal(a->Data.data(), a->Data.data() + n, b->Data.data());
}

std::string Where(const Key& k)
{
    const auto [kind, index, copy] = k;
    // Level kinds read as "level 5, <kind>"; other kinds put the index in brackets. A copy above 0
    // adds its number from 1.
    std::string out = IsLevelKind(kind) ? "level " + std::to_string(index) + ", " + KindText(kind)
                                        : KindText(kind) + " (index " + std::to_string(index) + ")";
    if (copy > 0)
        out += " (resource " + std::to_string(copy + 1) + " of that kind for it)";
    return out;
}

// At most 16 bytes as spaced hex, then an ellipsis. Example: 0A FF 00 for three bytes. buf holds "
// %02X" plus its NUL.
std::string HexText(const std::uint8_t* d, std::size_t n)
{
    constexpr std::size_t kShown = 16;
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < std::min(n, kShown); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", d[i]);
        out += buf;
    }
    if (n > kShown)
        out += " …";
    return n == 0 ? "no bytes" : out;
}

// One value of a resource: `size` bytes at `offset`, and how to name and show it.
struct Field {
    int offset, size;
    std::string name;
};

// Splits a resource into the named values the merge compares one by one. A length that does not
// fit its kind's shape breaks out to a single "bytes" field, so the resource then merges as one
// value.
std::vector<Field> FieldsOf(std::uint8_t kind, std::size_t length)
{
    std::vector<Field> out;
    const int n = static_cast<int>(length);
    switch (kind) {
    case LevelLayout:
        if (n != LayoutCells)
            break;
        for (int i = 0; i < LayoutCells; ++i)
            out.push_back({i, 1, "cell " + std::to_string(i % LayoutSide) + ", " + std::to_string(i / LayoutSide)});
        return out;
    case LevelPassword:
        return {{0, n, "password"}};
    case StartingPosition:
        if (n != 3)
            break;
        return {{0, 1, "x"}, {1, 1, "y"}, {2, 1, "direction"}};
    case LevelTimes:
        if (n != 4)
            break;
        return {{0, 2, "start"}, {2, 2, "intense"}};
    case MusicSelection:
        if (n != 2)
            break;
        return {{0, 2, "music"}};
    case LevelMonsters: {
        // A monster list is one leading byte, then MonsterFieldCount bytes for each monster; any
        // other length merges whole.
        if (n < 1 || (n - 1) % MonsterFieldCount != 0)
            break;
        out.push_back({0, 1, "monster kind"});
        static constexpr std::pair<int, const char*> kFields[] = {
            {MonsterX, "x"}, {MonsterY, "y"}, {MonsterSizeShade, "size and shade"}, {MonsterSpare, "spare byte"}};
        // Adds monsters while a list of m + 1 monsters still fits in n bytes.
        for (int m = 0; MonsterListLength(m + 1) <= n; ++m)
            for (const auto& [field, name] : kFields)
                out.push_back({MonsterFieldOffset(m, field), 1, "monster " + std::to_string(m + 1) + " " + name});
        return out;
    }
    default:
        break;
    }
    return {{0, n, "bytes"}};
}

std::string ValueText(std::uint8_t kind, const Field& f, const std::uint8_t* d)
{
    if (kind == LevelLayout && f.size == 1)
        return CellValueName(d[f.offset]) + " (" + std::to_string(d[f.offset]) + ")";
    if (kind == LevelPassword) {
        std::string text = "\"";
        for (int i = 0; i < f.size; ++i)
            text.push_back(d[i] >= 0x20 && d[i] < 0x7F ? static_cast<char>(d[i]) : '?');
        return text + "\"";
    }
    if (f.size == 1)
        return std::to_string(d[f.offset]);
    // Two-byte fields are read little-endian: music as four hex digits, the others as signed
    // 16-bit, so FF FF reads -1. IpsPatch and unknown kinds fall through to hex.
    if (f.size == 2 && kind != IpsPatch && IsKnownKind(kind)) {
        char buf[16];
        const std::uint16_t w = bytes::GetLe16(d + f.offset);
        if (kind == MusicSelection)
            std::snprintf(buf, sizeof buf, "0x%04X", w);
        else
            std::snprintf(buf, sizeof buf, "%d", static_cast<std::int16_t>(w));
        return buf;
    }
    return HexText(d + f.offset, static_cast<std::size_t>(f.size));
}

// Both sides changed the resource: value by value where the three have one
// shape, else OURS whole.
Resource MergeResource(const Key& key, const Resource* base, const Resource& ours, const Resource& theirs,
                       std::vector<std::string>& conflicts)
{
    const std::size_t n = ContentLength(ours);
    // Without a base, since both sides added the resource, only the lengths of ours and theirs
    // must match.
    const bool sameShape = n == ContentLength(theirs) && (!base || ContentLength(*base) == n);
    if (!sameShape) {
        conflicts.push_back(Where(key) + ": changed on both sides to different lengths: ours "
                            + std::to_string(n) + " bytes, theirs " + std::to_string(ContentLength(theirs)) + " bytes");
        return ours;
    }
    Resource out = ours;
    // A null base makes `same` false against it, so with no base only identical values merge
    // without a conflict.
    const std::uint8_t* b = base ? base->Data.data() : nullptr;
    const std::uint8_t* o = ours.Data.data();
    const std::uint8_t* t = theirs.Data.data();
    for (const Field& f : FieldsOf(ours.Kind, n)) {
        auto same = [&f](const std::uint8_t* x, const std::uint8_t* y) {
            return x && y && std::equal(x + f.offset, x + f.offset + f.size, y + f.offset);
        };
        // Equal on both sides, or changed only in ours: ours's bytes stay. Changed only in theirs:
        // theirs's bytes are copied in. Otherwise ours stays and a conflict is recorded.
        if (same(o, t) || same(t, b))
            continue;
        if (same(o, b)) {
            std::copy(t + f.offset, t + f.offset + f.size, out.Data.data() + f.offset);
            continue;
        }
        // A whole-resource "bytes" field adds no name to the place.
        conflicts.push_back(Where(key) + (f.name == "bytes" ? "" : ", " + f.name) + ": ours "
                            + ValueText(ours.Kind, f, o) + ", theirs " + ValueText(ours.Kind, f, t));
    }
    return out;
}

// --- the description, line by line ---------------------------------------

std::vector<std::string> Lines(const std::string& text)
{
    // Splits on CRLF. Empty text gives no lines, and "a\r\n" gives "a" and an empty line, so
    // Joined rebuilds the text exactly.
    std::vector<std::string> out;
    if (text.empty())
        return out;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return out;
        at = end + 2;
    }
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\r\n" : "") + lines[i];
    return out;
}

// For each line of `a`, the line of `b` it stays as in a longest common
// subsequence, or -1.
std::vector<int> Matching(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    const std::size_t n = a.size(), m = b.size();
    // len[i][j] is the LCS length of a from i and b from j, filled from the ends. It takes
    // (n+1)(m+1) ints, which kMostLines bounds.
    std::vector<std::vector<int>> len(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            len[i][j] = a[i] == b[j] ? len[i + 1][j + 1] + 1 : std::max(len[i + 1][j], len[i][j + 1]);
    std::vector<int> out(n, -1);
    // Pairs equal lines; otherwise steps past the line whose skipping keeps the longer LCS,
    // skipping a line of a on a tie.
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (a[i] == b[j]) {
            out[i++] = static_cast<int>(j++);
        } else if (len[i + 1][j] >= len[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return out;
}

// The lines a description may have for the merge to compare them all; a
// longer one is merged as a whole.
constexpr std::size_t kMostLines = 2000;

std::string MergeDescription(const std::string& base, const std::string& ours, const std::string& theirs,
                             std::vector<std::string>& conflicts)
{
    // Fast cases: both sides agree, or only one side changed.
    if (ours == theirs || theirs == base)
        return ours;
    if (ours == base)
        return theirs;
    const std::vector<std::string> b = Lines(base), o = Lines(ours), t = Lines(theirs);
    if (std::max({b.size(), o.size(), t.size()}) > kMostLines) {
        conflicts.push_back("description: changed on both sides; ours kept");
        return ours;
    }
    const std::vector<int> bo = Matching(b, o), bt = Matching(b, t);
    std::vector<std::string> out;
    std::size_t i = 0, j = 0, k = 0;
    // Merges one gap between anchors: base [i, i1), ours [j, j1) and theirs [k, k1), by the same
    // three-way rule as fields. A conflict keeps ours and names lines of the merged output.
    auto chunk = [&](std::size_t i1, std::size_t j1, std::size_t k1) {
        const std::vector<std::string> cb(b.begin() + long(i), b.begin() + long(i1));
        const std::vector<std::string> co(o.begin() + long(j), o.begin() + long(j1));
        const std::vector<std::string> ct(t.begin() + long(k), t.begin() + long(k1));
        if (co == ct || ct == cb) {
            out.insert(out.end(), co.begin(), co.end());
        } else if (co == cb) {
            out.insert(out.end(), ct.begin(), ct.end());
        } else {
            const std::string lines = j1 - j <= 1 ? "line " + std::to_string(out.size() + 1)
                                                  : "lines " + std::to_string(out.size() + 1) + " to "
                                                        + std::to_string(out.size() + (j1 - j));
            conflicts.push_back("description, " + (co.empty() ? "after line " + std::to_string(out.size()) : lines)
                                + ": ours \"" + Joined(co).substr(0, 60) + "\", theirs \"" + Joined(ct).substr(0, 60)
                                + "\"");
            out.insert(out.end(), co.begin(), co.end());
        }
    };
    // A base line anchors only when both sides kept it, at positions past the previous anchor.
    // Each anchor flushes the gap before it, is copied once, and moves i, j and k past itself.
    for (std::size_t s = 0; s < b.size(); ++s) {
        if (bo[s] < 0 || bt[s] < 0 || static_cast<std::size_t>(bo[s]) < j || static_cast<std::size_t>(bt[s]) < k)
            continue;
        chunk(s, static_cast<std::size_t>(bo[s]), static_cast<std::size_t>(bt[s]));
        out.push_back(b[s]);
        i = s + 1;
        j = static_cast<std::size_t>(bo[s]) + 1;
        k = static_cast<std::size_t>(bt[s]) + 1;
    }
    // Flushes the gap after the last anchor, or the whole text when no line anchored.
    chunk(b.size(), o.size(), t.size());
    // Cut to the longest description a patch may hold.
    return Joined(out).substr(0, MaxDescriptionLength);
}

} // namespace

MergedPatch MergePatches(const Patch& base, const Patch& ours, const Patch& theirs)
{
    MergedPatch out;
    std::vector<std::string>& conflicts = out.conflicts;
    const std::vector<Key> bk = KeysOf(base), ok = KeysOf(ours), tk = KeysOf(theirs);
    const auto bm = ByKey(base, bk), om = ByKey(ours, ok), tm = ByKey(theirs, tk);

    out.patch.Description = MergeDescription(base.Description, ours.Description, theirs.Description, conflicts);
    // The key of each resource of the result, in its order.
    std::vector<Key> placed;
    auto take = [&](const Key& key, Resource r) {
        out.patch.AppendRaw(std::move(r));
        placed.push_back(key);
    };
    // Ours sets the order: each of its resources is kept, replaced by theirs, merged, or dropped.
    for (std::size_t i = 0; i < ok.size(); ++i) {
        const Key& key = ok[i];
        const Resource& o = ours.Resources()[i];
        const Resource* b = Lookup(bm, key);
        const Resource* t = Lookup(tm, key);
        // Missing in theirs: unchanged from base means theirs removed it, so it goes. No base
        // means ours added it. Changed in ours means it is kept, with a conflict.
        if (!t) {
            if (b && SameContent(&o, b))
                continue; // theirs took it out
            if (b)
                conflicts.push_back(Where(key) + ": changed in ours, taken out in theirs; ours kept");
            take(key, o);
        } else if (SameContent(&o, t) || SameContent(t, b)) {
            take(key, o);
        } else if (b && SameContent(&o, b)) {
            take(key, *t);
        } else {
            take(key, MergeResource(key, b, o, *t, conflicts));
        }
    }
    // What only theirs added goes in after the resource it follows in
    // theirs (and after what ours alone added there): the order of
    // resources matters where two write the same bytes, so a patch that
    // only theirs changed comes back as theirs has it, as far as the
    // pairing of resources can tell.
    std::size_t at = 0;
    for (std::size_t i = 0; i < tk.size(); ++i) {
        const Key& key = tk[i];
        // Never back: where the two orders differ, ours's stands.
        auto after = [&](const Key& k) {
            const auto it = std::find(placed.begin(), placed.end(), k);
            if (it != placed.end())
                at = std::max(at, static_cast<std::size_t>(it - placed.begin()) + 1);
        };
        // Already placed from ours: only the insertion point moves.
        if (Lookup(om, key)) {
            after(key);
            continue;
        }
        const Resource& t = theirs.Resources()[i];
        const Resource* b = Lookup(bm, key);
        // In base but absent from ours: ours removed it, and it stays out.
        if (b) {
            if (!SameContent(&t, b))
                conflicts.push_back(Where(key) + ": taken out in ours, changed in theirs; left out as in ours");
            continue;
        }
        if (out.patch.ResourceCount() >= MaxResources) {
            conflicts.push_back(Where(key) + ": added in theirs, but the merged patch already holds "
                                + std::to_string(MaxResources) + " resources; left out");
            continue;
        }
        // After the resource of its kind and level before it, whatever the
        // orders: of those the later one is what the game gets.
        if (const auto [kind, index, copy] = key; copy > 0)
            after(Key{kind, index, copy - 1});
        // Skips resources ours alone added, so theirs's addition lands after them.
        while (at < placed.size() && !Lookup(bm, placed[at]) && !Lookup(tm, placed[at]))
            ++at;
        // `placed` and the patch's resources stay in step: index `at` in `placed` is position at +
        // 1 in the patch.
        out.patch.InsertRaw(static_cast<int>(at) + 1, t);
        placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), key);
        // The next thing only theirs added goes after this one, which keeps theirs's order.
        ++at;
    }
    return out;
}

// Non-level resources simply append in patch order. Level resources are tracked per kind and level
// by the slot of the first one and by the patch that gave it.
CombinedResources CombineResources(std::span<const NamedPatch> patches)
{
    CombinedResources out;
    // For each level kind and level: where its first resource stands, and
    // which patch gave it.
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::pair<std::size_t, std::size_t>> owner;
    // Slots are optional, so a replaced resource can be cleared without shifting the slots
    // recorded in `owner`.
    std::vector<std::optional<Resource>> list;
    for (std::size_t p = 0; p < patches.size(); ++p) {
        for (const Resource& r : patches[p].patch->Resources()) {
            if (!IsLevelKind(r.Kind)) {
                list.emplace_back(r);
                continue;
            }
            const auto key = std::make_pair(r.Kind, r.Index);
            const auto it = owner.find(key);
            // The first patch for a kind and level, or further resources of the same patch, append
            // as usual.
            if (it == owner.end() || it->second.second == p) {
                if (it == owner.end())
                    owner.emplace(key, std::make_pair(list.size(), p));
                list.emplace_back(r);
                continue;
            }
            // A later patch replaces the owner's: its resource takes the owner's first slot, and
            // every other one of that kind and level from there on is cleared. Example: A has
            // level 2 passwords in slots 4 and 6; B's goes to slot 4, and slot 6 empties.
            const auto [place, earlier] = it->second;
            out.collisions.push_back("level " + std::to_string(r.Index) + ", " + KindText(r.Kind) + ": "
                                     + patches[p].name + " replaces " + patches[earlier].name);
            for (std::size_t i = place; i < list.size(); ++i)
                if (list[i] && list[i]->Kind == r.Kind && list[i]->Index == r.Index)
                    list[i].reset();
            list[place] = r;
            it->second.second = p;
        }
    }
    for (std::optional<Resource>& r : list)
        if (r)
            out.resources.push_back(std::move(*r));
    for (const NamedPatch& p : patches) {
        if (p.patch->Description.empty())
            continue;
        // Descriptions join with CRLF, skipping empty ones, then are cut to the longest allowed.
        if (!out.description.empty())
            out.description += "\r\n";
        out.description += p.patch->Description;
    }
    out.description.resize(std::min<std::size_t>(out.description.size(), MaxDescriptionLength));
    return out;
}

Result<CombinedPatch> CombinePatches(std::span<const NamedPatch> patches, const char* title)
{
    CombinedResources all = CombineResources(patches);
    // Checked on the combined list, since replacements can make it shorter than the sum of the
    // inputs.
    if (all.resources.size() > static_cast<std::size_t>(MaxResources))
        return Message(Refusal(title,
                               "The patches hold " + std::to_string(all.resources.size())
                                   + " resources together; a patch holds at most " + std::to_string(MaxResources)
                                   + ".",
                               Icon::Warning, Closing::SameLine));
    CombinedPatch out;
    for (Resource& r : all.resources)
        out.patch.AppendRaw(std::move(r));
    out.patch.Description = std::move(all.description);
    out.collisions = std::move(all.collisions);
    return out;
}

} // namespace korvane
