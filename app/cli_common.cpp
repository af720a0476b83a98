#include "app/cli_common.h"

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

} // namespace korvane::cli
