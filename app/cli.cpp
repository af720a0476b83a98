// korvane-cli: the patch commands of the editor for scripts and batch builds.
//
// Exit codes: 0 done, 1 refused or failed (the message on standard error as
// "TITLE: TEXT"), 2 wrong usage.
#include "app/cli_play.h"
#include "document/patchfile.h"
#include "rom/romcopy.h"
#include "rom/rompatcher.h"

#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

using namespace korvane;

// cli_levels.cpp
int RunExtract(int argc, char** argv);
int RunDiff(int argc, char** argv);

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  korvane-cli info PATCH.orl\n"
    "      List the resources of a patch: number, label and length, one per line.\n"
    "  korvane-cli apply PATCH.orl ROM.vb\n"
    "      Write the patch into the ROM image, in place.\n"
    "  korvane-cli apply PATCH.orl ROM.vb -o OUT.vb   (or --output OUT.vb)\n"
    "      Write the patched image to OUT.vb; ROM.vb is left untouched.\n"
    "  korvane-cli export-ips PATCH.orl ROM.vb OUT.ips\n"
    "      Write an IPS file that turns ROM.vb into the image 'apply' would make;\n"
    "      ROM.vb is left untouched.\n"
    "  korvane-cli export-bps PATCH.orl ROM.vb OUT.bps\n"
    "      The same as a BPS file, which standard patchers apply to ROM.vb only.\n"
    "  korvane-cli render PATCH.orl N OUT.png [--scale K] [--grid] [--lamps]\n"
    "      Draw the level layout of resource N as a PNG picture of 384 x 384 pixels\n"
    "      times K (1 to 8), with the grid and lamps of the layout editor when asked,\n"
    "      and the level's starting position and monsters from the same patch.\n"
    "  korvane-cli render-rom ROM.vb LEVEL OUT.png [--scale K] [--grid] [--lamps]\n"
    "      The same for level LEVEL (0 to 45) as the ROM image holds it.\n"
    "  korvane-cli extract ROM.vb OUT.orl LEVEL [LEVEL...]\n"
    "      Write a patch holding the six level resources of each LEVEL (0 to 45)\n"
    "      as the ROM image has them, in the order given; at most 42 levels.\n"
    "  korvane-cli diff ORIGINAL.vb MODIFIED.vb OUT.orl\n"
    "      Write a patch that turns ORIGINAL.vb into MODIFIED.vb when applied:\n"
    "      level resources for the levels that differ, IPS resources for the rest.\n"
    "  korvane-cli --help\n"
    "      Show this text.\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed, 2 wrong usage.\n";

QString Arg(const char* a) { return QString::fromLocal8Bit(a); }

void PrintMessage(const Message& m)
{
    std::string text = m.text;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    std::fprintf(stderr, "%s: %s\n", m.title.c_str(), text.c_str());
}

// Loads the patch as the editor does, passing its messages on. False when
// the load stopped on a failure.
bool Load(const char* path, Patch& out)
{
    LoadResult r = LoadPatchFile(Arg(path));
    for (const LoadStep& step : r.steps)
        if (step.kind == LoadStep::ShowMessage)
            PrintMessage(step.message);
    if (!r.ok)
        return false;
    out = std::move(r.patch);
    return true;
}

int Report(const PatchOutcome& outcome)
{
    if (!outcome.ok) {
        PrintMessage(outcome.message);
        return 1;
    }
    return 0;
}

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int Run(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h") {
        if (argc != 2)
            return Usage();
        std::fputs(kUsage, stdout);
        return 0;
    }

    if (const auto rc = RunPlayCommand(argc, argv))
        return *rc;

    Patch patch;
    if (command == "info" && argc == 3) {
        if (!Load(argv[2], patch))
            return 1;
        for (int n = 1; n <= patch.ResourceCount(); ++n)
            std::printf("%d\t%s\t%d\n", n, patch.ResourceLabel(n).c_str(), static_cast<int>(patch.Res(n).Length));
        return 0;
    }
    if (command == "apply" && argc == 4) {
        if (!Load(argv[2], patch))
            return 1;
        const PatchOutcome outcome = PatchRomFile(patch, Arg(argv[3]));
        if (outcome.ok)
            std::printf("%s\n", outcome.message.text.c_str());
        return Report(outcome);
    }
    if (command == "export-ips" && argc == 5) {
        if (!Load(argv[2], patch))
            return 1;
        if (const auto nothing = CheckSomethingToExport(patch, Arg(argv[3]))) {
            PrintMessage(*nothing);
            return 1;
        }
        const PatchOutcome outcome = ExportIpsForRom(patch, Arg(argv[3]), Arg(argv[4]));
        if (outcome.ok)
            std::printf("%s\n", outcome.message.text.c_str());
        return Report(outcome);
    }
    if (command == "extract" && argc >= 5)
        return RunExtract(argc, argv);
    if (command == "diff" && argc == 5)
        return RunDiff(argc, argv);
    return Usage();
}

} // namespace

int main(int argc, char** argv)
{
    const int rc = Run(argc, argv);
    // A listing that did not reach its reader (a full disk, a closed pipe) is
    // a failure, not a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "Can't write output: %s\n", std::strerror(errno));
        return rc == 0 ? 1 : rc;
    }
    return rc;
}
