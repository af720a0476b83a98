#include "ui/info/appicon.h"
#include "ui/main/frmGlavni.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setWindowIcon(korvane::KorvaneIcon());
    // Lets a Wayland desktop match the windows to the installed desktop entry.
    app.setDesktopFileName("korvane");
    korvane::frmGlavni main;
    main.show();
    // Qt has taken its own options out of the arguments; the rest, joined
    // again, is the one command line: a patch path, quoted or not.
    main.Form_Load(korvane::frmGlavni::CommandLineFrom(QCoreApplication::arguments().mid(1)));
    return app.exec();
}
