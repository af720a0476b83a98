// korvane-cli render-pack: every level of a pack on one PNG sheet.
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "render/levelpicture.h"
#include "render/packsheet.h"

#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::cli;

namespace {
constexpr const char* kPackTitle = "Can't render pack";
} // namespace

int korvane::cli::RenderPack(const CommandLine& cl)
{
    // With three positionals the ROM is the middle one; the output is always last.
    const std::size_t count = cl.positional.size();
    if (count != 2 && count != 3)
        return UsageError("render-pack takes a patch, an optional ROM image and an output name");
    const char* patchPath = cl.positional[0];
    const char* romPath = count == 3 ? cl.positional[1] : nullptr;
    const char* outPath = cl.positional[count - 1];
    const bool compare = Option(cl, "--compare") != nullptr;
    if (compare && !romPath)
        return UsageError("--compare needs the game's ROM image to compare with");
    // The double "-" check runs only when a ROM is given, because with no ROM there is a single
    // input.
    if (romPath)
        if (auto rc = StdinTwice({patchPath, romPath}))
            return *rc;
    Status stop = romPath ? OutputOverInput(outPath, {{patchPath, "patch"}, {romPath, "ROM"}}, kPackTitle, "picture")
                          : OutputOverInput(outPath, {{patchPath, "patch"}}, kPackTitle, "picture");
    if (stop.failed())
        return Fail(stop.message());
    Patch patch;
    if (!Load(patchPath, patch))
        return Failed;
    std::vector<std::uint8_t> image;
    // Without a ROM the image stays empty when PackLevels receives it.
    if (romPath)
        if (Status read = ReadRom(romPath, image); read.failed())
            return Fail(CantReadRom(romPath, read.message()));
    // --patch-levels and --compare pass straight to PackLevels as flags.
    const PackSheet sheet = RenderPackSheet(PackLevels(patch, image, Option(cl, "--patch-levels") != nullptr, compare));
    const auto png = EncodePng(sheet);
    if (!png)
        return Fail(Message{"The picture could not be made.", kPackTitle, Icon::Error});
    // The PNG is written only after encoding succeeds, so a failed encoding leaves the output
    // untouched.
    if (Status failure = WriteOutput(outPath, *png, "The picture could not be written.", kPackTitle); failure.failed())
        return Fail(failure.message());
    return Done;
}
