// BPS patches (format version 1), the format the retro scene's sites prefer:
// unlike IPS, a BPS file carries the CRC32 of the image it expects, so a
// standard patcher refuses to apply it to any other ROM.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvane {

// A standard BPS file that turns `source` into `target`: "BPS1", the two
// sizes, empty metadata, the actions, then the CRC32 of source, target and
// of the patch itself, little-endian. Unchanged stretches become source
// reads, changed ones target reads, and long runs of one byte a target copy
// of the byte just written, so a filled area costs a few bytes.
std::vector<std::uint8_t> BuildBps(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target);

// The CRC32 that BPS (and zip, and PNG) use.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

} // namespace korvane
