// What every korvane-cli command shares: messages on standard error, file
// names from the command line, and loading a patch as the editor does.
#pragma once

#include "document/message.h"
#include "document/patch.h"

#include <QString>
#include <string_view>

namespace korvane {
struct PatchOutcome; // rom/rompatcher.h
}

namespace korvane::cli {

// "-" as a file name: standard input or output.
inline constexpr std::string_view kStdio = "-";

// "TITLE: TEXT" on standard error, the text on one line.
void PrintMessage(const Message& m);

// The message printed as above, and exit status 1: refused or failed.
int Fail(const Message& m);

// How a patch command ends: on success its message on standard output and
// status 0; otherwise Fail, except that an image that may be partly patched
// gives 4 (only PatchRomFile, apply in place, reports that), so that a script
// can tell it from a refusal that changed nothing.
int Finish(const PatchOutcome& outcome);

// "--help" or "-h": every command's way of asking for its help.
bool IsHelp(std::string_view arg);

// The program holds file names as text; a name whose bytes are not valid in
// the system's encoding would come back as other bytes and name another
// file, so it is refused (with a message under `title`) rather than changed.
bool UsableName(const char* name, const char* title);

QString Arg(const char* a);

// Loads the patch as the editor does, passing its messages on; "-" reads
// standard input. False when the load stopped on a failure.
bool Load(const char* path, Patch& out);

} // namespace korvane::cli
