/*
 * Puts the program's shared state into a known condition around each test and gives tests a way to
 * find and press the main menu's commands. SetUp empties the globals after the base fixture has
 * made its temporary folder. TearDown first unloads the screens, then closes the workspace and
 * lets go of the lock.
 */
#include "frame/testing/frametest.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/Main.h"
#include "frame/screenregistry.h"
#include "frame/screenregistrystate.h"
#include "platform/ui/ending.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace frame {
void setInstanceLockFile(const QString& path) {
    ui::testing::setPlace(seam::Place::InstanceLockFile, path);
}

void unregisterScreen(const QString& name) {
    // erase returns 0 for a name that was not registered, so the listeners hear only of real
    // changes.
    if (registry::names().erase(name))
        registry::notifyListeners();
}
} // namespace frame

namespace frame::testing {

std::span<const MenuCommand> menuCommands() {
    return frm_Main_Menu::commands();
}

const MenuCommand* menuCommand(const QString& control) {
    for (const MenuCommand& c : menuCommands())
        if (control == QLatin1String(c.control))
            return &c;
    return nullptr;
}

// Searches the widgets themselves, not the command table, so that a test can compare the two.
QList<QObject*> screenCommands(QWidget* menu) {
    QList<QObject*> out;
    for (QPushButton* b : menu->findChildren<QPushButton*>())
        out << b;
    for (QAction* a : menu->findChildren<QAction*>()) {
        const QString name = a->objectName();
        // Submenus and separators are QActions too, and findChildren returns them along with the
        // real entries.
        if (name.isEmpty() || name == QLatin1String("cmd_exit") ||
            name.startsWith(QLatin1String("mnu_Help_")) || a->menu() || a->isSeparator())
            continue;
        out << a;
    }
    return out;
}

void pressCommand(QObject* command) {
    if (auto* button = qobject_cast<QPushButton*>(command))
        QTest::mouseClick(button, Qt::LeftButton);
    else if (auto* action = qobject_cast<QAction*>(command))
        action->trigger();
}

void FrameTest::SetUp() {
    UiTest::SetUp();
    frame::setInstanceLockFile(tempPath(QStringLiteral("Velmora.lock")));
    ui::testing::resetEnding();
    Glob_Settings = Startup_Settings();
    Glob_Log_File.clear();
    DB_Database_Name.clear();
    Glob_Init_Globals();
    services::setSavedForm(nullptr);
    // Repeated for each test; the first factory of a name stays, so later calls do not replace it.
    frame::registerScreen(QStringLiteral("frm_Main_Menu"),
                          []() -> ui::Screen* { return new frm_Main_Menu(); });
}

void FrameTest::TearDown() {
    // Whatever is still loaded goes as at the end of the program, without
    // the closing question.
    ui::endProgram();
    UiTest::TearDown();
    ui::testing::resetEnding();
    DB_Close_Workspace();
    DB_Database_Name.clear();
    Glob_Log_File.clear();
    // Released while the path still names the test's own lock file; only then does the default
    // return.
    frame::releaseInstanceLock();
    frame::setInstanceLockFile(QString());
    services::setSavedForm(nullptr);
}

frm_Main_Menu* FrameTest::showMenu() {
    // The cast is unchecked and relies on the factory registered under this name.
    auto* m = static_cast<frm_Main_Menu*>(ui::screenNamed(QStringLiteral("frm_Main_Menu")));
    m->showScreen();
    return m;
}

frm_Main_Menu* FrameTest::menu() {
    // Null while the menu is not loaded, as after the program's end.
    return static_cast<frm_Main_Menu*>(ui::findScreen(QStringLiteral("frm_Main_Menu")));
}

QString FrameTest::activeName() {
    ui::Screen* s = ui::Screen::activeScreen();
    return s ? s->objectName() : QString();
}

QStringList FrameTest::loadedNames() {
    QStringList names;
    for (ui::Screen* s : ui::loadedScreens())
        names << s->objectName();
    return names;
}

} // namespace frame::testing
