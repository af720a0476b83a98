// korvane-cli release: the folder a pack is shared in.
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "render/releasefiles.h"
#include "rom/levelcheck.h"
#include "rom/romimage.h"

#include <QFileInfo>

using namespace korvane;
using namespace korvane::cli;

int korvane::cli::Release(const CommandLine& cl)
{
    // The three positionals are the patch, the ROM image and the output folder, in that order.
    if (cl.positional.size() != 3)
        return UsageError("release takes a patch, a ROM image and an output folder");
    const char* patchPath = cl.positional[0];
    const char* romPath = cl.positional[1];
    const char* outDir = cl.positional[2];
    if (auto rc = StdinTwice({patchPath, romPath}))
        return *rc;
    // The patch and the ROM may come from standard input, but the output is a folder and needs a
    // real name.
    if (std::string_view(outDir) == kStdio)
        return UsageError("the release is a folder; '-' cannot be one");
    // Only the ROM and folder names go through UsableName; the patch name does not.
    if (!UsableName(romPath, CantRelease) || !UsableName(outDir, CantRelease))
        return Failed;
    Patch patch;
    if (!Load(patchPath, patch))
        return Failed;
    std::vector<std::uint8_t> image;
    // The image is read with LongestDescribedImage as its limit; CheckRomImage then decides
    // whether it can be used.
    if (Status stop = ReadImageUpTo(romPath, image, LongestDescribedImage); stop.failed())
        return Fail(CantReadRom(romPath, stop.message()));
    if (CheckRomImage(image).failed())
        return Fail(RefusedImage(Arg(romPath), image, CantRelease));
    // Findings block the release unless --even-with-findings is given. Each finding is printed as
    // a warning before the refusal, which states their count.
    if (const std::vector<LevelFinding> findings = CheckPatch(patch, image);
        !findings.empty() && !Option(cl, "--even-with-findings")) {
        for (const LevelFinding& f : findings)
            PrintMessage(Message{FindingLine(f), "Level check", Icon::Warning});
        return Fail(Refusal(CantRelease, "The level check found " + std::to_string(findings.size())
                                             + (findings.size() == 1 ? " problem" : " problems")
                                             + " (above); --even-with-findings exports anyway."));
    }
    // A ROM read from standard input has no file name, so an empty QString goes to ReleaseFiles.
    const QString romName = std::string_view(romPath) == kStdio ? QString() : QFileInfo(Arg(romPath)).fileName();
    const Result<std::vector<ReleaseFile>> files =
        ReleaseFiles(patch, image, ReleaseName(Arg(patchPath)), romName);
    if (files.failed())
        return Fail(files.message());
    // --force is handed to WriteRelease as a plain flag.
    if (Status written = WriteRelease(files.value(), Arg(outDir), Option(cl, "--force") != nullptr);
        written.failed())
        return Fail(written.message());
    // The count is the number of files that ReleaseFiles produced.
    return Finish(Message{"Release written: " + std::to_string(files.value().size()) + " files.", title::Success,
                          Icon::Information});
}
