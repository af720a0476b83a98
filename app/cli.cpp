// korvane-cli: the patch commands of the editor for scripts and batch builds.
//
// Every command, its usage, its help and its options are one entry of the
// table below; the help and the dispatch are both read from it.
//
// Exit codes: 0 done, 1 refused or failed (the message on standard error as
// "TITLE: TEXT"), 2 wrong usage, and for apply, whose image is changed in
// place, 3 patched but the report could not be written, 4 the image may be
// partly patched.
#include "document/patchfile.h"
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "korvane_version.h"
#include "rom/romcopy.h"
#include "rom/rompatcher.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace korvane;
using namespace korvane::cli;

namespace {

// A ROM image is opened by name: it is patched in place, or read whole.
int RomIsStdio(const char* title)
{
    PrintMessage(Message{"The ROM image must be a file, not \"-\".", title, Icon::Error});
    return WrongUsage;
}

} // namespace

int korvane::cli::Info(const CommandLine& cl)
{
    const char* patchPath = cl.positional[0];
    Patch patch;
    if (!Load(patchPath, patch))
        return Failed;
    for (int n = 1; n <= patch.ResourceCount(); ++n)
        std::printf("%d\t%s\t%d\n", n, patch.ResourceLabel(n).c_str(), static_cast<int>(patch.Res(n).Length));
    return Done;
}

int korvane::cli::Apply(const CommandLine& cl)
{
    if (Option(cl, "--output"))
        return ApplyToCopy(cl);
    const char* patchPath = cl.positional[0];
    const char* romPath = cl.positional[1];
    constexpr const char* kTitle = title::CantPatch;
    if (romPath == kStdio)
        return RomIsStdio(kTitle);
    Patch patch;
    if (!Load(patchPath, patch) || !UsableName(romPath, kTitle))
        return Failed;
    return Finish(PatchRomFile(patch, Arg(romPath)));
}

int korvane::cli::ExportIps(const CommandLine& cl)
{
    const char* patchPath = cl.positional[0];
    const char* romPath = cl.positional[1];
    const char* outPath = cl.positional[2];
    constexpr const char* kTitle = title::CantExportIps;
    if (romPath == kStdio)
        return RomIsStdio(kTitle);
    Patch patch;
    if (!Load(patchPath, patch) || !UsableName(romPath, kTitle))
        return Failed;
    if (outPath == kStdio) {
        QFile out;
        if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
            return Fail(Message{"Standard output could not be written.\r\n" + out.errorString().toStdString(),
                                kTitle, Icon::Error});
        // Standard output carries the file itself, so success goes unsaid
        // (not Finish, which would print it into the file).
        const PatchOutcome outcome = ExportIpsForRom(patch, Arg(romPath), out);
        return outcome.ok ? Done : Fail(outcome.message);
    }
    if (!UsableName(outPath, kTitle))
        return Failed;
    return Finish(ExportPatchForRom(patch, Arg(romPath), Arg(outPath), PatchFormat::Ips,
                                    patchPath != kStdio ? Arg(patchPath) : QString()));
}

namespace {

// How a command takes what follows it.
enum class Arguments {
    Names,            // every argument is a name, whatever it starts with
    Options,          // options by the command's list; "--" ends them
    NamesUntilOption, // names, unless one of the command's options is given
};

struct Command {
    std::string_view name;
    std::string_view usage;   // what follows the name
    std::string_view summary; // one line, for the overview
    std::string_view details; // the rest of the command's own help, line by line
    Arguments arguments;
    std::span<const OptionDef> options;
    // Taken as names, the command needs from minNames to maxNames of them;
    // otherwise the command counts its own and says what it takes.
    int minNames, maxNames;
    // Taken as names and as many as needed, the command checks each name as
    // it uses it, under its own title.
    bool checksOwnNames;
    int (*run)(const CommandLine&);
};

constexpr OptionDef kApplyOptions[] = {{"--output", "-o", true}};
constexpr OptionDef kPictureOptions[] = {{"--scale", "", true}, {"--grid", "", false}, {"--lamps", "", false}};

constexpr Command kCommands[] = {
    {"info", "PATCH.orl", "List the resources of a patch: number, label and length, one per line.", "",
     Arguments::Names, {}, 1, 1, true, Info},
    {"apply", "PATCH.orl ROM.vb [-o OUT.vb]",
     "Write the patch into the ROM image, in place, or into a patched copy.",
     "With -o OUT.vb (or --output OUT.vb) the patched image is written to OUT.vb\n"
     "and ROM.vb is left untouched.\n"
     "Exit status 3: the ROM was patched but its report could not be written;\n"
     "4: writing failed part-way: the ROM image may be partly patched.\n",
     Arguments::NamesUntilOption, kApplyOptions, 2, 2, true, Apply},
    {"export-ips", "PATCH.orl ROM.vb OUT.ips",
     "Write an IPS file that turns ROM.vb into the image 'apply' would make.",
     "ROM.vb is left untouched. OUT.ips may be neither input; '-' writes the IPS\n"
     "file to standard output.\n",
     Arguments::Names, {}, 3, 3, true, ExportIps},
    {"export-bps", "PATCH.orl ROM.vb OUT.bps",
     "Write a BPS file that turns ROM.vb into the image 'apply' would make.",
     "Standard BPS patchers apply it to that ROM only. ROM.vb is left untouched.\n", Arguments::Options, {}, 0, 0,
     false, ExportBps},
    {"render", "PATCH.orl N OUT.png [--scale K] [--grid] [--lamps]",
     "Draw the level layout of resource N as a PNG picture.",
     "The picture is 384 x 384 pixels times K (1 to 8), with the grid and lamps of\n"
     "the layout editor when asked, and the level's starting position and\n"
     "monsters from the same patch.\n",
     Arguments::Options, kPictureOptions, 0, 0, false, Render},
    {"render-rom", "ROM.vb LEVEL OUT.png [--scale K] [--grid] [--lamps]",
     "Draw level LEVEL (0 to 45) as the ROM image holds it, as 'render' does.", "", Arguments::Options,
     kPictureOptions, 0, 0, false, RenderRom},
    {"extract", "ROM.vb OUT.orl LEVEL [LEVEL...]",
     "Write a patch of the levels LEVEL (0 to 45) as the ROM image has them.",
     "The patch holds the six level resources of each LEVEL, in the order given;\n"
     "at most 42 levels.\n",
     Arguments::Names, {}, 3, INT_MAX, false, Extract},
    {"diff", "ORIGINAL.vb MODIFIED.vb OUT.orl",
     "Write a patch that turns ORIGINAL.vb into MODIFIED.vb when applied.",
     "Level resources for the levels that differ, IPS resources for the rest.\n", Arguments::Names, {}, 3, 3,
     false, Diff},
};

std::string Overview()
{
    std::string text = "Usage:\n";
    auto entry = [&text](std::string_view usage, std::string_view summary) {
        text.append("  korvane-cli ").append(usage).append("\n      ").append(summary).append("\n");
    };
    for (const Command& c : kCommands)
        entry(std::string(c.name) + " " + std::string(c.usage), c.summary);
    entry("--help | -h", "Show this text; after a command ('info --help'), that command's help.");
    entry("--version", "Show the version.");
    text += "\n"
            "PATCH.orl may be '-' to read the patch from standard input, and OUT.ips '-'\n"
            "to write the IPS file to standard output.\n"
            "\n"
            "Exit status: 0 done, 1 refused or failed (nothing was changed), 2 wrong usage.\n"
            "apply also: 3 the ROM was patched but its report could not be written,\n"
            "4 writing failed part-way: the ROM image may be partly patched.\n";
    return text;
}

void PrintHelp(const Command& c)
{
    std::printf("Usage: korvane-cli %.*s %.*s\n%.*s\n%.*s", int(c.name.size()), c.name.data(), int(c.usage.size()),
                c.usage.data(), int(c.summary.size()), c.summary.data(), int(c.details.size()), c.details.data());
}

const Command* Find(std::string_view name)
{
    for (const Command& c : kCommands)
        if (c.name == name)
            return &c;
    return nullptr;
}

// "--help" or "-h" among the command's arguments, before any "--".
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

bool GivesAnOption(int argc, char** argv, std::span<const OptionDef> options)
{
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        for (const OptionDef& o : options)
            if (a == o.name || (!o.alias.empty() && a == o.alias) || (o.valued && a.starts_with(std::string(o.name) + "=")))
                return true;
    }
    return false;
}

int RunCommand(const Command& c, int argc, char** argv)
{
    if (AsksForHelp(argc, argv)) {
        PrintHelp(c);
        return Done;
    }
    const bool asNames = c.arguments == Arguments::Names
                         || (c.arguments == Arguments::NamesUntilOption && !GivesAnOption(argc, argv, c.options));
    const int names = argc - 2;
    const bool countRight = asNames && names >= c.minNames && names <= c.maxNames;
    // Every argument is a file name, a number or an option, and a name that
    // would change on its way in is refused before anything is read.
    if (!(countRight && c.checksOwnNames))
        for (int i = 2; i < argc; ++i)
            if (!UsableName(argv[i], "Can't open file"))
                return Failed;
    if (asNames)
        return countRight ? c.run(SplitNames(argc, argv)) : Usage();
    const CommandLine cl = SplitOptions(argc, argv, c.options);
    return cl.error.empty() ? c.run(cl) : UsageError(cl.error);
}

int Run(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string_view command = argv[1];
    if (command == "--version") {
        if (argc != 2)
            return Usage();
        std::printf("korvane-cli %s\n", KORVANE_VERSION);
        return Done;
    }
    if (const Command* c = Find(command))
        return RunCommand(*c, argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (IsHelp(argv[i])) {
            if (i == 1 && argc != 2)
                return Usage();
            std::fputs(Overview().c_str(), stdout);
            return Done;
        }
    }
    for (int i = 2; i < argc; ++i)
        if (!UsableName(argv[i], "Can't open file"))
            return Failed;
    return Usage();
}

} // namespace

int korvane::cli::Usage()
{
    std::fputs(Overview().c_str(), stderr);
    return WrongUsage;
}

int main(int argc, char** argv)
{
    const int rc = Run(argc, argv);
    // A listing that did not reach its reader (a full disk, a closed pipe) is
    // a failure, not a success; after apply, though, the image has changed,
    // and a script must be able to tell that from a refusal.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "Can't write output: %s\n", std::strerror(errno));
        const bool patched = rc == Done && argc > 1 && std::string_view(argv[1]) == "apply";
        return patched ? PatchedUnreported : rc == Done ? Failed : rc;
    }
    return rc;
}
