// korvane-cli extract and diff: patches made from ROM images.
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "document/patchfile.h"
#include "document/savefile.h"
#include "rom/levelreader.h"
#include "rom/romdiff.h"

#include <QFile>
#include <QString>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace korvane;
using korvane::cli::Fail;

namespace {

// The patch as the whole output: "-" is standard output.
Status SavePatchTo(const Patch& patch, const char* out)
{
    if (out != cli::kStdio)
        return SavePatchFile(patch, cli::Arg(out));
    QFile file;
    if (!file.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Message{"Standard output could not be written.\r\n" + file.errorString().toStdString(),
                       title::CantSaveFile, Icon::Error};
    return SavePatchFile(patch, file);
}

std::optional<int> LevelNumber(std::string_view text)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < 0 || v >= LevelCount)
        return std::nullopt;
    return v;
}

} // namespace

// extract ROM.vb OUT.orl LEVEL [LEVEL...]
int korvane::cli::Extract(const CommandLine& cl)
{
    constexpr const char* kTitle = title::CantExtract;
    constexpr int kMaxLevels = MaxResources / int(LevelKinds.size());
    std::vector<int> levels;
    for (std::size_t a = 2; a < cl.positional.size(); ++a) {
        const char* arg = cl.positional[a];
        const auto level = LevelNumber(arg);
        if (!level)
            return cli::UsageError(std::string("'") + arg + "' is not a level number: the game's levels are numbered 0 to "
                                   + std::to_string(LevelCount - 1));
        levels.push_back(*level);
    }
    if (int(levels.size()) > kMaxLevels)
        return Fail(Refusal(kTitle,
                            "A patch holds at most " + std::to_string(MaxResources) + " resources, so at most "
                                + std::to_string(kMaxLevels) + " levels; " + std::to_string(levels.size()) + " were given.",
                            Icon::Warning, Closing::SameLine));

    const char* romPath = cl.positional[0];
    const char* outPath = cl.positional[1];
    if (Status stop = cli::OutputOverInput(outPath, {{romPath, "ROM image"}}, kTitle, "patch"); stop.failed())
        return Fail(stop.message());
    std::vector<std::uint8_t> image;
    if (Status stop = cli::ReadRom(romPath, image); stop.failed())
        return Fail(cli::CantReadRom(romPath, stop.message()));
    Patch patch;
    std::vector<Resource> read;
    read.reserve(levels.size() * LevelKinds.size());
    for (int level : levels)
        if (Status stop = ReadLevel(image, level, read); stop.failed())
            return Fail(stop.message());
    for (Resource& r : read)
        patch.AppendRaw(std::move(r));
    if (Status stop = SavePatchTo(patch, outPath); stop.failed())
        return Fail(stop.message());
    if (outPath == cli::kStdio)
        return 0;
    std::printf("Patch written: %zu %s, %d resources.\n", levels.size(), levels.size() == 1 ? "level" : "levels",
                patch.ResourceCount());
    return 0;
}

// diff ORIGINAL.vb MODIFIED.vb OUT.orl
int korvane::cli::Diff(const CommandLine& cl)
{
    constexpr const char* kTitle = title::CantDiff;
    const char* originalPath = cl.positional[0];
    const char* modifiedPath = cl.positional[1];
    const char* outPath = cl.positional[2];
    if (auto rc = cli::StdinTwice({originalPath, modifiedPath}))
        return *rc;
    if (Status stop = cli::OutputOverInput(outPath, {{originalPath, "ROM image"}, {modifiedPath, "ROM image"}}, kTitle,
                                           "patch");
        stop.failed())
        return Fail(stop.message());
    std::vector<std::uint8_t> original, modified;
    if (Status stop = cli::ReadRom(originalPath, original); stop.failed())
        return Fail(cli::CantReadRom(originalPath, stop.message()));
    // The modified image may have grown: its bytes past the original's end
    // go into IPS resources. Shrunk, it is no patch's doing.
    if (Status stop = cli::ReadImageUpTo(modifiedPath, modified, MaxModifiedImage); stop.failed())
        return Fail(cli::CantReadRom(modifiedPath, stop.message()));
    if (modified.size() < original.size())
        return Fail(cli::CantReadRom(modifiedPath, Refusal(title::CantReadRom,
                                                           "The modified image is smaller than the original ("
                                                               + std::to_string(modified.size()) + " bytes, not "
                                                               + std::to_string(original.size())
                                                               + "); a patch can make an image longer, never shorter.",
                                                           Icon::Information, Closing::SameLine)));
    if (!IsOmbrelaneImage(modified))
        return Fail(cli::CantReadRom(modifiedPath, msg::RomNotOmbrelane));
    const Result<ImageDiff> d = DiffImages(original, modified);
    if (d.failed())
        return Fail(d.message());
    if (Status stop = SavePatchTo(d->patch, outPath); stop.failed())
        return Fail(stop.message());
    if (outPath == cli::kStdio)
        return 0;
    std::printf("%s\n", d->message.text.c_str());
    return 0;
}
