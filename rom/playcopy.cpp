#include "rom/playcopy.h"

#include "document/level.h"
#include "rom/levelcheck.h"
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
Message InTermsOfPlayedLevel(Message m, const Patch& played, int firstAdded, int level)
{
    const std::string as = ", written into level 0's places for the test,";
    auto replace = [&m](const std::string& from, const std::string& to) {
        const std::size_t at = m.text.find(from);
        if (at != std::string::npos)
            m.text.replace(at, from.size(), to);
    };
    for (int n = firstAdded; n <= played.ResourceCount(); ++n) {
        const std::string named = "Resource " + std::to_string(n) + " (" + played.ResourceLabel(n) + ")";
        replace("from " + named + " on,", "from level " + std::to_string(level) + "'s" + as);
        replace(named, "Level " + std::to_string(level) + as);
    }
    return m;
}

} // namespace

Result<Patch> PlayPatch(const Patch& patch, std::span<const std::uint8_t> image, const PlayFrom& play)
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
    for (std::uint8_t kind : LevelKinds) {
        std::vector<std::uint8_t> bytes = std::move(*level.data[kind]);
        if (kind == StartingPosition)
            bytes = PlayedStart(std::move(bytes), image, play);
        played.AppendRaw(LevelResource(kind, std::move(bytes)));
    }
    return played;
}

Result<Message> MakePlayCopy(const Patch& patch, std::vector<std::uint8_t>& image, const PlayFrom& play)
{
    if (Status rom = CheckRomImage(image); rom.failed())
        return rom;
    Result<Patch> played = PlayPatch(patch, image, play);
    if (played.failed())
        return std::move(played).status();
    Result<Message> outcome = PatchImage(played.value(), image);
    if (outcome.failed())
        return Status(InTermsOfPlayedLevel(outcome.message(), played.value(), patch.ResourceCount() + 1, play.level));
    return outcome;
}

} // namespace korvane
