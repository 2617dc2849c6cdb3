#include "frame/Main.h"
#include "platform/ui/ending.h"
#include "platform/ui/screen.h"

#include <QApplication>
#include <QSessionManager>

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
    // SIGTERM (shutdown, a plain kill), SIGHUP and SIGINT, and the desktop
    // logging out (the session may end the program at any moment after it),
    // stop every event loop, an open box's too, which answers its safe
    // answer; the program then ends as Exit does, so that the database is
    // closed and its lock file removed, and the next start does not take the
    // file for one left by a crash. The loops are stopped rather than the
    // screens unloaded at once: the request may come while a screen's own
    // code is waiting in a message box, and must not delete that screen
    // under it.
    ui::watchEndingSignals();
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [](QSessionManager&) { ui::requestEnding(0); });

    Main();
    int code = 0;
    if (!ui::endingRequested()) {
        if (ui::loadedScreens().isEmpty())
            return 0;
        code = QApplication::exec();
    }
    // Nothing is left open after Exit; after a signal or a log-out the
    // screens and the database still are.
    frame::endWithoutAsking();
    ui::finishEndingSignal();
    return code;
}
