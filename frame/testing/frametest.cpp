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
    if (registry::names().erase(name))
        registry::notifyListeners();
}
} // namespace frame

namespace frame::testing {

namespace {

const MenuCommand MenuCommands[] = {
    {"cmd_Pupils", "frm_Pupil"},
    {"cmd_Families", "frm_Family"},
    {"cmd_Teachers", "frm_Teachers"},
    {"cmd_Sizes", "frm_Size"},
    {"cmd_Import", "frm_Pupil_Import"},
    {"cmd_Courses", "frm_Courses"},
    {"cmd_Reg_Course", "frm_Register"},
    {"cmd_Dates", "frm_Dates"},
    {"cmd_Exam", "frm_Exam"},
    {"cmd_Exam_Register", "frm_ExamRegister"},
    {"cmd_Exam_Dates", "frm_Activity_Dates"},
    {"cmd_Exam_Times", "frm_ExamList"},
    {"cmd_Exam_Results", "frm_ExamTimes"},
    {"cmd_Receipts", "frm_Receipts"},
    {"cmd_Invoices", "frm_Invoices"},
    {"cmd_Auto_Invoice", "frm_Auto_Invoice"},
    {"cmd_Standard_Text", "frm_Standard_Text"},
    {"cmd_Select_Parameters", "frm_Report_Params"},
    {"cmd_Reports", "frm_Reports"},
    {"cmd_Change_Database", "frm_DBChange"},
    {"mnu_Change_Defaults", "frm_Change_Defaults"},
    {"mnu_Preferences", "frm_Preferences"},
    {"mnu_Change_database", "frm_DBChange"},
    {"mnu_Refresh_db", "frm_DBControl", "opt_refresh"},
    {"mnu_repair_db", "frm_DBControl", "opt_repair"},
    {"mnu_Backup_db", "frm_DBControl", "opt_backup"},
    {"mnu_UpgradeDB", "frm_DBControl", "opt_Upgrade"},
    {"mnu_db_stats", "frm_db_stats"},
    {"mnu_View_Auditlog", "frm_auditlog"},
    {"mnu_About", "frm_About"},
};

} // namespace

std::span<const MenuCommand> menuCommands() {
    return MenuCommands;
}

const MenuCommand* menuCommand(const QString& control) {
    for (const MenuCommand& c : MenuCommands)
        if (control == QLatin1String(c.control))
            return &c;
    return nullptr;
}

QList<QObject*> screenCommands(QWidget* menu) {
    QList<QObject*> out;
    for (QPushButton* b : menu->findChildren<QPushButton*>())
        out << b;
    for (QAction* a : menu->findChildren<QAction*>()) {
        const QString name = a->objectName();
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
    frame::releaseInstanceLock();
    frame::setInstanceLockFile(QString());
    services::setSavedForm(nullptr);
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
