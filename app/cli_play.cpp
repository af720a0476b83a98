// korvane-cli commands for playing and sharing: apply -o, export-bps, render
// and render-rom.
#include "app/cli_commands.h"
#include "app/cli_common.h"
#include "document/patchfile.h"
#include "render/levelpicture.h"
#include "rom/levelreader.h"
#include "rom/playcopy.h"
#include "rom/romcopy.h"
#include "rom/rompatcher.h"

#include <QString>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace korvane;
using namespace korvane::cli;

namespace {

// Title shared by the picture refusals of render, render-rom and render --level.
constexpr const char* kRenderTitle = "Can't render level";

// A whole decimal number from `text`, or nothing.
std::optional<long> Whole(std::string_view text)
{
    // Nine digits at most keep the value below one billion, which fits in a long of any size. An
    // empty text, a sign or a tenth digit gives nothing, so callers only need to check an upper
    // bound.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    long v = 0;
    for (char c : text) {
        // Any character outside 0–9 refuses the whole text: "12a" and " 7" both give nothing,
        // while "007" gives 7.
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// --play-level N and --start X,Y; nothing when neither is given, false
// after a usage error.
bool PlayOptions(const CommandLine& cl, std::optional<PlayFrom>& play, int& rc)
{
    const std::string* level = Option(cl, "--play-level");
    const std::string* start = Option(cl, "--start");
    // Without --play-level, success means --start was absent too. In that case play stays empty
    // and the copy is patched plainly.
    if (!level) {
        if (start)
            rc = UsageError("--start goes with --play-level N");
        return !start;
    }
    const auto n = Whole(*level);
    // Levels are counted from 0, so with LevelCount levels the last accepted number is
    // LevelCount−1.
    if (!n || *n >= LevelCount) {
        rc = UsageError("'" + *level + "' is not a level number: the game's levels are numbered 0 to "
                        + std::to_string(LevelCount - 1));
        return false;
    }
    // The level alone already asks for a play copy; start stays empty unless --start follows.
    play = PlayFrom{static_cast<int>(*n), std::nullopt};
    if (!start)
        return true;
    // "3,17" splits into X "3" and Y "17". With no comma, X is read from the whole text and Y is
    // nothing, so "3" is refused; "3,4,5" also fails, because Y's text "4,5" holds a comma.
    const std::size_t comma = start->find(',');
    const auto x = Whole(std::string_view(*start).substr(0, comma));
    const auto y = comma == std::string::npos ? std::nullopt : Whole(std::string_view(*start).substr(comma + 1));
    // Both coordinates must lie inside the square layout, from 0 to LayoutSide−1.
    if (!x || !y || *x >= LayoutSide || *y >= LayoutSide) {
        rc = UsageError("--start takes a cell as X,Y, each a whole number from 0 to " + std::to_string(LayoutSide - 1));
        return false;
    }
    play->start = PlayFrom::Cell{static_cast<int>(*x), static_cast<int>(*y)};
    return true;
}

} // namespace

int korvane::cli::ApplyToCopy(const CommandLine& cl)
{
    const char* out = Option(cl, "--output")->c_str();
    // Two positionals: the patch first, then the ROM image. The output name comes only from -o.
    if (cl.positional.size() != 2)
        return UsageError("apply takes a patch and a ROM image");
    if (!*out)
        return UsageError("the output name is empty");
    std::optional<PlayFrom> play;
    // rc is written only when PlayOptions fails, so it is read only on that path.
    if (int rc = 0; !PlayOptions(cl, play, rc))
        return rc;
    const char* patchPath = cl.positional[0];
    const char* romPath = cl.positional[1];
    // A code from StdinTwice ends the command before any output name is checked or any file is
    // opened.
    if (auto rc = StdinTwice({patchPath, romPath}))
        return *rc;
    // This check runs before anything is loaded, so a refused output name costs no reading. Each
    // input carries a label for the message.
    if (Status stop = OutputOverInput(out, {{romPath, "ROM"}, {patchPath, "patch"}}, title::CantPatch, "patched copy");
        stop.failed())
        return Fail(stop.message());
    Patch patch;
    if (!Load(patchPath, patch))
        return Failed;
    std::vector<std::uint8_t> image;
    if (Status stop = ReadRom(romPath, image, false); stop.failed())
        return Fail(stop.message());
    // Both branches change image in place, so the bytes written below are the patched image. The
    // play-from changes are made only when --play-level was given.
    if (const Result<Message> outcome = play ? MakePlayCopy(patch, image, *play) : PatchImage(patch, image);
        outcome.failed())
        return Fail(outcome.message());
    // Nothing is written until patching has succeeded.
    if (Status failure = WriteOutput(out, image, "The patched copy could not be written.", title::CantPatch);
        failure.failed())
        return Fail(failure.message());
    return FinishOutput(out, msg::RomPatched);
}

int korvane::cli::ExportBps(const CommandLine& cl)
{
    // The positionals stay in cl, and ExportCommand reads them from there, with BPS as the format.
    if (cl.positional.size() != 3)
        return UsageError("export-bps takes a patch, a ROM image and an output name");
    return ExportCommand(cl, PatchFormat::Bps);
}

namespace {

// The picture options of render and render-rom; false after a usage error.
bool PictureOptionsFrom(const CommandLine& cl, PictureOptions& options, int& rc)
{
    // The command writes the picture and shows it nowhere.
    options.fileOnly = true;
    // --grid and --lamps are switches: their presence alone turns them on.
    options.grid = Option(cl, "--grid") != nullptr;
    options.lamps = Option(cl, "--lamps") != nullptr;
    if (const std::string* scale = Option(cl, "--scale")) {
        const auto k = Whole(*scale);
        // A scale outside 1 to MaxPictureScale is a usage error. Without --scale, options.scale
        // keeps its default.
        if (!k || *k < 1 || *k > MaxPictureScale) {
            rc = UsageError("--scale takes a whole number from 1 to " + std::to_string(MaxPictureScale));
            return false;
        }
        options.scale = static_cast<int>(*k);
    }
    return true;
}

Status SavePicture(const LevelImage& image, const char* path)
{
    // Encoding happens first, so an encoding failure is reported without touching the output path.
    const auto png = EncodePng(image);
    if (!png)
        return Message{"The picture could not be made.", kRenderTitle, Icon::Error};
    return WriteOutput(path, *png, "The picture could not be written.", kRenderTitle);
}

} // namespace

int korvane::cli::Render(const CommandLine& cl)
{
    // render --level: the level as the game will have it (at the end of this file).
    if (Option(cl, "--level"))
        return RenderLevel(cl);
    // --rom only has a meaning for render --level, which was handed off above, so here it is
    // misplaced.
    if (Option(cl, "--rom"))
        return UsageError("--rom goes with --level N");
    // The three positionals are the patch, the resource number and the picture name, in that
    // order.
    if (cl.positional.size() != 3)
        return UsageError("wrong number of arguments");
    PictureOptions options;
    if (int rc = 0; !PictureOptionsFrom(cl, options, rc))
        return rc;
    if (Status stop = OutputOverInput(cl.positional[2], {{cl.positional[0], "patch"}}, kRenderTitle, "picture");
        stop.failed())
        return Fail(stop.message());
    Patch patch;
    if (!Load(cl.positional[0], patch))
        return 1;
    const std::string_view nText = cl.positional[1];
    // Resource numbers count from 1, unlike level numbers. For example, a patch with 3 resources
    // accepts 1 to 3, and "0" or "4" is reported with "it has 3 resources".
    const auto n = Whole(nText);
    if (!n || *n < 1 || *n > patch.ResourceCount()) {
        const std::string has = patch.ResourceCount() == 1 ? "1 resource" : std::to_string(patch.ResourceCount())
                                                                                  + " resources";
        return Fail(Message{"There is no resource " + std::string(nText) + " in this patch: it has " + has + ".",
                            kRenderTitle, Icon::Error});
    }
    const Resource& r = patch.Res(static_cast<int>(*n));
    // Only a level layout can be drawn; the resource's label in the message helps the user pick
    // the right number.
    if (r.Kind != LevelLayout)
        return Fail(Message{"Resource " + std::to_string(*n) + " (" + patch.ResourceLabel(static_cast<int>(*n))
                                + ") is not a level layout.",
                            kRenderTitle, Icon::Error});
    // Only the first ContentLength bytes of the resource are drawn, as the layout's cells.
    const std::size_t cells = ContentLength(r);
    // MarksForLevel receives the whole patch and the level this layout belongs to (r.Index).
    const LevelImage image = RenderLayout(std::span(r.Data.data(), cells), MarksForLevel(patch, r.Index), options);
    if (Status failure = SavePicture(image, cl.positional[2]); failure.failed())
        return Fail(failure.message());
    return 0;
}

int korvane::cli::RenderRom(const CommandLine& cl)
{
    // The three positionals are the ROM image, the level number and the picture name.
    if (cl.positional.size() != 3)
        return UsageError("render-rom takes a ROM image, a level number and an output name");
    PictureOptions options;
    if (int rc = 0; !PictureOptionsFrom(cl, options, rc))
        return rc;
    const std::string_view levelText = cl.positional[1];
    const auto level = Whole(levelText);
    // Here the level is counted from 0, as with --play-level, not from 1 like render's resource
    // number.
    if (!level || *level >= LevelCount)
        return UsageError("'" + std::string(levelText) + "' is not a level number: the game's levels are numbered 0 to "
                          + std::to_string(LevelCount - 1));
    const char* romPath = cl.positional[0];
    if (Status stop = OutputOverInput(cl.positional[2], {{romPath, "ROM"}}, kRenderTitle, "picture"); stop.failed())
        return Fail(stop.message());
    std::vector<std::uint8_t> image;
    if (Status stop = ReadRom(romPath, image); stop.failed())
        return Fail(CantReadRom(romPath, stop.message()));
    // A monster list that cannot be read costs the picture its monsters,
    // not the picture: the layout is what is drawn.
    Patch levelPatch;
    // Each kind of the level is read from the image in LevelKinds order and added to a patch that
    // exists only for drawing.
    for (std::uint8_t kind : LevelKinds) {
        Result<Resource> r = ReadLevelResource(image, static_cast<int>(*level), kind);
        if (r.failed()) {
            const Message& m = r.message();
            // Only a monster list may fail. Any other kind that cannot be read ends the command
            // with its own message.
            if (kind != LevelMonsters)
                return Fail(m);
            PrintMessage(Message{m.text + " The level is drawn without monsters.", m.title, Icon::Warning});
            continue;
        }
        levelPatch.AppendRaw(std::move(r).value());
    }
    const Resource* layout = nullptr;
    // If more than one layout were present, the last one found would be drawn.
    for (const Resource& r : levelPatch.Resources())
        if (r.Kind == LevelLayout)
            layout = &r;
    // A layout that failed to read has already ended the command above, so this covers a level
    // patch that ends up with no layout at all.
    if (!layout)
        return Fail(Message{"The level's layout could not be read.", kRenderTitle, Icon::Error});
    // The span is cut to LayoutCells: a longer resource draws only its first LayoutCells bytes,
    // and a shorter one draws what it holds.
    const LevelImage picture = RenderLayout(std::span(layout->Data.data(), std::min<std::size_t>(layout->Data.size(),
                                                                                             LayoutCells)),
                                        MarksForLevel(levelPatch, static_cast<int>(*level)), options);
    if (Status failure = SavePicture(picture, cl.positional[2]); failure.failed())
        return Fail(failure.message());
    return 0;
}


// render PATCH.orl --level N [--rom ROM.vb] OUT.png
int korvane::cli::RenderLevel(const CommandLine& cl)
{
    // With --level, the only positionals are the patch and the picture name; the level comes from
    // the option.
    if (cl.positional.size() != 2)
        return UsageError("render --level N takes a patch and an output name");
    PictureOptions options;
    if (int rc = 0; !PictureOptionsFrom(cl, options, rc))
        return rc;
    // Render calls this only when --level is present, so Option does not return null here.
    const std::string& levelText = *Option(cl, "--level");
    const auto level = Whole(levelText);
    if (!level || *level >= LevelCount)
        return UsageError("'" + levelText + "' is not a level number: the game's levels are numbered 0 to "
                          + std::to_string(LevelCount - 1));
    const char* patchPath = cl.positional[0];
    const char* outPath = cl.positional[1];
    const std::string* romPath = Option(cl, "--rom");
    // Without --rom, "" is passed as the ROM's name.
    if (auto rc = StdinTwice({patchPath, romPath ? romPath->c_str() : ""}))
        return *rc;
    if (Status stop = OutputOverInput(outPath, {{patchPath, "patch"}, {romPath ? romPath->c_str() : "", "ROM"}},
                                      kRenderTitle, "picture");
        stop.failed())
        return Fail(stop.message());
    Patch patch;
    if (!Load(patchPath, patch))
        return 1;
    const int n = static_cast<int>(*level);
    // data is indexed by kind. Each entry is empty when the patch has no resource of that kind for
    // level n.
    LevelData data = LevelFromPatch(patch, n);
    if (romPath) {
        std::vector<std::uint8_t> image;
        if (Status stop = ReadRom(romPath->c_str(), image); stop.failed())
            return Fail(CantReadRom(romPath->c_str(), stop.message()));
        // Each kind the patch lacks comes from the image on its own: one the
        // image cannot give costs the picture that kind only.
        for (std::uint8_t kind : LevelKinds) {
            // Kinds the patch has are kept, and the image only fills gaps. So when the patch has a
            // layout, that layout is the one drawn.
            if (data[kind])
                continue;
            Result<Resource> r = ReadLevelResource(image, n, kind);
            if (r.failed()) {
                PrintMessage(Message{r.message().text + " The level is drawn without it.", r.message().title,
                                     Icon::Warning});
                continue;
            }
            data[kind] = Content(r.value());
        }
    }
    const auto& cells = data[LevelLayout];
    // Without a layout there is nothing to draw. The message suggests --rom only when it was not
    // given.
    if (!cells)
        return Fail(Message{"Level " + std::to_string(n) + " has no layout in the patch"
                                + (romPath ? std::string(", and the image could not give it.")
                                           : std::string("; --rom ROM.vb draws the game's own.")),
                            kRenderTitle, Icon::Error});
    // The level's bytes, from the patch and the image alike, are packed into one patch so that
    // MarksForLevel sees exactly what is drawn.
    Patch levelPatch;
    for (std::uint8_t kind : LevelKinds)
        if (const auto& bytes = data[kind]) {
            Resource r = NewResource(kind, n);
            // The length is set before copying so that Data has room for every byte.
            r.SetLength(static_cast<int>(bytes->size()));
            std::copy(bytes->begin(), bytes->end(), r.Data.data());
            levelPatch.AppendRaw(std::move(r));
        }
    // Unlike render-rom, the layout is drawn at whatever length it has, with no cut to
    // LayoutCells.
    const LevelImage picture = RenderLayout(*cells, MarksForLevel(levelPatch, n), options);
    if (Status failure = SavePicture(picture, outPath); failure.failed())
        return Fail(failure.message());
    return 0;
}
