#include "rom/levelops.h"

#include "rom/playedlevel.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace korvane {

namespace {

std::string Number(int level) { return std::to_string(level); }

// What one level kind of one level becomes: these bytes, or no resource at
// all (the game's own data, or nothing, shows there).
using Target = std::optional<std::vector<std::uint8_t>>;
using Plan = std::map<std::pair<int, std::uint8_t>, Target>;

bool ValidLevel(int level) { return level >= 0 && level < LevelCount; }

Status NoSuchLevel(int level)
{
    return Message{"There is no level " + Number(level) + ": levels are numbered 0 to " + Number(LevelCount - 1) +
                       ".\r\nNothing was changed.",
                   title::CantChangeLevels, Icon::Warning};
}

// Sets each planned kind: the level's own resource of it takes the bytes in
// place, a level without one gets a new one, and a kind planned as nothing
// loses every resource of it, hidden ones too. Removals come first, from the
// last, so that every later number is the one the table ends with.
Status Carry(Document& doc, const Plan& plan, const std::string& name)
{
    const Patch& patch = doc.Patch();
    std::vector<int> removed;
    std::vector<std::pair<int, std::vector<std::uint8_t>>> edited;
    std::vector<Resource> added;
    for (const auto& [at, target] : plan) {
        const auto [level, kind] = at;
        if (!target) {
            for (int n = 1; n <= patch.ResourceCount(); ++n)
                if (patch.Res(n).Kind == kind && patch.Res(n).Index == level)
                    removed.push_back(n);
            continue;
        }
        if (const int n = FindLevelResources(patch, level)[kind]) {
            if (Content(patch.Res(n)) != *target || patch.Res(n).Length != static_cast<int>(target->size()))
                edited.emplace_back(n, *target);
            continue;
        }
        Resource fresh;
        fresh.Kind = kind;
        fresh.Index = static_cast<std::uint8_t>(level);
        fresh.SetLength(static_cast<int>(target->size()));
        std::copy(target->begin(), target->end(), fresh.Data.begin());
        added.push_back(std::move(fresh));
    }
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    const int after = patch.ResourceCount() - static_cast<int>(removed.size()) + static_cast<int>(added.size());
    if (after > MaxResources)
        return Message{name + " would leave the patch with " + Number(after) + " resources; it can hold " +
                           Number(MaxResources) + ".\r\nNothing was changed.",
                       title::CantChangeLevels, Icon::Warning};
    if (removed.empty() && edited.empty() && added.empty())
        return {};
    // An edited resource's number after the removals before it.
    const auto renumbered = [&removed](int n) {
        return n - static_cast<int>(std::lower_bound(removed.begin(), removed.end(), n) - removed.begin());
    };
    doc.Group(name, [&] {
        for (auto n = removed.rbegin(); n != removed.rend(); ++n)
            doc.RemoveResource(*n);
        for (const auto& [n, bytes] : edited)
            // Named anew for the lambda: clang 14, which builds the fuzz
            // targets, cannot capture a structured binding.
            doc.Edit(renumbered(n), name, [&data = bytes](Resource& r) {
                r.SetLength(static_cast<int>(data.size()));
                std::copy(data.begin(), data.end(), r.Data.begin());
                return true;
            });
        if (!added.empty())
            doc.AddResources(std::move(added), name);
    });
    return {};
}

// The six kinds of `level` as the game will have it, for `onto`.
void PlanAs(Plan& plan, const Patch& patch, int level, int onto, std::span<const std::uint8_t> image)
{
    PlayedLevel played = LevelAsPlayed(patch, level, image);
    for (std::uint8_t kind : LevelKinds)
        plan[{onto, kind}] = std::move(played.data[kind]);
}

} // namespace

std::string CopyLevelName(int from, int to) { return "Copy Level " + Number(from) + " to " + Number(to); }
std::string SwapLevelsName(int a, int b) { return "Swap Levels " + Number(a) + " and " + Number(b); }
std::string RevertLevelName(int level) { return "Revert Level " + Number(level) + " to the Game"; }
std::string TakeLevelName(int level) { return "Take Level " + Number(level) + " from the Game"; }

Status CopyLevel(Document& doc, int from, int to, std::span<const std::uint8_t> image)
{
    for (int level : {from, to})
        if (!ValidLevel(level))
            return NoSuchLevel(level);
    if (from == to)
        return {};
    Plan plan;
    PlanAs(plan, doc.Patch(), from, to, image);
    return Carry(doc, plan, CopyLevelName(from, to));
}

Status SwapLevels(Document& doc, int a, int b, std::span<const std::uint8_t> image)
{
    for (int level : {a, b})
        if (!ValidLevel(level))
            return NoSuchLevel(level);
    if (a == b)
        return {};
    Plan plan;
    PlanAs(plan, doc.Patch(), a, b, image);
    PlanAs(plan, doc.Patch(), b, a, image);
    return Carry(doc, plan, SwapLevelsName(a, b));
}

Status MoveLevels(Document& doc, std::vector<int> from, int to, std::span<const std::uint8_t> image)
{
    std::sort(from.begin(), from.end());
    from.erase(std::unique(from.begin(), from.end()), from.end());
    for (int level : from)
        if (!ValidLevel(level))
            return NoSuchLevel(level);
    const int count = static_cast<int>(from.size());
    if (count == 0)
        return {};
    if (!ValidLevel(to) || to + count > LevelCount)
        return NoSuchLevel(to + count - 1);
    // The order of the levels after the move: the others in their order
    // with the moved block put in at `to`.
    std::vector<int> order;
    for (int level = 0; level < LevelCount; ++level)
        if (!std::binary_search(from.begin(), from.end(), level))
            order.push_back(level);
    order.insert(order.begin() + to, from.begin(), from.end());
    Plan plan;
    for (int place = 0; place < LevelCount; ++place)
        if (order[static_cast<std::size_t>(place)] != place)
            PlanAs(plan, doc.Patch(), order[static_cast<std::size_t>(place)], place, image);
    std::string name = count == 1 ? "Move Level " + Number(from.front()) + " to " + Number(to)
                                  : "Move " + Number(count) + " Levels to " + Number(to);
    return Carry(doc, plan, name);
}

Status RevertLevel(Document& doc, int level)
{
    if (!ValidLevel(level))
        return NoSuchLevel(level);
    Plan plan;
    for (std::uint8_t kind : LevelKinds)
        plan[{level, kind}] = std::nullopt;
    return Carry(doc, plan, RevertLevelName(level));
}

Status TakeLevel(Document& doc, int level, std::span<const std::uint8_t> image)
{
    if (!ValidLevel(level))
        return NoSuchLevel(level);
    if (image.empty())
        return Message{"Choose the game's ROM first (Show the game's levels from…).\r\nNothing was changed.",
                       title::CantChangeLevels, Icon::Warning};
    // A level the image cannot give is not taken half.
    PlayedLevel game = LevelAsPlayed(Patch(), level, image);
    if (game.read.failed())
        return Message{game.read.message().text + "\r\nNothing was changed.", title::CantChangeLevels,
                       Icon::Warning};
    Plan plan;
    for (std::uint8_t kind : LevelKinds)
        plan[{level, kind}] = std::move(game.data[kind]);
    return Carry(doc, plan, TakeLevelName(level));
}

} // namespace korvane
