// Arbitrary bytes as a patch file: no crash, no sanitizer report, no
// allocation beyond what the input's own length fields justify, whatever
// reads successfully writes back as exactly the bytes it was read from, and
// reading the same bytes from a device, as from a file, gives the same result.
#include "document/patchfile.h"

#include <QBuffer>
#include <cstdlib>
#include <cstring>

namespace {

bool SameSteps(const korvane::LoadedPatch& a, const korvane::LoadedPatch& b)
{
    if (a.steps.size() != b.steps.size())
        return false;
    for (std::size_t i = 0; i < a.steps.size(); ++i)
        if (a.steps[i].kind != b.steps[i].kind || a.steps[i].label != b.steps[i].label
            || a.steps[i].message != b.steps[i].message)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const korvane::LoadedPatch r = korvane::ParsePatch({data, size});

    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer device(&bytes);
    if (!device.open(QIODevice::ReadOnly))
        std::abort();
    const korvane::LoadedPatch fromDevice = korvane::LoadPatchFile(device);
    if (fromDevice.status != r.status || !(fromDevice.patch == r.patch) || !SameSteps(fromDevice, r))
        std::abort();

    if (r.status.failed()) {
        if (r.patch.ResourceCount() != 0 || !r.patch.Description.empty())
            std::abort();
        return 0;
    }
    const std::vector<std::uint8_t> again = korvane::SerializePatch(r.patch);
    if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0)
        std::abort();
    return 0;
}
