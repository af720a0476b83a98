// korvane-cli extract and diff: patches made from ROM images; levels: the
// values of the image's levels.
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "document/charset.h"
#include "document/level.h"
#include "document/patchfile.h"
#include "document/savefile.h"
#include "rom/levelreader.h"
#include "rom/romdiff.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace korvane;
using korvane::cli::Fail;

namespace {

// The patch as the whole output: "-" is standard output.
Status SavePatchTo(const Patch& patch, const char* out)
{
    // Anything but "-" goes to the named file. For "-", standard output is opened unbuffered on
    // its descriptor and the patch is written there.
    if (out != cli::kStdio)
        return SavePatchFile(patch, cli::Arg(out));
    QFile file;
    if (!file.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Message{"Standard output could not be written.\r\n" + file.errorString().toStdString(),
                       title::CantSaveFile, Icon::Error};
    return SavePatchFile(patch, file);
}

} // namespace

// extract ROM.vb OUT.orl LEVEL [LEVEL...]
int korvane::cli::Extract(const CommandLine& cl)
{
    constexpr const char* kTitle = title::CantExtract;
    // The limit assumes each level gives one resource per kind, as the reserve below also assumes.
    // With integer division, 100 resources and 3 kinds would allow 33 levels.
    constexpr int kMaxLevels = MaxResources / int(LevelKinds.size());
    std::vector<int> levels;
    // Levels are named from the third positional on. Duplicates are kept, and no level names
    // leaves an empty list.
    for (std::size_t a = 2; a < cl.positional.size(); ++a) {
        const char* arg = cl.positional[a];
        const auto level = cli::LevelNumber(arg);
        if (!level)
            return cli::NotALevel(arg);
        levels.push_back(*level);
    }
    if (int(levels.size()) > kMaxLevels)
        return Fail(Refusal(kTitle,
                            "A patch holds at most " + std::to_string(MaxResources) + " resources, so at most "
                                + std::to_string(kMaxLevels) + " levels; " + std::to_string(levels.size()) + " were given.",
                            Icon::Warning, Closing::SameLine));

    const char* romPath = cl.positional[0];
    const char* outPath = cl.positional[1];
    // The same-file check comes before any read, so a refusal leaves every file untouched.
    if (Status stop = cli::OutputOverInput(outPath, {{romPath, "ROM image"}}, kTitle, "patch"); stop.failed())
        return Fail(stop.message());
    std::vector<std::uint8_t> image;
    if (Status stop = cli::ReadRom(romPath, image); stop.failed())
        return Fail(cli::CantReadRom(romPath, stop.message()));
    Patch patch;
    std::vector<Resource> read;
    read.reserve(levels.size() * LevelKinds.size());
    // The first level that fails to read stops the command before anything is written.
    for (int level : levels)
        if (Status stop = ReadLevel(image, level, read); stop.failed())
            return Fail(stop.message());
    for (Resource& r : read)
        patch.AppendRaw(std::move(r));
    if (Status stop = SavePatchTo(patch, outPath); stop.failed())
        return Fail(stop.message());
    // When the patch went to standard output, no summary is printed, so it cannot mix into the
    // patch bytes.
    if (outPath == cli::kStdio)
        return 0;
    std::printf("Patch written: %zu %s, %d resources.\n", levels.size(), levels.size() == 1 ? "level" : "levels",
                patch.ResourceCount());
    return 0;
}

// diff ORIGINAL.vb MODIFIED.vb OUT.orl
int korvane::cli::Diff(const CommandLine& cl)
{
    constexpr const char* kTitle = title::CantDiff;
    const char* originalPath = cl.positional[0];
    const char* modifiedPath = cl.positional[1];
    const char* outPath = cl.positional[2];
    // Both images are checked against the output, since either one could be overwritten.
    if (Status stop = cli::OutputOverInput(outPath, {{originalPath, "ROM image"}, {modifiedPath, "ROM image"}}, kTitle,
                                           "patch");
        stop.failed())
        return Fail(stop.message());
    std::vector<std::uint8_t> original, modified;
    // The original is read with the full length and identification check. The modified image is
    // checked afterwards, by size and by IsOmbrelaneImage.
    if (Status stop = cli::ReadRom(originalPath, original); stop.failed())
        return Fail(cli::CantReadRom(originalPath, stop.message()));
    // The modified image may have grown: its bytes past the original's end
    // go into IPS resources. Shrunk, it is no patch's doing.
    if (Status stop = cli::ReadImageUpTo(modifiedPath, modified, MaxModifiedImage); stop.failed())
        return Fail(cli::CantReadRom(modifiedPath, stop.message()));
    // Example: an original of 100 bytes and a modified image of 90 bytes is refused, and nothing
    // is written.
    if (modified.size() < original.size())
        return Fail(cli::CantReadRom(modifiedPath, Refusal(title::CantReadRom,
                                                           "The modified image is smaller than the original ("
                                                               + std::to_string(modified.size()) + " bytes, not "
                                                               + std::to_string(original.size())
                                                               + "); a patch can make an image longer, never shorter.",
                                                           Icon::Information, Closing::SameLine)));
    if (!IsOmbrelaneImage(modified))
        return Fail(cli::CantReadRom(modifiedPath, msg::RomNotOmbrelane));
    const Result<ImageDiff> d = DiffImages(original, modified);
    if (d.failed())
        return Fail(d.message());
    if (Status stop = SavePatchTo(d->patch, outPath); stop.failed())
        return Fail(stop.message());
    // When the patch went to standard output, DiffImages' message is not printed, so it cannot mix
    // into the patch bytes.
    if (outPath == cli::kStdio)
        return 0;
    std::printf("%s\n", d->message.text.c_str());
    return 0;
}

namespace {

// The values of one level as the image holds them, and what of it cannot
// be read. Only the monster list can fail to read: the other kinds are
// table entries.
struct ImageLevel {
    int level = 0;
    // A kind is set here only when it could be read. Otherwise `unreadable` holds the reason, so
    // exactly one of the two is filled for each kind.
    PerLevelKind<std::optional<Resource>> kinds;
    PerLevelKind<std::string> unreadable; // the reader's reason
};

ImageLevel ReadImageLevel(std::span<const std::uint8_t> image, int level)
{
    // Every kind is tried, so one unreadable kind does not hide the others. Reasons pass through
    // CliText to get line-feed line breaks.
    ImageLevel out{level, {}, {}};
    for (std::uint8_t kind : LevelKinds) {
        Result<Resource> r = ReadLevelResource(image, level, kind);
        if (r.ok())
            out.kinds[kind] = std::move(r).value();
        else
            out.unreadable[kind] = cli::CliText(r.message().text);
    }
    return out;
}

// Little-endian: bytes 0xFE then 0x03 give 0x03FE.
std::uint16_t Word(const Resource& r, int at) { return static_cast<std::uint16_t>(r.at(at) | (r.at(at + 1) << 8)); }

std::string Hex4(int v)
{
    char text[8];
    // The value is masked to 16 bits, then printed as four upper-case hex digits: 0x3FE gives
    // "03FE". Eight chars hold that and the terminator.
    std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
    return text;
}

// The tune's caption, or nothing for a value no tune has.
std::string TuneText(int music)
{
    const int tune = TuneOf(music);
    // Values whose tune index is not below TuneCount give an empty caption, and callers then fall
    // back to the raw number.
    return tune < TuneCount ? WithoutAccessKey(Tunes[tune].caption) : std::string();
}

std::string MonsterKindText(int kind)
{
    // Both ends are checked, so a negative kind or one past MonsterKindCount gives an empty name.
    return kind >= 0 && kind < MonsterKindCount ? WithoutAccessKey(MonsterKinds[kind]) : std::string();
}

QJsonValue Readable(const ImageLevel& l, std::uint8_t kind)
{
    // The JSON value is true when the kind was read, or the reader's reason as a string when it
    // was not.
    return l.kinds[kind] ? QJsonValue(true) : QJsonValue(QString::fromStdString(l.unreadable[kind]));
}

QJsonObject LevelJson(const ImageLevel& l)
{
    // A key appears only when its kind was read; an unreadable kind shows up only under
    // "readable".
    QJsonObject o{{"level", l.level}};
    if (const auto& p = l.kinds[LevelPassword])
        o["password"] = FromAnsi(std::string_view(reinterpret_cast<const char*>(p->Data.data()), ContentLength(*p)));
    if (const auto& s = l.kinds[StartingPosition]) {
        const auto start = ReadStart(*s);
        o["start"] = QJsonObject{{"x", start->x},
                                 {"y", start->y},
                                 {"direction", start->direction},
                                 {"direction_text", QString::fromStdString(DirectionName(start->direction))}};
    }
    if (const auto& t = l.kinds[LevelTimes])
        o["times"] = QJsonObject{{"starting", std::int16_t(Word(*t, 0))}, {"intense", std::int16_t(Word(*t, 2))}};
    if (const auto& m = l.kinds[MusicSelection])
        o["music"] = QJsonObject{{"value", Word(*m, 0)}, {"text", QString::fromStdString(TuneText(Word(*m, 0)))}};
    if (const auto& m = l.kinds[LevelMonsters]) {
        o["monster_kind"] = QJsonObject{{"value", m->at(0)}, {"text", QString::fromStdString(MonsterKindText(m->at(0)))}};
        QJsonArray monsters;
        for (int k = 0; k < m->monsterCount(); ++k) {
            const MonsterRecord rec = ReadMonster(*m, k);
            monsters.append(QJsonObject{{"x", rec.x},
                                        {"y", rec.y},
                                        {"size_shade", rec.sizeShade},
                                        {"size_shade_text", QString::fromStdString(SizeShadeText(rec.sizeShade))}});
        }
        o["monsters"] = monsters;
    }
    // The "readable" object always lists these three kinds, whether or not they were read.
    o["readable"] = QJsonObject{{"layout", Readable(l, LevelLayout)},
                                {"start", Readable(l, StartingPosition)},
                                {"monsters", Readable(l, LevelMonsters)}};
    return o;
}

// "level 3: password QAMB; start 1, 1 facing up; times 60 and 30; music
// 03FE - level music A; monster kind 2 (Monkey-faced); 2 monsters: 4, 5
// tall, dark; 7, 8 short, bright".
std::string LevelLine(const ImageLevel& l)
{
    // Parts follow the order of LevelKinds. They are joined with "; " after the first, and the
    // line ends with a newline.
    std::vector<std::string> parts;
    // named gives "monster kind 2 (Monkey-faced)", or just "monster kind 9" when the kind has no
    // name.
    auto named = [](std::string text, const std::string& name) {
        return name.empty() ? text : text + " (" + name + ")";
    };
    for (std::uint8_t kind : LevelKinds) {
        if (!l.kinds[kind]) {
            parts.push_back(KindText(kind) + " cannot be read: " + l.unreadable[kind]);
            continue;
        }
        const Resource& r = *l.kinds[kind];
        switch (kind) {
        case LevelPassword:
            parts.push_back("password " + FromAnsi(std::string_view(reinterpret_cast<const char*>(r.Data.data()),
                                                                     ContentLength(r)))
                                              .toStdString());
            break;
        case StartingPosition: {
            const auto s = ReadStart(r);
            parts.push_back("start " + std::to_string(s->x) + ", " + std::to_string(s->y) + " facing "
                            + DirectionName(s->direction));
            break;
        }
        case LevelTimes:
            parts.push_back("times " + std::to_string(std::int16_t(Word(r, 0))) + " and "
                            + std::to_string(std::int16_t(Word(r, 2))));
            break;
        case MusicSelection: {
            // A known tune's caption begins with its value.
            const std::string tune = TuneText(Word(r, 0));
            // An unknown value is printed as four hex digits, for example "music 0123".
            parts.push_back("music " + (tune.empty() ? Hex4(Word(r, 0)) : tune));
            break;
        }
        case LevelMonsters: {
            parts.push_back(named("monster kind " + std::to_string(r.at(0)), MonsterKindText(r.at(0))));
            std::string list = std::to_string(r.monsterCount()) + (r.monsterCount() == 1 ? " monster" : " monsters");
            for (int k = 0; k < r.monsterCount(); ++k) {
                const MonsterRecord rec = ReadMonster(r, k);
                // The first record follows ": " and each later one follows "; ".
                list += (k == 0 ? ": " : "; ") + std::to_string(rec.x) + ", " + std::to_string(rec.y);
                // A size-and-shade value with no wording is printed as a number instead.
                if (const std::string look = SizeShadeText(rec.sizeShade); !look.empty())
                    list += " " + look;
                else
                    list += " size and shade " + std::to_string(rec.sizeShade);
            }
            parts.push_back(list);
            break;
        }
        default: break; // the layout is a picture: render-rom draws it
        }
    }
    std::string line = "level " + std::to_string(l.level) + ":";
    for (std::size_t k = 0; k < parts.size(); ++k)
        line += (k == 0 ? " " : "; ") + parts[k];
    return line + "\n";
}

} // namespace

// levels ROM.vb [LEVEL...]
int korvane::cli::Levels(const CommandLine& cl)
{
    int rc = 0;
    // Levels are named from the second positional on, so no names means every level.
    const std::optional<std::vector<int>> named = LevelsNamed(cl, 1, rc);
    if (!named)
        return rc;
    std::vector<int> levels = *named;
    const char* romPath = cl.positional[0];
    std::vector<std::uint8_t> image;
    if (Status stop = ReadRom(romPath, image); stop.failed())
        return Fail(CantReadRom(romPath, stop.message()));
    // --json prints a single array with one object per level, in the order given.
    if (Option(cl, "--json")) {
        QJsonArray all;
        for (int level : levels)
            all.append(LevelJson(ReadImageLevel(image, level)));
        PrintJson(QJsonDocument(all));
        return 0;
    }
    std::string text;
    // All lines are built first, then written with one call.
    for (int level : levels)
        text += LevelLine(ReadImageLevel(image, level));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
