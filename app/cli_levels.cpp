// korvane-cli extract and diff: patches made from ROM images.
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "document/patchfile.h"
#include "document/savefile.h"
#include "rom/levelreader.h"
#include "rom/romdiff.h"

#include <QString>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace korvane;
using korvane::cli::Fail;

namespace {

// Writing the patch over one of the images would lose that image. Compared
// as files, not names, so a link or another spelling of the path is caught.
std::optional<Message> OverwritesInput(const QString& out, std::initializer_list<QString> inputs, const char* title)
{
    for (const QString& in : inputs)
        if (IsSameFile(out, in))
            return Refusal(title, "The patch would replace the ROM image " + in.toStdString() + " it is made from.",
                           Icon::Error, Closing::SameLine);
    return std::nullopt;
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
            return Fail(Refusal(kTitle,
                                std::string("'") + arg + "' is not a level number: the game's levels are numbered 0 to "
                                    + std::to_string(LevelCount - 1) + ".",
                                Icon::Warning, Closing::SameLine));
        levels.push_back(*level);
    }
    if (int(levels.size()) > kMaxLevels)
        return Fail(Refusal(kTitle,
                            "A patch holds at most " + std::to_string(MaxResources) + " resources, so at most "
                                + std::to_string(kMaxLevels) + " levels; " + std::to_string(levels.size()) + " were given.",
                            Icon::Warning, Closing::SameLine));

    const QString romPath = cli::Arg(cl.positional[0]), outPath = cli::Arg(cl.positional[1]);
    std::vector<std::uint8_t> image;
    if (auto stop = LoadRomImage(romPath, image))
        return Fail(*stop);
    Patch patch;
    std::vector<Resource> read;
    read.reserve(levels.size() * LevelKinds.size());
    for (int level : levels)
        if (auto stop = ReadLevel(image, level, read))
            return Fail(*stop);
    for (Resource& r : read)
        patch.AppendRaw(std::move(r));
    if (auto stop = OverwritesInput(outPath, {romPath}, kTitle))
        return Fail(*stop);
    if (auto stop = SavePatchFile(patch, outPath))
        return Fail(*stop);
    std::printf("Patch written: %zu %s, %d resources.\n", levels.size(), levels.size() == 1 ? "level" : "levels",
                patch.ResourceCount());
    return 0;
}

// diff ORIGINAL.vb MODIFIED.vb OUT.orl
int korvane::cli::Diff(const CommandLine& cl)
{
    constexpr const char* kTitle = title::CantDiff;
    const QString originalPath = cli::Arg(cl.positional[0]), modifiedPath = cli::Arg(cl.positional[1]),
                  outPath = cli::Arg(cl.positional[2]);
    std::vector<std::uint8_t> original, modified;
    if (auto stop = LoadRomImage(originalPath, original))
        return Fail(*stop);
    if (auto stop = LoadRomImage(modifiedPath, modified))
        return Fail(*stop);
    const DiffOutcome d = DiffImages(original, modified);
    if (!d.ok)
        return Fail(d.message);
    if (auto stop = OverwritesInput(outPath, {originalPath, modifiedPath}, kTitle))
        return Fail(*stop);
    if (auto stop = SavePatchFile(d.patch, outPath))
        return Fail(*stop);
    std::printf("%s\n", d.message.text.c_str());
    return 0;
}
