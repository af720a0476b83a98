// korvane-cli check and check-rom: what makes a level unplayable, one line a
// finding, so that a script or a build can stop before the game is run.
//
// Their exit statuses differ from the other commands': 1 means findings were
// printed (a script's "not clean"), and 3 that a file could not be read, so
// that a broken input is never taken for a clean level.
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "rom/levelcheck.h"
#include "rom/levelreader.h"
#include "rom/romimage.h"

#include <QFile>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace korvane;
using namespace korvane::cli;

namespace {

enum CheckExit { Clean = 0, Found = 1, Unread = 3 };

constexpr const char* kTitle = "Can't check levels";

// The findings on standard output in one write.
int Report(const std::vector<LevelFinding>& findings)
{
    std::string text;
    text.reserve(findings.size() * 48);
    for (const LevelFinding& f : findings)
        text.append(FindingLine(f)).push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stdout);
    return findings.empty() ? Clean : Found;
}

// The image at `path`, or from standard input for "-", with the checks
// Patch ROM makes; its message on standard error otherwise.
bool LoadImage(const char* path, std::vector<std::uint8_t>& image)
{
    Status stop;
    if (path == kStdio) {
        QFile in;
        if (!in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            PrintMessage(Message{"Standard input could not be read.\r\n" + in.errorString().toStdString(), kTitle,
                                 Icon::Error});
            return false;
        }
        // A pipe has no length to check beforehand: one byte more than an
        // image is enough for CheckRomImage to tell a padded one.
        QByteArray bytes;
        for (QByteArray part; bytes.size() <= qsizetype(RomSize); bytes += part)
            if ((part = in.read(qint64(RomSize) + 1 - bytes.size())).isEmpty())
                break;
        image.assign(bytes.begin(), bytes.end());
        stop = CheckRomImage(image);
    } else {
        if (!UsableName(path, kTitle))
            return false;
        stop = LoadRomImage(Arg(path), image);
    }
    if (stop.ok())
        return true;
    Message m = std::move(stop).message();
    m.title = kTitle; // the reader's messages are Patch ROM's
    PrintMessage(m);
    return false;
}

std::optional<int> LevelNumber(std::string_view text)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || v < 0 || v >= LevelCount)
        return std::nullopt;
    return v;
}

} // namespace

// check PATCH.orl [ROM.vb]
int korvane::cli::Check(const CommandLine& cl)
{
    const char* patchPath = cl.positional[0];
    const char* romPath = cl.positional.size() > 1 ? cl.positional[1] : nullptr;
    if (romPath && patchPath == kStdio && romPath == kStdio)
        return UsageError("the patch and the ROM image cannot both come from standard input");
    Patch patch;
    if (!Load(patchPath, patch))
        return Unread;
    if (!romPath)
        return Report(CheckPatch(patch));
    std::vector<std::uint8_t> image;
    if (!LoadImage(romPath, image))
        return Unread;
    return Report(CheckPatch(patch, image));
}

// check-rom ROM.vb [LEVEL...]
int korvane::cli::CheckRomLevels(const CommandLine& cl)
{
    std::vector<int> levels;
    for (std::size_t a = 1; a < cl.positional.size(); ++a) {
        const auto level = LevelNumber(cl.positional[a]);
        if (!level)
            return UsageError(std::string("'") + cl.positional[a] + "' is not a level number: the game's levels are "
                              "numbered 0 to " + std::to_string(LevelCount - 1));
        levels.push_back(*level);
    }
    if (levels.empty())
        for (int level = 0; level < LevelCount; ++level)
            levels.push_back(level);
    std::vector<std::uint8_t> image;
    if (!LoadImage(cl.positional[0], image))
        return Unread;
    return Report(CheckRom(image, std::move(levels)));
}
