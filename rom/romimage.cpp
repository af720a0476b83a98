/*
 * Reads ROM images from files or open devices, checks that an image is the game's unpadded ROM,
 * and words the refusals. ReadRomImage refuses a partly patched file and reads exactly RomSize
 * bytes. ReadImageUpTo reads a file of any length up to a limit, so that WhyNotTheGame can say
 * what a wrong file is: short, mirrored, padded or carrying another header. RefusedImage,
 * WithImageDescription and LoadDescribedImage add the file name, size, CRC32 and that reason to a
 * refusal, and AsReadRefusal rewords a patching refusal for reading. WithImageDescription
 * recognises refusals by their text, so msg::RomNotUnpadded and msg::RomNotOmbrelane must keep
 * their wording.
 */
#include "rom/romimage.h"

#include "document/savefile.h"
#include "rom/bps.h"
#include "rom/patchjournal.h"

#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korvane {

namespace msg {
const Message RomNotUnpadded{"Only unpadded ROMs can be patched.", title::CantPatch, Icon::Information};
const Message RomNotOmbrelane{"This is not an Ombrelane ROM.", title::CantPatch, Icon::Information};
} // namespace msg

namespace {

Message ReadFailure(const std::string& what, const QString& reason)
{
    // "\r\n" separates what failed from the device's reason, as the other messages built here do.
    return Message{what + "\r\n" + reason.toStdString(), title::CantPatch, Icon::Error};
}

// Reads `n` bytes at `pos` of the device into `out`; the reason when it cannot.
std::optional<QString> ReadAt(QIODevice& device, std::size_t pos, std::uint8_t* out, std::size_t n)
{
    // The seek is skipped when the device already stands at `pos`.
    if (device.pos() != static_cast<qint64>(pos) && !device.seek(static_cast<qint64>(pos)))
        return device.errorString();
    std::size_t got = 0;
    // A read may return fewer bytes than were asked for, so it is repeated until `n` bytes have
    // arrived.
    while (got < n) {
        const qint64 k = device.read(reinterpret_cast<char*>(out) + got, static_cast<qint64>(n - got));
        // Zero means the data ended early and a negative count means an error; either one stops
        // the read with a reason.
        if (k <= 0)
            return k < 0 ? device.errorString() : QStringLiteral("The file ended before its 1 MiB had been read.");
        got += static_cast<std::size_t>(k);
    }
    return std::nullopt;
}

} // namespace

bool IsOmbrelaneImage(std::span<const std::uint8_t> image)
{
    // For a character array, sizeof counts the terminating NUL, and the - 1 leaves it out, so only
    // the identification characters are compared.
    constexpr std::size_t idLen = sizeof(RomId) - 1;
    // The length test comes first, so memcmp never reads past the end of a short image.
    return image.size() >= RomIdOffset + idLen && std::memcmp(image.data() + RomIdOffset, RomId, idLen) == 0;
}

Status CheckRomImage(std::span<const std::uint8_t> image)
{
    // Length is tested before identification, so a mirrored 2 MiB dump whose header names the game
    // still gets RomNotUnpadded.
    if (image.size() != RomSize)
        return msg::RomNotUnpadded;
    if (!IsOmbrelaneImage(image))
        return msg::RomNotOmbrelane;
    return {};
}

// The length is taken from the open device (for a file, from the open file
// rather than from its name, which may have changed hands in between).
Status ReadRomImage(QIODevice& device, std::uint8_t* image)
{
    // The size is checked before any byte is read. `image` must have room for RomSize bytes.
    if (device.size() != static_cast<qint64>(RomSize))
        return msg::RomNotUnpadded;
    if (auto failure = ReadAt(device, 0, image, RomSize))
        return ReadFailure("The ROM file could not be read.", *failure);
    return {};
}

Status ReadRomImage(const QString& path, std::vector<std::uint8_t>& image)
{
    // An image a killed Patch ROM left half written is neither the game nor
    // the patched game: every command that reads one says so first.
    if (Status left = RefuseIfPartlyPatched(path); left.failed())
        return left;
    const OpenedFile opened = OpenOrdinaryFile(path, QIODevice::ReadOnly);
    if (!opened.file)
        return ReadFailure("The ROM file could not be opened.", opened.error);
    // Resized first so the device overload can write RomSize bytes into data(). After a failed
    // read the vector may hold only part of the file.
    image.resize(RomSize);
    return ReadRomImage(*opened.file, image.data());
}

// Unlike ReadRomImage, this does no partly-patched check and limits only the upper length; an
// empty file gives an empty image.
Status ReadImageUpTo(const QString& path, std::vector<std::uint8_t>& image, std::size_t most)
{
    const OpenedFile opened = OpenOrdinaryFile(path, QIODevice::ReadOnly);
    if (!opened.file)
        return ReadFailure("The ROM file could not be opened.", opened.error);
    const qint64 size = opened.file->size();
    if (size > static_cast<qint64>(most))
        return Message{"The ROM file is longer than " + std::to_string(most >> 20) + " MiB.", title::CantPatch,
                       Icon::Information};
    image.resize(static_cast<std::size_t>(size));
    if (auto failure = ReadAt(*opened.file, 0, image.data(), image.size()))
        return ReadFailure("The ROM file could not be read.", *failure);
    return {};
}

Status LoadRomImage(const QString& path, std::vector<std::uint8_t>& image)
{
    if (Status read = ReadRomImage(path, image); read.failed())
        return read;
    // CheckRomImage repeats the length test and adds the identification check.
    return CheckRomImage(image);
}

namespace {

std::string SizeText(std::size_t size)
{
    // For example, 1048576 gives "1 MiB", 2048 gives "2 KiB", 1000 gives "1000 bytes" and 0 gives
    // "0 bytes".
    if (size != 0 && size % (1u << 20) == 0)
        return std::to_string(size >> 20) + " MiB";
    if (size != 0 && size % 1024 == 0)
        return std::to_string(size >> 10) + " KiB";
    return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

} // namespace

std::string WhyNotTheGame(std::span<const std::uint8_t> image)
{
    const std::string size = "This image is " + SizeText(image.size());
    // The empty string means the image is the game; WithImageDescription then leaves its message
    // unchanged.
    if (image.size() == RomSize)
        return IsOmbrelaneImage(image) ? std::string() : size + ", but its header does not name Ombrelane.";
    // Each later RomSize block is compared with the first, stopping at the first mismatch. Three
    // equal copies read "3 times".
    if (image.size() > RomSize && image.size() % RomSize == 0) {
        const auto first = image.first(RomSize);
        bool mirrored = true;
        for (std::size_t at = RomSize; at < image.size() && mirrored; at += RomSize)
            mirrored = std::equal(first.begin(), first.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
        const std::size_t times = image.size() / RomSize;
        const std::string twice = times == 2 ? "twice" : std::to_string(times) + " times";
        if (mirrored && IsOmbrelaneImage(first))
            return size + ": the same 1 MiB " + twice + ", a mirrored dump; its first 1 MiB is the game.";
        if (mirrored)
            return size + ": the same 1 MiB " + twice + ", a mirrored dump, but not of Ombrelane.";
    }
    // This is also reached by a multiple of RomSize that is not mirrored but starts with the game.
    if (image.size() > RomSize && IsOmbrelaneImage(image.first(RomSize)))
        return size + ": the game with more after it, a padded or patched image; the game is 1 MiB.";
    if (image.size() < RomSize)
        return size + ", too short for the game, which is 1 MiB.";
    return size + ", not 1 MiB as the game is.";
}

namespace {

std::string FileNameOf(const QString& name)
{
    // An empty name or "-" stands for standard input.
    return name.isEmpty() || name == QLatin1String("-") ? "standard input" : QFileInfo(name).fileName().toStdString();
}

std::string Crc32Text(std::span<const std::uint8_t> image)
{
    char crc[9];
    // %08X gives eight zero-padded upper-case hex digits; the nine bytes hold them and the NUL.
    std::snprintf(crc, sizeof crc, "%08X", Crc32(image));
    return crc;
}

} // namespace

Message RefusedImage(const QString& name, std::span<const std::uint8_t> image, const char* title)
{
    return Message{FileNameOf(name) + " (" + std::to_string(image.size()) + " bytes, CRC32 " + Crc32Text(image)
                       + ") is not the game's ROM.\r\n" + WhyNotTheGame(image),
                   title, Icon::Information};
}

Message WithImageDescription(const QString& path, Message m)
{
    // The third comparison catches a refusal that AsReadRefusal has already reworded.
    const bool aboutTheImage = m.text == msg::RomNotUnpadded.text || m.text == msg::RomNotOmbrelane.text
                               || m.text == AsReadRefusal(msg::RomNotUnpadded).text;
    // Standard input cannot be read a second time, so its refusal stays as it is.
    if (!aboutTheImage || path.isEmpty() || path == QLatin1String("-"))
        return m;
    // Read again, whole: the refusal came from the length alone, and what
    // the file is shows only in all of it.
    std::vector<std::uint8_t> image;
    // If the second read fails, the original refusal is kept rather than replaced.
    if (ReadImageUpTo(path, image, LongestDescribedImage).failed())
        return m;
    const std::string why = WhyNotTheGame(image);
    if (why.empty())
        return m;
    // The size is the first thing the reason says.
    m.text += "\r\n" + FileNameOf(path) + ", CRC32 " + Crc32Text(image) + ". " + why;
    return m;
}

Status LoadDescribedImage(const QString& path, std::vector<std::uint8_t>& image, const char* title)
{
    if (Status read = ReadImageUpTo(path, image, LongestDescribedImage); read.failed()) {
        // The caller's title replaces whichever title the read failure carried.
        Message m = AsReadRefusal(read.message());
        m.title = title;
        return m;
    }
    // Any length up to LongestDescribedImage is read first, so a wrong size is refused with the
    // full description rather than RomNotUnpadded alone.
    if (CheckRomImage(image).failed())
        return RefusedImage(path, image, title);
    return {};
}

Message AsReadRefusal(Message refusal)
{
    // Only CantPatch titles are changed, and only RomNotUnpadded's text is reworded; every other
    // refusal keeps its wording.
    if (refusal.title == title::CantPatch)
        refusal.title = title::CantReadRom;
    if (refusal.text == msg::RomNotUnpadded.text)
        refusal.text = "Only unpadded ROMs can be read.";
    return refusal;
}

} // namespace korvane
