// Patches made from other patches: the three-way merge of two people's work
// on one pack, and several packs combined into one.
#pragma once

#include "document/patch.h"
#include "document/result.h"

#include <span>
#include <string>
#include <vector>

namespace korvane {

// A resource is the same resource in all three patches when its kind and
// Index are the same (the second of a kind and Index pairs with the second).
// A change on one side only is taken; a change on both sides is merged
// within the resource: a layout cell by cell, the other level kinds value by
// value, anything else as its bytes. Where both sides changed one thing
// differently, OURS's is kept and the conflict is listed, one line each:
// "level 12, level layout, cell 3, 4: ours Wall (1), theirs Floor (2)".
// The description is merged line by line. The result is always a patch a
// reader accepts.
struct MergedPatch {
    Patch patch;
    std::vector<std::string> conflicts;
};
MergedPatch MergePatches(const Patch& base, const Patch& ours, const Patch& theirs);

// The resources of all the patches in one, in order; a later patch's
// resource of a level kind for a level replaces every earlier patch's
// resource of that kind and level, in the place of the first of them, and
// the collision is listed: "level 12, level layout: B.orl replaces A.orl".
// Resources of other kinds are all kept. The descriptions are joined with a
// line break between them (as much as a patch holds). Refused when the
// result would hold more than a patch can, with the count.
struct CombinedPatch {
    Patch patch;
    std::vector<std::string> collisions;
};
struct NamedPatch {
    const Patch* patch;
    std::string name;
};
Result<CombinedPatch> CombinePatches(std::span<const NamedPatch> patches, const char* title);
// The same, without the limit: `resources` may hold more than a patch can,
// for a caller that words its own refusal.
struct CombinedResources {
    std::vector<Resource> resources;
    std::string description;
    std::vector<std::string> collisions;
};
CombinedResources CombineResources(std::span<const NamedPatch> patches);

} // namespace korvane
