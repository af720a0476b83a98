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

// The longest modified image a diff takes: IPS records reach no further.
inline constexpr std::size_t MaxModifiedImage = 0x1000000;

// `original` must pass Patch ROM's checks and `modified` must carry the
// game's identification (each is refused with Patch ROM's messages
// otherwise). `modified` may be longer than `original`, up to
// MaxModifiedImage bytes: what lies past the end goes into IPS resources,
// which grow the image when the patch is applied. A longer image whose
// changes need more than 255 resources is refused. On success, applying `patch` to
// `original` as Patch ROM does gives `modified` byte for byte, and the patch
// passes every check Patch ROM makes on `original`, the guard of other
// levels' monster lists included. Never more than 255 resources: levels
// that do not fit beside the rest go as IPS resources with it.
Result<ImageDiff> DiffImages(std::span<const std::uint8_t> original, std::span<const std::uint8_t> modified);

} // namespace korvane
