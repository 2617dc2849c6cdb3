// The program's screens together, linked as the program links them, on the
// fixture school opened as the default database: every command of the main
// menu whose screen is there opens it, and every registered screen, however
// it is closed by its close box, hands the display back to the main menu.
// Screens added later are covered as soon as they register.
#include "datastore/Global_DB_Handling.h"
#include "datastore/testing/Fixture_School.h"
#include "frame/screenregistry.h"
#include "frame/testing/frametest.h"
#include "platform/report/report.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using namespace frame::testing;

class ProgramScreensTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Glob_App_Title = QStringLiteral("Brevalto 1.0");
        Glob_Log_File = tempPath(QStringLiteral("Velmora.log"));
        Glob_Write_Log(QStringLiteral("a record for the log viewer ."));
        DB_Create_Workspace();
        ASSERT_NE(DB_Workspace, nullptr);
        const QString path = tempPath(QStringLiteral("School.mdb"));
        db::Database& made = datastore::testing::createSchoolDatabase(*DB_Workspace, path);
        datastore::testing::loadFixtureSchool(made);
        DB_Close_All();
        Glob_Settings.Default_DB = path;
        QString opened;
        ASSERT_TRUE(DB_Open_Database(path, false, opened));
    }

    // The screens that the main menu and the work screens open by name.
    static QStringList workScreens() {
        QStringList names = frame::registeredScreens();
        names.removeAll(QStringLiteral("frm_Main_Menu"));
        return names;
    }

    void expectBackOnTheMenu(const QString& from) {
        SCOPED_TRACE(from.toStdString());
        flushEvents();
        EXPECT_TRUE(menu()->isVisible());
        EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));
        EXPECT_EQ(loadedNames(), QStringList{QStringLiteral("frm_Main_Menu")});
        EXPECT_TRUE(boxes.unexpected().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(boxes.pendingAnswers(), 0) << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_FALSE(DB_Database_Name.isEmpty()) << "the default database is still open";
        boxes.clear();
    }

    // The questions a screen asks of the fixture school on its own when it
    // opens and closes: the term dates screen finds the fixture's stored
    // lesson counts out of step with its calendar, offers to save them, and
    // asks again on leaving; both are declined here.
    void queueScreenQuestions(const QString& screen) {
        if (screen == QStringLiteral("frm_Dates"))
            boxes.queueAnswers({ui::AnswerNo, ui::AnswerNo});
        // The reports screen reads the school's report list and the default
        // printer when it opens: an empty list and a printer of our own.
        if (screen == QStringLiteral("frm_Reports")) {
            Glob_Settings.Repfmt_Dir = tempPath(QStringLiteral("formats"));
            QDir().mkpath(Glob_Settings.Repfmt_Dir);
            Glob_Settings.RepLst_File = Glob_Settings.Repfmt_Dir + QStringLiteral("/zrepfmt.lst");
            QFile list(Glob_Settings.RepLst_File);
            list.open(QIODevice::WriteOnly);
            report::testing::setDefaultPrinter(report::PrinterSettings{
                QStringLiteral("Office"), report::paper::A4, report::orientation::Portrait});
        }
    }

    void TearDown() override {
        report::testing::resetDefaultPrinter();
        FrameTest::TearDown();
    }
};

TEST_F(ProgramScreensTest, TheProgramHasItsBuiltScreens) {
    for (const char* name : {"frm_Family", "frm_Teachers", "frm_DBChange", "frm_DBControl",
                             "frm_Change_Defaults", "frm_db_stats", "frm_About", "frm_auditlog"})
        EXPECT_TRUE(frame::isScreenRegistered(QString::fromLatin1(name))) << name;
}

TEST_F(ProgramScreensTest, EveryEnabledCommandOfTheMenuOpensItsScreen) {
    showMenu();
    int opened = 0;
    for (QObject* command : screenCommands(menu())) {
        const QString control = command->objectName();
        SCOPED_TRACE(control.toStdString());
        const MenuCommand* expected = menuCommand(control);
        ASSERT_NE(expected, nullptr) << "a command the menu should not have";
        const QString screen = QString::fromLatin1(expected->screen);
        // A command is on exactly while its screen is there.
        ASSERT_EQ(command->property("enabled").toBool(), frame::isScreenRegistered(screen));
        if (!frame::isScreenRegistered(screen))
            continue;
        queueScreenQuestions(screen);
        pressCommand(command);
        QPointer<ui::Screen> shown = ui::findScreen(screen);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(activeName(), screen);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(menu()->isVisible());
        if (*expected->option)
            EXPECT_TRUE(shown->findChild<QObject*>(QString::fromLatin1(expected->option))
                            ->property("checked")
                            .toBool());
        shown->close();
        expectBackOnTheMenu(screen);
        ++opened;
    }
    EXPECT_GE(opened, 8);
}

TEST_F(ProgramScreensTest, TheCloseBoxOfEveryRegisteredScreenBringsTheMenuBack) {
    const QStringList names = workScreens();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        showMenu();
        queueScreenQuestions(name);
        ASSERT_TRUE(frame::openScreen(menu(), name));
        QPointer<ui::Screen> shown = ui::findScreen(name);
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->isVisible());
        // As the window system closes it: a close event, not the program's
        // own unload.
        shown->close();
        expectBackOnTheMenu(name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
