#include "ui/info/appicon.h"
#include "ui/main/endsignals.h"
#include "ui/main/mainwindow.h"
#include "ui/main/playcommands.h"

#include "korvane_version.h"
#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  korvane                 Start the editor with a new, untitled patch.\n"
    "  korvane PATCH.orl       Start the editor and open that patch file; the path\n"
    "                          may be written with or without double quotes.\n"
    "  korvane --help          Show this text.\n"
    "  korvane --version       Show the version.\n"
    "\n"
    "korvane-cli works on patch files and ROM images without a window\n"
    "(korvane-cli --help).\n";

// These two answer on the terminal before Qt starts, so they need no display.
// Only the whole command line counts: "--help x" is still a path, as is any
// other text.
int AnswerInfoOption(std::string_view option)
{
    if (option == "--help")
        std::fputs(kUsage, stdout);
    else
        std::printf("Korvane %s\n", KORVANE_VERSION);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "Can't write output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

// A test hook, for the tests that end this program from outside (kill,
// SIGTERM): with KORVANE_TEST_EDIT=<byte> set, the program makes one edit
// after start-up (byte 0 of resource 1 becomes <byte>, or, with no
// resource, the description gets one more line), makes its test-play
// folder, and writes "edited <test-play folder>" on stdout.
void RunTestEdit(korvane::MainWindow& main)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("KORVANE_TEST_EDIT", &ok);
    if (!ok)
        return;
    korvane::Document& doc = main.Doc();
    if (doc.Patch().ResourceCount() > 0) {
        doc.Edit(1, "Test edit", [&](korvane::Resource& r) {
            r.set(0, static_cast<std::uint8_t>(value));
            return true;
        });
    } else {
        doc.SetDescription(doc.Patch().Description + "test edit\r\n");
    }
    korvane::PlayCommands* play = korvane::PlayCommands::Of(&main);
    play->MakeTestPlayFolder();
    std::printf("edited %s\n", qPrintable(play->TestPlayFolder()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "--version"))
        return AnswerInfoOption(argv[1]);

    QApplication app(argc, argv);
    app.setWindowIcon(korvane::KorvaneIcon());
    // Lets a Wayland desktop match the windows to the installed desktop entry.
    app.setDesktopFileName("korvane");
    korvane::MainWindow main;
    korvane::EndOnSignals(&main);
    korvane::PlayCommands::RemoveAbandonedTestPlayFolders();
    main.show();
    // Qt has taken its own options out of the arguments; the rest, joined
    // again, is the one command line: a patch path, quoted or not.
    main.Start(korvane::MainWindow::CommandLineFrom(QCoreApplication::arguments().mid(1)));
    main.OfferRecovery();
    RunTestEdit(main);
    return app.exec();
}
