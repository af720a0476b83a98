// Arbitrary bytes as a patch file: no crash, no sanitizer report, no
// allocation beyond what the input's own length fields justify, and whatever
// reads successfully writes back as exactly the bytes it was read from.
#include "document/patchfile.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const korvane::LoadResult r = korvane::ParsePatch({data, size});
    if (!r.ok) {
        if (r.patch.ResourceCount() != 0 || !r.patch.Description.empty())
            std::abort();
        return 0;
    }
    const std::vector<std::uint8_t> again = korvane::SerializePatch(r.patch);
    if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0)
        std::abort();
    return 0;
}
