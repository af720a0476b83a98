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

// What a name on the command line is to its command, for the checks every
// command shares before it runs: standard input ('-') may stand for one
// input at most, and standard output may be none of the inputs.
enum class Role {
    Input,  // a file the command reads ('-' is standard input)
    Output, // a file the command writes ('-' is standard output)
    Other,  // a number, a level, anything that is no file
};

// One option of a command: "--name VALUE", "--name=VALUE" or, by a
// one-letter alias, "-n VALUE" when it takes a value; "--name" otherwise.
// A valued option's value has a role as a name has.
struct OptionDef {
    std::string_view name, alias;
    bool valued;
    Role role = Role::Other;
};

// The names and options after the command, or why they are wrong.
struct CommandLine {
    std::vector<const char*> positional;
    std::vector<std::pair<std::string, std::string>> options;
    std::string error;
};

// Options by `known`; "--" ends them. Every other argument that starts with
// '-' and is longer than "-" is an option, and an unknown one is an error,
// but for a negative number ("-1"), which is a name the command refuses in
// its own words.
CommandLine SplitOptions(int argc, char** argv, std::span<const OptionDef> known);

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
// cli_levels.cpp
int Levels(const CommandLine& cl);
// cli_text.cpp, whose titles the command table gives too
inline constexpr const char* kMergeTitle = "Can't merge patches";
inline constexpr const char* kCombineTitle = "Can't combine patches";
inline constexpr const char* kDumpTitle = "Can't write text";
int Dump(const CommandLine& cl);
int Build(const CommandLine& cl);
int Merge(const CommandLine& cl);
int Combine(const CommandLine& cl);
// cli_play.cpp, render --level
int RenderLevel(const CommandLine& cl);
// cli_release.cpp
int Release(const CommandLine& cl);
// cli_restore.cpp
int RestoreRom(const CommandLine& cl);
// cli_pack.cpp
int RenderPack(const CommandLine& cl);

} // namespace korvane::cli
