// restore-rom: the way back from an apply in place that was ended part-way.
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "rom/patchjournal.h"

using namespace korvane;
using namespace korvane::cli;

int korvane::cli::RestoreRom(const CommandLine& cl)
{
    const char* romPath = cl.positional[0];
    if (romPath == kStdio)
        return UsageError("restore-rom takes the ROM image as a file, not '-'");
    if (!UsableName(romPath, "Can't restore ROM"))
        return Failed;
    return Finish(RestoreFromJournal(Arg(romPath)));
}
