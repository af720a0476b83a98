// The .orl patch file: "ORL", version 0, description, resource records.
//
// ParsePatch never allocates more than the input's own bytes justify and
// never fails silently: every way a file can be wrong ends in a message.
#pragma once

#include "document/message.h"
#include "document/patch.h"

#include <QString>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane {

namespace msg {
extern const Message NotAPatch;
extern const Message NewerVersion;
extern const Message UnknownKind;
extern const Message TooLarge;
extern const Message Damaged;
} // namespace msg

// What the main window replays, in order, after its own NewPatch().
struct LoadStep {
    enum Kind {
        ShowMessage, // show `message`
        AddRow,      // append a list row reading `label`
        Reset,       // NewPatch() again: everything shown so far is gone
    } kind;
    Message message;
    std::string label;
};

struct LoadResult {
    bool ok = false;              // the file was read; the path becomes the document's
    std::vector<LoadStep> steps;  // messages and rows in the order they happen
    Patch patch;                  // final state: the file's patch, or the empty patch
};

// The largest number of bytes a valid patch can use; bytes past it are never read.
inline constexpr std::size_t MaxPatchFileBytes = 7 + MaxDescriptionLength + MaxResources * (4 + MaxResourceLength);

LoadResult ParsePatch(std::span<const std::uint8_t> bytes);
LoadResult LoadPatchFile(const QString& path);

// The exact bytes of the file. A description longer than the format holds
// is cut to 32767 bytes, so the length field always matches.
std::vector<std::uint8_t> SerializePatch(const Patch& patch);

// Writes through a temporary file renamed over `path` only when complete, so
// a failed save leaves the previous file as it was. Returns the message to
// show on failure, or nothing on success. Does not touch patch.Modified.
std::optional<Message> SavePatchFile(const Patch& patch, const QString& path);

} // namespace korvane
