/*
 * Tests BuildBps by decoding its output with ApplyBps, a separate decoder that makes every check a
 * standard patcher makes, and comparing the result with the intended target. A table of edits
 * covers changes, growth, shrinking and moved blocks, and also bounds how large each patch may be.
 * Further tests show that a patch refuses any other source and any damage to itself, that Crc32
 * agrees with ReferenceCrc32, and that ExportPatchForRom gives a BPS file that rebuilds exactly
 * the image PatchImage makes.
 */
#include "rom/bps.h"
#include "rom/romcopy.h"
#include "rom/rompatcher.h"
#include "support/romtest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// What a successful decode yields: the rebuilt target, the three CRCs read from the footer, and
// how many commands were decoded.
struct Decoded {
    Bytes target;
    std::uint32_t sourceCrc, targetCrc, patchCrc;
    std::size_t actions = 0;
};

// A small BPS patcher as the format describes it, with every check a
// standard patcher makes: sizes, source CRC, target CRC and patch CRC.
// Nothing on any fault.
std::optional<Decoded> ApplyBps(std::span<const std::uint8_t> source, std::span<const std::uint8_t> patch)
{
    // A patch needs the four-byte "BPS1" header and a 12-byte footer holding three little-endian
    // CRC32s, so anything shorter than 16 bytes is refused before any field is read.
    if (patch.size() < 4 + 12 || patch[0] != 'B' || patch[1] != 'P' || patch[2] != 'S' || patch[3] != '1')
        return std::nullopt;
    // Numbers and commands are read only up to here; the footer's CRCs are read separately with
    // le32.
    const std::size_t footer = patch.size() - 12;
    std::size_t p = 4;
    bool bad = false;
    // BPS variable-length number: each byte adds its low 7 bits times shift, and a set high bit
    // ends the number. After a byte without it, shift grows by 128 and is also added, so every
    // value has exactly one encoding. Example: bytes 0x00 0x80 give 0, then shift 128 and data
    // 128, then 0 more, so 128.
    auto number = [&]() -> std::uint64_t {
        std::uint64_t data = 0, shift = 1;
        for (;;) {
            // Running into the footer, or a shift beyond 2^56 that would overflow, sets bad and
            // returns 0. Every caller must test bad before using the value.
            if (p >= footer || shift > (1ull << 56)) {
                bad = true;
                return 0;
            }
            const std::uint8_t x = patch[p++];
            data += (x & 0x7F) * shift;
            if (x & 0x80)
                return data;
            shift <<= 7;
            data += shift;
        }
    };
    auto le32 = [&](std::size_t at) {
        return std::uint32_t{patch[at]} | std::uint32_t{patch[at + 1]} << 8 | std::uint32_t{patch[at + 2]} << 16
               | std::uint32_t{patch[at + 3]} << 24;
    };
    // The header's three numbers come in this order: source size, target size, metadata length.
    // Each declarator is evaluated in turn, so the reads happen in that order.
    const std::uint64_t sourceSize = number(), targetSize = number(), metadata = number();
    // The source must have exactly the declared size, and the metadata must fit before the footer.
    // It is skipped unread.
    if (bad || sourceSize != source.size() || metadata > footer - p)
        return std::nullopt;
    p += metadata;
    Decoded d;
    d.sourceCrc = le32(footer);
    d.targetCrc = le32(footer + 4);
    d.patchCrc = le32(footer + 8);
    // The patch CRC covers every byte except its own four, footer + 8 of them. The source CRC is
    // checked before decoding, so a wrong source fails even where the commands never read it.
    if (d.patchCrc != ReferenceCrc32(patch.first(footer + 8)) || d.sourceCrc != ReferenceCrc32(source))
        return std::nullopt;

    Bytes& t = d.target;
    t.reserve(targetSize);
    // Both copy offsets persist across commands; each copy command moves its own offset by a
    // signed delta before copying.
    std::int64_t sourceRel = 0, targetRel = 0;
    while (p < footer) {
        const std::uint64_t head = number();
        if (bad)
            return std::nullopt;
        // The low two bits select the action, and the rest is the length minus one. Example: head
        // 13 is action 1 (target read) of length 4.
        const std::uint64_t action = head & 3, length = (head >> 2) + 1;
        if (t.size() + length > targetSize)
            return std::nullopt;
        ++d.actions;
        // A source read copies the source bytes at the same offsets the output has reached, since
        // t.size() grows with each push.
        if (action == 0) { // source read
            if (t.size() + length > source.size())
                return std::nullopt;
            for (std::uint64_t k = 0; k < length; ++k)
                t.push_back(source[t.size()]);
        } else if (action == 1) { // target read
            if (length > footer - p)
                return std::nullopt;
            t.insert(t.end(), patch.begin() + static_cast<std::ptrdiff_t>(p),
                     patch.begin() + static_cast<std::ptrdiff_t>(p + length));
            p += length;
        } else {
            // The delta's low bit is its sign and the rest its size: raw 5 moves the offset by -2.
            const std::uint64_t raw = number();
            if (bad)
                return std::nullopt;
            const std::int64_t delta = (raw & 1 ? -1 : 1) * static_cast<std::int64_t>(raw >> 1);
            if (action == 2) { // source copy
                sourceRel += delta;
                if (sourceRel < 0 || static_cast<std::uint64_t>(sourceRel) + length > source.size())
                    return std::nullopt;
                for (std::uint64_t k = 0; k < length; ++k)
                    t.push_back(source[static_cast<std::size_t>(sourceRel++)]);
            } else { // target copy, reading what this patch wrote already
                targetRel += delta;
                // A target copy is checked byte by byte because it may read bytes it has just
                // written. With targetRel at the last byte and length 10, it repeats that byte ten
                // times.
                for (std::uint64_t k = 0; k < length; ++k) {
                    if (targetRel < 0 || static_cast<std::size_t>(targetRel) >= t.size())
                        return std::nullopt;
                    t.push_back(t[static_cast<std::size_t>(targetRel++)]);
                }
            }
        }
    }
    // The output must reach exactly the declared size and match the target CRC.
    if (t.size() != targetSize || d.targetCrc != ReferenceCrc32(t))
        return std::nullopt;
    return d;
}

// Deterministic bytes with few repeats, so any match a patch builder finds in the source is in the
// right place.
Bytes Pattern(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 13 + (i >> 5));
    return b;
}

} // namespace

TEST(Bps, RoundTripsEveryKindOfChange)
{
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        // An upper bound on the BPS size, showing that runs, gaps and moved blocks are encoded
        // cheaply rather than byte by byte.
        std::size_t maxPatch; // bytes, to see runs and gaps are cheap
    };
    const std::vector<Case> cases = {
        {"nothing", [](Bytes&) {}, 40},
        {"first byte", [](Bytes& t) { t[0] ^= 0xFF; }, 40},
        {"last byte", [](Bytes& t) { t.back() ^= 0xFF; }, 40},
        {"gap of one joined", [](Bytes& t) { t[100] ^= 1, t[102] ^= 1; }, 44},
        {"gap of three apart", [](Bytes& t) { t[100] ^= 1, t[104] ^= 1; }, 48},
        {"long run as a copy", [](Bytes& t) { std::fill(t.begin() + 1000, t.begin() + 66535, 0xAB); }, 48},
        {"run at the very start", [](Bytes& t) { std::fill(t.begin(), t.begin() + 500, 0x00); }, 48},
        {"runs between literals",
         [](Bytes& t) {
             for (std::size_t i = 5000; i < 9000; i += 400)
                 std::fill(t.begin() + static_cast<std::ptrdiff_t>(i), t.begin() + static_cast<std::ptrdiff_t>(i + 300),
                           static_cast<std::uint8_t>(i));
         },
         4000},
        {"grows", [](Bytes& t) { t.resize(t.size() + 3000, 0x5A); }, 60},
        {"grows with varied bytes", [](Bytes& t) { for (int k = 0; k < 50; ++k) t.push_back(static_cast<std::uint8_t>(k)); }, 120},
        {"shrinks", [](Bytes& t) { t.resize(t.size() - 10); }, 40},
        {"every byte", [](Bytes& t) { for (auto& b : t) b ^= 0x55; }, 0x20000 + 80},
        // Moved bytes are a source copy from wherever they start, aligned or not.
        {"block moved from elsewhere",
         [](Bytes& t) { std::copy_n(Pattern(0x20000).begin() + 7777, 4000, t.begin() + 60001); }, 44},
        {"several short blocks moved",
         [](Bytes& t) {
             const Bytes s = Pattern(0x20000);
             for (std::size_t k = 0; k < 8; ++k)
                 std::copy_n(s.begin() + static_cast<std::ptrdiff_t>(1001 + 333 * k), 40,
                             t.begin() + static_cast<std::ptrdiff_t>(90001 + 97 * k));
         },
         83}, // 84 when a copy met past its start is not stretched back
    };
    // A 128 KiB source; each case edits its own copy of it.
    const Bytes source = Pattern(0x20000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes target = source;
        c.change(target);
        const Bytes bps = BuildBps(source, target);
        const auto decoded = ApplyBps(source, bps);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->target, target);
        EXPECT_EQ(decoded->sourceCrc, ReferenceCrc32(source));
        EXPECT_EQ(decoded->targetCrc, ReferenceCrc32(target));
        EXPECT_LE(bps.size(), c.maxPatch);
    }
}

// A source differing in a single byte the patch never reads is still refused through the source
// CRC.
TEST(Bps, RefusedByAnyOtherSource)
{
    const Bytes source = Pattern(4096);
    Bytes target = source;
    target[17] = 0;
    const Bytes bps = BuildBps(source, target);
    ASSERT_TRUE(ApplyBps(source, bps).has_value());
    Bytes other = source;
    other[3000] ^= 1; // a byte the patch never reads
    EXPECT_FALSE(ApplyBps(other, bps).has_value());
    Bytes damaged = bps;
    // Flipping one bit inside the patch fails ApplyBps, through whichever of its checks it trips
    // first, at the latest the patch CRC.
    damaged[6] ^= 1;
    EXPECT_FALSE(ApplyBps(source, damaged).has_value());
}

TEST(Bps, CrcMatchesTheReference)
{
    const Bytes data = Pattern(100000);
    EXPECT_EQ(Crc32(data), ReferenceCrc32(data));
    // The CRC of no bytes is 0.
    EXPECT_EQ(Crc32({}), 0u);
    const Bytes check{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32(check), 0xCBF43926u); // the standard check value
}

TEST(Bps, ExportReproducesThePatchedImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString rom = dir.filePath("game.vb");
    const Bytes clean = SyntheticRom();
    WriteFile(rom, clean);

    Patch patch;
    const int layout = patch.AddResource(LevelLayout);
    patch.Res(layout).Index = 3;
    patch.Res(layout).set(10, 4);
    const int monsters = patch.AddResource(LevelMonsters);
    patch.SetResourceLength(monsters, 9);
    patch.Res(monsters).set(3, 5);
    // A record past the end of the image grows it, as Patch ROM does.
    patch.AppendRaw(MakeRes(IpsPatch, 0, Cat({RunRec(0x80000, 70, 0xEE), PlainRec(0x100000, {1, 2, 3})})));

    Bytes expected = clean;
    // The bytes Patch ROM would produce, built in memory, are the reference for the export.
    ASSERT_TRUE(PatchImage(patch, expected).ok());

    const QString out = dir.filePath("level.bps");
    const Result<Message> outcome = ExportPatchForRom(patch, rom, out, PatchFormat::Bps);
    ASSERT_TRUE(outcome.ok()) << MessageToShow(outcome).text;
    EXPECT_EQ(MessageToShow(outcome).text, "BPS file written.");
    const auto decoded = ApplyBps(clean, ReadFile(out));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->target, expected);
    // Exporting reads the ROM file but leaves it unchanged.
    EXPECT_EQ(ReadFile(rom), clean);
}
