// The commands of korvane-cli, as the table in cli.cpp runs them: each gets
// its command line split into names and options, and answers with the exit
// status.
#pragma once

#include "rom/romcopy.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::cli {

enum Exit { Done = 0, Failed = 1, WrongUsage = 2, DoneUnreported = 3, PartlyPatched = 4 };

// One option of a command: "--name VALUE", "--name=VALUE" or, by a
// one-letter alias, "-n VALUE" when it takes a value; "--name" otherwise.
struct OptionDef {
    std::string_view name, alias;
    bool valued;
};

// The names and options after the command, or why they are wrong.
struct CommandLine {
    std::vector<const char*> positional;
    std::vector<std::pair<std::string, std::string>> options;
    std::string error;
};

// Options by `known`; "--" ends them. Every other argument that starts with
// '-' and is longer than "-" is an option, and an unknown one is an error.
CommandLine SplitOptions(int argc, char** argv, std::span<const OptionDef> known);

// Every argument after the command as a name, whatever it starts with.
CommandLine SplitNames(int argc, char** argv);

// The value of option `name`, or null. SplitOptions refuses an option given twice.
const std::string* Option(const CommandLine& cl, std::string_view name);

// "korvane-cli: WHAT" and the running command's usage line on standard
// error; status 2.
int UsageError(const std::string& what);

// The whole help on standard error; status 2.
int Usage();

// cli.cpp
int Info(const CommandLine& cl);
int Apply(const CommandLine& cl);
int ExportIps(const CommandLine& cl);
int ExportCommand(const CommandLine& cl, PatchFormat format);
// cli_levels.cpp
int Extract(const CommandLine& cl);
int Diff(const CommandLine& cl);
// cli_play.cpp
int ApplyToCopy(const CommandLine& cl);
int ExportBps(const CommandLine& cl);
int Render(const CommandLine& cl);
int RenderRom(const CommandLine& cl);
// cli_check.cpp
int Check(const CommandLine& cl);
int CheckRomLevels(const CommandLine& cl);
// cli_pack.cpp
int RenderPack(const CommandLine& cl);

} // namespace korvane::cli
