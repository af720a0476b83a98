// Arbitrary bytes as the text form of a patch, and as a patch file: no
// crash and no sanitizer report; whatever text reads gives a patch whose own
// text reads back to the same bytes, and whatever patch file reads comes back
// from its text byte for byte.
#include "document/patchfile.h"
#include "rom/patchtext.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const korvane::Result<korvane::Patch> fromText = korvane::PatchFromText(text, "fuzz.txt");
    if (fromText.ok()) {
        const std::vector<std::uint8_t> bytes = korvane::SerializePatch(fromText.value());
        const korvane::Result<korvane::Patch> again =
            korvane::PatchFromText(korvane::PatchToText(fromText.value()), "fuzz.txt");
        if (again.failed() || korvane::SerializePatch(again.value()) != bytes)
            std::abort();
    }

    const korvane::LoadedPatch file = korvane::ParsePatch({data, size});
    if (file.status.ok()) {
        const korvane::Result<korvane::Patch> back =
            korvane::PatchFromText(korvane::PatchToText(file.patch), "fuzz.txt");
        if (back.failed() || korvane::SerializePatch(back.value()) != korvane::SerializePatch(file.patch))
            std::abort();
    }
    return 0;
}
