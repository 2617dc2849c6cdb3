/*
 * Drives the database control screen from the main menu against database files made in the test's
 * folder. Each test starts with School.mdb open as the default, picks a menu entry, which decides
 * the one command button on show, then presses that button and reads the status text, the message
 * boxes, the log and the files left behind. The commands work on the file named in the text box,
 * and afterwards the default database must be open again or the program must be asked to end.
 * Answers to message boxes and dialogs are queued before the click that raises them, since the box
 * is answered while click() is still running.
 */
#include "frame/tests_admin/admin_fixture.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "frame/frm_DBControl.h"
#include "frame/frm_Select_File.h"
#include "frame/frm_db_stats.h"
#include "frame/testing/File_Chooser_Answers.h"
#include "platform/db/engine.h"
#include "platform/ui/ending.h"
#include "platform/ui/localeformats.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"
#include "testsupport/days.h"

#if __has_include("datastore/testing/Old_Database_Generator.h")
#include "datastore/testing/Old_Database_Generator.h"
// Set only where the generator header exists, so a tree without it still compiles and runs the
// first half of the upgrade test.
#define HAVE_OLD_DATABASES 1
#endif

#include <QAction>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

class DBControlTest : public AdminTest {
protected:
    // The base part goes first. The default is opened before the menu appears, so a test begins at
    // the menu with School.mdb open and its path in school.
    void SetUp() override {
        AdminTest::SetUp();
        school = makeDatabase(QStringLiteral("School.mdb"));
        openAsDefault(school);
        showMenu();
    }

    // Opened through the menu entry that presets the mode.
    frm_DBControl* openMode(const char* entry) {
        auto* action = menu()->findChild<QAction*>(QString::fromLatin1(entry));
        EXPECT_TRUE(action && action->isEnabled());
        action->trigger();
        // The screen is looked up by name, so the cast holds only while that name belongs to
        // frm_DBControl.
        auto* s = static_cast<frm_DBControl*>(ui::findScreen(QStringLiteral("frm_DBControl")));
        EXPECT_NE(s, nullptr);
        EXPECT_EQ(activeName(), QStringLiteral("frm_DBControl"));
        return s;
    }
    static QStringList shownCommands(frm_DBControl* s) {
        QStringList shown;
        // isVisibleTo asks whether a button would show once the screen does, so the answer does
        // not depend on the window being on the display. The list follows the order written here.
        for (QPushButton* b : {s->cmd_Refresh, s->cmd_copy, s->cmd_Repair_DB, s->cmd_upgrade})
            if (b->isVisibleTo(s))
                shown << b->objectName();
        return shown;
    }
    // The name a backup of the school proposes on a day none was made.
    QString backupOn(QDate day) const {
        // For 5 March 2024 this is School_2024-03-05.mdb.
        return tempPath(QStringLiteral("School_") + day.toString(QStringLiteral("yyyy-MM-dd")) +
                        QStringLiteral(".mdb"));
    }
    // The state after a command, whether it worked, failed or was refused: the default's path is
    // back in the global name and nothing has asked the program to end.
    void expectDefaultOpen() {
        EXPECT_EQ(DB_Database_Name, school);
        EXPECT_FALSE(ui::endingRequested());
    }

    QString school;
};

TEST_F(DBControlTest, EachMenuEntryShowsOnlyItsOwnCommand) {
    const struct {
        const char* entry;
        const char* command;
        const char* caption;
    } modes[] = {
        {"mnu_Refresh_db", "cmd_Refresh", "Working Database Name :"},
        {"mnu_repair_db", "cmd_Repair_DB", "Working Database Name :"},
        {"mnu_Backup_db", "cmd_copy", "Backup Database to File :"},
        {"mnu_UpgradeDB", "cmd_upgrade", "Working Database Name :"},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.entry);
        frm_DBControl* s = nullptr;
        // Opening the screen proposes a dated name, so the days before and after the step are both
        // kept; a run across midnight may match either.
        const testsupport::DaysOfAStep days = testsupport::daysOf([&] { s = openMode(m.entry); });
        EXPECT_EQ(s->windowTitle(), QStringLiteral("Database Control"));
        EXPECT_EQ(shownCommands(s), QStringList{QString::fromLatin1(m.command)});
        EXPECT_EQ(s->lbl_posn->text(), QString::fromLatin1(m.caption));
        EXPECT_EQ(s->lbl_Current_DB_Name->text(), school);
        // A backup is offered a name it can be written to.
        if (s->cmd_copy->isVisibleTo(s))
            EXPECT_THAT(s->txt_New_DB_Name->text(),
                        days.onEither([&](QDate day) { return backupOn(day); }));
        else
            EXPECT_EQ(s->txt_New_DB_Name->text(), school);
        // Exit leads back to the menu. The events are flushed so that what the exit left queued is
        // done before the next round opens a screen of the same name.
        s->mnu_Exit->trigger();
        EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));
        flushEvents();
    }
}

TEST_F(DBControlTest, BackupWritesTheCopyUnderItsRealNameAndRecordsIt) {
    frm_DBControl* s = openMode("mnu_Backup_db");

    // An existing file is refused before anything is closed.
    s->txt_New_DB_Name->setText(tempPath(QStringLiteral("School")));
    // The name was typed without extension and still collides with School.mdb, so the check is
    // made on the completed name.
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_copy->click();
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("This filename already exists.\r\nEnter a new filename "
                                         "and try again.")});
    expectDefaultOpen();

    // A folder that is not there: one message naming it, before anything is
    // closed.
    boxes.clear();
    s->txt_New_DB_Name->setText(tempPath(QStringLiteral("Missing/Safe")));
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_copy->click();
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("The folder ") + tempPath(QStringLiteral("Missing")) +
                          QStringLiteral(" does not exist.\r\nEnter a new filename and try "
                                         "again.")});
    expectDefaultOpen();
    // A refused name leaves the status line empty; only an attempted copy writes there.
    EXPECT_EQ(s->txt_Status->text(), QString());

    // A name without extension: the copy, and the record of it, is Safe.mdb.
    const QString backup = tempPath(QStringLiteral("Safe.mdb"));
    s->txt_New_DB_Name->setText(tempPath(QStringLiteral("Safe")));
    const testsupport::DaysOfAStep days = testsupport::daysOf([&] { s->cmd_copy->click(); });
    EXPECT_EQ(s->txt_Status->text(),
              QStringLiteral("Successfully Copied. Please keep it in a safe place!"));
    EXPECT_TRUE(QFile::exists(backup));
    expectDefaultOpen();
    // The backup is recorded twice, in the system record held in memory and in the one stored in
    // the database. Reading the latter back shows that it was written to the reopened default.
    EXPECT_EQ(DB_Sys.s_Backup_filename, backup);
    Sys_Record stored;
    ASSERT_TRUE(DB_Read_Sys(stored));
    EXPECT_EQ(stored.s_Backup_filename, backup);
    const QDate backedUp = db::Value::fromDate(stored.s_Backup_Date).toQDate();
    EXPECT_THAT(backedUp, days.day());

    // The information screen shows the new backup the next time it is active.
    s->mnu_Exit->trigger();
    menu()->findChild<QAction*>(QStringLiteral("mnu_db_stats"))->trigger();
    auto* stats = static_cast<frm_db_stats*>(ui::findScreen(QStringLiteral("frm_db_stats")));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->lbl_BU_file->text(), backup);
    // The expected text is built from the stored date and not from today's, so midnight cannot
    // upset it.
    EXPECT_EQ(stats->lbl_BU_date->text(), ui::formatDate(backedUp, Glob_Formats.Fmt_Long_Date));
}

TEST_F(DBControlTest, RepairAndRefreshWorkOnTheWorkingFileAndReopenTheDefault) {
    const QString other = makeDatabase(QStringLiteral("Other.mdb"));
    {
        // The block closes the file again before the screen works on it.
        db::Workspace ws;
        db::Database& d = ws.openDatabase(other);
        // One query is taken out so that the refresh has something to put back.
        d.deleteQueryDef(QStringLiteral("Qry_Order_Courses_Day"));
        ws.closeDatabase(d);
    }

    frm_DBControl* s = openMode("mnu_Refresh_db");
    s->txt_New_DB_Name->setText(tempPath(QStringLiteral("Other")));
    s->cmd_Refresh->click();
    EXPECT_EQ(s->txt_Status->text(), QStringLiteral("The Queries have been refreshed."));
    // The box now shows the completed name: Other has become Other.mdb with its folder.
    EXPECT_EQ(s->txt_New_DB_Name->text(), other);
    EXPECT_TRUE(logText().contains(QStringLiteral("The Queries on database ") + other +
                                   QStringLiteral(" have been refreshed.")));
    expectDefaultOpen();
    {
        db::Workspace ws;
        db::Database& d = ws.openDatabase(other, true);
        // The deleted query is back in Other.mdb, which shows that the refresh worked on the file
        // named in the box and not on the default.
        EXPECT_TRUE(d.queryDefNames().contains(QStringLiteral("Qry_Order_Courses_Day")));
        ws.closeDatabase(d);
    }
    s->mnu_Exit->trigger();
    flushEvents();

    s = openMode("mnu_repair_db");
    s->txt_New_DB_Name->setText(other);
    s->cmd_Repair_DB->click();
    // The blank at the end belongs to the text.
    EXPECT_EQ(s->txt_Status->text(), QStringLiteral("Successfully Repaired. "));
    expectDefaultOpen();

    // A file that is no database cannot be repaired; the default comes back.
    const QString junk = makeNonDatabase(QStringLiteral("junk.mdb"));
    s->txt_New_DB_Name->setText(junk);
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Repair_DB->click();
    // Only the start of the last message is compared; what follows it is left open.
    EXPECT_TRUE(
        boxes.boxes().last().text.startsWith(QStringLiteral("Could not repair this database.")));
    EXPECT_EQ(s->txt_Status->text(), QStringLiteral("repair failed"));
    expectDefaultOpen();
}

TEST_F(DBControlTest, UpgradingACurrentDatabaseSaysSoAndAnOldOneIsCopied) {
    frm_DBControl* s = openMode("mnu_UpgradeDB");
    // The box still holds the default's name from the opening of the screen, so this asks for an
    // upgrade of School.mdb itself.
    s->cmd_upgrade->click();
    EXPECT_EQ(s->txt_Status->text(),
              QStringLiteral("The database is already the current version."));
    EXPECT_TRUE(logText().contains(QStringLiteral("The database ") + school +
                                   QStringLiteral(" is already the current version")));
    EXPECT_FALSE(logText().contains(QStringLiteral("has been upgraded")));
    expectDefaultOpen();

#ifdef HAVE_OLD_DATABASES
    const QString old = tempPath(QStringLiteral("Old.mdb"));
    datastore::testing::createOldDatabase(old, 12);
    s->txt_New_DB_Name->setText(old);
    boxes.queueAnswer(ui::AnswerYes); // upgrade it into uOld.mdb?
    s->cmd_upgrade->click();
    // The copy lies beside the old file with a u before its name: Old.mdb gives uOld.mdb.
    const QString copy = tempPath(QStringLiteral("uOld.mdb"));
    EXPECT_TRUE(boxes.boxes().last().text.contains(copy));
    EXPECT_EQ(s->txt_Status->text(), QStringLiteral("The database has been upgraded."));
    EXPECT_TRUE(logText().contains(QStringLiteral("The database ") + old +
                                   QStringLiteral(" has been upgraded into ") + copy));
    // The old file has to survive, as the upgrade is done into the copy.
    EXPECT_TRUE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(copy));
    expectDefaultOpen();
    EXPECT_EQ(Glob_Settings.Default_DB, school) << "the upgraded copy is not the default";
#endif
}

TEST_F(DBControlTest, ADefaultThatCannotBeReopenedEndsTheProgramAtTheMenu) {
    const QString other = makeDatabase(QStringLiteral("Other.mdb"));
    frm_DBControl* s = openMode("mnu_Refresh_db");
    s->txt_New_DB_Name->setText(other);
    // The default goes only after the screen is open and Other.mdb is named, so the refresh itself
    // succeeds and just the reopening fails.
    QFile::remove(school);
    boxes.queueAnswer(ui::AnswerOk); // the data store cannot open the default
    s->cmd_Refresh->click();
    // The result of the refresh stays on show although the default could not be reopened.
    EXPECT_EQ(s->txt_Status->text(), QStringLiteral("The Queries have been refreshed."));
    EXPECT_TRUE(ui::endingRequested());
    EXPECT_TRUE(DB_Database_Name.isEmpty());

    // The request to end does not close the screen under the user. Leaving it for the menu does,
    // and then no screen is left loaded.
    s->mnu_Exit->trigger();
    flushEvents();
    EXPECT_TRUE(ui::loadedScreens().isEmpty());
}

TEST_F(DBControlTest, TheFileChooserAsksForANewFileOnlyForABackup) {
    frm_DBControl* s = openMode("mnu_Backup_db");
    boxes.queueDialog(frame::testing::answerFileChooserPath(tempPath(QStringLiteral("Copy"))));
    s->cmd_Select->click();
    // The flags stay in the global after the chooser has closed, so they can be read here. A
    // backup needs a name not yet in use, the other modes a file that exists.
    EXPECT_TRUE(Glob_File_Select.New_Name_Required);
    EXPECT_FALSE(Glob_File_Select.Existing_File);
    EXPECT_EQ(s->txt_New_DB_Name->text(), tempPath(QStringLiteral("Copy.mdb")));
    s->mnu_Exit->trigger();
    flushEvents();

    s = openMode("mnu_repair_db");
    boxes.queueDialog(frame::testing::answerFileChooserCancel());
    s->cmd_Select->click();
    EXPECT_TRUE(Glob_File_Select.Existing_File);
    EXPECT_FALSE(Glob_File_Select.New_Name_Required);
    // Cancelling leaves the name in the box as it was.
    EXPECT_EQ(s->txt_New_DB_Name->text(), school);
}

// The name the backup proposes is one it takes: pressed at once, the copy
// is made.
TEST_F(DBControlTest, TheProposedBackupNameIsTaken) {
    frm_DBControl* s = nullptr;
    const testsupport::DaysOfAStep first =
        testsupport::daysOf([&] { s = openMode("mnu_Backup_db"); });
    const QString proposed = s->txt_New_DB_Name->text();
    ASSERT_THAT(proposed, first.onEither([&](QDate day) { return backupOn(day); }));
    // Finds the day the proposed name was made for. If the screen opened across midnight from 5 to
    // 6 March, the name tells which of the two was used.
    const QDate copiedOn = proposed == backupOn(first.before) ? first.before : first.after;
    s->cmd_copy->click();
    // No answer was queued, so the list is printed on failure to show which box came up.
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(s->txt_Status->text(),
              QStringLiteral("Successfully Copied. Please keep it in a safe place!"));
    EXPECT_TRUE(QFile::exists(proposed));
    expectDefaultOpen();
    s->mnu_Exit->trigger();
    flushEvents();

    // The next backup of the day goes beside it under a name of its own; a
    // backup of the next day (the suite run at midnight) under that day's.
    const testsupport::DaysOfAStep next =
        testsupport::daysOf([&] { s = openMode("mnu_Backup_db"); });
    // On the same day the four characters of .mdb are cut off and _2.mdb is added:
    // School_2024-03-05.mdb leads to School_2024-03-05_2.mdb.
    EXPECT_THAT(s->txt_New_DB_Name->text(), next.onEither([&](QDate day) {
        return day == copiedOn ? proposed.left(proposed.size() - 4) + QStringLiteral("_2.mdb")
                               : backupOn(day);
    }));
}

} // namespace
