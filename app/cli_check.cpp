// korvane-cli check and check-rom: what makes a level unplayable, one line a
// finding, so that a script or a build can stop before the game is run.
//
// Their exit statuses differ from the other commands': 1 means findings were
// printed (a script's "not clean"), and 3 that a file could not be read or
// the findings could not be written, so that a broken input is never taken
// for a clean level.
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "rom/levelcheck.h"
#include "rom/levelreader.h"
#include "rom/romimage.h"
#include "rom/rompatcher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace korvane;
using namespace korvane::cli;

namespace {

enum CheckExit { Clean = 0, Found = 1, Unread = 3 };

// A resource Patch ROM would refuse: a finding of the check in the very
// words the refusal has, so that what apply will say is known beforehand.
struct Refused {
    int resource = 0;
    int level = -1; // -1: the resource is for no level of the game
    std::string text;
};

// The refusal's reason on one line, without its closing: nothing is
// written by a check.
std::string Reason(const Message& refusal)
{
    std::string text = CliText(refusal.text);
    constexpr std::string_view closing = "Nothing was written.";
    if (text.ends_with(closing))
        text.resize(text.size() - closing.size());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

Refused RefusedResource(const Patch& patch, int n, const Message& refusal)
{
    const Resource& r = patch.Res(n);
    const bool forALevel = IsLevelKind(r.Kind) && r.Index < LevelCount;
    return Refused{n, forALevel ? r.Index : -1, Reason(refusal)};
}

// Every refusal of Patch ROM the patch alone shows, and with an image those
// it shows over that image too.
std::vector<Refused> Refusals(const Patch& patch, const std::vector<std::uint8_t>* image)
{
    std::vector<Refused> out;
    for (const RomRefusal& r : RomRefusals(patch))
        out.push_back(RefusedResource(patch, r.resource, r.message));
    if (image)
        if (Status lists = CheckOtherLevelsLists(patch, *image); lists.failed())
            if (const auto clash = FindListClash(patch, *image))
                out.push_back(RefusedResource(patch, clash->resource, lists.message()));
    return out;
}

QJsonValue OrNull(bool has, int v) { return has ? QJsonValue(v) : QJsonValue(QJsonValue::Null); }

QJsonDocument AsJson(const std::vector<Refused>& refusals, const std::vector<LevelFinding>& findings)
{
    QJsonArray all;
    for (const Refused& r : refusals)
        all.append(QJsonObject{{"level", OrNull(r.level >= 0, r.level)},
                               {"x", QJsonValue::Null},
                               {"y", QJsonValue::Null},
                               {"rule", QJsonValue::Null},
                               {"text", QString::fromStdString(r.text)},
                               {"resource", r.resource}});
    for (const LevelFinding& f : findings)
        all.append(QJsonObject{{"level", f.level},
                               {"x", OrNull(f.hasCell, f.x)},
                               {"y", OrNull(f.hasCell, f.y)},
                               {"rule", f.rule},
                               {"text", QString::fromStdString(f.text)},
                               {"resource", QJsonValue::Null}});
    return QJsonDocument(all);
}

// The findings on standard output in one write: the refusals first, in
// the order Patch ROM meets them, then the levels' findings.
int Report(const CommandLine& cl, const std::vector<Refused>& refusals, const std::vector<LevelFinding>& findings)
{
    if (Option(cl, "--json")) {
        PrintJson(AsJson(refusals, findings));
    } else {
        std::string text;
        text.reserve((refusals.size() + findings.size()) * 48);
        for (const Refused& r : refusals)
            text.append(r.text).push_back('\n');
        for (const LevelFinding& f : findings)
            text.append(FindingLine(f)).push_back('\n');
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return findings.empty() && refusals.empty() ? Clean : Found;
}

// The image at `path`, or from standard input for "-", with the checks
// Patch ROM makes, in the words of a command that only reads it.
bool LoadImage(const char* path, std::vector<std::uint8_t>& image)
{
    if (Status stop = ReadRom(path, image); stop.failed()) {
        PrintMessage(CantReadRom(path, stop.message()));
        return false;
    }
    return true;
}

} // namespace

// check PATCH.orl [ROM.vb]
int korvane::cli::Check(const CommandLine& cl)
{
    const char* patchPath = cl.positional[0];
    const char* romPath = cl.positional.size() > 1 ? cl.positional[1] : nullptr;
    Patch patch;
    if (!Load(patchPath, patch))
        return Unread;
    if (!romPath)
        return Report(cl, Refusals(patch, nullptr), CheckPatch(patch));
    std::vector<std::uint8_t> image;
    if (!LoadImage(romPath, image))
        return Unread;
    return Report(cl, Refusals(patch, &image), CheckPatch(patch, image));
}

// check-rom ROM.vb [LEVEL...]
int korvane::cli::CheckRomLevels(const CommandLine& cl)
{
    int rc = 0;
    const std::optional<std::vector<int>> named = LevelsNamed(cl, 1, rc);
    if (!named)
        return rc;
    std::vector<int> levels = *named;
    std::vector<std::uint8_t> image;
    if (!LoadImage(cl.positional[0], image))
        return Unread;
    return Report(cl, {}, CheckRom(image, std::move(levels)));
}
