// The activity screens open from the main menu's buttons, and leaving them
// goes back to it.
#include "people/tests/people_test_support.h"

#include "frame/Globals.h"
#include "frame/frm_Main_Menu.h"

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
