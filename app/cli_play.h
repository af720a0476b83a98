// korvane-cli commands for playing and sharing: apply -o, export-bps, render
// and render-rom.
#pragma once

#include <optional>

// The exit status of the command in argv, or nothing when argv holds none of
// these commands. Help is not looked for here: the caller asks
// RunPlayCommandHelp first.
std::optional<int> RunPlayCommand(int argc, char** argv);

// The help of the command in argv when it is one of these and asks for it.
std::optional<int> RunPlayCommandHelp(int argc, char** argv);
