// korvane-cli: the patch commands of the editor for scripts and batch builds.
//
// Exit codes: 0 done, 1 refused or failed (the message on standard error as
// "TITLE: TEXT"), 2 wrong usage, and for apply, whose image is changed in
// place, 3 patched but the report could not be written, 4 the image may be
// partly patched.
#include "document/patchfile.h"
#include "document/savefile.h"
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

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  korvane-cli info PATCH.orl\n"
    "      List the resources of a patch: number, label and length, one per line.\n"
    "  korvane-cli apply PATCH.orl ROM.vb\n"
    "      Write the patch into the ROM image, in place.\n"
    "  korvane-cli export-ips PATCH.orl ROM.vb OUT.ips\n"
    "      Write an IPS file that turns ROM.vb into the image 'apply' would make;\n"
    "      ROM.vb is left untouched. OUT.ips may be neither input.\n"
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

constexpr std::string_view kStdio = "-";

void PrintMessage(const Message& m)
{
    std::string text = m.text;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    std::fprintf(stderr, "%s: %s\n", m.title.c_str(), text.c_str());
}

// The program holds file names as text; a name whose bytes are not valid in
// the system's encoding would come back as other bytes and name another
// file, so it is refused rather than changed.
bool UsableName(const char* name, const char* title)
{
    if (FileNameSurvives(QByteArray(name)))
        return true;
    PrintMessage(Message{std::string("The file name \"") + name
                             + "\" is not valid text in this system's encoding, so it cannot be used. Please rename "
                               "the file.",
                         title, Icon::Error});
    return false;
}

QString Arg(const char* a) { return QFile::decodeName(a); }

// Loads the patch as the editor does, passing its messages on; "-" reads
// standard input. False when the load stopped on a failure.
bool Load(const char* path, Patch& out)
{
    LoadResult r;
    if (path == kStdio) {
        QFile in;
        if (!in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            PrintMessage(Message{"Standard input could not be read.\r\n" + in.errorString().toStdString(),
                                 "Can't open file", Icon::Error});
            return false;
        }
        r = LoadPatchFile(in);
    } else {
        if (!UsableName(path, "Can't open file"))
            return false;
        r = LoadPatchFile(Arg(path));
    }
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
        return outcome.partlyWritten ? PartlyPatched : Failed;
    }
    return Done;
}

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
    constexpr const char* kTitle = "Can't patch ROM";
    if (romPath == kStdio)
        return RomIsStdio(kTitle);
    Patch patch;
    if (!Load(patchPath, patch) || !UsableName(romPath, kTitle))
        return Failed;
    const PatchOutcome outcome = PatchRomFile(patch, Arg(romPath));
    if (outcome.ok)
        std::printf("%s\n", outcome.message.text.c_str());
    return Report(outcome);
}

int ExportIps(const char* patchPath, const char* romPath, const char* outPath)
{
    constexpr const char* kTitle = "Can't export IPS file";
    if (romPath == kStdio)
        return RomIsStdio(kTitle);
    Patch patch;
    if (!Load(patchPath, patch) || !UsableName(romPath, kTitle))
        return Failed;
    if (outPath == kStdio) {
        QFile out;
        if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
            return Report(PatchOutcome{false, Message{"Standard output could not be written.\r\n"
                                                          + out.errorString().toStdString(),
                                                      kTitle, Icon::Error}});
        // Standard output carries the file itself, so success goes unsaid.
        return Report(ExportIpsForRom(patch, Arg(romPath), out));
    }
    if (!UsableName(outPath, kTitle))
        return Failed;
    if (patchPath != kStdio && IsSameFile(Arg(patchPath), Arg(outPath)))
        return Report(PatchOutcome{
            false, Message{"The IPS file would replace the patch it is made from. Nothing was written.", kTitle,
                           Icon::Error}});
    const PatchOutcome outcome = ExportIpsForRom(patch, Arg(romPath), Arg(outPath));
    if (outcome.ok)
        std::printf("%s\n", outcome.message.text.c_str());
    return Report(outcome);
}

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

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
    // "info --help" asks for help, not for a patch of that name.
    for (int i = 1; i < argc; ++i) {
        if (IsHelp(argv[i])) {
            if (i == 1 && argc != 2)
                return Usage();
            std::fputs(kUsage, stdout);
            return Done;
        }
    }

    if (command == "info" && argc == 3)
        return Info(argv[2]);
    if (command == "apply" && argc == 4)
        return Apply(argv[2], argv[3]);
    if (command == "export-ips" && argc == 5)
        return ExportIps(argv[2], argv[3], argv[4]);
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
