// What every korvane-cli command shares: messages on standard error, file
// names from the command line, and loading a patch as the editor does.
#pragma once

#include "document/message.h"
#include "document/patch.h"

#include <QString>
#include <string_view>

namespace korvane::cli {

// "-" as a file name: standard input or output.
inline constexpr std::string_view kStdio = "-";

// "TITLE: TEXT" on standard error, the text on one line.
void PrintMessage(const Message& m);

// The program holds file names as text; a name whose bytes are not valid in
// the system's encoding would come back as other bytes and name another
// file, so it is refused (with a message under `title`) rather than changed.
bool UsableName(const char* name, const char* title);

QString Arg(const char* a);

// Loads the patch as the editor does, passing its messages on; "-" reads
// standard input. False when the load stopped on a failure.
bool Load(const char* path, Patch& out);

} // namespace korvane::cli
