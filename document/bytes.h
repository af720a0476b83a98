// Reading and writing the fixed-size numbers of the formats Korvane handles:
// the patch file and the ROM keep 16- and 32-bit numbers low byte first; IPS
// records keep 16-bit sizes and 24-bit offsets high byte first. Every codec
// takes its bytes from here, so an encoding is written down once.
//
// The pointer forms read or write exactly the bytes named; bounds are the
// caller's. The Append forms grow a vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane::bytes {

inline std::uint16_t GetLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t GetLe32(const std::uint8_t* p) { return GetLe16(p) | std::uint32_t{GetLe16(p + 2)} << 16; }
inline std::uint16_t GetBe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t GetBe24(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

inline void PutLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    PutLe16(p, static_cast<std::uint16_t>(v));
    PutLe16(p + 2, static_cast<std::uint16_t>(v >> 16));
}
inline void PutBe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void PutBe24(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 16);
    PutBe16(p + 1, static_cast<std::uint16_t>(v));
}

inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    const std::size_t at = out.size();
    out.resize(at + 4);
    PutLe32(out.data() + at, v);
}
inline void AppendBe16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    const std::size_t at = out.size();
    out.resize(at + 2);
    PutBe16(out.data() + at, v);
}
inline void AppendBe24(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    const std::size_t at = out.size();
    out.resize(at + 3);
    PutBe24(out.data() + at, v);
}

} // namespace korvane::bytes
