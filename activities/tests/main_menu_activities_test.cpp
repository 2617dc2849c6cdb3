// The activity screens open from the main menu's buttons, and leaving them
// goes back to it.
#include "people/tests/people_test_support.h"

#include "frame/frm_Main_Menu.h"
#include "services/Globals.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

using namespace people_test;

namespace {

class MainMenuActivitiesTest : public PeopleTest {};

TEST_F(MainMenuActivitiesTest, ActivityButtonsOpenTheirScreens) {
    Glob_Settings.Default_DB = path;
    auto* menu = ui::screen<frm_Main_Menu>();
    open(menu);
    const struct {
        const char* button;
        const char* screen;
        const char* field;
        const char* shown;
    } cases[] = {
        {"cmd_Exam", "frm_Exam", "txt_Exam_Title", "Ballet Primary"},
        {"cmd_Exam_Dates", "frm_Activity_Dates", "txt_Activity_Title", "Summer Show Day"},
        {"cmd_Exam_Register", "frm_ExamRegister", "txt_Num_Records", "0"},
        {"cmd_Exam_Results", "frm_ExamTimes", "txt_Status", ""},
    };
    for (const auto& c : cases) {
        auto* button = menu->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        ASSERT_TRUE(button->isEnabled()) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        ui::Screen* screen = ui::findScreen(QString::fromLatin1(c.screen));
        ASSERT_NE(screen, nullptr) << c.screen;
        EXPECT_TRUE(screen->isVisible());
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(screen->findChild<QLineEdit*>(QString::fromLatin1(c.field))->text(), c.shown);
        screen->findChild<QAction*>(QStringLiteral("mnu_Exit"))->trigger();
        flushEvents();
        EXPECT_EQ(ui::findScreen(QString::fromLatin1(c.screen)), nullptr) << c.screen;
        EXPECT_TRUE(menu->isVisible());
    }
    Glob_Ending = true;
    menu->unload();
    Glob_Ending = false;
    Glob_Settings = Startup_Settings();
}

} // namespace

#include "activities/frm_Activity_Dates.h"
#include "activities/frm_Exam.h"
#include "activities/frm_ExamRegister.h"
#include "activities/frm_ExamTimes.h"
#include "platform/ui/help.h"

namespace {

// Each screen's Help opens the page of its own help context.
TEST_F(MainMenuActivitiesTest, HelpShowsEachScreensOwnPage) {
    ui::setHelpFolder(QStringLiteral(BREVALTO_HELP_DIR));
    const struct {
        ui::Screen* screen;
        const char* page;
    } cases[] = {
        {ui::screen<frm_Exam>(), "1230.html"},
        {ui::screen<frm_Activity_Dates>(), "1430.html"},
        {ui::screen<frm_ExamRegister>(), "1240.html"},
        {ui::screen<frm_ExamTimes>(), "1250.html"},
    };
    for (const auto& c : cases) {
        open(c.screen);
        c.screen->findChild<QAction*>(QStringLiteral("mnu_Help"))->trigger();
        flushEvents();
        EXPECT_TRUE(ui::isHelpShown()) << c.page;
        EXPECT_TRUE(ui::shownHelpPage().endsWith(QString::fromLatin1(c.page)))
            << ui::shownHelpPage().toStdString();
        ui::closeHelp();
        c.screen->unload();
        flushEvents();
    }
    ui::setHelpFolder(QString());
}

} // namespace
