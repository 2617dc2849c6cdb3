/*
 * Points the program's global database, log and settings variables at files in a temporary folder,
 * so the screens and the SQL helpers work on the same copy of the fixture school. Setup opens that
 * copy before a test shows a screen; teardown unloads the screens, then closes the workspace and
 * clears the globals. In between, the input helpers move focus and send keys as a user would,
 * flushing events after each focus change so that its effects are in place before the test reads
 * them.
 */
#include "people/tests/people_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/frm_Main_Menu.h"
#include "platform/ui/ending.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace people_test {

void PeopleTest::SetUp() {
    ui::testing::UiTest::SetUp();
    Glob_Log_File = tempPath(QStringLiteral("brevalto.log"));
    Glob_App_Title = QStringLiteral("Brevalto 1.0");
    Glob_Form_BackColour = 0x02C0FFC0;
    services::setSavedForm(nullptr);
    // Must come before the copy is opened, which dereferences DB_Workspace; the assertion leaves
    // SetUp early if it is still null.
    DB_Create_Workspace();
    ASSERT_NE(DB_Workspace, nullptr);
    path = tempPath(QStringLiteral("school.mdb"));
    db::Database& database = datastore::testing::openFixtureSchoolCopy(*DB_Workspace, path);
    school = datastore::testing::FixtureSchool{};
    DB_Database = &database;
    DB_Database_Name = database.name();
}

void PeopleTest::TearDown() {
    // Screens go before the database they read, as at the end of the
    // program (a main menu reached by Exit asks nothing then).
    ui::endProgram();
    auto screens = ui::loadedScreens();
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
        QPointer<ui::Screen> s(*it);
        if (s)
            s->unload();
    }
    flushEvents();
    // Comes after the unloading, which relies on the ended state; without it that state would
    // carry into the next test.
    ui::testing::resetEnding();
    DB_Close_Workspace();
    DB_Database = nullptr;
    DB_Database_Name.clear();
    services::setSavedForm(nullptr);
    Glob_Log_File.clear();
    ui::testing::UiTest::TearDown();
}

// Takes the first field of the first row and ignores further rows. A select without rows gives a
// default Value instead of an error.
db::Value PeopleTest::value(const QString& sql) {
    std::unique_ptr<db::Recordset> rs =
        DB_Database->openRecordset(sql, db::RecordsetType::Snapshot);
    db::Value v = rs->eof() ? db::Value() : rs->field(0);
    rs->close();
    return v;
}

void PeopleTest::execute(const QString& sql) {
    DB_Database->execute(sql, db::dbFailOnError);
}

void PeopleTest::open(ui::Screen* screen) {
    screen->showScreen();
    QApplication::setActiveWindow(screen);
    screen->activateWindow();
    flushEvents();
}

void PeopleTest::focus(QWidget* field) {
    field->setFocus(Qt::OtherFocusReason);
    flushEvents();
}

void PeopleTest::typeAndLeave(QLineEdit* field, const QString& text, QWidget* next) {
    focus(field);
    field->selectAll();
    // Typing an empty string sends no keys, so the selected old text would stay; Delete clears it.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
    focus(next);
}

// A log that can't be opened, such as one not yet written, reads as empty.
QString PeopleTest::logText() const {
    QFile file(Glob_Log_File);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString PeopleTest::lastBox() const {
    return boxes.boxes().isEmpty() ? QString() : boxes.boxes().last().text;
}

void PeopleTest::expectMenuButtonsOpenTheirScreens(std::initializer_list<MenuOpenCase> cases) {
    Glob_Settings.Default_DB = path;
    auto* menu = ui::screen<frm_Main_Menu>();
    open(menu);
    for (const MenuOpenCase& c : cases) {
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
        // Exit must unload the screen, not just hide it, or findScreen would still return it.
        EXPECT_EQ(ui::findScreen(QString::fromLatin1(c.screen)), nullptr) << c.screen;
        EXPECT_TRUE(menu->isVisible());
    }
    // The menu goes as at the end of the program, without its question.
    ui::endProgram();
    menu->unload();
    ui::testing::resetEnding();
    // Puts the default settings back, so Default_DB no longer names this test's temporary file.
    Glob_Settings = Startup_Settings();
}

} // namespace people_test
