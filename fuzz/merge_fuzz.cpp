// The three-way merge of two patches made from one base by edits the input
// describes: the merge never crashes, its result is always a patch the
// reader takes back as it is, and a side that changed nothing gives way to
// the other whole, as it would be saved, with no conflict. So does a change
// both sides made alike.
//
// The input is a list of 4-byte edits (what, which resource, where, value);
// the high bit of `what` says whose edit it is. Random bytes seldom read as
// three patch files, so the patches are made from a base rather than read.
#include "document/level.h"
#include "document/patchfile.h"
#include "rom/patchmerge.h"
#include "support/romtest.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

using namespace korvane;

namespace {

Patch Base()
{
    Patch p = romtest::OneOfEveryKind();
    // Two of a kind and Index, which pair with each other by their order.
    p.AppendRaw(romtest::MakeRes(LevelLayout, 3, std::vector<std::uint8_t>(LayoutCells, FloorCell)));
    p.AppendRaw(romtest::MakeRes(LevelLayout, 3, std::vector<std::uint8_t>(LayoutCells, WallCell)));
    p.Res(1).Index = 3;
    p.Description = "first line\r\nsecond line\r\nthird line";
    return p;
}

void Edit(Patch& p, const std::uint8_t* op)
{
    const int count = p.ResourceCount();
    const int n = count ? 1 + op[1] % count : 0;
    const int what = op[0] & 0x7F;
    if (what < 60) { // most edits change a byte, as the editors do
        if (n && p.Res(n).Length > 0)
            p.Res(n).set(op[2] % p.Res(n).Length, op[3]);
    } else if (what < 70) {
        if (n)
            p.RemoveResource(n);
    } else if (what < 85) {
        if (n && count < MaxResources) {
            Resource r = p.Res(n);
            r.Index = static_cast<std::uint8_t>(op[2] % (LevelCount + 2));
            p.InsertRaw(1 + op[3] % (count + 1), std::move(r));
        }
    } else if (what < 95) {
        if (n)
            p.Res(n).SetLength(op[2] | (op[3] & 0x03) << 8);
    } else if (what < 110) {
        if (n)
            p.Res(n).Index = static_cast<std::uint8_t>(op[2] % (LevelCount + 2));
    } else {
        // A line of the description changed, added or dropped.
        std::string& d = p.Description;
        const std::size_t at = d.empty() ? 0 : op[2] % d.size();
        if (op[3] % 3 == 0)
            d.erase(at, std::min<std::size_t>(d.size() - at, 1 + op[3] % 12));
        else if (d.size() + 8 <= MaxDescriptionLength)
            d.insert(at, op[3] % 3 == 1 ? std::string("\r\nnew ") : std::string(1, char('a' + op[3] % 26)));
    }
}

// The same description and resources as saved, each kind and Index's
// resources in the same order. How resources of different kinds or levels
// lie among each other is not compared: when two of one kind and level hold
// the same bytes, which one a side removed cannot be told, and the merge
// leaves the rest where ours has it.
bool SameByKey(const Patch& a, const Patch& b)
{
    auto byKey = [](const Patch& p) {
        std::vector<std::tuple<std::uint8_t, std::uint8_t, std::int16_t, std::vector<std::uint8_t>>> out;
        for (const Resource& r : p.Resources())
            out.emplace_back(r.Kind, r.Index, r.Length,
                             std::vector<std::uint8_t>(r.Data.begin(), r.Data.begin() + ContentLength(r)));
        std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
            return std::tie(std::get<0>(x), std::get<1>(x)) < std::tie(std::get<0>(y), std::get<1>(y));
        });
        return out;
    };
    return a.Description == b.Description && byKey(a) == byKey(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Patch base = Base();
    Patch ours = base, theirs = base;
    for (std::size_t k = 0; k + 4 <= size && k < 4 * 64; k += 4)
        Edit(data[k] & 0x80 ? theirs : ours, data + k);

    const MergedPatch merged = MergePatches(base, ours, theirs);
    const std::vector<std::uint8_t> file = SerializePatch(merged.patch);
    const LoadedPatch back = ParsePatch(file);
    if (back.status.failed() || SerializePatch(back.patch) != file)
        std::abort();

    using Three = std::tuple<const Patch*, const Patch*, const Patch*>;
    for (const auto& [left, right, want] : {Three{&ours, &base, &ours}, Three{&base, &theirs, &theirs},
                                            Three{&ours, &ours, &ours}}) {
        const MergedPatch one = MergePatches(base, *left, *right);
        if (!one.conflicts.empty() || !SameByKey(one.patch, *want))
            std::abort();
    }
    return 0;
}
