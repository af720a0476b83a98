// korvane-cli: the patch commands of the editor for scripts and batch builds.
//
// Every command, its usage, its help and its options are one entry of the
// table below; the help and the dispatch are both read from it.
//
// Exit codes: 0 done, 1 refused or failed (the message on standard error as
// "TITLE: TEXT"), 2 wrong usage, 3 done but the report could not be written,
// and for apply in place 4: the image may be partly patched.
#include "document/patchfile.h"
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "korvane_version.h"
#include "rom/romcopy.h"
#include "rom/rompatcher.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::cli;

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
    // Patched in place, the image must be a file.
    if (romPath == kStdio)
        return UsageError("apply in place takes the ROM image as a file, not '-'; -o OUT.vb takes it from standard input");
    Patch patch;
    if (!Load(patchPath, patch) || !UsableName(romPath, kTitle))
        return Failed;
    return Finish(PatchRomFile(patch, Arg(romPath)));
}

// export-ips and export-bps: the change as a file for other patchers.
int korvane::cli::ExportCommand(const CommandLine& cl, PatchFormat format)
{
    const char* patchPath = cl.positional[0];
    const char* romPath = cl.positional[1];
    const char* outPath = cl.positional[2];
    const char* title = ExportTitle(format);
    const std::string name = FormatName(format);
    if (auto rc = StdinTwice({patchPath, romPath}))
        return *rc;
    if (!UsableName(romPath, title) || !UsableName(outPath, title))
        return Failed;
    if (Status stop = OutputOverInput(outPath, {{romPath, "ROM"}, {patchPath, "patch"}}, title, name + " file");
        stop.failed())
        return Fail(stop.message());
    Patch patch;
    if (!Load(patchPath, patch))
        return Failed;
    std::vector<std::uint8_t> image;
    if (Status stop = ReadRom(romPath, image); stop.failed())
        return Fail(stop.message());
    const Result<std::vector<std::uint8_t>> file = ExportForImage(patch, image, format);
    if (file.failed())
        return Fail(file.message());
    if (Status failure = WriteOutput(outPath, file.value(), "The " + name + " file could not be written.", title);
        failure.failed())
        return Fail(failure.message());
    return FinishOutput(outPath, msg::ExportWritten(format));
}

int korvane::cli::ExportIps(const CommandLine& cl) { return ExportCommand(cl, PatchFormat::Ips); }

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
    // The command writes a file (or changes one): once it has run, a report
    // that could not be written is status 3, not a failure.
    bool writesFiles = false;
};

constexpr OptionDef kApplyOptions[] = {{"--output", "-o", true}};
constexpr OptionDef kPictureOptions[] = {{"--scale", "", true}, {"--grid", "", false}, {"--lamps", "", false}};
constexpr OptionDef kPackOptions[] = {{"--compare", "", false}, {"--patch-levels", "", false}};

constexpr Command kCommands[] = {
    {"info", "PATCH.orl", "List the resources of a patch: number, label and length, one per line.", "",
     Arguments::Names, {}, 1, 1, true, Info},
    {"apply", "PATCH.orl ROM.vb [-o OUT.vb]",
     "Write the patch into the ROM image, in place, or into a patched copy.",
     "With -o OUT.vb (or --output OUT.vb) the patched image is written to OUT.vb\n"
     "and ROM.vb is left untouched.\n",
     Arguments::NamesUntilOption, kApplyOptions, 2, 2, true, Apply, true},
    {"export-ips", "PATCH.orl ROM.vb OUT.ips",
     "Write an IPS file that turns ROM.vb into the image 'apply' would make.",
     "ROM.vb is left untouched.\n",
     Arguments::Names, {}, 3, 3, true, ExportIps, true},
    {"export-bps", "PATCH.orl ROM.vb OUT.bps",
     "Write a BPS file that turns ROM.vb into the image 'apply' would make.",
     "Standard BPS patchers apply it to that ROM only. ROM.vb is left untouched.\n", Arguments::Options, {}, 0, 0,
     false, ExportBps, true},
    {"render", "PATCH.orl N OUT.png [--scale K] [--grid] [--lamps]",
     "Draw the level layout of resource N as a PNG picture.",
     "The picture is 384 x 384 pixels times K (1 to 8), with the grid and lamps of\n"
     "the layout editor when asked, and the level's starting position and\n"
     "monsters from the same patch.\n",
     Arguments::Options, kPictureOptions, 0, 0, false, Render, true},
    {"render-rom", "ROM.vb LEVEL OUT.png [--scale K] [--grid] [--lamps]",
     "Draw level LEVEL (0 to 45) as the ROM image holds it, as 'render' does.", "", Arguments::Options,
     kPictureOptions, 0, 0, false, RenderRom, true},
    {"extract", "ROM.vb OUT.orl LEVEL [LEVEL...]",
     "Write a patch of the levels LEVEL (0 to 45) as the ROM image has them.",
     "The patch holds the six level resources of each LEVEL, in the order given;\n"
     "at most 42 levels.\n",
     Arguments::Names, {}, 3, INT_MAX, false, Extract, true},
    {"diff", "ORIGINAL.vb MODIFIED.vb OUT.orl",
     "Write a patch that turns ORIGINAL.vb into MODIFIED.vb when applied.",
     "Level resources for the levels that differ, IPS resources for the rest.\n"
     "MODIFIED.vb may be longer than ORIGINAL.vb (up to 16 MiB), never shorter.\n",
     Arguments::Names, {}, 3, 3, false, Diff, true},
    {"check", "PATCH.orl [ROM.vb]",
     "Check every level the patch has a resource for; one line per finding.",
     "Each level is checked for its starting position, its monsters, its exits and\n"
     "a way from the start to an exit. With ROM.vb, the kinds of resource the patch\n"
     "lacks for a level come from the image, so the level is checked as it will be\n"
     "played. A finding is printed as 'level N, X, Y: TEXT', or 'level N: TEXT'\n"
     "when it has no cell, sorted by level. PATCH.orl or ROM.vb may be '-'.\n"
     "Exit status: 0 no findings, 1 findings printed, 2 wrong usage, 3 a file could\n"
     "not be read (its message on standard error, nothing on standard output).\n",
     Arguments::Names, {}, 1, 2, true, Check},
    {"check-rom", "ROM.vb [LEVEL...]",
     "Check levels LEVEL (0 to 45; all 46 when none is given) as the image has them.",
     "The checks and the lines are those of 'check'; a level the image cannot give\n"
     "is printed as 'level N: cannot be read: WHY'. ROM.vb may be '-'.\n"
     "Exit status: 0 no findings, 1 findings printed, 2 wrong usage, 3 the image\n"
     "could not be read (its message on standard error, nothing on standard output).\n",
     Arguments::Names, {}, 1, INT_MAX, true, CheckRomLevels},
    {"render-pack", "PATCH.orl [ROM.vb] OUT.png [--compare] [--patch-levels]",
     "Draw every level of the pack on one PNG sheet, in the game's order.",
     "Each level is drawn as the game will have it, labelled with its number and\n"
     "password; levels the patch changes are framed and marked '*'. With ROM.vb,\n"
     "the kinds the patch lacks come from the image; with --compare the cells that\n"
     "differ from the image are marked and so is each level that differs.\n"
     "With --patch-levels only the levels the patch has data for are drawn.\n",
     Arguments::Options, kPackOptions, 0, 0, false, RenderPack, true},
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
            "'-' as a patch or as a ROM image that is only read is standard input (one\n"
            "of them at most); as an output it is standard output, which then holds the\n"
            "file alone. An output may be none of the command's inputs.\n"
            "\n"
            "Exit status, for every command: 0 done; 1 refused or failed (nothing was\n"
            "changed); 2 wrong usage; 3 done, but the report on standard output could\n"
            "not be written; 4 (apply in place) writing failed part-way: the ROM image\n"
            "may be partly patched. check and check-rom: 1 findings were printed,\n"
            "3 a file could not be read.\n";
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

// The command being run, for its usage line after a usage error, and
// whether it got as far as running: after that its output may be written.
const Command* gRunning = nullptr;
bool gRan = false;

int RunCommand(const Command& c, int argc, char** argv)
{
    gRunning = &c;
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
            if (!UsableName(argv[i], title::CantOpenFile))
                return Failed;
    if (asNames && !countRight) {
        // Too many names may be an option misspelt: say that first.
        if (c.arguments == Arguments::NamesUntilOption)
            if (const CommandLine options = SplitOptions(argc, argv, c.options); !options.error.empty())
                return UsageError(options.error);
        return UsageError("wrong number of arguments");
    }
    const CommandLine cl = asNames ? SplitNames(argc, argv) : SplitOptions(argc, argv, c.options);
    if (!cl.error.empty())
        return UsageError(cl.error);
    gRan = true;
    return c.run(cl);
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
        if (!UsableName(argv[i], title::CantOpenFile))
            return Failed;
    return Usage();
}

} // namespace

int korvane::cli::UsageError(const std::string& what)
{
    if (!gRunning)
        return Usage();
    const Command& c = *gRunning;
    std::fprintf(stderr, "korvane-cli: %s\nUsage: korvane-cli %.*s %.*s\nTry 'korvane-cli %.*s --help'.\n", what.c_str(),
                 int(c.name.size()), c.name.data(), int(c.usage.size()), c.usage.data(), int(c.name.size()),
                 c.name.data());
    return WrongUsage;
}

int korvane::cli::Usage()
{
    std::fputs(Overview().c_str(), stderr);
    return WrongUsage;
}

namespace {

// A standard stream the caller closed ("korvane-cli ... >&-") would be the
// first file the command opens, and its report would be written into that
// file: each closed one is taken by /dev/null opened for reading, on which
// every write fails as writing to the closed stream would.
void HoldClosedStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    HoldClosedStreams();
    // A file-size limit (ulimit -f) is a write that fails with its reason,
    // handled like a full disk, not a signal that kills the command part-way.
    std::signal(SIGXFSZ, SIG_IGN);
    const int rc = Run(argc, argv);
    // A listing that did not reach its reader (a full disk, a closed pipe) is
    // a failure, not a success; after apply, though, the image has changed,
    // and a script must be able to tell that from a refusal.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "Can't write output: %s\n", std::strerror(errno));
        const bool wrote = rc == Done && gRan && gRunning->writesFiles;
        return wrote ? DoneUnreported : rc == Done ? Failed : rc;
    }
    return rc;
}
