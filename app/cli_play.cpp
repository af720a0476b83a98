#include "app/cli_play.h"

#include "app/cli_common.h"
#include "document/patchfile.h"
#include "render/levelpicture.h"
#include "rom/levelreader.h"
#include "rom/romcopy.h"

#include <QString>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace korvane;
using namespace korvane::cli;

namespace {

constexpr const char* kRenderTitle = "Can't render level";

int UsageError(const std::string& what)
{
    std::fprintf(stderr, "korvane-cli: %s\nTry 'korvane-cli --help'.\n", what.c_str());
    return 2;
}

// Positional arguments and the options of one command line, or why it is
// wrong. Options with a value come as "--name VALUE", "--name=VALUE" or, by
// a one-letter alias, "-n VALUE"; "--" ends the options.
struct CommandLine {
    std::vector<const char*> positional;
    std::vector<std::pair<std::string, std::string>> options;
    std::string error;
};

struct OptionDef {
    std::string_view name, alias;
    bool valued;
};

CommandLine Split(int argc, char** argv, std::initializer_list<OptionDef> known)
{
    CommandLine out;
    bool onlyPositional = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (onlyPositional || a.size() < 2 || a[0] != '-') {
            out.positional.push_back(argv[i]);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        const std::size_t eq = a.find('=');
        const std::string_view name = a.substr(0, eq);
        const OptionDef* def = nullptr;
        for (const OptionDef& s : known)
            if (name == s.name || (!s.alias.empty() && name == s.alias))
                def = &s;
        if (!def) {
            out.error = "unknown option '" + std::string(a) + "'";
            return out;
        }
        std::string value;
        if (def->valued) {
            if (eq != std::string_view::npos) {
                value = std::string(a.substr(eq + 1));
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                out.error = "option '" + std::string(name) + "' needs a value";
                return out;
            }
        } else if (eq != std::string_view::npos) {
            out.error = "option '" + std::string(name) + "' takes no value";
            return out;
        }
        out.options.emplace_back(std::string(def->name), value);
    }
    return out;
}

const std::string* Option(const CommandLine& cl, std::string_view name)
{
    const std::string* found = nullptr;
    for (const auto& [n, v] : cl.options)
        if (n == name)
            found = &v; // the last one given counts
    return found;
}

// A whole decimal number from `text`, or nothing.
std::optional<long> Whole(std::string_view text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

int ApplyToCopy(const CommandLine& cl, const std::string& out)
{
    if (cl.positional.size() != 2)
        return UsageError("apply takes a patch and a ROM image");
    if (out.empty())
        return UsageError("the output name is empty");
    Patch patch;
    if (!Load(cl.positional[0], patch))
        return 1;
    return Finish(PatchRomCopy(patch, Arg(cl.positional[1]), Arg(out.c_str()),
                               Arg(cl.positional[0])));
}

int ExportBps(const CommandLine& cl)
{
    if (cl.positional.size() != 3)
        return UsageError("export-bps takes a patch, a ROM image and an output name");
    Patch patch;
    if (!Load(cl.positional[0], patch))
        return 1;
    return Finish(ExportPatchForRom(patch, Arg(cl.positional[1]), Arg(cl.positional[2]), PatchFormat::Bps,
                                    Arg(cl.positional[0])));
}

// The picture options of render and render-rom; false after a usage error.
bool PictureOptionsFrom(const CommandLine& cl, PictureOptions& options, int& rc)
{
    options.grid = Option(cl, "--grid") != nullptr;
    options.lamps = Option(cl, "--lamps") != nullptr;
    if (const std::string* scale = Option(cl, "--scale")) {
        const auto k = Whole(*scale);
        if (!k || *k < 1 || *k > MaxPictureScale) {
            rc = UsageError("--scale takes a whole number from 1 to " + std::to_string(MaxPictureScale));
            return false;
        }
        options.scale = static_cast<int>(*k);
    }
    return true;
}

std::optional<Message> SavePicture(const LevelImage& image, const QString& path)
{
    return SavePng(image, path, kRenderTitle);
}

int Render(const CommandLine& cl)
{
    if (cl.positional.size() != 3)
        return UsageError("render takes a patch, a resource number and an output name");
    PictureOptions options;
    if (int rc = 0; !PictureOptionsFrom(cl, options, rc))
        return rc;
    Patch patch;
    if (!Load(cl.positional[0], patch))
        return 1;
    const std::string_view nText = cl.positional[1];
    const auto n = Whole(nText);
    if (!n || *n < 1 || *n > patch.ResourceCount()) {
        const std::string has = patch.ResourceCount() == 1 ? "1 resource" : std::to_string(patch.ResourceCount())
                                                                                  + " resources";
        return Fail(Message{"There is no resource " + std::string(nText) + " in this patch: it has " + has + ".",
                            kRenderTitle, Icon::Error});
    }
    const Resource& r = patch.Res(static_cast<int>(*n));
    if (r.Kind != LevelLayout)
        return Fail(Message{"Resource " + std::to_string(*n) + " (" + patch.ResourceLabel(static_cast<int>(*n))
                                + ") is not a level layout.",
                            kRenderTitle, Icon::Error});
    const std::size_t cells = ContentLength(r);
    const LevelImage image = RenderLayout(std::span(r.Data.data(), cells), MarksForLevel(patch, r.Index), options);
    if (auto failure = SavePicture(image, Arg(cl.positional[2])))
        return Fail(*failure);
    return 0;
}

int RenderRom(const CommandLine& cl)
{
    if (cl.positional.size() != 3)
        return UsageError("render-rom takes a ROM image, a level number and an output name");
    PictureOptions options;
    if (int rc = 0; !PictureOptionsFrom(cl, options, rc))
        return rc;
    const std::string_view levelText = cl.positional[1];
    const auto level = Whole(levelText);
    if (!level || *level >= LevelCount)
        return Fail(Message{"There is no level " + std::string(levelText) + ": the game's levels are numbered 0 to "
                                + std::to_string(LevelCount - 1) + ".",
                            kRenderTitle, Icon::Error});
    std::vector<std::uint8_t> image;
    if (auto stop = LoadRomImage(Arg(cl.positional[0]), image))
        return Fail(*stop);
    std::vector<Resource> resources;
    if (auto stop = ReadLevel(image, static_cast<int>(*level), resources))
        return Fail(*stop);
    Patch levelPatch;
    for (Resource& r : resources)
        levelPatch.AppendRaw(std::move(r));
    const Resource* layout = nullptr;
    for (const Resource& r : levelPatch.Resources())
        if (r.Kind == LevelLayout)
            layout = &r;
    if (!layout)
        return Fail(Message{"The level's layout could not be read.", kRenderTitle, Icon::Error});
    const LevelImage picture = RenderLayout(std::span(layout->Data.data(), std::min<std::size_t>(layout->Data.size(),
                                                                                             LayoutCells)),
                                        MarksForLevel(levelPatch, static_cast<int>(*level)), options);
    if (auto failure = SavePicture(picture, Arg(cl.positional[2])))
        return Fail(*failure);
    return 0;
}

constexpr OptionDef kPictureOptions[] = {{"--scale", "", true}, {"--grid", "", false}, {"--lamps", "", false}};

// How each command is used, for `korvane-cli COMMAND --help`.
struct CommandHelp {
    std::string_view command;
    const char* text;
};
constexpr CommandHelp kHelp[] = {
    {"export-bps", "Usage: korvane-cli export-bps PATCH.orl ROM.vb OUT.bps\n"
                   "Write a BPS file that turns ROM.vb into the image 'apply' would make;\n"
                   "standard BPS patchers apply it to that ROM only. ROM.vb is left untouched.\n"},
    {"render", "Usage: korvane-cli render PATCH.orl N OUT.png [--scale K] [--grid] [--lamps]\n"
               "Draw the level layout of resource N as a PNG picture of 384 x 384 pixels\n"
               "times K (1 to 8), with the grid and lamps of the layout editor when asked,\n"
               "and the level's starting position and monsters from the same patch.\n"},
    {"render-rom", "Usage: korvane-cli render-rom ROM.vb LEVEL OUT.png [--scale K] [--grid] [--lamps]\n"
                   "Draw level LEVEL (0 to 45) as the ROM image holds it, as 'render' does.\n"},
};

bool AsksForHelp(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--")
            return false;
        if (IsHelp(a))
            return true;
    }
    return false;
}

} // namespace

std::optional<int> RunPlayCommandHelp(int argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    const std::string_view command = argv[1];
    for (const CommandHelp& h : kHelp) {
        if (command == h.command && AsksForHelp(argc, argv)) {
            std::fputs(h.text, stdout);
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> RunPlayCommand(int argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    const std::string_view command = argv[1];
    if (command == "apply") {
        bool toCopy = false;
        for (int i = 2; i < argc; ++i) {
            const std::string_view a = argv[i];
            toCopy = toCopy || a == "-o" || a == "--output" || a.starts_with("--output=");
        }
        if (!toCopy)
            return std::nullopt; // in place: the plain apply
        const CommandLine cl = Split(argc, argv, {{"--output", "-o", true}});
        if (!cl.error.empty())
            return UsageError(cl.error);
        return ApplyToCopy(cl, *Option(cl, "--output"));
    }
    if (command == "export-bps") {
        const CommandLine cl = Split(argc, argv, {});
        return cl.error.empty() ? ExportBps(cl) : UsageError(cl.error);
    }
    if (command == "render") {
        const CommandLine cl = Split(argc, argv, {kPictureOptions[0], kPictureOptions[1], kPictureOptions[2]});
        return cl.error.empty() ? Render(cl) : UsageError(cl.error);
    }
    if (command == "render-rom") {
        const CommandLine cl = Split(argc, argv, {kPictureOptions[0], kPictureOptions[1], kPictureOptions[2]});
        return cl.error.empty() ? RenderRom(cl) : UsageError(cl.error);
    }
    return std::nullopt;
}
