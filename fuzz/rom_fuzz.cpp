// Arbitrary bytes loaded as a patch and written into a ROM image.
//
// Under the sanitizers this finds reads or writes outside the image or the
// resource data; the checks below find a refusal that changed the image, an
// accepted patch whose result, written back through the same page-by-page
// path as a file on disk, is not what applying it gives, a second application
// that changes more, and an exported IPS file that does not rebuild the result.
//
// Every buffer of 1 MiB is kept from one input to the next: the sanitizer
// gives each fresh one new pages, and faulting those in cost more than all
// the checks together (about 230 inputs a second before).
#include "document/patchfile.h"
#include "rom/ips.h"
#include "rom/rompatcher.h"
#include "support/romtest.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace korvane;

namespace {

using Bytes = std::vector<std::uint8_t>;
using romtest::CopyInto;

bool Equal(const QByteArray& a, const Bytes& b)
{
    return static_cast<std::size_t>(a.size()) == b.size() && std::memcmp(a.constData(), b.data(), b.size()) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Bytes rom = romtest::SyntheticRom();
    static const Bytes notOurs = [] {
        Bytes img = romtest::SyntheticRom();
        img[RomIdOffset] = '3';
        return img;
    }();
    static Bytes applied, rebuilt;
    static QByteArray file;

    LoadedPatch loaded = ParsePatch({data, size});
    if (loaded.status.failed())
        return 0;
    const Patch& patch = loaded.patch;

    // Applying never strays outside the image, even for a patch the command refuses.
    CopyInto(applied, rom);
    ApplyPatchToImage(patch, applied);

    // The command on a buffer, as on a file: read, check, pages written back.
    const Bytes& original = size % 17 == 0 ? notOurs : rom;
    file.resize(static_cast<qsizetype>(original.size()));
    std::memcpy(file.data(), original.data(), original.size());
    const Result<Message> outcome = [&] {
        QBuffer device(&file);
        if (!device.open(QIODevice::ReadWrite))
            std::abort();
        return PatchRomFile(patch, device);
    }();
    if (outcome.failed()) {
        if (outcome.kind() == FailureKind::PartlyWritten || !Equal(file, original))
            std::abort(); // a refusal changed the image
        return 0;
    }
    if (!Equal(file, applied))
        std::abort();

    CopyInto(rebuilt, rom);
    if (!romtest::ApplyIpsFileTo(rebuilt, BuildIps(rom, applied)) || rebuilt != applied)
        std::abort();

    // Applied twice, the same writes land again: nothing more changes. The
    // buffer still holds the first result to compare with.
    ApplyPatchToImage(patch, applied);
    if (!Equal(file, applied))
        std::abort();
    return 0;
}
