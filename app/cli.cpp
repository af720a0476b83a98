// korvane-cli: the patch commands of the editor for scripts and batch builds.
//
// Exit codes: 0 done, 1 refused or failed (the message on standard error as
// "TITLE: TEXT"), 2 wrong usage, and for apply, whose image is changed in
// place, 3 patched but the report could not be written, 4 the image may be
// partly patched.
#include "document/patchfile.h"
#include "app/cli_common.h"
#include "app/cli_play.h"
#include "rom/romcopy.h"
#include "rom/rompatcher.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace korvane;
using namespace korvane::cli;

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
    "      ROM.vb is left untouched. OUT.ips may be neither input.\n"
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
    "  korvane-cli --help | -h\n"
    "      Show this text (also after a command: 'info --help').\n"
    "  korvane-cli --version\n"
    "      Show the version.\n"
    "\n"
    "PATCH.orl may be '-' to read the patch from standard input, and OUT.ips '-'\n"
    "to write the IPS file to standard output.\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (nothing was changed), 2 wrong usage.\n"
    "apply also: 3 the ROM was patched but its report could not be written,\n"
    "4 writing failed part-way: the ROM image may be partly patched.\n";

enum Exit { Done = 0, Failed = 1, WrongUsage = 2, PatchedUnreported = 3, PartlyPatched = 4 };

// A ROM image is opened by name: it is patched in place, or read whole.
int RomIsStdio(const char* title)
{
    PrintMessage(Message{"The ROM image must be a file, not \"-\".", title, Icon::Error});
    return WrongUsage;
}

int Info(const char* patchPath)
{
    Patch patch;
    if (!Load(patchPath, patch))
        return Failed;
    for (int n = 1; n <= patch.ResourceCount(); ++n)
        std::printf("%d\t%s\t%d\n", n, patch.ResourceLabel(n).c_str(), static_cast<int>(patch.Res(n).Length));
    return Done;
}

int Apply(const char* patchPath, const char* romPath)
{
    constexpr const char* kTitle = title::CantPatch;
    if (romPath == kStdio)
        return RomIsStdio(kTitle);
    Patch patch;
    if (!Load(patchPath, patch) || !UsableName(romPath, kTitle))
        return Failed;
    return Finish(PatchRomFile(patch, Arg(romPath)));
}

int ExportIps(const char* patchPath, const char* romPath, const char* outPath)
{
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
    if (command == "--version") {
        if (argc != 2)
            return Usage();
        std::printf("korvane-cli %s\n", KORVANE_VERSION);
        return Done;
    }
    // "info --help" asks for help, not for a patch of that name. The newer
    // commands have help of their own.
    if (const auto rc = RunPlayCommandHelp(argc, argv))
        return *rc;
    for (int i = 1; i < argc; ++i) {
        if (IsHelp(argv[i])) {
            if (i == 1 && argc != 2)
                return Usage();
            std::fputs(kUsage, stdout);
            return Done;
        }
    }

    // info, apply and export-ips check their names as they use them, under
    // their own titles; for the others every argument is a file name, a
    // number or an option, and a name that would change on its way in is
    // refused before anything is read.
    const bool checksOwnNames = (command == "info" && argc == 3) || (command == "apply" && argc == 4)
                                || (command == "export-ips" && argc == 5);
    for (int i = 2; i < argc && !checksOwnNames; ++i)
        if (!UsableName(argv[i], "Can't open file"))
            return Failed;

    if (const auto rc = RunPlayCommand(argc, argv))
        return *rc;

    if (command == "info" && argc == 3)
        return Info(argv[2]);
    if (command == "apply" && argc == 4)
        return Apply(argv[2], argv[3]);
    if (command == "export-ips" && argc == 5)
        return ExportIps(argv[2], argv[3], argv[4]);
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
    // a failure, not a success; after apply, though, the image has changed,
    // and a script must be able to tell that from a refusal.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "Can't write output: %s\n", std::strerror(errno));
        const bool patched = rc == Done && argc > 1 && std::string_view(argv[1]) == "apply";
        return patched ? PatchedUnreported : rc == Done ? Failed : rc;
    }
    return rc;
}
