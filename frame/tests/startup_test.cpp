/*
 * Runs the program's start-up, Main(), against queued message-box answers and checks what it
 * leaves behind: the boxes shown, the stored settings, the globals, the loaded screens and the
 * instance lock. What Main() finds beforehand decides the path it takes: an empty settings
 * section, a lock already held, or a default database that is current, absent or too old. Answers
 * are queued before the call that shows the box, since the box is answered while that call runs.
 * Where the program ends, the tests expect no loaded screen and no workspace.
 */
#include "frame/tests/fake_screen.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "platform/ui/ending.h"
#include "platform/ui/files.h"
#include "platform/ui/settings.h"
#include "services/Global_Libraries.h"
#include "services/Globals_Main.h"

#if __has_include("datastore/testing/Old_Database_Generator.h")
#include "datastore/testing/Old_Database_Generator.h"
#define HAVE_OLD_DATABASES 1
#endif

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLockFile>

namespace {

// Section of the settings store that start-up reads; when it holds no keys, Main() asks whether
// this is the first run.
const QString Startup = QStringLiteral("Startup");

class StartupTest : public FrameTest {
protected:
    // A database of the current version, closed, with the settings naming it
    // as the default database.
    QString makeDefaultDatabase(const QString& file) {
        // The workspace is taken only to create the file and is given back before Main() runs, so
        // start-up has to open the database by itself from the stored name.
        DB_Create_Workspace();
        QString name = tempPath(file);
        EXPECT_TRUE(DB_Create_Database(name, true));
        DB_Close_Workspace();
        ui::saveSetting(Startup, QStringLiteral("$DF"), name);
        ui::saveSetting(Startup, QStringLiteral("$LF"), tempPath(QStringLiteral("Velmora.log")));
        return name;
    }
};

TEST_F(StartupTest, FirstRunAnsweredYesWritesTheDefaultsAndShowsTheMenuWithoutADatabase) {
    // Yes is for the first-run question and OK for the message about the changed default database;
    // the answers are used in the order of the boxes.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    Main();

    const QString demo = ui::programFolder() + QStringLiteral("/database/Demo.mdb");
    // A wrong count stops the test here, because the checks below index boxes 0 and 1.
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Could not open the settings file, section for "
                                                    "Brevalto\r\nIs this the first time that you "
                                                    "have run this program?"));
    EXPECT_EQ(boxes.boxes()[0].style, 36);
    EXPECT_EQ(boxes.boxes()[1].text,
              QStringLiteral("The default database has been changed to ") + demo);
    for (const ui::ShownBox& box : boxes.boxes())
        EXPECT_EQ(box.title, QStringLiteral("Brevalto 1.0"));

    EXPECT_EQ(ui::getSetting(Startup, QStringLiteral("$DF")), demo);
    EXPECT_EQ(Glob_Log_File, ui::dataFolder() + QStringLiteral("/Velmora.log"));
    // No file at the default path: no database, no message; the menu is up
    // with an empty name and the splash screen is gone.
    EXPECT_TRUE(DB_Database_Name.isEmpty());
    EXPECT_EQ(loadedNames(), QStringList{QStringLiteral("frm_Main_Menu")});
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_EQ(menu()->lbl_Current_DB_Name->text(), QString());
    EXPECT_FALSE(ui::endingRequested());
}

TEST_F(StartupTest, FirstRunAnsweredNoEndsBeforeTheMenuAndWritesNothing) {
    boxes.queueAnswer(ui::AnswerNo);
    Main();

    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(ui::settingKeys(Startup).isEmpty());
    EXPECT_TRUE(loadedNames().isEmpty());
    EXPECT_EQ(DB_Workspace, nullptr);
    EXPECT_TRUE(DB_Database_Name.isEmpty());
    // The program is over: a new copy may start.
    QLockFile next(frame::instanceLockFile());
    // A wait of 0 makes one attempt only, so this succeeds only if Main() has already given up its
    // own lock.
    EXPECT_TRUE(next.tryLock(0));
}

TEST_F(StartupTest, SecondCopyIsRefusedAndTouchesNothing) {
    QLockFile running(frame::instanceLockFile());
    // With a stale time of 0 the lock does not expire by age, and the object lives to the end of
    // the test, so the lock is held all through Main().
    running.setStaleLockTime(0);
    ASSERT_TRUE(running.tryLock(0));

    boxes.queueAnswer(ui::AnswerOk);
    Main();

    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Cannot run more than one instance of this "
                                                    "program. \r\nEnding this instance."));
    EXPECT_EQ(boxes.boxes()[0].style, 16);
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Brevalto 1.0"));
    EXPECT_EQ(Glob_Answer, ui::AnswerOk);
    EXPECT_TRUE(loadedNames().isEmpty());
    // The refusal comes before the settings are written: not even the file has been created.
    EXPECT_FALSE(QFile::exists(ui::settingsFile()));
    EXPECT_EQ(DB_Workspace, nullptr);
}

TEST_F(StartupTest, NormalRunOpensTheDefaultDatabaseAndShowsItsName) {
    const QString name = makeDefaultDatabase(QStringLiteral("Ballet School.mdb"));
    Main();

    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(DB_Database_Name, name);
    EXPECT_EQ(Glob_Log_File, tempPath(QStringLiteral("Velmora.log")));
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->isVisible());
    // The label drops the folder and the extension, so a path ending in "Ballet School.mdb" shows
    // as "Ballet School", while DB_Database_Name keeps the full path.
    EXPECT_EQ(menu()->lbl_Current_DB_Name->text(), QStringLiteral("Ballet School"));
    EXPECT_EQ(loadedNames(), QStringList{QStringLiteral("frm_Main_Menu")});

    // Exit, Yes: every database and the workspace are closed.
    boxes.queueAnswer(ui::AnswerYes);
    // The queued Yes is used up inside trigger(), so the closing is complete when the checks below
    // run.
    menu()->cmd_exit->trigger();
    EXPECT_EQ(boxes.boxTexts().last(), QStringLiteral("Have you finished working with BREVALTO?"));
    EXPECT_TRUE(loadedNames().isEmpty());
    EXPECT_TRUE(DB_Database_Name.isEmpty());
    EXPECT_EQ(DB_Workspace, nullptr);
}

TEST_F(StartupTest, MissingDefaultDatabaseIsSilent) {
    // One stored key is enough to pass over the first-run question, which is why no answer is
    // queued here.
    ui::saveSetting(Startup, QStringLiteral("$DF"), tempPath(QStringLiteral("gone.mdb")));
    Main();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_TRUE(DB_Database_Name.isEmpty());
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->lbl_Current_DB_Name->text(), QString());
}

#ifdef HAVE_OLD_DATABASES
TEST_F(StartupTest, OlderDefaultDatabaseIsRefusedAndNotUpgraded) {
    const QString name = tempPath(QStringLiteral("Term.mdb"));
    datastore::testing::createOldDatabase(name, 13);
    ui::saveSetting(Startup, QStringLiteral("$DF"), name);
    boxes.queueAnswer(ui::AnswerOk);
    Main();

    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(
        boxes.boxes()[0].text.startsWith(QStringLiteral("This database is an old version. ")));
    EXPECT_TRUE(DB_Database_Name.isEmpty());
    // No second file with the prefix "u" appears beside Term.mdb, and the menu still comes up,
    // only without a database.
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("uTerm.mdb"))));
    EXPECT_EQ(loadedNames(), QStringList{QStringLiteral("frm_Main_Menu")});
}
#endif

TEST_F(StartupTest, CloseBoxEndsWithoutTheQuestion) {
    ui::saveSetting(Startup, QStringLiteral("$DF"), tempPath(QStringLiteral("gone.mdb")));
    Main();
    ASSERT_NE(menu(), nullptr);
    // Unlike the Exit action, closing the window shows no box, so nothing is queued; the workspace
    // and the instance lock must be released all the same.
    menu()->close();

    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_TRUE(loadedNames().isEmpty());
    EXPECT_EQ(DB_Workspace, nullptr);
    QLockFile next(frame::instanceLockFile());
    EXPECT_TRUE(next.tryLock(0));
}

} // namespace
