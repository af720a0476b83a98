/*
 * Shared helpers for the command-line commands: they print messages on standard error, map the "-"
 * argument to standard input or output, read ROM images and patches from files or standard input,
 * write results to files or standard output, and parse options and level numbers. Each `arg ==
 * kStdio` test compares the text of the argument with "-" through std::string_view. A command runs
 * the same-file checks (OutputOverInput, ReportOverInput) before it reads anything, then reads,
 * builds its result and ends through Finish or FinishOutput, which choose the exit status.
 */
#include "app/cli_common.h"
#include "app/cli_commands.h"

#include "document/patchfile.h"
#include "document/savefile.h"
#include "rom/levelreader.h"
#include "rom/romimage.h"
#include "rom/rompatcher.h"

#include <QFile>
#include <QJsonDocument>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::cli {

// Only the first occurrence of the hint is replaced; later ones stay as they are.
std::string CliText(std::string text)
{
    // The refusal that protects other levels' monster lists names the
    // editor's menu; here the way is this tool's own command.
    if (const auto at = text.find(hint::AddLevelsFromRom); at != std::string::npos)
        text.replace(at, std::strlen(hint::AddLevelsFromRom), "from the ROM with korvane-cli extract");
    // Each CRLF loses its carriage return, and the search resumes at the kept line feed, so
    // "a\r\nb\r\nc" becomes "a\nb\nc". A lone "\r" is left alone.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

void PrintMessage(const Message& m)
{
    std::fprintf(stderr, "%s: %s\n", m.title.c_str(), CliText(m.text).c_str());
}

std::string NameOf(const char* arg, bool output)
{
    // The same "-" names a different stream depending on `output`, so callers that talk about an
    // output must pass true.
    if (arg == kStdio)
        return output ? "standard output" : "standard input";
    return arg;
}

Message AboutFile(const char* arg, Message m)
{
    // For example, "rom.vb: " or "standard input: " goes in front of the existing text.
    m.text = NameOf(arg) + ": " + m.text;
    return m;
}

int Fail(const Message& m)
{
    PrintMessage(m);
    // Status 1 is used for every refusal and failure that goes through here; Finish is the only
    // place that gives 4.
    return 1;
}

namespace {

// The file behind an argument: "-" is the standard stream `stdFd`.
std::optional<struct stat> FileOf(const char* arg, int stdFd)
{
    struct stat st {};
    // For "-" the stream's descriptor is examined, so a shell redirection is compared by the file
    // it actually opened. A path that cannot be stat'd, such as an output that does not exist yet,
    // gives nothing to compare.
    const int rc = arg == kStdio ? ::fstat(stdFd, &st) : ::stat(arg, &st);
    if (rc != 0)
        return std::nullopt;
    return st;
}

} // namespace

Status OutputOverInput(const char* out, std::initializer_list<Input> inputs, const char* title,
                       const std::string& thing)
{
    const auto o = FileOf(out, STDOUT_FILENO);
    // An output that does not exist yet, or is a pipe, terminal or device, cannot overwrite an
    // input in place, so there is no refusal.
    if (!o || !S_ISREG(o->st_mode))
        return {};
    for (const Input& in : inputs) {
        const auto i = FileOf(in.arg, STDIN_FILENO);
        // Both device and inode must match. An input that cannot be stat'd is skipped here and
        // left for the read itself to report.
        if (i && i->st_dev == o->st_dev && i->st_ino == o->st_ino)
            return Refusal(title, "The " + thing + " would replace the " + in.role + " it is made from.", Icon::Error,
                           Closing::SameLine);
    }
    return {};
}

Status ReportOverInput(std::span<const char* const> inputs)
{
    // Standard output is always the thing checked, whatever output file the command names.
    const auto o = FileOf(kStdio.data(), STDOUT_FILENO);
    if (!o || !S_ISREG(o->st_mode))
        return {};
    for (const char* in : inputs) {
        const auto i = FileOf(in, STDIN_FILENO);
        if (i && i->st_dev == o->st_dev && i->st_ino == o->st_ino)
            return Refusal("Can't write output",
                           "Standard output is " + NameOf(in) + ", which this command reads: its output would "
                               "replace the file it is made from.",
                           Icon::Error, Closing::SameLine);
    }
    return {};
}

void PrintJson(const QJsonDocument& doc)
{
    const QByteArray text = doc.toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
}

std::optional<int> LevelNumber(std::string_view text)
{
    int v = 0;
    // from_chars accepts no '+' and no spaces, and it needs the whole text, so "3x" and "+3" fail
    // while "07" gives 7. "-1" parses but the v < 0 test rejects it. The upper bound is exclusive:
    // LevelCount itself is refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || v < 0 || v >= LevelCount)
        return std::nullopt;
    return v;
}

int NotALevel(std::string_view text)
{
    return UsageError("'" + std::string(text) + "' is not a level number: the game's levels are numbered 0 to "
                      + std::to_string(LevelCount - 1));
}

// Levels keep the order given, and duplicates stay in the list. The first bad name stops the scan.
// `rc` is written only on that failure, so on success it keeps the caller's value.
std::optional<std::vector<int>> LevelsNamed(const CommandLine& cl, std::size_t first, int& rc)
{
    std::vector<int> levels;
    for (std::size_t a = first; a < cl.positional.size(); ++a) {
        const auto level = LevelNumber(cl.positional[a]);
        if (!level) {
            rc = NotALevel(cl.positional[a]);
            return std::nullopt;
        }
        levels.push_back(*level);
    }
    if (levels.empty())
        for (int level = 0; level < LevelCount; ++level)
            levels.push_back(level);
    return levels;
}

std::optional<int> StdinTwice(std::initializer_list<const char*> inputs)
{
    // Every argument whose text is "-" counts. One "-" is fine; two or more are refused because
    // the stream can be read only once.
    int stdins = 0;
    for (const char* in : inputs)
        stdins += in == kStdio;
    if (stdins < 2)
        return std::nullopt;
    return UsageError("standard input ('-') can be only one of the inputs");
}

Status WriteOutput(const char* out, std::span<const std::uint8_t> bytes, const std::string& what, const char* title)
{
    // For any other name the write goes through WriteFileSafely. Standard output is opened
    // unbuffered on its descriptor, so the bytes are not held in a Qt buffer.
    if (out != kStdio)
        return WriteFileSafely(Arg(out), bytes, what, title);
    QFile file;
    std::optional<QString> failure;
    if (!file.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
        failure = file.errorString();
    else
        failure = WriteAll(file, bytes);
    // A failure can come from opening the descriptor or from WriteAll. Either way the system's
    // text follows `what`.
    if (!failure)
        return {};
    return FailureBecause(title, what, failure->toStdString());
}

// Standard output never counts as already holding the bytes, so a report to "-" is always written.
bool HoldsAlready(const char* out, std::span<const std::uint8_t> bytes)
{
    if (out == kStdio)
        return false;
    const OpenedFile opened = OpenOrdinaryFile(Arg(out), QIODevice::ReadOnly);
    // When the sizes differ the file cannot match, so it is not read at all.
    if (!opened.file || opened.file->size() != static_cast<qint64>(bytes.size()))
        return false;
    std::vector<std::uint8_t> there(bytes.size());
    std::size_t got = 0;
    while (got < there.size()) {
        const qint64 n = opened.file->read(reinterpret_cast<char*>(there.data()) + got,
                                           static_cast<qint64>(there.size() - got));
        // Reading stops on an error or an early end of file, and the answer is then false, which
        // makes the caller write again.
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return std::equal(there.begin(), there.end(), bytes.begin());
}

namespace {

// Standard input has no length to ask for: it is read up to `limit` bytes,
// which callers choose one past the most they accept, to tell a longer
// input from one of exactly that length.
Status ReadStandardInput(std::vector<std::uint8_t>& image, std::size_t limit)
{
    // The buffer is filled with zeros to `limit` before reading and cut down to what arrived
    // afterwards, so bytes past the end of the input are never seen.
    image.assign(limit, 0);
    std::size_t got = 0;
    while (got < image.size()) {
        const ssize_t n = ::read(STDIN_FILENO, image.data() + got, image.size() - got);
        if (n == 0)
            break;
        if (n < 0) {
            // An interrupted read is retried; any other error stops with the system's text.
            if (errno == EINTR)
                continue;
            return Message{std::string("The ROM image could not be read from standard input.\r\n")
                               + std::strerror(errno),
                           title::CantPatch, Icon::Error};
        }
        got += std::size_t(n);
    }
    image.resize(got);
    return {};
}

} // namespace

Status ReadRom(const char* arg, std::vector<std::uint8_t>& image, bool identify)
{
    if (arg != kStdio)
        return identify ? LoadRomImage(Arg(arg), image) : ReadRomImage(Arg(arg), image);
    // One byte more than RomSize is asked for. An input of exactly RomSize bytes passes; a longer
    // one stops at RomSize + 1 and fails the size test below, like a shorter one.
    if (Status read = ReadStandardInput(image, RomSize + 1); read.failed())
        return read;
    if (image.size() != RomSize)
        return msg::RomNotUnpadded;
    // Only with `identify` is the content checked as well as the length.
    return identify ? CheckRomImage(image) : Status();
}

Status ReadImageUpTo(const char* arg, std::vector<std::uint8_t>& image, std::size_t most)
{
    if (arg != kStdio)
        return korvane::ReadImageUpTo(Arg(arg), image, most);
    if (Status read = ReadStandardInput(image, most + 1); read.failed())
        return read;
    // The limit is shown in whole MiB, rounded down: a `most` of 16777216 reads "16 MiB".
    if (image.size() > most)
        return Message{"The ROM image is longer than " + std::to_string(most >> 20) + " MiB.", title::CantPatch,
                       Icon::Information};
    return {};
}

Message CantReadRom(const char* arg, Message m)
{
    // The title is set after AsReadRefusal, so it is Can't read ROM whatever that call left.
    // Standard input gets an empty description name, and the file's name then goes in front of the
    // text.
    m = AsReadRefusal(std::move(m));
    m.title = title::CantReadRom;
    return AboutFile(arg, WithImageDescription(arg == kStdio ? QString() : Arg(arg), std::move(m)));
}

int FinishOutput(const char* out, const Result<Message>& outcome)
{
    // When the data itself went to standard output, no success line is printed, so it cannot mix
    // into that data.
    if (outcome.ok() && out == kStdio)
        return Done;
    return Finish(outcome);
}

int Finish(const Result<Message>& outcome)
{
    if (outcome.failed()) {
        PrintMessage(outcome.message());
        // PartlyWritten gives 4 so that a script can tell a partly patched image from a refusal
        // that changed nothing. Every other failure gives 1.
        return outcome.kind() == FailureKind::PartlyWritten ? 4 : 1;
    }
    std::printf("%s\n", outcome.value().text.c_str());
    return 0;
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

bool UsableName(const char* name, const char* title)
{
    // The check runs on the raw bytes before Arg decodes them, so a name that would not decode
    // back to the same bytes is refused.
    if (FileNameSurvives(QByteArray(name)))
        return true;
    PrintMessage(Message{std::string("The file name \"") + name
                             + "\" is not valid text in this system's encoding, so it cannot be used. Please rename "
                               "the file.",
                         title, Icon::Error});
    return false;
}

// Decodes with the system's file-name encoding, the same one UsableName tests against.
QString Arg(const char* a) { return QFile::decodeName(a); }

bool Load(const char* path, Patch& out)
{
    LoadedPatch r;
    if (path == kStdio) {
        QFile in;
        if (!in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            PrintMessage(FailureBecause(title::CantOpenFile, "Standard input could not be read.",
                                        in.errorString().toStdString()));
            return false;
        }
        // Standard input is opened unbuffered on its descriptor. A failure to open it is reported
        // here, because LoadPatchFile never runs in that case.
        r = LoadPatchFile(in);
    } else {
        if (!UsableName(path, title::CantOpenFile))
            return false;
        r = LoadPatchFile(Arg(path));
    }
    // The load's messages are printed even when the load fails afterwards, each prefixed with the
    // file name. `out` is left unchanged on failure.
    for (const LoadStep& step : r.steps)
        if (step.kind == LoadStep::ShowMessage)
            PrintMessage(AboutFile(path, step.message));
    if (r.status.failed())
        return false;
    out = std::move(r.patch);
    return true;
}

// Scanning starts at argv[2], so argv[0] and argv[1] are never parsed. A lone "-" and a negative
// number such as "-3" are positional, and everything after "--" is too. On the first error,
// `error` is set and parsing stops, with the options and positionals seen so far left in place.
CommandLine SplitOptions(int argc, char** argv, std::span<const OptionDef> known)
{
    CommandLine out;
    bool onlyPositional = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool negativeNumber = a.size() >= 2 && a[0] == '-' && a[1] >= '0' && a[1] <= '9';
        if (onlyPositional || a.size() < 2 || a[0] != '-' || negativeNumber) {
            out.positional.push_back(argv[i]);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        const std::size_t eq = a.find('=');
        const std::string_view name = a.substr(0, eq);
        const OptionDef* def = nullptr;
        // There is no break, so if two definitions share a name or alias, the last one wins.
        for (const OptionDef& s : known)
            if (name == s.name || (!s.alias.empty() && name == s.alias))
                def = &s;
        if (!def) {
            out.error = "unknown option '" + std::string(a) + "'";
            return out;
        }
        std::string value;
        // "--out=x" and "--out x" both give "x", and "--out=" gives an empty value. A separate
        // value is taken even if it begins with '-'.
        if (def->valued) {
            if (eq != std::string_view::npos) {
                value = std::string(a.substr(eq + 1));
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                out.error = "option '" + std::string(name) + "' needs a value";
                return out;
            }
        } else if (eq != std::string_view::npos) {
            out.error = "option '" + std::string(name) + "' takes no value";
            return out;
        }
        // Duplicates are found by the definition's own name, so an alias and its long form given
        // together also count as given twice.
        if (Option(out, def->name)) {
            out.error = "option '" + std::string(def->name) + "' is given twice";
            return out;
        }
        out.options.emplace_back(std::string(def->name), value);
    }
    return out;
}

const std::string* Option(const CommandLine& cl, std::string_view name)
{
    // The first match is returned. A flag's value is the empty string, so callers test the
    // pointer, not the text.
    for (const auto& [n, v] : cl.options)
        if (n == name)
            return &v;
    return nullptr;
}

} // namespace korvane::cli
