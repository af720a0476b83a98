// The program's commands by name, for every window that offers them. The main
// window builds one action per command from its table (ui/main/commandtable.h)
// and registers it here; another window puts the same action into its own
// menus, so a command has one caption, one set of keys and one enabled state
// wherever it appears.
#pragma once

#include <cstddef>

class QAction;
class QMenu;

namespace korvane {

enum class CommandId {
    New, Open, Save, SaveAs, Description, PatchRom, PatchCopy, Export, ExportRelease, TestPlay, TestPlayLevel,
    TestPlayFromHere, Exit,
    Undo, Redo,
    Add, Remove, Edit, AddLevels, ImportPatch, SaveLayoutPng, WholeLevel, CheckLevels,
    Readme, About,
    Count
};
inline constexpr std::size_t CommandCount = static_cast<std::size_t>(CommandId::Count);

// Which windows a command's keys answer in.
enum class Reach {
    MainWindow,  // the main window only (Delete elsewhere deletes text)
    EveryWindow, // also the open editor's window and every Level window
};

// The menu a command belongs to. Level and Cell: commands of the Level
// window alone (its Level menu, its cell menu); the main window registers
// their actions without menu entries.
enum class MenuId { File, Edit, Resource, Help, Level, Cell };

// Where a command stands in the menus, as the command table says; a window
// other than the main window builds its menus from this.
struct CommandPlace {
    MenuId menu = MenuId::File;
    bool separatorBefore = false;
};

// The registered action of the command; nullptr while no main window has
// registered its commands.
QAction* CommandAction(CommandId id);
void RegisterCommandAction(CommandId id, QAction* action, CommandPlace place);
CommandPlace CommandPlaceOf(CommandId id);

// Stores what was typed in the open editor and the Level windows, then runs
// the action unless it is disabled: how a command's key runs it from any
// window.
void StoreTypedAndTrigger(QAction* action);
// The same for a command by its id; only the storing when it is not registered.
void RunCommand(CommandId id);

// Opening a menu is the first sign of a command: what was typed in the open
// editor or a Level window is stored when any menu built this way opens.
void StoreTypedWhenOpened(QMenu* menu);

} // namespace korvane
