/*
 * Defines the menu bar's menus and the command table in CommandId order, and builds the main
 * window's menu bar from them. BuildCommandMenus makes one menu per kMenus row. For each command
 * it then adds an action to that command's menu, or an action owned by the main window when the
 * menu id has no slot in the bar. It sets the action's keys and reach, connects it to the row's
 * run function and registers it by id so that other windows can reach it. A static_assert ties the
 * table's order to the ids, and CommandRowOf relies on this to index rows directly.
 */
#include "ui/main/commandtable.h"

#include "ui/common/keyboard.h"
#include "ui/common/windows.h"
#include "ui/main/mainwindow.h"
#include "ui/main/importpatch.h"
#include "ui/main/playcommands.h"
#include "ui/main/releasecommand.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace korvane {

namespace {

// One menu of the bar; its id is also its slot in the array of built menus.
struct MenuRow {
    MenuId id;
    const char* name;
    const char* caption;
};

// Order here is the bar's order from left to right. Each id listed must be below the number of
// rows, because it indexes that array.
constexpr MenuRow kMenus[] = {
    {MenuId::File, "mnuFile", "&File"},
    {MenuId::Edit, "mnuEdit", "&Edit"},
    {MenuId::Resource, "mnuResource", "&Resource"},
    {MenuId::Help, "mnuHelp", "&Help"},
};

// Standard leaves the combination empty and Keys leaves the standard key as UnknownKey, which is
// how KeysOf tells the two apart.
constexpr CommandKey Standard(QKeySequence::StandardKey key) { return CommandKey{key, {}}; }
constexpr CommandKey Keys(QKeyCombination combination) { return CommandKey{QKeySequence::UnknownKey, combination}; }

// Named so that the table's bool columns read as words; false in the same column means the
// opposite.
constexpr bool Stores = true;
constexpr bool Separator = true;

// Users spend their time in the editors and the Level windows; the document
// commands, test-play, the check and help answer their keys there too.
// Remove is left to the main window on purpose: Delete in a box deletes text.
constexpr CommandRow kCommandTable[] = {
    {CommandId::New, MenuId::File, false, "mnuFileNew", "&New", {Standard(QKeySequence::New)}, Reach::EveryWindow,
     Stores, [](MainWindow& m) { m.NewPatch(); }},
    {CommandId::Open, MenuId::File, false, "mnuFileOpen", "&Open…", {Standard(QKeySequence::Open)},
     Reach::EveryWindow, Stores, [](MainWindow& m) { m.OpenPatch(); }},
    {CommandId::Save, MenuId::File, false, "mnuFileSave", "&Save", {Standard(QKeySequence::Save)},
     Reach::EveryWindow, Stores, [](MainWindow& m) { m.Save(); }},
    {CommandId::SaveAs, MenuId::File, false, "mnuFileSaveas", "Save &As…", {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
     Reach::EveryWindow, Stores, [](MainWindow& m) { m.SaveAs(); }},
    {CommandId::Description, MenuId::File, Separator, "mnuFileDescription", "&Description", {}, Reach::MainWindow,
     Stores, [](MainWindow& m) { m.EditDescription(); }},
    {CommandId::PatchRom, MenuId::File, Separator, "mnuFilePatch", "&Patch ROM…", {}, Reach::MainWindow, Stores,
     [](MainWindow& m) { m.PatchRom(); }},
    {CommandId::PatchCopy, MenuId::File, false, "mnuFilePatchCopy", "Patch a &Copy…", {}, Reach::MainWindow, Stores,
     [](MainWindow& m) { PlayCommands::Of(&m)->PatchCopy(); }},
    {CommandId::Export, MenuId::File, false, "mnuFileExport", "Export IPS/&BPS…", {}, Reach::MainWindow, Stores,
     [](MainWindow& m) { PlayCommands::Of(&m)->ExportPatch(); }},
    {CommandId::ExportRelease, MenuId::File, false, "mnuFileExportRelease", "Export &Release…", {},
     Reach::MainWindow, Stores, [](MainWindow& m) { ExportRelease(m); }},
    {CommandId::TestPlay, MenuId::File, false, "mnuFileTestPlay", "&Test-play", {Keys(Qt::Key_F5)},
     Reach::EveryWindow, Stores, [](MainWindow& m) { PlayCommands::Of(&m)->TestPlay(); }},
    {CommandId::TestPlayLevel, MenuId::File, false, "mnuFileTestPlayLevel", "Test-play This &Level",
     {Keys(Qt::SHIFT | Qt::Key_F5)}, Reach::EveryWindow, Stores,
     [](MainWindow& m) { PlayCommands::Of(&m)->TestPlayThisLevel(); }},
    {CommandId::TestPlayFromHere, MenuId::Cell, false, "mnuTestPlayFromHere", "Test-play from &Here",
     {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_F5)}, Reach::EveryWindow, Stores,
     [](MainWindow& m) { PlayCommands::Of(&m)->TestPlayFromHere(); }},
    {CommandId::Exit, MenuId::File, Separator, "mnuFileExit", "E&xit", {Keys(Qt::CTRL | Qt::Key_Q)},
     Reach::EveryWindow, Stores, [](MainWindow& m) { m.Exit(); }},

    // A text box would otherwise take Ctrl+Z as its own undo of typing; the
    // program's Undo stores the typed value as a step and then takes it back,
    // which leaves the box showing the stored value as well.
    {CommandId::Undo, MenuId::Edit, false, "mnuEditUndo", "&Undo", {Keys(Qt::CTRL | Qt::Key_Z)}, Reach::EveryWindow,
     Stores, [](MainWindow& m) { m.Undo(); }},
    {CommandId::Redo, MenuId::Edit, false, "mnuEditRedo", "&Redo",
     {Keys(Qt::CTRL | Qt::Key_Y), Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, Reach::EveryWindow, Stores,
     [](MainWindow& m) { m.Redo(); }},

    {CommandId::Add, MenuId::Resource, false, "mnuResourceAdd", "&Add…", {}, Reach::MainWindow, Stores,
     [](MainWindow& m) { m.AddResource(); }},
    {CommandId::Remove, MenuId::Resource, false, "mnuResourceRemove", "&Remove", {Keys(Qt::Key_Delete)},
     Reach::MainWindow, Stores, [](MainWindow& m) { m.RemoveResource(); }},
    {CommandId::Edit, MenuId::Resource, false, "mnuResourceEdit", "&Edit", {}, Reach::MainWindow, Stores,
     [](MainWindow& m) { m.EditResource(); }},
    {CommandId::AddLevels, MenuId::Resource, Separator, "mnuResourceAddLevels", "Add &Levels from ROM…", {},
     Reach::MainWindow, Stores, [](MainWindow& m) { m.AddLevels(); }},
    {CommandId::ImportPatch, MenuId::Resource, false, "mnuResourceImportPatch", "&Import from Patch…",
     {Keys(Qt::CTRL | Qt::Key_I)}, Reach::MainWindow, Stores, [](MainWindow& m) { ImportFromPatch(m); }},
    {CommandId::SaveLayoutPng, MenuId::Resource, false, "mnuResourceSavePng", "Save Layout as P&NG…", {},
     Reach::MainWindow, Stores, [](MainWindow& m) { PlayCommands::Of(&m)->SaveLayoutPng(); }},
    {CommandId::WholeLevel, MenuId::Resource, false, "mnuResourceWholeLevel", "Edit &Whole Level…",
     {Keys(Qt::CTRL | Qt::Key_L)}, Reach::EveryWindow, Stores, [](MainWindow& m) { m.EditWholeLevel(); }},
    {CommandId::CheckLevels, MenuId::Resource, false, "mnuResourceCheck", "Chec&k Levels…", {Keys(Qt::Key_F7)},
     Reach::EveryWindow, Stores, [](MainWindow& m) { m.CheckLevels(); }},

    {CommandId::Readme, MenuId::Help, false, "mnuHelpReadme", "&Readme", {Keys(Qt::Key_F1)}, Reach::EveryWindow,
     Stores, [](MainWindow& m) { m.ShowReadme(); }},
    {CommandId::About, MenuId::Help, Separator, "mnuHelpAbout", "&About", {}, Reach::MainWindow, Stores,
     [](MainWindow& m) { m.ShowAbout(); }},
};

// A command added to CommandId without its row, or a row out of place, does
// not compile: rows are found by their id's number.
constexpr bool OneRowPerCommandInOrder()
{
    // Fails if a command has no row or the table has an extra row.
    if (std::size(kCommandTable) != CommandCount)
        return false;
    // Row i must carry id i and a run function; a null run fails the check too.
    for (std::size_t i = 0; i < CommandCount; ++i)
        if (kCommandTable[i].id != static_cast<CommandId>(i) || !kCommandTable[i].run)
            return false;
    return true;
}
static_assert(OneRowPerCommandInOrder(), "every CommandId has its row in kCommandTable, in the order of the ids");

// Turns a row's two key slots into shortcuts. A slot with neither a standard key nor a
// combination, as in rows written with {}, adds nothing. Redo gives Ctrl+Y then Ctrl+Shift+Z, and
// Qt treats the first as the primary shortcut.
QList<QKeySequence> KeysOf(const CommandRow& row)
{
    QList<QKeySequence> keys;
    for (const CommandKey& key : row.keys) {
        // When a slot has both, the standard key wins.
        if (key.standard != QKeySequence::UnknownKey)
            keys << QKeySequence(key.standard);
        else if (key.combination.key() != Qt::Key_unknown)
            keys << QKeySequence(key.combination);
    }
    return keys;
}

} // namespace

// Direct indexing is valid only because the static_assert holds row i to id i.
const CommandRow& CommandRowOf(CommandId id) { return kCommandTable[static_cast<std::size_t>(id)]; }

void BuildCommandMenus(MainWindow& main)
{
    // A slot stays null until the menu with that id is made.
    std::array<QMenu*, std::size(kMenus)> menus{};
    for (const MenuRow& m : kMenus) {
        QMenu* menu = main.menuBar()->addMenu(m.caption);
        menu->setObjectName(m.name);
        StoreTypedWhenOpened(menu);
        menus[static_cast<std::size_t>(m.id)] = menu;
    }
    for (const CommandRow& row : kCommandTable) {
        const auto menuAt = static_cast<std::size_t>(row.menu);
        // A row whose menu id lies beyond the bar's slots gets no menu and falls through to the
        // action owned by the main window below.
        QMenu* menu = menuAt < menus.size() ? menus[menuAt] : nullptr;
        if (menu && row.separatorBefore)
            menu->addSeparator();
        // A Level-window command has its action here, where its keys and
        // enabled state live, and its entries in the Level windows' menus.
        QAction* action = menu ? menu->addAction(row.caption) : new QAction(QString::fromUtf8(row.caption), &main);
        // Parented to main, such an action lives as long as the main window does.
        if (!menu)
            main.addAction(action); // its keys answer in the main window too
        action->setObjectName(row.name);
        // A row with no keys gets an empty list, which leaves the action without shortcuts.
        action->setShortcuts(KeysOf(row));
        // Only actions of every-window reach are marked; main-window actions leave the property
        // unset.
        if (row.reach == Reach::EveryWindow)
            action->setProperty(EverywhereProperty, true);
        // row is a reference into the static table, so it lives for the whole program, as long as
        // any connection that captures it.
        QObject::connect(action, &QAction::triggered, &main, [&main, &row] {
            // The typed index must be in the resource before the command
            // looks at it.
            if (row.storesTyped)
                CommitResourceEditor();
            row.run(main);
        });
        // Registering by id, with its menu and separator flag, lets other windows find this action
        // and place its entries.
        RegisterCommandAction(row.id, action, {row.menu, row.separatorBefore});
    }
}

} // namespace korvane
