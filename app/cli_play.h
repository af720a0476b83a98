// korvane-cli commands for playing and sharing: apply -o, export-bps, render
// and render-rom.
#pragma once

#include <optional>

// The exit status of the command in argv, or nothing when argv holds none of
// these commands.
std::optional<int> RunPlayCommand(int argc, char** argv);
