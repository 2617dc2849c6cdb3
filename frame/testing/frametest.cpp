#include "frame/testing/frametest.h"

#include "datastore/Global_DB_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"
#include "frame/Main.h"
#include "frame/screenregistry.h"

namespace frame::testing {

void FrameTest::SetUp() {
    UiTest::SetUp();
    frame::setInstanceLockFile(tempPath(QStringLiteral("Velmora.lock")));
    Glob_Ending = false;
    Glob_Settings = Startup_Settings();
    Glob_Log_File.clear();
    DB_Database_Name.clear();
    Glob_Init_Globals();
    frame::setSavedForm(nullptr);
    frame::registerScreen(QStringLiteral("frm_Main_Menu"),
                          []() -> ui::Screen* { return new frm_Main_Menu(); });
}

void FrameTest::TearDown() {
    // Whatever is still loaded goes as at the end of the program, without
    // the closing question.
    Glob_Ending = true;
    UiTest::TearDown();
    Glob_Ending = false;
    DB_Close_Workspace();
    DB_Database_Name.clear();
    Glob_Log_File.clear();
    frame::releaseInstanceLock();
    frame::setInstanceLockFile(QString());
    frame::setSavedForm(nullptr);
}

frm_Main_Menu* FrameTest::showMenu() {
    auto* m = static_cast<frm_Main_Menu*>(ui::screenNamed(QStringLiteral("frm_Main_Menu")));
    m->showScreen();
    return m;
}

frm_Main_Menu* FrameTest::menu() {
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
