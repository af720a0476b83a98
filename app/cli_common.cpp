#include "app/cli_common.h"
#include "app/cli_commands.h"

#include "document/patchfile.h"
#include "document/savefile.h"
#include "rom/rompatcher.h"

#include <QFile>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace korvane::cli {

void PrintMessage(const Message& m)
{
    std::string text = m.text;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    std::fprintf(stderr, "%s: %s\n", m.title.c_str(), text.c_str());
}

int Fail(const Message& m)
{
    PrintMessage(m);
    return 1;
}

int Finish(const PatchOutcome& outcome)
{
    if (!outcome.ok) {
        PrintMessage(outcome.message);
        return outcome.partlyWritten ? 4 : 1;
    }
    std::printf("%s\n", outcome.message.text.c_str());
    return 0;
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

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

CommandLine SplitOptions(int argc, char** argv, std::span<const OptionDef> known)
{
    CommandLine out;
    bool onlyPositional = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (onlyPositional || a.size() < 2 || a[0] != '-') {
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
        for (const OptionDef& s : known)
            if (name == s.name || (!s.alias.empty() && name == s.alias))
                def = &s;
        if (!def) {
            out.error = "unknown option '" + std::string(a) + "'";
            return out;
        }
        std::string value;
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
        out.options.emplace_back(std::string(def->name), value);
    }
    return out;
}

CommandLine SplitNames(int argc, char** argv)
{
    CommandLine out;
    out.positional.assign(argv + 2, argv + argc);
    return out;
}

const std::string* Option(const CommandLine& cl, std::string_view name)
{
    const std::string* found = nullptr;
    for (const auto& [n, v] : cl.options)
        if (n == name)
            found = &v; // the last one given counts
    return found;
}

int UsageError(const std::string& what)
{
    std::fprintf(stderr, "korvane-cli: %s\nTry 'korvane-cli --help'.\n", what.c_str());
    return WrongUsage;
}

} // namespace korvane::cli
