// The resource kinds in one table: what each is called, what a new one holds
// and whether a level of the game has one. The main list, the Add dialogs,
// new resources, the level reader and the diff all read this table, so a new
// kind is a row here and its editor in ui/editors/editorfactory.cpp; a new
// level kind also its place in rom/romlayout.h and its name in the Level
// window's panel (ui/level/levelpanel.cpp). Each of those tables is checked
// against this one, so a kind added here without them does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

enum ResourceKind : std::uint8_t {
    LevelLayout = 0,
    LevelPassword = 1,
    StartingPosition = 2,
    IpsPatch = 3,
    LevelTimes = 4,
    MusicSelection = 5,
    LevelMonsters = 6,
};

inline constexpr int LayoutSide = 24;
inline constexpr int LayoutCells = LayoutSide * LayoutSide;

struct KindInfo {
    ResourceKind kind;
    // "level layout": the main list's rows and the messages.
    std::string_view text;
    // "Level &layout": the Add dialogs' buttons, with their access keys.
    std::string_view caption;
    // A new resource's data: defaultLength bytes, defaultPattern repeated.
    int defaultLength;
    std::string_view defaultPattern;
    // The kind fills one of the game's per-level tables, so a level of a ROM
    // image has one: Add Levels reads it and the diff compares it.
    bool levelKind;
};

// In the order of the kind numbers, which is also the order the Add dialogs
// show them and a level's resources are read in. A new layout is all walls
// (1), a new password "QAMB", a new start (1, 1) facing direction 1, new
// times 60 and 30 and new music 254 (words little-endian), a new monster
// list of kind 2 with no monsters.
inline constexpr std::array<KindInfo, 7> ResourceKinds = {{
    {LevelLayout, "level layout", "Level &layout", LayoutCells, "\x01", true},
    {LevelPassword, "level password", "Level &password", 4, "QAMB", true},
    {StartingPosition, "starting position", "&Starting position", 3, "\x01", true},
    {IpsPatch, "IPS patch", "&IPS patch", 0, "", false},
    {LevelTimes, "level times", "Level &times", 4, std::string_view("\x3C\x00\x1E\x00", 4), true},
    {MusicSelection, "music selection", "Music selectio&n", 2, std::string_view("\xFE\x00", 2), true},
    {LevelMonsters, "level monsters", "Level &monsters", 1, "\x02", true},
}};

inline constexpr int KindCount = static_cast<int>(ResourceKinds.size());

// True for the kinds this version can edit and apply.
constexpr bool IsKnownKind(int kind) { return kind >= 0 && kind < KindCount; }

// The row of a known kind.
constexpr const KindInfo& Kind(std::uint8_t kind) { return ResourceKinds[kind]; }

namespace detail {
constexpr std::size_t CountLevelKinds()
{
    std::size_t n = 0;
    for (const KindInfo& k : ResourceKinds)
        n += k.levelKind ? 1 : 0;
    return n;
}
constexpr auto MakeLevelKinds()
{
    std::array<std::uint8_t, CountLevelKinds()> out{};
    std::size_t n = 0;
    for (const KindInfo& k : ResourceKinds)
        if (k.levelKind)
            out[n++] = k.kind;
    return out;
}
} // namespace detail

// The kinds a level has, in the order a level is read and added: layout,
// password, starting position, times, music, monsters.
inline constexpr auto LevelKinds = detail::MakeLevelKinds();

// "level layout", …; "unknown resource (kind N)" for kinds this version does
// not know.
std::string KindText(std::uint8_t kind);

// The data a new resource of the kind starts with; none for an unknown kind.
std::vector<std::uint8_t> DefaultData(std::uint8_t kind);

} // namespace korvane
