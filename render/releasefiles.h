// Everything of a release (rom/release.h) with the pictures of its levels.
#pragma once

#include "rom/release.h"

namespace korvane {

// The release files for the clean image `rom`: NAME.bps, NAME.ips,
// readme.txt and level-NN.png for every level the patch has a resource for,
// drawn from the patched image as the game will have it, and overview.png,
// the sheet of every level with the changed ones framed.
Result<std::vector<ReleaseFile>> ReleaseFiles(const Patch& patch, std::span<const std::uint8_t> rom,
                                              const QString& name, const QString& romName);

} // namespace korvane
