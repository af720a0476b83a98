// The journal Patch ROM keeps while it writes into an image in place.
//
// Writing in place cannot be made whole or not at all: a kill between two of
// its writes leaves the image half old, half new. So before the first byte of
// the image changes, the bytes about to be overwritten (and the ones about to
// replace them) go to a journal in the user's state folder, on the disk; it is
// removed once the image is patched and synced. A journal found later tells
// the next Patch ROM, apply, Test-play or check-rom on that image whether the
// image was left as it was, as patched, or partly patched, and the earlier
// bytes it holds put the image back.
#pragma once

#include "document/message.h"
#include "document/result.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

// patch-journal in the state folder (see StateFolder).
QString PatchJournalFolder();

struct PatchJournal {
    struct Stretch {
        std::size_t pos = 0;
        std::vector<std::uint8_t> before; // what the image holds there (empty past its old end)
        std::vector<std::uint8_t> after;  // what the patch writes there
    };
    QString imagePath; // as the system resolves it, links followed
    std::uint64_t device = 0, inode = 0;
    std::size_t oldLength = 0, newLength = 0;
    std::vector<Stretch> stretches;
};

// The journal of the image at `imagePath` (which must exist): its file name
// comes from the image's resolved path, so every spelling of one image finds
// the same journal.
QString JournalPathFor(const QString& imagePath);

// Puts the journal on the disk, whole or not at all; nothing on success,
// else the reason.
std::optional<QString> WriteJournal(const PatchJournal& journal);
void RemoveJournal(const QString& imagePath);

enum class ImageAfterJournal { NoJournal, AsBefore, AsPatched, Partly, Unreadable };

// What the journal of the image at `imagePath`, if any, says of the image
// now. A journal whose image is whole (as it was, or as patched), or was
// replaced by another file since, has done its work and is removed.
ImageAfterJournal LookAtJournal(const QString& imagePath);

// The refusal for an image left partly patched, naming the journal and how
// to put the earlier bytes back ("Can't patch ROM"); nothing for any other.
Status RefuseIfPartlyPatched(const QString& imagePath);

// For a window, where the command line's remedy is no help: the same news,
// asking whether to put the earlier bytes back now.
Message RestoreQuestion();

// Puts the journal's earlier bytes back into the image and its old length,
// syncs it, and removes the journal. The message to show, success or not.
Result<Message> RestoreFromJournal(const QString& imagePath);

} // namespace korvane
