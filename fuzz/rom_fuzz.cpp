// Arbitrary bytes loaded as a patch and written into an in-memory ROM image.
//
// Under the sanitizers this finds reads or writes outside the image or the
// resource data; the checks below find a refusal that changed the image, an
// accepted patch whose result is not what applying it gives, and an exported
// IPS file that does not rebuild that result.
#include "document/patchfile.h"
#include "rom/rompatcher.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace korvane;

namespace {

std::vector<std::uint8_t> SyntheticRom()
{
    std::vector<std::uint8_t> img(RomSize);
    for (std::size_t i = 0; i < img.size(); ++i)
        img[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    std::copy(RomId, RomId + 6, img.begin() + RomIdOffset);
    return img;
}

// The IPS reading of common patchers: records until "EOF" where an offset would be.
bool ApplyIps(std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& ips)
{
    if (ips.size() < 8)
        return false;
    std::size_t p = 5;
    for (;;) {
        if (ips.size() - p < 3)
            return false;
        if (ips[p] == 'E' && ips[p + 1] == 'O' && ips[p + 2] == 'F')
            return p + 3 == ips.size();
        if (ips.size() - p < 5)
            return false;
        const std::size_t offset = std::size_t{ips[p]} << 16 | std::size_t{ips[p + 1]} << 8 | ips[p + 2];
        const std::size_t size = std::size_t{ips[p + 3]} << 8 | ips[p + 4];
        p += 5;
        if (size == 0 || ips.size() - p < size)
            return false; // the exporter writes plain records only
        if (image.size() < offset + size)
            image.resize(offset + size, 0);
        std::copy(ips.begin() + static_cast<std::ptrdiff_t>(p), ips.begin() + static_cast<std::ptrdiff_t>(p + size),
                  image.begin() + static_cast<std::ptrdiff_t>(offset));
        p += size;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<std::uint8_t> rom = SyntheticRom();
    static std::vector<std::uint8_t> notOurs = [] {
        auto img = SyntheticRom();
        img[RomIdOffset] = '3';
        return img;
    }();

    LoadResult loaded = ParsePatch({data, size});
    if (!loaded.ok)
        return 0;
    const Patch& patch = loaded.patch;

    // Applying never strays outside the image, even for a patch the command refuses.
    std::vector<std::uint8_t> applied = rom;
    ApplyPatchToImage(patch, applied);

    std::vector<std::uint8_t> image = (size % 17 == 0) ? notOurs : rom;
    const std::vector<std::uint8_t> before = image;
    const PatchOutcome outcome = PatchImage(patch, image);
    if (!outcome.ok) {
        if (image != before)
            std::abort(); // a refusal changed the image
        return 0;
    }
    if (image != applied)
        std::abort();

    // Applied twice, the same writes land again: nothing more changes.
    std::vector<std::uint8_t> twice = image;
    ApplyPatchToImage(patch, twice);
    if (twice != image)
        std::abort();

    std::vector<std::uint8_t> rebuilt = rom;
    if (!ApplyIps(rebuilt, BuildIps(rom, image)) || rebuilt != image)
        std::abort();
    return 0;
}
