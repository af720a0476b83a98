// Where two byte images differ, for every writer that sends only the
// difference: Patch ROM writing back into the file, the IPS export and the
// IPS resources of a diff.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvane {

struct ByteRange {
    std::size_t begin = 0, end = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The stretches in which `changed` differs from `original`, in order, and
// everything of `changed` past the end of `original` as the last one.
// Stretches at most `joinGap` bytes apart are joined into one (the bytes
// between them are then part of it, unchanged).
std::vector<ByteRange> ChangedRanges(std::span<const std::uint8_t> original, std::span<const std::uint8_t> changed,
                                     std::size_t joinGap);

} // namespace korvane
