// An Ombrelane ROM image as Patch ROM, the level reader and the diff take it:
// read from an ordinary file, exactly 1 MiB, with the game's identification.
#pragma once

#include "document/message.h"
#include "document/result.h"
#include "rom/romlayout.h"

#include <QString>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QIODevice;

namespace korvane {

namespace msg {
extern const Message RomNotUnpadded;  // wrong length; information icon
extern const Message RomNotOmbrelane; // wrong identification bytes; information icon
} // namespace msg

// True when `image` carries "2KWQTE" at 0xFFDF9 (letter case counts).
bool IsOmbrelaneImage(std::span<const std::uint8_t> image);

// Length and identification, with Patch ROM's messages and order.
Status CheckRomImage(std::span<const std::uint8_t> image);

// Reads the ROM file at `path` into `image` as Patch ROM reads it, with its
// messages: anything but an ordinary file (a folder, a device, a FIFO) is
// refused without waiting on it, and the length, taken from the opened file,
// must be exactly 1 MiB. Nothing is checked beyond the length; the file is
// only read.
Status ReadRomImage(const QString& path, std::vector<std::uint8_t>& image);

// The same from a device open for reading, into `image` (room for RomSize
// bytes); the length is the device's own.
Status ReadRomImage(QIODevice& device, std::uint8_t* image);

// The whole file at `path`, of any length up to `most` bytes, into `image`,
// opened as ReadRomImage opens it; longer is refused. Nothing is checked:
// a modified image for a diff may have grown past 1 MiB.
Status ReadImageUpTo(const QString& path, std::vector<std::uint8_t>& image, std::size_t most);

// ReadRomImage, then the identification bytes. Nothing is written.
Status LoadRomImage(const QString& path, std::vector<std::uint8_t>& image);

// Why `image` is not the game as Patch ROM takes it, in this program's own
// words ("This image is 2 MiB: the same 1 MiB twice, a mirrored dump; its
// first 1 MiB is the game."), or empty when it is.
std::string WhyNotTheGame(std::span<const std::uint8_t> image);

// How much of a file is read to say what it is: no dump is longer.
inline constexpr std::size_t LongestDescribedImage = 64u << 20;

// The refusal of the image `name` holds, saying what it is: its name, size,
// CRC32 and WhyNotTheGame, under `title`. For the commands whose words are
// their own (never Patch ROM's).
Message RefusedImage(const QString& name, std::span<const std::uint8_t> image, const char* title);

// `m`, a refusal of the image at `path`, with a line more when it is about
// the image itself (its length or identification): the file's name, size,
// CRC32 and WhyNotTheGame, so that the user sees which dump they picked.
// The first line stays the refusal's own words. Other refusals, and
// standard input, come back as they are.
Message WithImageDescription(const QString& path, Message m);

// LoadRomImage for a command whose words are its own: a file that is not the
// game is read whole (up to LongestDescribedImage) and refused with
// RefusedImage under `title`; a file that cannot be read, with AsReadRefusal.
Status LoadDescribedImage(const QString& path, std::vector<std::uint8_t>& image, const char* title);

// A refusal of the checks above as said by a command that only reads the
// image (Add Levels from ROM, Test-play): "Can't read ROM", and words of
// reading where Patch ROM's speak of patching.
Message AsReadRefusal(Message refusal);

} // namespace korvane
