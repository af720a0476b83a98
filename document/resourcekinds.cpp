#include "document/resourcekinds.h"

namespace korvane {

// Kind(k) indexes the table by kind number, and DefaultData repeats a
// pattern that is never empty when there is data to fill.
static_assert([] {
    for (int i = 0; i < KindCount; ++i)
        if (ResourceKinds[std::size_t(i)].kind != i
            || (ResourceKinds[std::size_t(i)].defaultLength > 0 && ResourceKinds[std::size_t(i)].defaultPattern.empty()))
            return false;
    return true;
}());

std::string KindText(std::uint8_t kind)
{
    if (!IsKnownKind(kind))
        return "unknown resource (kind " + std::to_string(kind) + ")";
    return std::string(Kind(kind).text);
}

std::vector<std::uint8_t> DefaultData(std::uint8_t kind)
{
    if (!IsKnownKind(kind))
        return {};
    const KindInfo& k = Kind(kind);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(k.defaultLength));
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(k.defaultPattern[i % k.defaultPattern.size()]);
    return data;
}

} // namespace korvane
