#include "ui/main/endsignals.h"

#include "ui/main/mainwindow.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace korvane {

namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int signo)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    // A full pipe already holds a signal that will be seen.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void EndOnSignals(MainWindow* main)
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, main);
    QPointer<MainWindow> window(main);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [window] {
        unsigned char byte = 0;
        if (::read(g_pipe[0], &byte, 1) != 1)
            return;
        if (window)
            window->EndBySignal();
        const int signo = byte;
        std::signal(signo, SIG_DFL);
        std::raise(signo);
        // A signal that does not end the process by default (none of ours).
        std::_Exit(128 + signo);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signo : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signo, &action, nullptr);
}

} // namespace korvane
