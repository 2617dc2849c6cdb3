#include "frame/Main.h"
#include "platform/ui/screen.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end is all a signal handler may touch: the byte it writes wakes
// the event loop, which does the work.
int endingSignalPipe[2] = {-1, -1};

void onEndingSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(endingSignalPipe[1], &byte, 1);
}

// SIGTERM (shutdown, log-out, a plain kill), SIGHUP and SIGINT stop the event
// loop; main() then ends the program as Exit does, so that the database is
// closed and its lock file removed, and the next start does not take the
// file for one left by a crash. The loops are stopped rather than the
// screens unloaded here: the signal may come while a screen's own code is
// waiting in a message box, and must not delete that screen under it.
void stopOnEndingSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, endingSignalPipe) != 0)
        return;
    ::fcntl(endingSignalPipe[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(endingSignalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char bytes[16];
        [[maybe_unused]] const ssize_t n = ::read(endingSignalPipe[0], bytes, sizeof bytes);
        notifier->setEnabled(false);
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(frame::applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(frame::versionMajor())
                                            .arg(frame::versionMinor())
                                            .arg(frame::versionRevision()));
    // The program ends when its last screen is unloaded, not when its last
    // window is hidden: the main menu is hidden while a work screen is shown.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::setQuitWhenLastScreenUnloaded(true);
    stopOnEndingSignals();
    // The desktop logging out: the session may end the program at any moment
    // after this, so it ends now, as on SIGTERM.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [](QSessionManager&) { QCoreApplication::exit(0); });

    Main();
    if (ui::loadedScreens().isEmpty())
        return 0;
    const int code = QApplication::exec();
    // Nothing is left open after Exit; after a signal or a log-out the
    // screens and the database still are.
    frame::endWithoutAsking();
    return code;
}
