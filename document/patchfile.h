// The .orl patch file: "ORL", version 0, description, resource records.
//
// ParsePatch never allocates more than the input's own bytes justify and
// never fails silently: every way a file can be wrong ends in a message.
#pragma once

#include "document/message.h"
#include "document/patch.h"
#include "document/result.h"

#include <QString>
#include <optional>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QIODevice;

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

// A patch file read: the steps are there whether or not it could be read.
struct [[nodiscard]] LoadedPatch {
    Status status;               // ok: the file was read, and the path becomes the document's;
                                 // failed: its message is the last one of `steps`
    std::vector<LoadStep> steps; // messages and rows in the order they happen
    Patch patch;                 // final state: the file's patch, or the empty patch
};

// The largest number of bytes a valid patch can use; bytes past it are never read.
inline constexpr std::size_t MaxPatchFileBytes = 7 + MaxDescriptionLength + MaxResources * (4 + MaxResourceLength);

LoadedPatch ParsePatch(std::span<const std::uint8_t> bytes);
// A missing file in an existing folder is "not a patch"; a file that cannot
// be opened for any other reason, or is not an ordinary file (a FIFO, a
// device, a folder), gets "Can't open file" with the reason, at once.
LoadedPatch LoadPatchFile(const QString& path);
// From the device's position, open for reading. A device with a size is read
// no further than a patch can reach; a sequential one (a pipe, standard
// input) is read to its end first.
LoadedPatch LoadPatchFile(QIODevice& device);

// The exact bytes of the file. A description longer than the format holds
// is cut to 32767 bytes, so the length field always matches.
std::vector<std::uint8_t> SerializePatch(const Patch& patch);

// Writes through SaveFileBytes (document/savefile.h): a failed save leaves the
// previous file as it was, and a device is written into, never replaced.
// Fails with the message to show.
Status SavePatchFile(const Patch& patch, const QString& path);
// The same bytes at the position of a device open for writing.
Status SavePatchFile(const Patch& patch, QIODevice& device);

} // namespace korvane
