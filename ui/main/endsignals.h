// SIGTERM, SIGHUP (a logout) and SIGINT end the program without questions,
// through MainWindow::EndBySignal. The handler only writes the signal's
// number into a pipe; the main window's thread reads it there, so nothing
// but that write runs inside the handler.
#pragma once

namespace korvane {

class MainWindow;

// Installs the handlers for the life of the process. After EndBySignal the
// process ends by the same signal, as it would have without a handler.
void EndOnSignals(MainWindow* main);

} // namespace korvane
