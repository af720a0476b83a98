// Writing into an existing file where it stands, for the commands that change
// a file the user owns rather than replace it (Patch ROM writes only the
// stretches the patch changed, into the image itself).
//
// Unlike SaveFileBytes, nothing here can make the change whole or not at
// all: the caller orders its writes so that a failure it can foresee (no
// room to grow) comes before any byte of the original changes.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

class QIODevice;

namespace korvane {

// Cuts the device back (or out) to `length` bytes. Only files and buffers
// can be; false for other devices, which keep what they got.
bool SetLength(QIODevice& device, std::size_t length);

// Writes all of `bytes` at `pos`; nothing on success, else the reason.
std::optional<QString> WriteAt(QIODevice& device, std::size_t pos, std::span<const std::uint8_t> bytes);

// Whether the file can take `growth` more bytes past `length`, asked before
// any byte is written: the process's file-size limit (ulimit -f), then a
// reservation of the blocks, so that a refusal leaves the file and its
// modification time as they were. Nothing when it can, or when it cannot be
// told (a device that is no file, a file system that cannot reserve: the
// writes then find out); else the reason.
std::optional<QString> RoomToGrow(QIODevice& device, std::size_t length, std::size_t growth);

// Waits until what was written to the device is on the disk, so that a
// write error the system only finds while writing its cache back (a full or
// failing disk) is reported now. Devices that are no file, or cannot be
// synced, have nothing to wait for. Nothing on success, else the reason.
std::optional<QString> SyncWrites(QIODevice& device);

} // namespace korvane
