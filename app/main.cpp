#include "frame/Main.h"
#include "platform/ui/screen.h"

#include <QApplication>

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

    Main();
    if (ui::loadedScreens().isEmpty())
        return 0;
    return QApplication::exec();
}
