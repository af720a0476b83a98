// korvane-cli dump, build, merge and combine: patches as text and patches
// made from patches, for version control and scripts.
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "document/patchfile.h"
#include "rom/patchmerge.h"
#include "rom/patchtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace korvane;
using korvane::cli::Fail;
using korvane::cli::kCombineTitle;
using korvane::cli::kDumpTitle;
using korvane::cli::kMergeTitle;

namespace {

// The most a text of a patch can sensibly take: every byte written as
// three characters, and room for the lines around them.
constexpr qint64 kMostTextBytes = qint64(MaxPatchFileBytes) * 4;

// Messages name "standard input" for "-" and the path as given otherwise.
std::string Shown(const char* arg) { return arg == cli::kStdio ? "standard input" : arg; }

// The whole text of a file, or of standard input for "-".
Result<std::string> ReadText(const char* arg)
{
    QFile file;
    // "-" opens the process's standard input descriptor; any other argument opens the named file.
    const bool opened = arg == cli::kStdio ? file.open(STDIN_FILENO, QIODevice::ReadOnly)
                                           : (file.setFileName(cli::Arg(arg)), file.open(QIODevice::ReadOnly));
    if (!opened)
        return Message(RefusalBecause(title::CantBuild, Shown(arg) + ": the text could not be opened.",
                                      file.errorString().toStdString()));
    // One byte past the limit is requested, so a text longer than kMostTextBytes shows up as too
    // long without being read in full.
    const QByteArray bytes = file.read(kMostTextBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Message(RefusalBecause(title::CantBuild, Shown(arg) + ": the text could not be read.",
                                      file.errorString().toStdString()));
    // With a limit L, a read that returns L+1 bytes is refused, while exactly L bytes are
    // accepted.
    if (bytes.size() > kMostTextBytes)
        return Message(Refusal(title::CantBuild, Shown(arg) + ": the text is longer than any patch's.", Icon::Warning,
                               Closing::SameLine));
    return bytes.toStdString();
}

// The split form's files in a folder: the rest's, then every level's.
Result<Patch> ReadFolder(const char* arg)
{
    const QDir dir(cli::Arg(arg));
    // Only the rest's file and files matching level-*.txt are taken, sorted by name; any other
    // file in the folder is ignored.
    const QStringList names =
        dir.entryList({QString::fromLatin1(RestTextFileName.data(), qsizetype(RestTextFileName.size())),
                       QStringLiteral("level-*.txt")},
                      QDir::Files, QDir::Name);
    // The folder's files in the order of their names, so that a mistake found
    // is always the same one.
    const QString rest = QString::fromLatin1(RestTextFileName.data(), qsizetype(RestTextFileName.size()));
    std::vector<PatchTextFile> files;
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        Result<std::string> text = ReadText(path.constData());
        // The first file that cannot be read ends the build with that file's message.
        if (text.failed())
            return text.status();
        // Each text is paired with its full path as its name.
        files.push_back({path.toStdString(), std::move(text).value()});
    }
    // This check comes after reading, so a level file that cannot be read is reported before a
    // missing rest file.
    if (!names.contains(rest))
        return Message(Refusal(title::CantBuild,
                               std::string(arg) + ": the folder holds no " + std::string(RestTextFileName)
                                   + ", which 'dump --split' writes first.",
                               Icon::Warning, Closing::SameLine));
    return PatchFromSplitText(files);
}

// The patch as the whole output: "-" is standard output.
int WritePatch(const Patch& patch, const char* out, const char* title)
{
    // The whole serialized patch goes to out in one call; "-" means standard output.
    if (Status s = cli::WriteOutput(out, SerializePatch(patch), "The patch could not be written.", title); s.failed())
        return Fail(s.message());
    return cli::Done;
}

const char* OutputOr(const cli::CommandLine& cl, const char* fallback)
{
    const std::string* o = cli::Option(cl, "--output");
    // Without -o the fallback is returned; with "-" the shared kStdio text is returned.
    return o ? (*o == cli::kStdio ? cli::kStdio.data() : o->c_str()) : fallback;
}

int DumpSplit(const Patch& patch, const std::string& dirName)
{
    QDir dir(cli::Arg(dirName.c_str()));
    // mkpath(".") makes the folder and any missing parents, and it also succeeds when the folder
    // already exists.
    if (!dir.mkpath(QStringLiteral(".")))
        return Fail(Refusal(kDumpTitle, dirName + ": the folder could not be made.", Icon::Error, Closing::SameLine));
    const std::vector<PatchTextFile> files = PatchToSplitText(patch);
    QStringList written;
    for (const PatchTextFile& f : files) {
        const QByteArray path = QFile::encodeName(dir.filePath(QString::fromStdString(f.name)));
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(f.text.data()), f.text.size());
        // A file that already holds exactly these bytes is not rewritten.
        if (Status s = cli::HoldsAlready(path.constData(), bytes)
                           ? Status()
                           : cli::WriteOutput(path.constData(), bytes, "The text could not be written.", kDumpTitle);
            s.failed())
            return Fail(s.message());
        // Every name the patch produces is recorded, whether it was rewritten or not, so the
        // clean-up below keeps it.
        written << QString::fromStdString(f.name);
    }
    // A level the patch no longer has must not come back from an earlier dump.
    for (const QString& old : dir.entryList({QStringLiteral("level-*.txt")}, QDir::Files))
        if (!written.contains(old))
            dir.remove(old);
    return cli::Done;
}

} // namespace

// dump PATCH.orl [-o OUT.txt | --split DIR]
int korvane::cli::Dump(const CommandLine& cl)
{
    if (cl.positional.size() != 1)
        return UsageError("dump takes one patch");
    const std::string* split = Option(cl, "--split");
    // -o and --split exclude each other. With neither given, the text goes to standard output.
    if (split && Option(cl, "--output"))
        return UsageError("dump writes one text (-o) or a folder (--split), not both");
    const char* in = cl.positional[0];
    const char* out = OutputOr(cl, kStdio.data());
    if (Status stop = OutputOverInput(out, {{in, "patch"}}, kDumpTitle, "text"); stop.failed())
        return Fail(stop.message());
    Patch patch;
    if (!Load(in, patch))
        return Failed;
    if (split)
        return DumpSplit(patch, *split);
    const std::string text = PatchToText(patch);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // The text of an unchanged patch is left where it is, untouched.
    if (HoldsAlready(out, bytes))
        return Done;
    if (Status s = WriteOutput(out, bytes, "The text could not be written.", kDumpTitle); s.failed())
        return Fail(s.message());
    return Done;
}

// build TEXT|DIR [-o OUT.orl]
int korvane::cli::Build(const CommandLine& cl)
{
    if (cl.positional.size() != 1)
        return UsageError("build takes one text or one folder");
    const char* in = cl.positional[0];
    const char* out = OutputOr(cl, kStdio.data());
    if (Status stop = OutputOverInput(out, {{in, "text"}}, title::CantBuild, "patch"); stop.failed())
        return Fail(stop.message());
    Result<Patch> patch = Result<Patch>(Patch{});
    // A folder is read in the split form; "-" is never taken as a folder, and anything else is
    // read as one text.
    if (in != kStdio && QFileInfo(Arg(in)).isDir()) {
        patch = ReadFolder(in);
    } else {
        Result<std::string> text = ReadText(in);
        if (text.failed())
            return Fail(text.message());
        // Shown(in) is how PatchFromText names the source.
        patch = PatchFromText(text.value(), Shown(in));
    }
    if (patch.failed())
        return Fail(patch.message());
    return WritePatch(patch.value(), out, title::CantBuild);
}

// merge BASE.orl OURS.orl THEIRS.orl -o OUT.orl
int korvane::cli::Merge(const CommandLine& cl)
{
    // merge needs exactly three patches and an explicit -o.
    if (cl.positional.size() != 3 || !Option(cl, "--output"))
        return UsageError("merge takes three patches and -o OUT.orl");
    // -o is known to be present here, so the nullptr fallback is not returned.
    const char* out = OutputOr(cl, nullptr);
    if (auto rc = StdinTwice({cl.positional[0], cl.positional[1], cl.positional[2]}))
        return *rc;
    // OUT may be OURS: git's merge driver asks for the result in its place,
    // and every input is read before anything is written.
    if (Status stop = OutputOverInput(out, {{cl.positional[0], "base patch"}, {cl.positional[2], "their patch"}},
                                      kMergeTitle, "merged patch");
        stop.failed())
        return Fail(stop.message());
    // Order matters: base, ours, theirs, which is the order MergePatches receives them in.
    Patch patches[3];
    for (int i = 0; i < 3; ++i)
        if (!Load(cl.positional[static_cast<std::size_t>(i)], patches[i]))
            return Failed;
    const MergedPatch merged = MergePatches(patches[0], patches[1], patches[2]);
    // The merged patch is written even when there are conflicts. A failed write returns before any
    // conflict is printed.
    if (int rc = WritePatch(merged.patch, out, kMergeTitle); rc != Done)
        return rc;
    for (const std::string& c : merged.conflicts)
        std::fprintf(stderr, "Merge conflict: %s\n", c.c_str());
    // Any conflict makes the exit status Failed, after the result has been written and each
    // conflict listed on stderr.
    return merged.conflicts.empty() ? Done : Failed;
}

// combine A.orl B.orl ... -o OUT.orl
int korvane::cli::Combine(const CommandLine& cl)
{
    if (cl.positional.empty() || !Option(cl, "--output"))
        return UsageError("combine takes one or more patches and -o OUT.orl");
    const char* out = OutputOr(cl, nullptr);
    std::vector<Input> inputs;
    // The "-" arguments are counted: "combine - a.orl -" has two and is refused before anything is
    // read.
    int fromStdin = 0;
    for (const char* p : cl.positional) {
        inputs.push_back({p, "patch"});
        fromStdin += p == kStdio ? 1 : 0;
    }
    if (fromStdin > 1)
        return UsageError("standard input can be read once: '-' may be one patch only");
    // Each input is checked against the output on its own, in the order given.
    for (const Input& in : inputs)
        if (Status stop = OutputOverInput(out, {in}, kCombineTitle, "combined patch"); stop.failed())
            return Fail(stop.message());
    // patches is sized once, before the loop, so the pointers stored in named stay valid while it
    // is filled.
    std::vector<Patch> patches(cl.positional.size());
    std::vector<NamedPatch> named;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        if (!Load(cl.positional[i], patches[i]))
            return Failed;
        named.push_back({&patches[i], Shown(cl.positional[i])});
    }
    // CombinePatches receives the patches in command-line order, each with its shown name.
    const Result<CombinedPatch> combined = CombinePatches(named, kCombineTitle);
    if (combined.failed())
        return Fail(combined.message());
    if (int rc = WritePatch(combined->patch, out, kCombineTitle); rc != Done)
        return rc;
    // Each collision that CombinePatches reports is printed as "Replaced:" after the output has
    // been written.
    for (const std::string& c : combined->collisions)
        std::fprintf(stderr, "Replaced: %s\n", c.c_str());
    // The summary goes to stdout only when the patch itself does not, so it never mixes with the
    // patch bytes.
    if (out != kStdio)
        std::printf("Patch written: %d resources.\n", combined->patch.ResourceCount());
    return Done;
}
