#include "rom/playcopy.h"

#include "document/level.h"
#include "rom/levelreader.h"
#include "rom/rompatcher.h"

#include <string>

namespace korvane {

namespace {

// The level a new game starts with: the copy puts the played level there.
constexpr std::uint8_t FirstLevel = 0;

Resource LevelResource(std::uint8_t kind, std::vector<std::uint8_t> bytes)
{
    Resource r;
    r.Kind = kind;
    r.Index = FirstLevel;
    r.Length = static_cast<std::int16_t>(bytes.size());
    if (bytes.empty())
        bytes.push_back(0);
    r.Data = std::move(bytes);
    return r;
}

// The start as the game will have it: a start without a direction byte
// leaves the level's direction in the image, which then has to come along
// to level 0, whose own direction may differ.
std::vector<std::uint8_t> PlayedStart(std::vector<std::uint8_t> start, std::span<const std::uint8_t> image,
                                      const PlayFrom& play)
{
    if (start.size() < 2)
        start.resize(2, 0);
    if (start.size() < 3)
        start.push_back(image[DirectionEntry(static_cast<std::uint8_t>(play.level))]);
    if (play.start) {
        start[0] = static_cast<std::uint8_t>(play.start->x);
        start[1] = static_cast<std::uint8_t>(play.start->y);
    }
    return start;
}

// Patch ROM's words for a list of the played level name a resource the user
// never made; they are put in terms of the level played instead.
Message InTermsOfPlayedLevel(Message m, const Patch& played, const std::vector<int>& playedResources, int level)
{
    const std::string as = ", written into level 0's places for the test,";
    auto replace = [&m](const std::string& from, const std::string& to) {
        const std::size_t at = m.text.find(from);
        if (at != std::string::npos)
            m.text.replace(at, from.size(), to);
    };
    for (int n : playedResources) {
        const std::string named = "Resource " + std::to_string(n) + " (" + played.ResourceLabel(n) + ")";
        replace("from " + named + " on,", "from level " + std::to_string(level) + "'s" + as);
        replace(named, "Level " + std::to_string(level) + as);
    }
    return m;
}

// The played level's monster list may be longer than level 0's, and pushes
// the lists packed after it over those of levels the patch leaves alone;
// Patch ROM would ask the user to add those levels from the ROM. For a
// throwaway copy that is this program's job: the covered levels' lists come
// along from the image, unchanged, until no list is in the way. A list the
// image cannot read stays covered, and Patch ROM's refusal names it.
void CarryCoveredLists(Patch& played, std::span<const std::uint8_t> image)
{
    for (int round = 0; round < LevelCount; ++round) {
        const std::optional<ListClash> clash = FindListClash(played, image);
        if (!clash || !clash->unreadable.empty())
            return;
        for (int level : clash->levels) {
            Result<Resource> list = ReadLevelResource(image, level, LevelMonsters);
            if (list.failed())
                return;
            played.AppendRaw(std::move(list).value());
        }
    }
}

// PlayPatch, and which of its resources hold the played level.
Result<Patch> PlayedPatch(const Patch& patch, std::span<const std::uint8_t> image, const PlayFrom& play,
                          std::vector<int>& playedResources)
{
    if (play.level < 0 || play.level >= LevelCount)
        return Message{"Level " + std::to_string(play.level)
                           + " is not one of the game's levels, which are numbered 0 to "
                           + std::to_string(LevelCount - 1) + ".",
                       title::CantReadLevel, Icon::Warning};
    AssembledLevel level = LevelFromPatch(patch, play.level, image);
    if (level.read.failed())
        return level.read;
    Patch played = patch;
    // Level 0's own resource of a kind, where the patch has one, takes the
    // played data in its place: its list then keeps the place Patch ROM
    // gives it, and the lists after it stay where they were.
    const LevelResources zero = FindLevelResources(patch, FirstLevel);
    for (std::uint8_t kind : LevelKinds) {
        std::vector<std::uint8_t> bytes = std::move(*level.data[kind]);
        if (kind == StartingPosition)
            bytes = PlayedStart(std::move(bytes), image, play);
        if (zero[kind] != 0) {
            played.Res(zero[kind]) = LevelResource(kind, std::move(bytes));
            playedResources.push_back(zero[kind]);
        } else {
            played.AppendRaw(LevelResource(kind, std::move(bytes)));
            playedResources.push_back(played.ResourceCount());
        }
    }
    CarryCoveredLists(played, image);
    return played;
}

} // namespace

Result<Patch> PlayPatch(const Patch& patch, std::span<const std::uint8_t> image, const PlayFrom& play)
{
    std::vector<int> playedResources;
    return PlayedPatch(patch, image, play, playedResources);
}

Result<Message> MakePlayCopy(const Patch& patch, std::vector<std::uint8_t>& image, const PlayFrom& play)
{
    if (Status rom = CheckRomImage(image); rom.failed())
        return rom;
    std::vector<int> playedResources;
    Result<Patch> played = PlayedPatch(patch, image, play, playedResources);
    if (played.failed())
        return std::move(played).status();
    Result<Message> outcome = PatchImage(played.value(), image);
    if (outcome.failed())
        return Status(InTermsOfPlayedLevel(outcome.message(), played.value(), playedResources, play.level));
    return outcome;
}

std::vector<LevelFinding> CheckPlayCopy(const Patch& patch, std::span<const std::uint8_t> image, const PlayFrom& play)
{
    const Result<Patch> played = PlayPatch(patch, image, play);
    if (played.failed())
        return CheckPatch(patch, image);
    std::vector<LevelFinding> out = CheckPatch(played.value(), image);
    std::erase_if(out, [](const LevelFinding& f) { return f.rule == SharedPasswordRule; });
    for (LevelFinding& f : CheckPatch(patch, image))
        if (f.rule == SharedPasswordRule)
            out.push_back(std::move(f));
    SortFindings(out);
    return out;
}

} // namespace korvane
