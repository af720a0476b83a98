// What every korvane-cli command shares: messages on standard error, file
// names from the command line, and loading a patch as the editor does.
#pragma once

#include "document/message.h"
#include "document/patch.h"
#include "document/result.h"

#include <QString>

class QJsonDocument;
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <vector>

namespace korvane::cli {

struct CommandLine;

// "-" as a file name: standard input or output.
inline constexpr std::string_view kStdio = "-";

// A message's text as the command line says it: line breaks as line feeds,
// and this tool's own ways where the editor's text names a menu.
std::string CliText(std::string text);

// "TITLE: TEXT" on standard error, the text as CliText gives it.
void PrintMessage(const Message& m);

// The name of an input or output in messages: the name as given, or
// "standard input" / "standard output" for "-".
std::string NameOf(const char* arg, bool output = false);

// `m` about the file `arg`: its text starts with the file's name.
Message AboutFile(const char* arg, Message m);

// The message printed as above, and exit status 1: refused or failed.
int Fail(const Message& m);

// How a patch command ends: on success its message on standard output and
// status 0; otherwise Fail, except that an image that may be partly patched
// gives 4 (only PatchRomFile, apply in place, reports that), so that a script
// can tell it from a refusal that changed nothing.
int Finish(const Result<Message>& outcome);

// "--help" or "-h": every command's way of asking for its help.
bool IsHelp(std::string_view arg);

// The program holds file names as text; a name whose bytes are not valid in
// the system's encoding would come back as other bytes and name another
// file, so it is refused (with a message under `title`) rather than changed.
bool UsableName(const char* name, const char* title);

QString Arg(const char* a);

// Loads the patch as the editor does, passing its messages on, each naming
// the file; "-" reads standard input. False when the load stopped on a
// failure.
bool Load(const char* path, Patch& out);

// One of a command's inputs, as given ("-" is standard input), and what the
// messages call it ("ROM", "patch").
struct Input {
    const char* arg;
    const char* role;
};

// The refusal when the output `out` ("-" is standard output) is one of
// `inputs`: compared as files (device and inode), so another spelling of a
// path, a link or a shell redirection is caught. Only an ordinary file can
// be lost this way; devices and pipes are never refused. The text reads
// "The THING would replace the ROLE it is made from. Nothing was written."
Status OutputOverInput(const char* out, std::initializer_list<Input> inputs, const char* title,
                       const std::string& thing);

// The refusal when standard output is an ordinary file that is one of
// `inputs` (as OutputOverInput compares them): what the command prints
// would go into a file it reads. Every command is checked so before it runs.
Status ReportOverInput(std::span<const char* const> inputs);

// `doc` on standard output, as the whole report.
void PrintJson(const QJsonDocument& doc);

// A level number of the game (0 to 45) as written on the command line.
std::optional<int> LevelNumber(std::string_view text);

// The usage error for a name that is not a level number.
int NotALevel(std::string_view text);

// The levels named from positional argument `first` on, or all 46 when none
// is named; on a name that is no level number, its usage error in `rc`.
std::optional<std::vector<int>> LevelsNamed(const CommandLine& cl, std::size_t first, int& rc);

// Two inputs of one command that are both "-": standard input is one stream.
// Usage error (status 2) when so, else nothing.
std::optional<int> StdinTwice(std::initializer_list<const char*> inputs);

// `bytes` as the whole output: "-" writes them to standard output, any other
// name gets them through WriteFileSafely. On failure the message reads
// `what`, then the system's reason, under `title`.
Status WriteOutput(const char* out, std::span<const std::uint8_t> bytes, const std::string& what, const char* title);

// True when `out` is an ordinary file that holds exactly `bytes`: a text
// made again from an unchanged patch (a dump regenerated on every commit)
// then needs no write, and so no wait for the disk.
bool HoldsAlready(const char* out, std::span<const std::uint8_t> bytes);

// The ROM image named `arg` ("-" reads standard input) into `image`, with the
// length and, when `identify`, the identification checked as Patch ROM does.
// The messages are Patch ROM's, under its title.
Status ReadRom(const char* arg, std::vector<std::uint8_t>& image, bool identify = true);

// The image named `arg` as it is, of any length up to `most` bytes; nothing
// is checked but that.
Status ReadImageUpTo(const char* arg, std::vector<std::uint8_t>& image, std::size_t most);

// A message of ReadRom for a command that only reads the image: the words
// the editor's readers use (AsReadRefusal: "Can't read ROM", and what the
// image is where Patch ROM's words speak of patching), and the text starts
// with the name of the file at fault.
Message CantReadRom(const char* arg, Message m);

// Prints `outcome`'s message on success unless `out` is standard output,
// which holds the data; Finish otherwise.
int FinishOutput(const char* out, const Result<Message>& outcome);

} // namespace korvane::cli
