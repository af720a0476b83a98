#include "rom/changedranges.h"

#include <algorithm>
#include <cstring>

namespace korvane {

std::vector<ByteRange> ChangedRanges(std::span<const std::uint8_t> original, std::span<const std::uint8_t> changed,
                                     std::size_t joinGap)
{
    // Whole 4 KiB pages are compared first: a small patch leaves most pages
    // unchanged, and each of those then costs one comparison instead of 64.
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kBlock = 64;
    std::vector<ByteRange> out;
    auto add = [&](std::size_t b, std::size_t e) {
        if (!out.empty() && b - out.back().end <= joinGap)
            out.back().end = e;
        else
            out.push_back({b, e});
    };
    const std::size_t n = std::min(original.size(), changed.size());
    const std::uint8_t* o = original.data();
    const std::uint8_t* p = changed.data();
    for (std::size_t i = 0; i < n; i += kBlock) {
        if (i % kPage == 0 && n - i >= kPage && std::memcmp(o + i, p + i, kPage) == 0) {
            i += kPage - kBlock;
            continue;
        }
        const std::size_t len = std::min(kBlock, n - i);
        if (std::memcmp(o + i, p + i, len) == 0)
            continue;
        if (joinGap >= kBlock) {
            // Every gap inside the block would be joined anyway.
            std::size_t first = i, last = i + len - 1;
            while (o[first] == p[first])
                ++first;
            while (o[last] == p[last])
                --last;
            add(first, last + 1);
            continue;
        }
        // Each stretch of differing bytes on its own, so that the join gap
        // holds inside a block as it does across blocks.
        for (std::size_t k = i; k < i + len;) {
            if (o[k] == p[k]) {
                ++k;
                continue;
            }
            std::size_t e = k + 1;
            while (e < i + len && o[e] != p[e])
                ++e;
            add(k, e);
            k = e;
        }
    }
    if (changed.size() > n)
        add(n, changed.size());
    return out;
}

} // namespace korvane
