/*
 * Implements Resource's bounds-checked byte access and Patch's table of resources. Resource
 * numbers are 1-based and Res maps them to vector positions. Most Patch methods look up the
 * resource with Res, then work through Resource::at, set or SetLength, or through the store
 * functions, so a patch and a single resource being edited follow one set of rules. Reads outside
 * Data give 0, writes there are dropped, and SetLength keeps Data at max(Length, 1) bytes.
 */
#include "document/patch.h"

#include "document/bytes.h"
#include "document/resourceops.h"

#include <algorithm>

namespace korvane {

std::size_t ContentLength(const Resource& r)
{
    // A negative Length counts as 0 and Data's size caps the rest: Length 10 with 4 bytes of Data
    // gives 4.
    return std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(r.Length, 0)), r.Data.size());
}

std::uint8_t Resource::at(int offset) const
{
    if (offset < 0 || static_cast<std::size_t>(offset) >= Data.size())
        return 0;
    return Data[static_cast<std::size_t>(offset)];
}

void Resource::set(int offset, std::uint8_t v)
{
    if (offset < 0 || static_cast<std::size_t>(offset) >= Data.size())
        return;
    Data[static_cast<std::size_t>(offset)] = v;
}

void Patch::Clear()
{
    Description.clear();
    resources_.clear();
}

int Patch::AddResource(std::uint8_t kind)
{
    resources_.emplace_back();
    const int n = ResourceCount();
    Resource& r = Res(n);
    r.Kind = kind;
    // A new resource starts at Index 0, and no level is set here.
    r.Index = 0;
    const std::vector<std::uint8_t> data = DefaultData(kind);
    r.SetLength(static_cast<int>(data.size()));
    std::copy(data.begin(), data.end(), r.Data.begin());
    return n;
}

int Patch::AppendRaw(Resource r)
{
    // Data is then resized to max(Length, 1) bytes, zero-padding short data and cutting extra, so
    // the Data rule holds for whatever a file gives.
    if (r.Length < 0)
        r.Length = 0;
    r.Data.resize(static_cast<std::size_t>(std::max<int>(r.Length, 1)), 0);
    resources_.push_back(std::move(r));
    return ResourceCount();
}

void Patch::InsertRaw(int n, Resource r)
{
    // n is clamped, so 0 inserts first and any number past the end appends.
    n = std::clamp(n, 1, ResourceCount() + 1);
    resources_.insert(resources_.begin() + (n - 1), std::move(r));
}

void Patch::RemoveResource(int n)
{
    // Numbers outside 1..ResourceCount are ignored.
    if (n < 1 || n > ResourceCount())
        return;
    resources_.erase(resources_.begin() + (n - 1));
}

std::string Patch::ResourceLabel(int n) const
{
    const Resource& r = Res(n);
    return KindText(r.Kind) + " #" + std::to_string(r.Index);
}

void Resource::SetLength(int len)
{
    // The clamp keeps the value inside int16_t Length, and Data keeps one byte even at length 0.
    len = std::clamp(len, 0, MaxResourceLength);
    Length = static_cast<std::int16_t>(len);
    Data.resize(static_cast<std::size_t>(std::max(len, 1)), 0);
}

void Patch::SetResourceLength(int n, int len) { Res(n).SetLength(len); }

void Patch::EnsureResourceLength(int n, int len)
{
    // Only ever grows a resource; a longer one keeps its length.
    if (Res(n).Length < len)
        SetResourceLength(n, len);
}

// The editors' stores, one rule for a patch and for a resource being edited.
void Patch::StorePassword(int n, std::string_view ansiText) { korvane::StorePassword(Res(n), ansiText); }

void Patch::StoreStartingPosition(int n, std::uint8_t x, std::uint8_t y, std::uint8_t direction)
{
    korvane::StoreStartingPosition(Res(n), x, y, direction);
}

void Patch::StoreLevelTimes(int n, std::int16_t start, std::int16_t intense)
{
    korvane::StoreLevelTimes(Res(n), start, intense);
}

void Patch::StoreMusic(int n, std::int16_t value) { korvane::StoreMusic(Res(n), value); }

void Patch::PutWordLE(int n, int offset, std::int16_t value)
{
    std::uint8_t b[2];
    // Each byte goes through set, so a word running past Data is partly or wholly dropped.
    bytes::PutLe16(b, static_cast<std::uint16_t>(value));
    Resource& r = Res(n);
    r.set(offset, b[0]);
    r.set(offset + 1, b[1]);
}

std::int16_t Patch::GetWordLE(int n, int offset) const
{
    const Resource& r = Res(n);
    // Bytes past Data read as 0 through at.
    const std::uint8_t b[2] = {r.at(offset), r.at(offset + 1)};
    return static_cast<std::int16_t>(bytes::GetLe16(b));
}

std::uint16_t Patch::GetWordBE(int n, int offset) const
{
    const Resource& r = Res(n);
    const std::uint8_t b[2] = {r.at(offset), r.at(offset + 1)};
    return bytes::GetBe16(b);
}

std::uint8_t Patch::GetMonsterField(int n, int m, int field) const
{
    // Uses the same offset rule as ReadMonster, and a field past Data reads as 0.
    return Res(n).at(MonsterFieldOffset(m, field));
}

} // namespace korvane
