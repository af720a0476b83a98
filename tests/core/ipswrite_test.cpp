// Every IPS this program writes, read back by the tests' own reader (the one
// common patchers' way, which stops at "EOF"), and the sizes of what it
// writes held against the shortest plan a brute force finds.
#include "rom/ips.h"
#include "rom/romdiff.h"
#include "rom/rompatcher.h"
#include "support/romtest.h"

#include <gtest/gtest.h>

#include <random>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kEof = 0x454F46;

// The offsets of the records of an IPS body, walked without the program's reader.
std::vector<std::size_t> Offsets(std::span<const std::uint8_t> body)
{
    std::vector<std::size_t> out;
    for (std::size_t p = 0; p + 5 <= body.size();) {
        out.push_back(std::size_t{body[p]} << 16 | std::size_t{body[p + 1]} << 8 | body[p + 2]);
        const std::size_t size = std::size_t{body[p + 3]} << 8 | body[p + 4];
        p += size ? 5 + size : 8;
    }
    return out;
}

Bytes Grown(Bytes image, std::size_t to, std::uint8_t fill = 0)
{
    image.resize(to, fill);
    return image;
}

Bytes Applied(const Patch& p, Bytes image)
{
    ApplyPatchToImage(p, image);
    return image;
}

TEST(IpsWriters, NoRecordAtEofAroundIt)
{
    const Bytes rom = SyntheticRom();
    // Already grown past the offset, so writes there change bytes that exist.
    const Bytes longRom = Grown(rom, 0x460000, 0x11);
    for (std::size_t at = 0x454F40; at <= 0x454F50; ++at) {
        SCOPED_TRACE(at);
        struct Change {
            const char* name;
            Bytes base;
            Bytes patched;
        };
        Bytes grownOne = Grown(rom, 0x454F50 + 1);
        grownOne[at] = 0x42;
        Bytes runOver = longRom;
        std::fill_n(runOver.begin() + static_cast<std::ptrdiff_t>(at), 300, 0x22);
        Bytes runAfterOther = runOver;
        runAfterOther[at - 1] = 0x99;
        Bytes literal = longRom;
        for (std::size_t k = 0; k < 9; ++k)
            literal[at + k] = static_cast<std::uint8_t>(k * 37 + 1);
        const std::vector<Change> changes = {
            {"one byte of a grown image", rom, grownOne},
            {"a run inside", longRom, runOver},
            {"a run after another value", longRom, runAfterOther},
            {"plain bytes inside", longRom, literal},
        };
        for (const Change& c : changes) {
            SCOPED_TRACE(c.name);
            // Export IPS/BPS…, export-ips and the release.
            const Bytes file = BuildIps(c.base, c.patched);
            const auto read = ApplyIpsFile(c.base, file);
            ASSERT_TRUE(read.has_value());
            EXPECT_TRUE(*read == c.patched);
        }
        // The IPS editor's Export… of a body that holds a record there, as
        // a diff of another program or an import may give it: the file
        // reads as Patch ROM reads the body.
        const std::vector<Bytes> bodies = {
            PlainRec(static_cast<std::uint32_t>(at), {1, 2, 3}),
            RunRec(static_cast<std::uint32_t>(at), 40, 7),
            Cat({PlainRec(static_cast<std::uint32_t>(at - 1), {7}), RunRec(static_cast<std::uint32_t>(at), 40, 7)}),
            Cat({PlainRec(0x454F30, Bytes(0x16, 5)), PlainRec(static_cast<std::uint32_t>(at), Bytes(0x7000, 6))}),
            Cat({RunRec(0x454F00, 0x80, 9), RunRec(static_cast<std::uint32_t>(at), 0xFFFF, 3)}),
        };
        for (const Bytes& body : bodies) {
            const Patch asResource = MakePatch({MakeRes(IpsPatch, 0, body)});
            const auto read = ApplyIpsFile(rom, ips::FileFromBody(body));
            ASSERT_TRUE(read.has_value()) << body.size();
            EXPECT_TRUE(*read == Applied(asResource, rom)) << body.size();
        }
        // diff's IPS resources, framed one by one as the editor exports them.
        const Result<ImageDiff> d = DiffImages(rom, grownOne);
        ASSERT_TRUE(d.ok()) << d.message().text;
        Bytes chained = rom;
        for (const Resource& r : d->patch.Resources()) {
            const std::span<const std::uint8_t> body(r.Data.data(), std::size_t(r.Length));
            for (std::size_t offset : Offsets(body))
                EXPECT_NE(offset, kEof);
            ASSERT_TRUE(ApplyIpsFileTo(chained, ips::FileFromBody(body)));
        }
        EXPECT_TRUE(chained == grownOne);
    }
}

// The shortest set of records, not overlapping, that writes every changed
// byte (unchanged ones may be rewritten or left), by brute force over every
// record length. Small images only.
std::size_t ShortestPlan(const Bytes& before, const Bytes& after)
{
    const std::size_t n = after.size();
    std::vector<std::size_t> best(n + 1, SIZE_MAX);
    best[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (best[i] == SIZE_MAX)
            continue;
        if (before[i] == after[i])
            best[i + 1] = std::min(best[i + 1], best[i]);
        for (std::size_t j = i + 1; j <= n; ++j)
            best[j] = std::min(best[j], best[i] + 5 + (j - i));
        for (std::size_t j = i + 1; j <= n && after[j - 1] == after[i]; ++j)
            best[j] = std::min(best[j], best[i] + 8);
    }
    return best[n];
}

TEST(IpsWriters, RunRecordsWhereverShorterAndNearlyTheShortestMix)
{
    std::mt19937 rng(32);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const std::size_t n = 40 + rng() % 160;
        Bytes before(n), after;
        for (auto& b : before)
            b = static_cast<std::uint8_t>(rng() % 3);
        after = before;
        int changes = 0;
        for (int k = 0, count = 1 + int(rng() % 6); k < count; ++k) {
            const std::size_t at = rng() % n, len = 1 + rng() % 30;
            const bool run = rng() % 2;
            const auto v = static_cast<std::uint8_t>(rng() % 4);
            for (std::size_t q = at; q < std::min(n, at + len); ++q)
                after[q] = run ? v : static_cast<std::uint8_t>(rng() % 4);
            ++changes;
        }
        const Bytes file = BuildIps(before, after);
        const auto read = ApplyIpsFile(before, file);
        ASSERT_TRUE(read.has_value());
        ASSERT_TRUE(*read == after);
        const std::size_t shortest = ShortestPlan(before, after);
        EXPECT_LE(file.size() - 8, shortest + 5 * std::size_t(changes));
    }
}

TEST(IpsWriters, SizesOfRunsAndPaddings)
{
    const Bytes rom = SyntheticRom();
    Bytes zeros = rom;
    std::fill_n(zeros.begin() + 0x10000, 200000, 0);
    EXPECT_EQ(BuildIps(rom, zeros).size(), 40u); // four run records and the frame
    const Bytes oneRun = Applied(MakePatch({MakeRes(IpsPatch, 0, RunRec(0x20000, 0xFFFF, 0x42))}), rom);
    EXPECT_EQ(BuildIps(rom, oneRun).size(), 16u);

    // diff of an image padded with 0xFF: a few run records, up to 16 MiB.
    for (std::size_t size : {std::size_t(0x200000), std::size_t(0x900000), std::size_t(0x1000000)}) {
        SCOPED_TRACE(size);
        const Bytes padded = Grown(rom, size, 0xFF);
        const Result<ImageDiff> d = DiffImages(rom, padded);
        ASSERT_TRUE(d.ok()) << d.message().text;
        std::size_t bytes = 0;
        for (const Resource& r : d->patch.Resources())
            bytes += std::size_t(r.Length);
        EXPECT_LE(bytes, 8 * (size / 0xFFFF + 2));
        EXPECT_TRUE(Applied(d->patch, rom) == padded);
    }
    // What no patch can hold is still refused, with the reason.
    Bytes noise = Grown(rom, 0x1000000);
    std::mt19937 rng(5);
    for (std::size_t k = rom.size(); k < noise.size(); ++k)
        noise[k] = static_cast<std::uint8_t>(rng());
    const Result<ImageDiff> refused = DiffImages(rom, noise);
    ASSERT_TRUE(refused.failed());
    EXPECT_NE(refused.message().text.find("more than 255 resources"), std::string::npos) << refused.message().text;
}

} // namespace
