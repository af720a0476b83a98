// The table of the program's commands: for each, what it runs, its caption
// with its access key, its keys, the windows whose keys it answers, and
// whether what was typed is stored before it runs. The main window's menus
// are built from it in its order; other windows reach its actions by id
// (ui/common/commands.h). korvane-cli's commands have their table in
// app/cli.cpp.
#pragma once

#include "ui/common/commands.h"

#include <QKeySequence>
#include <array>

namespace korvane {

class MainWindow;


// One key of a command: a platform's standard key (its first binding), or a
// fixed combination.
struct CommandKey {
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    QKeyCombination combination{};
};

struct CommandRow {
    CommandId id;
    MenuId menu;
    bool separatorBefore;
    const char* name;    // the action's object name
    const char* caption; // with its access key
    std::array<CommandKey, 2> keys;
    Reach reach;
    bool storesTyped;
    void (*run)(MainWindow&);
};

// The menu bar of `main`, from the table; each action is registered by its id.
void BuildCommandMenus(MainWindow& main);

// The row of a command.
const CommandRow& CommandRowOf(CommandId id);

} // namespace korvane
