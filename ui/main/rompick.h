// Asking for a ROM image: Patch ROM…, Add Levels from ROM…, Patch a Copy…,
// Export IPS/BPS… and Test-play all show the shared file dialog in one form.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace korvane {

// The file type of the ROM dialogs, for saving a ROM too.
inline constexpr char RomFilter[] = "Virtual Boy ROM (*.vb)|*.vb";

// The shared dialog as an open dialog for a ROM (".vb", an empty name field)
// with the given title; the chosen path, or nothing when the user cancelled.
// Patch ROM's: the ROM it writes into is not offered to the others.
std::optional<QString> ChooseRomFile(QWidget* parent, const QString& title);

// The same for the commands that only read a clean ROM (Test-play, Patch a
// Copy, Export, Add Levels): the one chosen last by any of them in this run
// is offered, so that the user picks it once (RomOfRun::Offered).
std::optional<QString> ChooseCleanRom(QWidget* parent, const QString& title);

// A name for a file made from the ROM at `rom`, beside it: its base name and
// `ending` ("-patched.vb", ".ips").
QString BesideRom(const QString& rom, const QString& ending);

// The same, then the image read with Patch ROM's checks (length, then the
// identification bytes). A refusal is shown over `parent`, as a refusal to
// read (the callers patch nothing), and gives nothing, as does a cancel.
// The image chosen becomes the ROM of this run (ui/common/romofrun.h).
std::optional<std::vector<std::uint8_t>> ChooseRomImage(QWidget* parent, const QString& title,
                                                        QString* path = nullptr);

} // namespace korvane
