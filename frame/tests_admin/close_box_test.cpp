#include "frame/tests_admin/admin_fixture.h"

#include "datastore/Global_DB_Handling.h"
#include "services/Global_Error_Handling.h"
#include "services/Globals.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>

namespace {

class CloseBoxTest : public AdminTest {};

// The window's close box on a screen opened from the main menu goes back
// to the menu as the screen's own way out does, never leaving the program
// with its menu hidden and nothing shown.
TEST_F(CloseBoxTest, EveryScreenOpenedFromTheMenuLeavesThroughTheSwitch) {
    const struct {
        const char* entry;
        const char* screen;
    } cases[] = {
        {"mnu_db_stats", "frm_db_stats"},
        {"mnu_About", "frm_About"},
        {"mnu_Backup_db", "frm_DBControl"},
        {"mnu_View_Auditlog", "frm_auditlog"},
        {"mnu_Change_Defaults", "frm_Change_Defaults"},
        {"mnu_Change_database", "frm_DBChange"},
    };
    openAsDefault(makeDatabase(QStringLiteral("School.mdb")));
    Glob_Write_Log(QStringLiteral("a record for the viewer ."));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        showMenu();
        menu()->findChild<QAction*>(QString::fromLatin1(c.entry))->trigger();
        QPointer<ui::Screen> s = ui::findScreen(QString::fromLatin1(c.screen));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(activeName(), QString::fromLatin1(c.screen));
        s->close();
        flushEvents();
        EXPECT_TRUE(s.isNull() || !s->isLoaded());
        EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));
        EXPECT_TRUE(menu()->isVisible());
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_FALSE(DB_Database_Name.isEmpty()) << "the default database is still open";
    }
}

} // namespace
