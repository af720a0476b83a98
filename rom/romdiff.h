// The difference between two Ombrelane ROM images as a patch that turns the
// first into the second through Patch ROM.
//
// Levels whose table entries differ come back as level resources, so the
// result can be edited like any other patch; every other difference (the
// monster lists and pointers among them, once the level resources have placed
// theirs) follows as IPS resources, which have the last word.
#pragma once

#include "document/message.h"
#include "document/patch.h"
#include "document/result.h"

#include <cstdint>
#include <span>

namespace korvane {

struct ImageDiff {
    Patch patch;
    bool identical = false; // the images are the same: `patch` is empty
    Message message;        // what to tell the user
};

// `original` and `modified` must each pass Patch ROM's checks (they are
// refused with its messages otherwise). On success, applying `patch` to
// `original` as Patch ROM does gives `modified` byte for byte, and the patch
// passes every check Patch ROM makes on `original`, the guard of other
// levels' monster lists included. Never more than 255 resources: levels
// that do not fit beside the rest go as IPS resources with it.
Result<ImageDiff> DiffImages(std::span<const std::uint8_t> original, std::span<const std::uint8_t> modified);

} // namespace korvane
