// The family and teacher screens are opened from the main menu, and leaving
// them goes back to it.
#include "people/frm_Family.h"
#include "people/frm_Teachers.h"
#include "people/tests/people_test_support.h"

#include "services/Globals.h"
#include "frame/frm_Main_Menu.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

using namespace people_test;

namespace {

class MainMenuOpensTest : public PeopleTest {};

TEST_F(MainMenuOpensTest, FamiliesAndTeachersButtons) {
    Glob_Settings.Default_DB = path;
    auto* menu = ui::screen<frm_Main_Menu>();
    open(menu);
    const struct {
        const char* button;
        const char* screen;
        const char* field;
        const char* shown;
    } cases[] = {
        {"cmd_Families", "frm_Family", "txt_Family_Name", "Adams"},
        {"cmd_Teachers", "frm_Teachers", "txt_Nickname", "Miss Ann"},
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
        EXPECT_EQ(ui::findScreen(QString::fromLatin1(c.screen)), nullptr);
        EXPECT_TRUE(menu->isVisible());
    }
    // The menu goes as at the end of the program, without its question.
    Glob_Ending = true;
    menu->unload();
    Glob_Ending = false;
    Glob_Settings = Startup_Settings();
}

} // namespace
