// korvane-cli: the patch commands of the editor for scripts and batch builds.
//
// Every command, its usage, its help and its options are one entry of the
// table below; the help and the dispatch are both read from it.
//
// Exit codes: 0 done, 1 refused or failed (the message on standard error as
// "TITLE: TEXT"), 2 wrong usage, 3 done but the report could not be written,
// and for apply in place 4: the image may be partly patched.
#include "document/charset.h"
#include "document/patchfile.h"
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "korvane_version.h"
#include "rom/patchtext.h"
#include "rom/release.h"
#include "rom/romcopy.h"
#include "rom/rompatcher.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cerrno>
#include <csignal>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::cli;

namespace {

// The description as the editor shows it, in UTF-8 with line feeds.
std::string DescriptionText(const Patch& patch)
{
    std::string text = FromAnsi(patch.Description).toStdString();
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

QJsonDocument InfoJson(const Patch& patch)
{
    QJsonArray resources;
    for (int n = 1; n <= patch.ResourceCount(); ++n) {
        const Resource& r = patch.Res(n);
        resources.append(QJsonObject{{"number", n},
                                     {"kind", r.Kind},
                                     {"kind_text", QString::fromStdString(KindText(r.Kind))},
                                     {"index", r.Index},
                                     {"length", r.Length},
                                     {"label", QString::fromStdString(patch.ResourceLabel(n))}});
    }
    return QJsonDocument(
        QJsonObject{{"description", QString::fromStdString(DescriptionText(patch))}, {"resources", resources}});
}

} // namespace

int korvane::cli::Info(const CommandLine& cl)
{
    const char* patchPath = cl.positional[0];
    Patch patch;
    if (!Load(patchPath, patch))
        return Failed;
    if (Option(cl, "--json")) {
        PrintJson(InfoJson(patch));
        return Done;
    }
    // The long form only adds columns at the end, so that what reads the
    // first three reads either.
    const bool long_ = Option(cl, "--long") != nullptr;
    std::string text;
    for (int n = 1; n <= patch.ResourceCount(); ++n) {
        const Resource& r = patch.Res(n);
        text += std::to_string(n) + "\t" + patch.ResourceLabel(n) + "\t" + std::to_string(r.Length);
        if (long_)
            text += "\t" + std::to_string(r.Kind) + "\t" + std::to_string(r.Index);
        text += "\n";
    }
    // No row is empty, so an empty line tells the description from them.
    if (long_ && !patch.Description.empty())
        text += "\n" + DescriptionText(patch) + (patch.Description.ends_with("\n") ? "" : "\n");
    std::fwrite(text.data(), 1, text.size(), stdout);
    return Done;
}

int korvane::cli::Apply(const CommandLine& cl)
{
    if (Option(cl, "--output"))
        return ApplyToCopy(cl);
    // A test copy is a new image: the ROM itself is never made one.
    if (Option(cl, "--play-level") || Option(cl, "--start"))
        return UsageError("--play-level and --start make a test copy: give -o OUT.vb");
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

// A new command is one row: its options (a valued option that names a file
// says so by its role), the roles of its names and how many it takes. Before
// its handler runs, RunCommand gives it what every command shares: help,
// unknown options and a wrong count as wrong usage with its usage line, "--",
// names the system cannot give back, '-' for two inputs, and standard output
// into one of its inputs. The handler checks a named output against its
// inputs with OutputOverInput, loads patches with Load and images with
// ReadRom, and says what is wrong with a ROM it only reads through
// CantReadRom, so that its messages name the file.
struct Command {
    std::string_view name;
    std::string_view usage;   // what follows the name
    std::string_view summary; // one line, for the overview
    std::string_view details; // the rest of the command's own help, line by line
    std::span<const OptionDef> options;
    // What each name is, in order; the last stands for every name after it.
    std::span<const Role> names;
    // The names the command takes, after its options are taken out.
    int minNames, maxNames;
    // The title of the command's refusals, for those made before it runs.
    const char* title;
    int (*run)(const CommandLine&);
    // The command writes a file (or changes one): once it has run, a report
    // that could not be written is status 3, not a failure.
    bool writesFiles = false;
    // Status 1 is the command's verdict ("findings printed"), so a refusal,
    // an input that cannot be read or a report that cannot be written is 3:
    // a script never takes a command that could not judge for a verdict.
    bool givesVerdict = false;
};

constexpr const char* kRenderTitle = "Can't render level";
constexpr const char* kCheckTitle = "Can't check levels";

constexpr OptionDef kApplyOptions[] = {
    {"--output", "-o", true, Role::Output}, {"--play-level", "", true}, {"--start", "", true}};
constexpr OptionDef kReleaseOptions[] = {{"--force", "", false}, {"--even-with-findings", "", false}};
constexpr OptionDef kPictureOptions[] = {{"--scale", "", true}, {"--grid", "", false}, {"--lamps", "", false}};
constexpr OptionDef kInfoOptions[] = {{"--long", "-l", false}, {"--json", "", false}};
constexpr OptionDef kJsonOption[] = {{"--json", "", false}};
constexpr OptionDef kRenderOptions[] = {{"--scale", "", true},        {"--grid", "", false}, {"--lamps", "", false},
                                        {"--level", "", true},        {"--rom", "", true, Role::Input}};
constexpr OptionDef kDumpOptions[] = {{"--output", "-o", true, Role::Output}, {"--split", "", true, Role::Output}};
constexpr OptionDef kOutputOptions[] = {{"--output", "-o", true, Role::Output}};

constexpr Role kInputs[] = {Role::Input};
constexpr Role kInputsThenOutput[] = {Role::Input, Role::Input, Role::Output};
constexpr Role kInputNumberOutput[] = {Role::Input, Role::Other, Role::Output};
constexpr Role kInputOutputNumbers[] = {Role::Input, Role::Output, Role::Other};
constexpr Role kInputNumbers[] = {Role::Input, Role::Other};
constexpr OptionDef kPackOptions[] = {{"--compare", "", false}, {"--patch-levels", "", false}};

constexpr Command kCommands[] = {
    {"info", "PATCH.orl [--long] [--json]", "List the resources of a patch: number, label and length, one per line.",
     "With --long (-l), each line also gives the kind and the index of the resource\n"
     "(its level), and the description follows the list after an empty line.\n"
     "With --json, the resources (number, kind, kind_text, index, length, label)\n"
     "and the description as one JSON object.\n",
     kInfoOptions, kInputs, 1, 1, title::CantOpenFile, Info},
    {"apply", "PATCH.orl ROM.vb [-o OUT.vb]",
     "Write the patch into the ROM image, in place, or into a patched copy.",
     "With -o OUT.vb (or --output OUT.vb) the patched image is written to OUT.vb\n"
     "and ROM.vb is left untouched.\n"
     "With -o OUT.vb --play-level N [--start X,Y] OUT.vb is a test copy: level N\n"
     "(0 to 45), as the game will have it, is also written into the places of\n"
     "level 0, the level a new game starts with. --start X,Y moves its start to\n"
     "that cell (X and Y 0 to 23), keeping its direction.\n",
     kApplyOptions, kInputs, 2, 2, title::CantPatch, Apply, true},
    {"export-ips", "PATCH.orl ROM.vb OUT.ips",
     "Write an IPS file that turns ROM.vb into the image 'apply' would make.",
     "ROM.vb is left untouched.\n",
     {}, kInputsThenOutput, 3, 3, title::CantExportIps, ExportIps, true},
    {"export-bps", "PATCH.orl ROM.vb OUT.bps",
     "Write a BPS file that turns ROM.vb into the image 'apply' would make.",
     "Standard BPS patchers apply it to that ROM only. ROM.vb is left untouched.\n", {}, kInputsThenOutput, 3, 3, title::CantExportBps,
     ExportBps, true},
    {"render", "PATCH.orl {N | --level N [--rom ROM.vb]} OUT.png [--scale K] [--grid] [--lamps]",
     "Draw the level layout of resource N as a PNG picture.",
     "The picture is 384 x 384 pixels times K (1 to 8), with the grid and lamps of\n"
     "the layout editor when asked, and the level's starting position and\n"
     "monsters from the same patch.\n"
     "\n"
     "korvane-cli render PATCH.orl --level N [--rom ROM.vb] OUT.png draws level N\n"
     "(0 to 45) as the game will have it: the patch's resources of that level,\n"
     "and with --rom, the image's data for every kind the patch lacks.\n",
     kRenderOptions, kInputNumberOutput, 2, 3, kRenderTitle, Render, true},
    {"render-rom", "ROM.vb LEVEL OUT.png [--scale K] [--grid] [--lamps]",
     "Draw level LEVEL (0 to 45) as the ROM image holds it, as 'render' does.", "", kPictureOptions,
     kInputNumberOutput, 3, 3, kRenderTitle, RenderRom, true},
    {"extract", "ROM.vb OUT.orl LEVEL [LEVEL...]",
     "Write a patch of the levels LEVEL (0 to 45) as the ROM image has them.",
     "The patch holds the six level resources of each LEVEL, in the order given;\n"
     "at most 42 levels.\n",
     {}, kInputOutputNumbers, 3, INT_MAX, title::CantExtract, Extract, true},
    {"diff", "ORIGINAL.vb MODIFIED.vb OUT.orl",
     "Write a patch that turns ORIGINAL.vb into MODIFIED.vb when applied.",
     "Level resources for the levels that differ, IPS resources for the rest.\n"
     "MODIFIED.vb may be longer than ORIGINAL.vb (up to 16 MiB), never shorter.\n",
     {}, kInputsThenOutput, 3, 3, title::CantDiff, Diff, true},
    {"check", "PATCH.orl [ROM.vb] [--json]",
     "Check every level the patch has a resource for; one line per finding.",
     "Each level is checked for its starting position, its monsters, its exits and\n"
     "a way from the start to an exit. With ROM.vb, the kinds of resource the patch\n"
     "lacks for a level come from the image, so the level is checked as it will be\n"
     "played. A finding is printed as 'level N, X, Y: TEXT', or 'level N: TEXT'\n"
     "when it has no cell, sorted by level. Before them, every resource 'apply'\n"
     "would refuse is printed in apply's words, 'Resource N (LABEL) ...'. With\n"
     "--json, the findings as a JSON array of objects (level, x, y, rule, text,\n"
     "resource; null where a finding has none). PATCH.orl or ROM.vb may be '-'.\n"
     "Exit status: 0 no findings, 1 findings printed, 2 wrong usage, 3 a file could\n"
     "not be read or the findings could not be written (the message on standard\n"
     "error).\n",
     kJsonOption, kInputs, 1, 2, kCheckTitle, Check, false, true},
    {"check-rom", "ROM.vb [LEVEL...] [--json]",
     "Check levels LEVEL (0 to 45; all 46 when none is given) as the image has them.",
     "The checks, the lines and --json are those of 'check'; a level the image\n"
     "cannot give is printed as 'level N: cannot be read: WHY'. ROM.vb may be '-'.\n"
     "Exit status: 0 no findings, 1 findings printed, 2 wrong usage, 3 the image\n"
     "could not be read or the findings could not be written (the message on\n"
     "standard error).\n",
     kJsonOption, kInputNumbers, 1, INT_MAX, kCheckTitle, CheckRomLevels, false, true},
    {"levels", "ROM.vb [LEVEL...] [--json]",
     "List the values of levels LEVEL (0 to 45; all 46 when none is given) as the image has them.",
     "One line a level: its password, starting position, times, music, monster\n"
     "kind and monsters; a kind the image cannot give is said to be unreadable,\n"
     "with the reason. With --json, one JSON array of an object a level (level,\n"
     "password, start, times, music, monster_kind, monsters, readable).\n"
     "ROM.vb may be '-'.\n",
     kJsonOption, kInputNumbers, 1, INT_MAX, title::CantReadRom, Levels},
    {"dump", "PATCH.orl [-o OUT.txt | --split DIR]", "Write the patch as text, for people and for diffs.",
     "The text goes to standard output, or to OUT.txt. With --split, DIR gets one\n"
     "file for each level the patch has resources of (level-NN.txt) and patch.txt\n"
     "for the description and the rest. 'build' reads either back to the very\n"
     "bytes. The Readme describes the text.\n",
     kDumpOptions, kInputs, 1, 1, kDumpTitle, Dump, true},
    {"build", "TEXT|DIR [-o OUT.orl]", "Write the patch a text of 'dump' (or a folder of dump --split) holds.",
     "The patch goes to standard output, or to OUT.orl. A mistake in the text is\n"
     "refused with its line number and what was expected there; nothing is\n"
     "written then.\n",
     kOutputOptions, kInputs, 1, 1, title::CantBuild, Build, true},
    {"merge", "BASE.orl OURS.orl THEIRS.orl -o OUT.orl",
     "Merge two patches made from BASE.orl: resource by resource, a layout cell by cell.",
     "The other kinds are merged value by value and the description line by line.\n"
     "Where both sides changed one thing differently, OURS.orl's is kept and the\n"
     "conflict is listed on standard error. OUT.orl is always a valid patch; it may\n"
     "be OURS.orl, as git's merge driver asks (see the Readme).\n"
     "Exit status: 0 merged cleanly, 1 conflicts listed (or nothing written).\n",
     kOutputOptions, kInputs, 3, 3, kMergeTitle, Merge, true},
    {"combine", "A.orl B.orl ... -o OUT.orl", "Put the resources of several patches into one.",
     "A later patch's resource of a level and kind replaces an earlier one's; each\n"
     "such replacement is listed on standard error. The descriptions are joined.\n"
     "Refused when the patches hold more than 255 resources together.\n",
     kOutputOptions, kInputs, 1, INT_MAX, kCombineTitle, Combine, true},
    {"release", "PATCH.orl ROM.vb OUTDIR [--force] [--even-with-findings]",
     "Write a release folder: NAME.bps, NAME.ips, readme.txt and level pictures.",
     "NAME is the patch file's name without its extension. readme.txt holds the\n"
     "patch's description, the levels it changes with their passwords, how to\n"
     "apply it, and the size, CRC32, MD5, SHA-1 and SHA-256 of ROM.vb and of the\n"
     "patched image; level-NN.png is each changed level as the game will have it.\n"
     "The level check runs first: findings are printed and nothing is written\n"
     "unless --even-with-findings is given. Files already in OUTDIR are replaced\n"
     "only with --force. Nothing is written unless all of it can be.\n",
     kReleaseOptions, kInputsThenOutput, 3, 3, CantRelease, Release, true},
    {"restore-rom", "ROM.vb",
     "Put back the bytes an unfinished 'apply' in place overwrote in ROM.vb.",
     "Patching in place keeps the bytes it overwrites until it has finished; when\n"
     "it was ended part-way, this puts them back, so the image is as it was before.\n",
     {}, kInputs, 1, 1, "Can't restore ROM", RestoreRom, true},
    {"render-pack", "PATCH.orl [ROM.vb] OUT.png [--compare] [--patch-levels]",
     "Draw every level of the pack on one PNG sheet, in the game's order.",
     "Each level is drawn as the game will have it, labelled with its number and\n"
     "password; levels the patch changes are framed and marked '*'. With ROM.vb,\n"
     "the kinds the patch lacks come from the image; with --compare the cells that\n"
     "differ from the image are marked and so is each level that differs.\n"
     "With --patch-levels only the levels the patch has data for are drawn.\n",
     kPackOptions, kInputsThenOutput, 2, 3, "Can't render pack", RenderPack, true},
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
            "file alone. An output, standard output included, may be none of the\n"
            "command's inputs. Options may come anywhere after the command; '--' ends\n"
            "them, so that '-- -x.orl' names a file '-x.orl'. An unknown option is wrong\n"
            "usage.\n"
            "\n"
            "Exit status, for every command: 0 done; 1 refused or failed (nothing was\n"
            "changed); 2 wrong usage; 3 done, but the report on standard output could\n"
            "not be written; 4 (apply in place) writing failed part-way: the ROM image\n"
            "may be partly patched. check and check-rom: 1 findings were printed,\n"
            "3 a file could not be read or the findings could not be written.\n";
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

// The command being run, for its usage line after a usage error, and
// whether it got as far as running: after that its output may be written.
const Command* gRunning = nullptr;
bool gRan = false;

// The names and option values the command reads, by their roles.
std::vector<const char*> InputsOf(const Command& c, const CommandLine& cl)
{
    std::vector<const char*> inputs;
    for (std::size_t i = 0; i < cl.positional.size(); ++i)
        if (!c.names.empty() && c.names[std::min(i, c.names.size() - 1)] == Role::Input)
            inputs.push_back(cl.positional[i]);
    for (const auto& [name, value] : cl.options)
        for (const OptionDef& o : c.options)
            if (o.name == name && o.role == Role::Input)
                inputs.push_back(value.c_str());
    return inputs;
}

// What every command checks before it runs, in this order: help, names the
// system cannot give back, options, the number of names, standard input
// for two inputs, standard output into an input.
int RunCommand(const Command& c, int argc, char** argv)
{
    gRunning = &c;
    if (AsksForHelp(argc, argv)) {
        PrintHelp(c);
        return Done;
    }
    // A name that would change on its way in is refused before anything is read.
    const int refused = c.givesVerdict ? DoneUnreported : Failed;
    for (int i = 2; i < argc; ++i)
        if (!UsableName(argv[i], c.title))
            return refused;
    const CommandLine cl = SplitOptions(argc, argv, c.options);
    if (!cl.error.empty())
        return UsageError(cl.error);
    const int names = static_cast<int>(cl.positional.size());
    if (names < c.minNames || names > c.maxNames)
        return UsageError("wrong number of arguments");
    const std::vector<const char*> inputs = InputsOf(c, cl);
    if (std::count_if(inputs.begin(), inputs.end(), [](const char* in) { return in == kStdio; }) > 1)
        return UsageError("standard input ('-') can be only one of the inputs");
    if (Status stop = ReportOverInput(inputs); stop.failed()) {
        PrintMessage(stop.message());
        return refused;
    }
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
        std::fprintf(stderr, "Can't write output: standard output: %s\n", std::strerror(errno));
        if (gRan && gRunning->givesVerdict)
            return DoneUnreported;
        const bool wrote = rc == Done && gRan && gRunning->writesFiles;
        return wrote ? DoneUnreported : rc == Done ? Failed : rc;
    }
    return rc;
}
