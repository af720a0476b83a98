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
std::optional<QString> ChooseRomFile(QWidget* parent, const QString& title);

// The same, then the image read with Patch ROM's checks (length, then the
// identification bytes). A refusal is shown over `parent`, as a refusal to
// read (the callers patch nothing), and gives nothing, as does a cancel.
std::optional<std::vector<std::uint8_t>> ChooseRomImage(QWidget* parent, const QString& title,
                                                        QString* path = nullptr);

} // namespace korvane
