/*
 * Tests the screen that changes the default folders and files, by moving the focus, clicking,
 * using access keys and answering message boxes as a user would. SetUp builds valid settings,
 * opens a database and reaches the screen from the main menu; s then points to it and is looked up
 * again whenever the screen is reopened. A stored value can end up in three places, which the
 * tests compare: Glob_Settings, the Startup section of the settings store and the system row of
 * the open database. Storage choice 2 keeps the report list and scripts in the settings store,
 * choice 1 in the system row.
 */
#include "frame/tests_admin/admin_fixture.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "frame/frm_Change_Defaults.h"
#include "frame/frm_Select_File.h"
#include "frame/testing/File_Chooser_Answers.h"
#include "platform/db/engine.h"
#include "platform/ui/colours.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/settings.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"
#include "services/Globals_Main.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

const QString StartupSection = QStringLiteral("Startup");
// Colour expected of a box whose text is the value in use; a valid new value turns light blue and
// a refused one light red.
constexpr qint32 White = frm_Change_Defaults::ColourUnchanged;

// Each test starts with the screen open and active, the values in use all valid, and nothing yet
// in the Startup section. Checks for an empty section therefore show that the screen stored
// nothing.
class ChangeDefaultsTest : public AdminTest {
protected:
    void SetUp() override {
        // The base part comes first: it takes the workspace and resets Glob_Settings, which the
        // lines below then fill in.
        AdminTest::SetUp();
        // Settings in use: folders and files that exist, kept in the
        // settings store, with a database open.
        for (const char* dir : {"reports", "repfmts", "scripts", "other"})
            QDir().mkpath(tempPath(QString::fromLatin1(dir)));
        // Empty files are enough, as the screen's check asks whether a file is there. The files
        // under "other" are the valid replacements that tests type in.
        for (const char* file : {"repfmts/zrepfmt.lst", "scripts/InTerms.sql",
                                 "scripts/InActDts.sql", "scripts/CrsCosts.sql", "other/my.lst",
                                 "other/terms.sql", "other/acts.sql", "other/costs.sql"})
            touch(tempPath(QString::fromLatin1(file)));
        Startup_Settings& g = Glob_Settings;
        g.Log_File = tempPath(QStringLiteral("Velmora.log"));
        g.Report_Dir = tempPath(QStringLiteral("reports"));
        g.Repfmt_Dir = tempPath(QStringLiteral("repfmts"));
        g.RepLst_File = tempPath(QStringLiteral("repfmts/zrepfmt.lst"));
        g.User_Dir = tempPath(QStringLiteral("scripts"));
        g.CrTermInv_File = tempPath(QStringLiteral("scripts/InTerms.sql"));
        g.CrActInv_File = tempPath(QStringLiteral("scripts/InActDts.sql"));
        g.CrCosts_File = tempPath(QStringLiteral("scripts/CrsCosts.sql"));
        g.File_Locations = 2;
        g.Course_Order_Qry = QStringLiteral("Qry_Order_Courses_Day");
        // The log path in use is held apart from the setting, so both must start out equal;
        // storing a new log name is expected to change both.
        Glob_Log_File = g.Log_File;
        school = makeDatabase(QStringLiteral("School.mdb"));
        openAsDefault(school);
        showMenu();
        // Opening through the menu action, not by loading the screen directly, means that leaving
        // the screen has a main menu to return to.
        menu()->findChild<QAction*>(QStringLiteral("mnu_Change_Defaults"))->trigger();
        s = static_cast<frm_Change_Defaults*>(
            ui::findScreen(QStringLiteral("frm_Change_Defaults")));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(activeName(), QStringLiteral("frm_Change_Defaults"));
        focusOn(s);
    }

    static void touch(const QString& path) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
    // Types into a box and leaves it for the next box, as Tab would.
    void typeAndLeave(QLineEdit* box, const QString& text) {
        // The box must have the focus first, because its check runs when the focus leaves it. The
        // next box is the log file box, or the report folder box when the log file box is the one
        // being tested. A refused value brings the focus back, so callers read the outcome from
        // box->hasFocus().
        box->setFocus();
        box->setText(text);
        QWidget* next = box == s->txt_logfile ? s->txt_Report_dir : s->txt_logfile;
        next->setFocus();
    }
    static qint32 colour(QWidget* w) { return ui::backColour(w); }

    frm_Change_Defaults* s = nullptr;
    QString school;
};

// The labels show the values in use and the boxes start with the same values, so nothing counts as
// changed when the screen opens.
TEST_F(ChangeDefaultsTest, ShowsTheSettingsInUseWithTheirCaptions) {
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Change Default Filenames"));
    EXPECT_EQ(s->lbl_old_logfile->text(), Glob_Settings.Log_File);
    EXPECT_EQ(s->txt_CrCosts_File->text(), Glob_Settings.CrCosts_File);
    EXPECT_EQ(s->lbl_Old_Store->text(), QStringLiteral("2"));
    EXPECT_EQ(s->txt_Store->text(), QStringLiteral("2"));
    EXPECT_TRUE(s->Opt_Store_Registry->isChecked());
    EXPECT_EQ(s->cmd_Select[7]->text(), QStringLiteral("Disp&lay Files"));
    EXPECT_EQ(s->cmd_Select[0]->objectName(), QStringLiteral("cmd_Select_0"));
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("lbl_Caption_6"))->text(),
              QStringLiteral("File to Create Invoices for Terms:"));
    EXPECT_EQ(ui::backColour(s), ui::ColourLightGreen);
}

TEST_F(ChangeDefaultsTest, EachFieldIsCheckedWhenLeftAndColouredByItsOutcome) {
    const QString aFile = tempPath(QStringLiteral("other/my.lst"));
    // One row for each check: the object name of the box, the text typed, whether the focus may
    // leave, the colour afterwards and the message. Two rows are refused by colour and focus
    // alone, with an empty message: a script that does not exist and an empty script name. An
    // empty folder name, by contrast, does bring up a message.
    const struct {
        const char* box;
        QString typed;
        bool passes;
        qint32 colour;
        QString message; // empty: none
    } cases[] = {
        // Folders.
        {"txt_Report_dir", tempPath(QStringLiteral("other")), true, ui::ColourLightBlue, {}},
        {"txt_Report_dir", tempPath(QStringLiteral("reports")), true, White, {}},
        {"txt_Repfmt_dir", aFile, false, ui::ColourLightRed,
         QStringLiteral("This is not a valid directory.")},
        {"txt_user_dir", QString(), false, ui::ColourLightRed,
         QStringLiteral("This is not a valid directory.")},
        // Existing files.
        {"txt_RepLst_File", aFile, true, ui::ColourLightBlue, {}},
        {"txt_CrTermInv_File",
         tempPath(QStringLiteral("other/none.sql")),
         false,
         ui::ColourLightRed,
         {}},
        {"txt_CrCosts_File", QString(), false, ui::ColourLightRed, {}},
        {"txt_CrActInv_File", tempPath(QStringLiteral("scripts/InActDts.sql")), true, White, {}},
        // A new log file.
        {"txt_logfile", aFile, false, ui::ColourLightRed,
         QStringLiteral("This file already exists.")},
        {"txt_logfile", tempPath(QStringLiteral("nowhere/new.log")), false, ui::ColourLightRed,
         QStringLiteral("This file cannot be opened.")},
        {"txt_logfile", tempPath(QStringLiteral("other/new.log")), true, ui::ColourLightBlue, {}},
    };
    // The row with "nowhere/new.log" runs like this: its folder does not exist, so the file cannot
    // be opened, OK answers the one message, the focus stays in the box and the box turns light
    // red. The value in use is then put back and the focus moves on without a box.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString());
        boxes.clear();
        auto* box = s->findChild<QLineEdit*>(QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr);
        // Each round ends by restoring this text, so it is the value in use in every round and
        // rows that share a box do not affect each other.
        const QString before = box->text();
        // An answer is queued only where a message is due, so that none is left waiting for a
        // later row.
        if (!c.message.isEmpty())
            boxes.queueAnswer(ui::AnswerOk);
        typeAndLeave(box, c.typed);
        EXPECT_EQ(box->hasFocus(), !c.passes);
        EXPECT_EQ(colour(box), c.colour);
        EXPECT_EQ(boxes.boxTexts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (!c.message.isEmpty()) {
            EXPECT_EQ(boxes.boxes()[0].style, ui::MbCritical);
        }
        // Back to the value in use, which always passes.
        box->setText(before);
        // The focus has to go to some other box: normally the report format folder, or the user
        // folder when the format folder is itself under test. Both hold valid values at this
        // point, so they let the focus go again in the next round.
        QWidget* other = box == s->txt_Repfmt_dir ? s->txt_user_dir : s->txt_Repfmt_dir;
        other->setFocus();
        EXPECT_FALSE(box->hasFocus());
    }
}

// The check of a new log name tries to open the file, and has to remove what that trial creates.
// If the file stayed, the second check of the same name would be refused with "This file already
// exists."
TEST_F(ChangeDefaultsTest, TheNewLogFileCheckLeavesNoFileBehindAndPassesAgain) {
    const QString log = tempPath(QStringLiteral("other/new.log"));
    typeAndLeave(s->txt_logfile, log);
    EXPECT_FALSE(s->txt_logfile->hasFocus());
    EXPECT_FALSE(QFile::exists(log)) << "the trial made no file";
    // Checked a second time, the same name still passes.
    typeAndLeave(s->txt_logfile, log);
    EXPECT_FALSE(s->txt_logfile->hasFocus());
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(colour(s->txt_logfile), ui::ColourLightBlue);
}

// The log in use, typed again with a blank after it, is the log in use:
// what is stored is the trimmed text, so it is no new file that exists.
TEST_F(ChangeDefaultsTest, TheLogInUseWithABlankAfterItPasses) {
    // The file has to exist for this test to mean anything: taken as a new name, a log that exists
    // would be refused.
    touch(Glob_Settings.Log_File);
    typeAndLeave(s->txt_logfile, Glob_Settings.Log_File + QStringLiteral("  "));
    EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_FALSE(s->txt_logfile->hasFocus());
    EXPECT_TRUE(QFile::exists(Glob_Settings.Log_File));
}

// Clicking elsewhere moves the focus before the click takes effect, so a refused field must both
// take the focus back and swallow the click. The test tries this with a button, an option and two
// access keys, then with the two buttons that work despite a wrong field.
TEST_F(ChangeDefaultsTest, ARefusedFieldKeepsTheFocusAndCancelsTheClick) {
    s->txt_Report_dir->setFocus();
    s->txt_Report_dir->setText(tempPath(QStringLiteral("no such folder")));
    boxes.queueAnswer(ui::AnswerOk);
    QTest::mouseClick(s->cmd_Accept, Qt::LeftButton);
    EXPECT_EQ(boxes.boxTexts(), QStringList{QStringLiteral("This is not a valid directory.")});
    EXPECT_TRUE(s->txt_Report_dir->hasFocus());
    EXPECT_EQ(activeName(), QStringLiteral("frm_Change_Defaults")) << "nothing stored, not left";
    EXPECT_TRUE(ui::settingKeys(StartupSection).isEmpty());

    // The same for a click on an option, and for the access keys of
    // "Use &New Values" and of a "Display Files" button.
    boxes.queueAnswer(ui::AnswerOk);
    // The position lies 6 pixels in from the left edge at half height, instead of the widget's
    // centre, which mouseClick uses by default.
    QTest::mouseClick(s->Opt_Store_DB, Qt::LeftButton, {},
                      QPoint(6, s->Opt_Store_DB->height() / 2));
    EXPECT_FALSE(s->Opt_Store_DB->isChecked());
    EXPECT_EQ(s->txt_Store->text(), QStringLiteral("2"));
    for (Qt::Key key : {Qt::Key_N, Qt::Key_P}) {
        boxes.queueAnswer(ui::AnswerOk);
        QTest::keyClick(s->txt_Report_dir, key, Qt::AltModifier);
        EXPECT_TRUE(s->txt_Report_dir->hasFocus());
        // An access key holds its button down for a moment before the click, so a button that is
        // up shows that the key never got through.
        EXPECT_FALSE(s->cmd_Accept->isDown());
        EXPECT_FALSE(s->cmd_Select[3]->isDown());
    }
    // One box for the Accept button, one for the option and one for each of the two keys make 4,
    // as the list has not been cleared in between.
    EXPECT_EQ(boxes.boxes().size(), 4);
    EXPECT_EQ(activeName(), QStringLiteral("frm_Change_Defaults"));

    // "&Reset Defaults" needs no valid field: every box gets its default and
    // the storage choice stays.
    boxes.clear();
    QTest::mouseClick(s->cmd_Reset, Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    Startup_Settings defaults;
    // The expected texts come from the same function that supplies the program's defaults, filled
    // into a local record so that Glob_Settings stays as it is.
    Glob_Default_Settings(defaults);
    EXPECT_EQ(s->txt_Report_dir->text(), defaults.Report_Dir);
    EXPECT_EQ(s->txt_CrTermInv_File->text(), defaults.CrTermInv_File);
    // Light blue, because the default differs from the folder in use that SetUp chose.
    EXPECT_EQ(colour(s->txt_Report_dir), ui::ColourLightBlue);
    EXPECT_TRUE(s->Opt_Store_Registry->isChecked());

    // "Use Current &Values", by its access key, leaves without a check and
    // stores nothing.
    s->txt_Report_dir->setFocus();
    // This text would be refused by the folder check, so leaving without a box shows that the
    // check was skipped.
    s->txt_Report_dir->setText(QStringLiteral("still wrong"));
    QTest::keyClick(s->txt_Report_dir, Qt::Key_V, Qt::AltModifier);
    // The access key animates the button and its click follows a little later, so the test waits
    // up to 2000 ms for the menu instead of checking at once.
    EXPECT_TRUE(
        QTest::qWaitFor([] { return activeName() == QStringLiteral("frm_Main_Menu"); }, 2000));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_TRUE(ui::settingKeys(StartupSection).isEmpty());
}

TEST_F(ChangeDefaultsTest, StoringSameValuesForAllSchoolsWritesTheSettingsAndMovesTheLog) {
    // Kept before storing, because Glob_Settings.Log_File holds the new name afterwards while the
    // old file still has to be read.
    const QString oldLog = Glob_Settings.Log_File;
    const QString newLog = tempPath(QStringLiteral("other/new.log"));
    typeAndLeave(s->txt_logfile, newLog);
    // The blank in front passes the folder check and must be gone from what is stored: the checks
    // below expect the bare path in both the settings store and Glob_Settings.
    typeAndLeave(s->txt_Report_dir, QStringLiteral(" ") + tempPath(QStringLiteral("other")));
    // Two messages are due, first the log change and then the general confirmation.
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
    QTest::mouseClick(s->cmd_Accept, Qt::LeftButton);

    ASSERT_EQ(boxes.boxTexts(), QStringList({QStringLiteral("Logfile changed to ") + newLog,
                                             QStringLiteral("Default values replaced")}));
    EXPECT_EQ(boxes.boxes()[1].style, ui::MbInformation);
    EXPECT_EQ(ui::getSetting(StartupSection, QStringLiteral("$LF")), newLog);
    EXPECT_EQ(ui::getSetting(StartupSection, QStringLiteral("$GD")),
              tempPath(QStringLiteral("other")));
    // A value that was not edited is written as well: storing writes the set of defaults, not just
    // the two changed boxes.
    EXPECT_EQ(ui::getSetting(StartupSection, QStringLiteral("$RL")), Glob_Settings.RepLst_File);
    EXPECT_EQ(ui::getSetting(StartupSection, QStringLiteral("$FL")), QStringLiteral("2"));
    EXPECT_EQ(ui::getSetting(StartupSection, QStringLiteral("$CQ")), QStringLiteral("2"));
    EXPECT_EQ(Glob_Settings.Report_Dir, tempPath(QStringLiteral("other")));
    EXPECT_EQ(Glob_Settings.Log_File, newLog);
    EXPECT_EQ(Glob_Log_File, newLog);

    QFile old(oldLog), fresh(newLog);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    const QString oldText = QString::fromUtf8(old.readAll());
    const QString newText = QString::fromUtf8(fresh.readAll());
    // The log is switched between the two messages. The old file records the change of log, and
    // the confirmation after it goes to the new file only.
    EXPECT_TRUE(oldText.contains(QStringLiteral("Logfile changed to ")));
    EXPECT_FALSE(oldText.contains(QStringLiteral("Default values replaced")));
    EXPECT_TRUE(newText.contains(QStringLiteral("Default values replaced")));
    EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));
}

// Follows the report list and the scripts from the settings into the system row and back again,
// checking at each end that the place given up no longer holds them or never received them.
TEST_F(ChangeDefaultsTest, DifferentValuesForEachSchoolGoToTheSystemRowAndBack) {
    const QString list = tempPath(QStringLiteral("other/my.lst"));
    const QString terms = tempPath(QStringLiteral("other/terms.sql"));
    // Kept for the way back, as Glob_Settings.RepLst_File becomes the new list once the first
    // change is stored.
    const QString registryList = Glob_Settings.RepLst_File;
    QTest::mouseClick(s->Opt_Store_DB, Qt::LeftButton);
    EXPECT_EQ(s->txt_Store->text(), QStringLiteral("1"));
    typeAndLeave(s->txt_RepLst_File, list);
    typeAndLeave(s->txt_CrTermInv_File, terms);
    boxes.queueAnswer(ui::AnswerOk);
    QTest::mouseClick(s->cmd_Accept, Qt::LeftButton);
    EXPECT_EQ(boxes.boxTexts(), QStringList{QStringLiteral("Default values replaced")});

    // The registry keeps its list and scripts and says "per database".
    EXPECT_EQ(ui::getSetting(StartupSection, QStringLiteral("$FL")), QStringLiteral("1"));
    // SetUp fills Glob_Settings but not the settings store, so an empty $RL shows that this change
    // did not write the list there. The report folder on the next line is not part of the choice
    // and is written as usual.
    EXPECT_TRUE(ui::getSetting(StartupSection, QStringLiteral("$RL")).isEmpty());
    EXPECT_EQ(ui::getSetting(StartupSection, QStringLiteral("$GD")), Glob_Settings.Report_Dir);
    Sys_Record row;
    ASSERT_TRUE(DB_Read_Sys(row));
    EXPECT_EQ(row.s_Style_Type, 1);
    EXPECT_EQ(row.s_Filename_zrepfmt, list);
    EXPECT_EQ(row.s_Filename_InvTerm, terms);
    // The cost script was not edited, yet it is in the row: with choice 1 the row receives the
    // whole set of names, not only the changed ones.
    EXPECT_EQ(row.s_Filename_CrsCost, Glob_Settings.CrCosts_File);
    EXPECT_EQ(Glob_Settings.File_Locations, 1);
    EXPECT_EQ(Glob_Settings.RepLst_File, list);

    // Reopened, the database and the settings agree: no out-of-sync message.
    DB_Close_All();
    QString opened;
    // No answer is queued, since the row and the settings both say 1 and name the same files.
    ASSERT_TRUE(DB_Open_Database(school, false, opened));
    EXPECT_EQ(Glob_Settings.CrTermInv_File, terms);

    // And back to the same values for all schools.
    menu()->findChild<QAction*>(QStringLiteral("mnu_Change_Defaults"))->trigger();
    // The screen has been left and opened anew, so the pointer is fetched again before it is used.
    s = static_cast<frm_Change_Defaults*>(ui::findScreen(QStringLiteral("frm_Change_Defaults")));
    ASSERT_NE(s, nullptr);
    focusOn(s);
    EXPECT_TRUE(s->Opt_Store_DB->isChecked());
    EXPECT_EQ(s->lbl_Old_Store->text(), QStringLiteral("1"));
    typeAndLeave(s->txt_RepLst_File, registryList);
    QTest::mouseClick(s->Opt_Store_Registry, Qt::LeftButton);
    boxes.queueAnswer(ui::AnswerOk);
    QTest::mouseClick(s->cmd_Accept, Qt::LeftButton);
    EXPECT_EQ(ui::getSetting(StartupSection, QStringLiteral("$FL")), QStringLiteral("2"));
    EXPECT_EQ(ui::getSetting(StartupSection, QStringLiteral("$RL")), registryList);
    // The terms script was not typed again. It was shown from the system row, and changing the
    // storage choice carries it over into the settings store.
    EXPECT_EQ(ui::getSetting(StartupSection, QStringLiteral("$CT")), terms);
    ASSERT_TRUE(DB_Read_Sys(row));
    // Once the settings store holds the names, the row is marked 2 and its file names are emptied,
    // so they exist in one place only.
    EXPECT_EQ(row.s_Style_Type, 2);
    EXPECT_TRUE(row.s_Filename_zrepfmt.isEmpty());
    EXPECT_TRUE(row.s_Filename_InvTerm.isEmpty());
}

TEST_F(ChangeDefaultsTest, WithoutAnOpenDatabaseTheSystemRowCannotBeSetUp) {
    // The database is closed while the screen is already showing, so choice 1 has no system row to
    // write to when Accept is clicked.
    DB_Close_All();
    QTest::mouseClick(s->Opt_Store_DB, Qt::LeftButton);
    boxes.queueAnswer(ui::AnswerOk);
    QTest::mouseClick(s->cmd_Accept, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Could not set up sys table")));
    EXPECT_EQ(activeName(), QStringLiteral("frm_Change_Defaults")) << "the screen stays";
    EXPECT_EQ(Glob_Settings.File_Locations, 2) << "settings in use unchanged";
}

// Another user changes the file locations of the system row between the
// showing and the storing: nothing is stored, in the row or in the settings
// store; the engine's message is answered once and the screen shows the
// locations as they now are; storing from there is stored.
TEST_F(ChangeDefaultsTest, LocationsChangedByAnotherUserAreNotOverwritten) {
    // The expected text is taken from the engine itself, so the test checks that its message is
    // shown unaltered without repeating the wording.
    const QString conflict = db::engineError(db::err::WriteConflict).description();
    const QString theirs = tempPath(QStringLiteral("their.lst"));
    const QString list = tempPath(QStringLiteral("other/my.lst"));
    // A copy of the settings as SetUp made them; every round starts from it again, because the
    // round before ends by storing a new list.
    const Startup_Settings inUse = Glob_Settings;
    // The three rounds differ in what the other user changes. In the first the row goes from 2 to
    // 1 while this user is also choosing the database. In the second only the list changes, and
    // this user wants to move to the settings store. In the third the other user also empties the
    // cost script.
    const struct {
        int shownStyle;     // of the row and the settings when shown
        const char* theirs; // THEIRS: the other user's report list
        bool toDatabase;    // the user's storage choice
    } cases[] = {
        {2, "s_Style_Type = 1, s_Filename_zrepfmt = 'THEIRS'", true},
        {1, "s_Filename_zrepfmt = 'THEIRS'", false},
        {1, "s_Filename_zrepfmt = 'THEIRS', s_Filename_CrsCost = Null", true},
    };
    // Takes the Startup section as "key=value" lines, so that comparing two lists finds added,
    // removed and altered keys alike.
    const auto stored = [] {
        QStringList values;
        for (const QString& key : ui::settingKeys(StartupSection))
            values << key + QLatin1Char('=') + ui::getSetting(StartupSection, key);
        return values;
    };
    // Plays the other user: the statement changes the row behind the screen's back, and a failing
    // statement is reported as an error instead of passing unnoticed.
    const auto sql = [](const QString& statement) {
        DB_Database->execute(statement, db::dbFailOnError);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theirs);
        // SetUp has already opened the screen, so the first round has to leave it before the
        // starting state is changed. Reject does so without storing.
        if (activeName() == QStringLiteral("frm_Change_Defaults"))
            QTest::mouseClick(s->cmd_Reject, Qt::LeftButton);
        ASSERT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));
        Glob_Settings = inUse;
        Glob_Settings.File_Locations = quint8(c.shownStyle);
        // The row is brought into line with Glob_Settings: with style 1 it carries all four names,
        // with style 2 none. The later change by the other user is then the only difference. All
        // four names are passed to one arg() call, so a percent sign in a path is not taken for a
        // place to fill.
        if (c.shownStyle == 1)
            sql(QStringLiteral("UPDATE Sys_tab SET s_Style_Type = 1, s_Filename_zrepfmt = '%1', "
                               "s_Filename_InvTerm = '%2', s_Filename_InvAct = '%3', "
                               "s_Filename_CrsCost = '%4'")
                    .arg(inUse.RepLst_File, inUse.CrTermInv_File, inUse.CrActInv_File,
                         inUse.CrCosts_File));
        else
            sql(QStringLiteral("UPDATE Sys_tab SET s_Style_Type = 2, s_Filename_zrepfmt = Null, "
                               "s_Filename_InvTerm = Null, s_Filename_InvAct = Null, "
                               "s_Filename_CrsCost = Null"));
        // The program's own copy of the row is read again after the direct update; otherwise it
        // would already differ from the table before the other user's change.
        ASSERT_TRUE(DB_Read_Sys(DB_Sys));
        menu()->findChild<QAction*>(QStringLiteral("mnu_Change_Defaults"))->trigger();
        s = static_cast<frm_Change_Defaults*>(
            ui::findScreen(QStringLiteral("frm_Change_Defaults")));
        ASSERT_NE(s, nullptr);
        focusOn(s);

        // This user's choice and edit are both made before the row changes, so the screen is
        // holding unsaved work when the conflict arises.
        QTest::mouseClick(c.toDatabase ? s->Opt_Store_DB : s->Opt_Store_Registry, Qt::LeftButton);
        typeAndLeave(s->txt_RepLst_File, list);
        // This must come after the screen is shown and before Accept. The word THEIRS is replaced
        // by the path, so the second round runs UPDATE Sys_tab SET s_Filename_zrepfmt =
        // '.../their.lst'.
        sql(QStringLiteral("UPDATE Sys_tab SET ") +
            QString::fromLatin1(c.theirs).replace(QStringLiteral("THEIRS"), theirs));
        // From the second round on this list is not empty, because every round ends with a
        // successful store; the comparison is therefore with the state just before the click.
        const QStringList storedBefore = stored();
        boxes.clear();
        boxes.queueAnswer(ui::AnswerOk);
        QTest::mouseClick(s->cmd_Accept, Qt::LeftButton);
        EXPECT_EQ(boxes.boxTexts(), QStringList{conflict});
        // value(0) gives a default box when the list is empty, so a missing message fails the
        // check instead of reading past the end.
        EXPECT_EQ(boxes.boxes().value(0).style, ui::MbOkOnly | ui::MbExclamation);
        // The single queued answer has been used; with the one text checked above, this shows that
        // the message came exactly once.
        EXPECT_EQ(boxes.pendingAnswers(), 0);
        ASSERT_EQ(activeName(), QStringLiteral("frm_Change_Defaults"));

        // Nothing stored: the settings store and the row are as they were.
        EXPECT_EQ(stored(), storedBefore);
        Sys_Record row;
        ASSERT_TRUE(DB_Read_Sys(row));
        // The style is 1 in every round: the other user sets it in the first, and it was already 1
        // in the other two.
        EXPECT_EQ(row.s_Style_Type, 1);
        EXPECT_EQ(row.s_Filename_zrepfmt, theirs);

        // The screen and the settings in use show the row as it now is.
        EXPECT_EQ(Glob_Settings.File_Locations, 1);
        EXPECT_EQ(Glob_Settings.RepLst_File, theirs);
        EXPECT_EQ(s->lbl_Old_Store->text(), QStringLiteral("1"));
        EXPECT_TRUE(s->Opt_Store_DB->isChecked());
        EXPECT_EQ(s->lbl_old_RepLst_File->text(), theirs);
        // The list typed by this user is dropped in favour of the other user's, which is why it
        // has to be typed again below.
        EXPECT_EQ(s->txt_RepLst_File->text(), theirs);
        // This holds even where the row has no cost script, as in the first and third rounds: an
        // empty name in the row leaves the value in use standing.
        EXPECT_EQ(s->lbl_Old_CrCosts_File->text(), inUse.CrCosts_File);

        // Changed again from what is now shown, it is stored.
        typeAndLeave(s->txt_RepLst_File, list);
        boxes.clear();
        boxes.queueAnswer(ui::AnswerOk);
        QTest::mouseClick(s->cmd_Accept, Qt::LeftButton);
        EXPECT_EQ(boxes.boxTexts(), QStringList{QStringLiteral("Default values replaced")});
        EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));
        ASSERT_TRUE(DB_Read_Sys(row));
        // The second round also ends with 1, although its user first chose the settings store: the
        // reload has set the option back to the database, and it is not clicked again.
        EXPECT_EQ(row.s_Style_Type, 1);
        EXPECT_EQ(row.s_Filename_zrepfmt, list);
        // In the third round the other user had emptied this name, and storing the whole set fills
        // it in again from the value shown.
        EXPECT_EQ(row.s_Filename_CrsCost, inUse.CrCosts_File);
        EXPECT_EQ(Glob_Settings.RepLst_File, list);
    }
}

// Covers three ways out of the screen: Accept with nothing changed, Exit with differences that do
// not count, and Exit with a real change. The settings store must stay empty throughout.
TEST_F(ChangeDefaultsTest, LeavingAsksOnlyAboutChangedFields) {
    // Nothing changed: "Use &New Values" leaves at once, writing nothing.
    QTest::mouseClick(s->cmd_Accept, Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_TRUE(ui::settingKeys(StartupSection).isEmpty());
    EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));

    // Only blanks added, and the storage choice changed: Exit asks nothing.
    menu()->findChild<QAction*>(QStringLiteral("mnu_Change_Defaults"))->trigger();
    s = static_cast<frm_Change_Defaults*>(ui::findScreen(QStringLiteral("frm_Change_Defaults")));
    ASSERT_NE(s, nullptr);
    // Texts are compared without the blanks around them, so these two do not make the field a
    // changed one.
    s->txt_user_dir->setText(s->txt_user_dir->text() + QStringLiteral("  "));
    // The storage choice is left out of the question too: with no file or folder changed, Exit
    // drops it without asking.
    s->Opt_Store_DB->setChecked(true);
    s->mnu_Exit->trigger();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));

    // A real change: the question, No stays, Yes leaves without storing.
    menu()->findChild<QAction*>(QStringLiteral("mnu_Change_Defaults"))->trigger();
    s = static_cast<frm_Change_Defaults*>(ui::findScreen(QStringLiteral("frm_Change_Defaults")));
    ASSERT_NE(s, nullptr);
    s->txt_user_dir->setText(tempPath(QStringLiteral("other")));
    boxes.queueAnswer(ui::AnswerNo);
    s->mnu_Exit->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("There are unsaved changes.\r\nDo you still wish to Exit?"));
    EXPECT_EQ(boxes.boxes()[0].style, 68);
    EXPECT_EQ(activeName(), QStringLiteral("frm_Change_Defaults"));
    // The first Exit left the screen and its edit as they were, so a second trigger asks the same
    // question again and needs an answer of its own.
    boxes.queueAnswer(ui::AnswerYes);
    s->mnu_Exit->trigger();
    EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));
    EXPECT_TRUE(ui::settingKeys(StartupSection).isEmpty());
    // The value in use is still the folder from SetUp, so the edit was lost along with the screen.
    EXPECT_EQ(Glob_Settings.User_Dir, tempPath(QStringLiteral("scripts")));
}

TEST_F(ChangeDefaultsTest, TheFileChooserFillsTheRowAndKeepsTheOtherEdits) {
    // This edit is made first, in another row, so that any refilling of the whole screen after the
    // chooser closes would be noticed.
    s->txt_user_dir->setText(tempPath(QStringLiteral("other")));
    // A folder row takes the folder, not a file path.
    boxes.queueDialog(frame::testing::answerFileChooserPath(tempPath(QStringLiteral("other"))));
    s->cmd_Select[2]->click();
    // Glob_File_Select carries the request from this screen to the chooser and can still be read
    // afterwards. Here button 2 asks for a folder, while button 6 below asks for an existing file
    // with a script filter.
    EXPECT_FALSE(Glob_File_Select.Want_File);
    EXPECT_EQ(Glob_File_Select.Filters[0].Description, QStringLiteral("All Files (*.*)"));
    // Cleaning the path removes differences such as a closing slash, so that only the folder
    // itself is compared.
    EXPECT_EQ(QDir::cleanPath(s->txt_Report_dir->text()), tempPath(QStringLiteral("other")));
    EXPECT_EQ(colour(s->txt_Report_dir), ui::ColourLightBlue);
    EXPECT_EQ(s->txt_user_dir->text(), tempPath(QStringLiteral("other"))) << "edits survive";

    // A script row takes an existing file.
    boxes.queueDialog(
        frame::testing::answerFileChooserPath(tempPath(QStringLiteral("other/acts.sql"))));
    s->cmd_Select[6]->click();
    EXPECT_TRUE(Glob_File_Select.Existing_File);
    EXPECT_EQ(Glob_File_Select.Filters[0].Description, QStringLiteral("Script Files (*.sql)"));
    EXPECT_EQ(s->txt_CrActInv_File->text(), tempPath(QStringLiteral("other/acts.sql")));

    // Cancelled: nothing changes.
    boxes.queueDialog(frame::testing::answerFileChooserCancel());
    s->cmd_Select[0]->click();
    // The request for a log file was made even though the chooser was cancelled; only the box must
    // be unchanged.
    EXPECT_EQ(Glob_File_Select.Default_Ext, QStringLiteral("log"));
    EXPECT_EQ(s->txt_logfile->text(), Glob_Settings.Log_File);
    // The cost script box was not touched in this test, so its colour serves as the measure for an
    // unchanged field.
    EXPECT_EQ(colour(s->txt_logfile), ui::backColour(s->txt_CrCosts_File));
}

} // namespace
