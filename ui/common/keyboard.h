// Keyboard and focus rules that hold in every window of the program, on top
// of what Qt does by itself.
#pragma once

class QAbstractItemView;
class QWidget;

namespace korvane {

// A main-window command whose action carries this dynamic property set to
// true (the command table sets it by each command's reach) also answers its shortcut keys from the open resource editor's window,
// after the editor's commit step. The keyboard rules below look the marked
// actions up at each key, so an action marked at any time is picked up.
inline constexpr char EverywhereProperty[] = "korvaneEverywhere";

// A window of the program's own (a whole-level window) with this property set
// to true gets the commands marked with EverywhereProperty as an editor's
// window does; what its boxes hold is stored, as the editor's, by
// CommitResourceEditor before the command runs.
inline constexpr char CommandsWindowProperty[] = "korvaneCommandsWindow";

// Installs, once per run, the program-wide rules:
// - an access key selects its option button at once, so that Enter pressed
//   right after it confirms that option and not the one selected before;
// - Enter and Return press the push button that has the focus;
// - a key of a command marked with EverywhereProperty, pressed in the open
//   editor's window while it is enabled, runs the editor's commit step and
//   then the command, before any text box there can take the key;
// - an editor's commit step runs when any other window of the program
//   becomes active (not when the program as a whole loses the focus);
// - a disabled window that the user activates or clicks while Add,
//   Description or About is up hands the activation back to that dialog;
// - while a modal window is up (a message box, a file dialog), every other
//   window of the program is disabled (DisableOtherWindows).
void InstallKeyboardRules();

// In `list` with no row selected, the first Down selects the row with the
// focus frame (the first row when there is none) instead of the row below it.
// Qt puts the frame on the first row when the list takes the focus without
// selecting it, so Down used to skip the first row (the main list after Open,
// the level list of Add Levels from ROM).
void FirstDownSelectsFramedRow(QAbstractItemView* list);

} // namespace korvane
