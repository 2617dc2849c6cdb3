#include "frame/tests_admin/admin_fixture.h"

#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "frame/Main.h"
#include "frame/frm_DBChange.h"
#include "frame/frm_Select_File.h"
#include "frame/testing/File_Chooser_Answers.h"
#include "platform/db/engine.h"
#include "platform/ui/ending.h"
#include "platform/ui/files.h"
#include "platform/ui/settings.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <clocale>
#include <string>

namespace {

const QString Startup = QStringLiteral("Startup");

class DBChangeTest : public AdminTest {
protected:
    // The default database School.mdb, open, and the screen opened from the
    // menu's button.
    frm_DBChange* openWithSchool() {
        school = makeDatabase(QStringLiteral("School.mdb"));
        openAsDefault(school);
        showMenu();
        menu()->cmd_Change_Database->click();
        auto* s = static_cast<frm_DBChange*>(ui::findScreen(QStringLiteral("frm_DBChange")));
        EXPECT_NE(s, nullptr);
        EXPECT_EQ(activeName(), QStringLiteral("frm_DBChange"));
        return s;
    }
    static QString status(frm_DBChange* s) { return s->txt_Status->text(); }
    QString trashed(const QString& file) const {
        return tempPath(QStringLiteral("share/Trash/files/")) + file;
    }

    QString school;
};

TEST_F(DBChangeTest, FirstRunCreatesTheDatabaseAndLeavesWithItAsTheDefault) {
    // First run: the defaults are written, the default database is not there,
    // so the menu opens the database-change screen by itself.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    Main();
    const QString demo = ui::programFolder() + QStringLiteral("/database/Demo.mdb");
    ASSERT_EQ(activeName(), QStringLiteral("frm_DBChange"));
    auto* s = static_cast<frm_DBChange*>(ui::findScreen(QStringLiteral("frm_DBChange")));
    EXPECT_EQ(s->lbl_Current_DB_Name->text(), demo);
    EXPECT_EQ(s->txt_New_DB_Name->text(), demo);
    EXPECT_FALSE(s->cmd_Use_New->isEnabled());
    EXPECT_TRUE(s->opt_Some->isChecked());
    EXPECT_FALSE(menu()->isVisible());

    // A name that is no full path is refused by the new-name check.
    s->txt_New_DB_Name->setText(QStringLiteral("  School  "));
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_CreateDB->click();
    ASSERT_EQ(boxes.boxes().size(), 3);
    EXPECT_EQ(boxes.boxes().last().text,
              QStringLiteral("Error: This must be a full file name,  including the folder."));
    EXPECT_EQ(s->txt_New_DB_Name->text(), QStringLiteral("School"));

    const QString typed = tempPath(QStringLiteral("First"));
    s->txt_New_DB_Name->setText(typed);
    s->cmd_CreateDB->click();
    const QString file = typed + QStringLiteral(".mdb");
    EXPECT_EQ(status(s), QStringLiteral("New database created"));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(s->txt_New_DB_Name->text(), file);
    EXPECT_TRUE(s->cmd_Use_New->isEnabled());
    EXPECT_TRUE(DB_Database_Name.isEmpty()) << "creating opens nothing";

    boxes.queueAnswer(ui::AnswerOk); // the default database has been changed
    s->cmd_Use_New->click();
    EXPECT_EQ(boxes.boxes().last().text,
              QStringLiteral("The default database has been changed to ") + file);
    EXPECT_EQ(DB_Database_Name, file);
    EXPECT_EQ(Glob_Settings.Default_DB, file);
    EXPECT_EQ(ui::getSetting(Startup, QStringLiteral("$DF")), file);
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_EQ(menu()->lbl_Current_DB_Name->text(), QStringLiteral("First"));
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_DBChange")), nullptr);

    // The new database holds its schema, queries, system row and standard values.
    EXPECT_EQ(DB_Sys.s_DB_Type, 14);
    EXPECT_EQ(countRows(QStringLiteral("Standard_Values")), 1);
    EXPECT_EQ(countRows(QStringLiteral("Families")), 0);
    EXPECT_TRUE(DB_Database->queryDefNames().contains(QStringLiteral("Qry_Update_Sys_Locations")));
}

TEST_F(DBChangeTest, ANameWithoutExtensionIsTheMdbFileForEveryCommand) {
    frm_DBChange* s = openWithSchool();

    s->txt_New_DB_Name->setText(tempPath(QStringLiteral("Term")));
    s->cmd_CreateDB->click();
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("Term.mdb"))));
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Term"))));
    EXPECT_EQ(DB_Database_Name, school) << "creating keeps the current database open";

    // Copied under the name typed: the copy is Copy.mdb.
    s->txt_New_DB_Name->setText(tempPath(QStringLiteral("Copy")));
    s->cmd_copy->click();
    EXPECT_EQ(status(s), QStringLiteral("Successfully completed the copy and compress"));
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("Copy.mdb"))));
    EXPECT_EQ(s->txt_New_DB_Name->text(), tempPath(QStringLiteral("Copy.mdb")));
    EXPECT_TRUE(DB_Database_Name.isEmpty()) << "copying leaves nothing open";

    // Deleted under the name typed: Copy.mdb goes to the trash.
    s->txt_New_DB_Name->setText(tempPath(QStringLiteral("Copy")));
    boxes.queueAnswer(ui::AnswerNo);
    s->mnu_Delete_New->trigger();
    EXPECT_EQ(boxes.boxes().last().text,
              QStringLiteral("THINK !! \r\nDo you need the information in ") +
                  tempPath(QStringLiteral("Copy")));
    EXPECT_EQ(status(s), QStringLiteral("database deleted"));
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Copy.mdb"))));
    EXPECT_TRUE(QFile::exists(trashed(QStringLiteral("Copy.mdb"))));
    EXPECT_TRUE(s->txt_New_DB_Name->text().isEmpty());
    EXPECT_FALSE(s->cmd_Use_New->isEnabled());

    // Typing the current name and leaving the box enables nothing; another
    // name does.
    focusOn(s);
    s->txt_New_DB_Name->setFocus();
    s->txt_New_DB_Name->setText(QStringLiteral(" ") + school);
    s->cmd_CreateDB->setFocus();
    EXPECT_FALSE(s->cmd_Use_New->isEnabled());
    s->txt_New_DB_Name->setFocus();
    s->txt_New_DB_Name->setText(tempPath(QStringLiteral("Term")));
    s->cmd_CreateDB->setFocus();
    EXPECT_TRUE(s->cmd_Use_New->isEnabled());

    // Opened, and made the default, under the name typed.
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Use_New->click();
    EXPECT_EQ(DB_Database_Name, tempPath(QStringLiteral("Term.mdb")));
    EXPECT_EQ(Glob_Settings.Default_DB, tempPath(QStringLiteral("Term.mdb")));
    EXPECT_EQ(menu()->lbl_Current_DB_Name->text(), QStringLiteral("Term"));
}

// The exit is greyed until the new name is left: a click on it with the
// focus still in the name leaves the name first, as the click on any other
// button does, and acts on the name typed - it neither does nothing nor
// needs a Tab first. A click that leaves the current name typed stays greyed.
TEST_F(DBChangeTest, AClickOnTheExitWithTheFocusInTheNameUsesTheNameTyped) {
    frm_DBChange* s = openWithSchool();
    const QString other = makeDatabase(QStringLiteral("Other.mdb"));
    focusOn(s);
    s->txt_New_DB_Name->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), s->txt_New_DB_Name);
    ASSERT_FALSE(s->cmd_Use_New->isEnabled());

    // The current name, typed again: leaving it enables nothing, the click
    // does nothing and the focus stays in the name.
    s->txt_New_DB_Name->clear();
    QTest::keyClicks(s->txt_New_DB_Name, school);
    QTest::mouseClick(s->cmd_Use_New, Qt::LeftButton);
    EXPECT_FALSE(s->cmd_Use_New->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), s->txt_New_DB_Name);
    EXPECT_EQ(DB_Database_Name, school);
    EXPECT_EQ(activeName(), QStringLiteral("frm_DBChange"));

    s->txt_New_DB_Name->clear();
    QTest::keyClicks(s->txt_New_DB_Name, other);
    ASSERT_EQ(QApplication::focusWidget(), s->txt_New_DB_Name);
    boxes.queueAnswer(ui::AnswerOk); // the default database has been changed
    QTest::mouseClick(s->cmd_Use_New, Qt::LeftButton);
    EXPECT_EQ(DB_Database_Name, other);
    EXPECT_EQ(Glob_Settings.Default_DB, other);
    EXPECT_EQ(ui::getSetting(Startup, QStringLiteral("$DF")), other);
    EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));
}

TEST_F(DBChangeTest, ANameWithoutItsFolderIsRefusedByEveryCommandThatMakesOrOpensAFile) {
    frm_DBChange* s = openWithSchool();
    const QString before = Glob_Settings.Default_DB;
    // A bare name would otherwise land in whatever folder the program was
    // started from.
    const QString working = QDir::currentPath();
    QDir::setCurrent(tempPath(QString()));
    const struct {
        const char* command;
        QPushButton* button;
    } commands[] = {{"create", s->cmd_CreateDB},
                    {"copy all", s->cmd_copy},
                    {"copy selection", s->cmd_Selected_Copy},
                    {"exit using new", s->cmd_Use_New}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        boxes.clear();
        s->txt_New_DB_Name->setText(QStringLiteral("Bare"));
        c.button->setEnabled(true);
        boxes.queueAnswer(ui::AnswerOk);
        c.button->click();
        EXPECT_EQ(boxes.boxTexts(),
                  QStringList({"Error: This must be a full file name,  including the folder."}));
        EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Bare.mdb"))));
        EXPECT_EQ(DB_Database_Name, school);
        EXPECT_EQ(Glob_Settings.Default_DB, before);
        EXPECT_EQ(activeName(), QStringLiteral("frm_DBChange"));
    }
    QDir::setCurrent(working);
}

TEST_F(DBChangeTest, CopySelectionCopiesTheDataAndRefusesAnExistingName) {
    const QString source = makeDatabase(QStringLiteral("Source.mdb"));
    addFamily(source, 1, QStringLiteral("Ashby"));
    addFamily(source, 2, QStringLiteral("Brook"));
    school = source;
    openAsDefault(source);
    showMenu();
    menu()->cmd_Change_Database->click();
    auto* s = static_cast<frm_DBChange*>(ui::findScreen(QStringLiteral("frm_DBChange")));
    ASSERT_NE(s, nullptr);

    s->opt_All->setChecked(true);
    s->txt_New_DB_Name->setText(tempPath(QStringLiteral("Next")));
    s->cmd_Selected_Copy->click();
    EXPECT_EQ(status(s), QStringLiteral("successfully copied"));
    EXPECT_TRUE(s->cmd_Use_New->isEnabled());
    EXPECT_EQ(s->txt_New_DB_Name->text(), tempPath(QStringLiteral("Next.mdb")));
    EXPECT_TRUE(DB_Database_Name.isEmpty());
    EXPECT_EQ(countRowsIn(tempPath(QStringLiteral("Next.mdb")), QStringLiteral("Families")), 2);
    EXPECT_EQ(countRowsIn(tempPath(QStringLiteral("Next.mdb")), QStringLiteral("Standard_Values")),
              1);

    // An existing name: nothing is copied and the exit-using-new button ends
    // disabled, though it was enabled before.
    s->txt_New_DB_Name->setText(tempPath(QStringLiteral("Next")));
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Selected_Copy->click();
    EXPECT_EQ(
        boxes.boxes().last().text,
        QStringLiteral("This filename already exists.\r\nEnter a new filename and try again."));
    EXPECT_FALSE(s->cmd_Use_New->isEnabled());
    EXPECT_EQ(countRowsIn(tempPath(QStringLiteral("Next.mdb")), QStringLiteral("Families")), 2);
}

// A command refused by its checks leaves no earlier command's success on
// show, as if it had been done too: the same name again, each command after
// it had worked.
TEST_F(DBChangeTest, ARefusedCommandLeavesNoEarlierSuccessInTheStatus) {
    frm_DBChange* s = openWithSchool();
    struct {
        const char* name;
        QPushButton* button;
        QString done;
    } commands[] = {
        {"Create", s->cmd_CreateDB, QStringLiteral("New database created")},
        {"Copy all", s->cmd_copy, QStringLiteral("Successfully completed the copy and compress")},
        {"Copy selection", s->cmd_Selected_Copy, QStringLiteral("successfully copied")},
    };
    int n = 0;
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        const QString name = tempPath(QStringLiteral("Made%1").arg(++n));
        s->txt_New_DB_Name->setText(name);
        c.button->click();
        ASSERT_EQ(status(s), c.done);
        s->txt_New_DB_Name->setText(name);
        boxes.clear();
        boxes.queueAnswer(ui::AnswerOk);
        c.button->click();
        EXPECT_EQ(boxes.boxTexts(),
                  QStringList{QStringLiteral(
                      "This filename already exists.\r\nEnter a new filename and try again.")});
        EXPECT_EQ(status(s), QString());
    }

    // Deleting: a name refused after a deletion that worked.
    s->txt_New_DB_Name->setText(tempPath(QStringLiteral("Made1.mdb")));
    boxes.queueAnswer(ui::AnswerNo);
    s->mnu_Delete_New->trigger();
    ASSERT_EQ(status(s), QStringLiteral("database deleted"));
    boxes.clear();
    boxes.queueAnswer(ui::AnswerOk);
    s->mnu_Delete_New->trigger();
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("Enter a new database name and try again.")});
    EXPECT_EQ(status(s), QString());

    boxes.queueAnswer(ui::AnswerNo);
    s->mnu_Delete_Current->trigger();
    ASSERT_EQ(status(s), QStringLiteral("database deleted"));
    boxes.clear();
    boxes.queueAnswer(ui::AnswerOk);
    s->mnu_Delete_Current->trigger();
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("Enter a Current database name and try again.")});
    EXPECT_EQ(status(s), QString());
}

TEST_F(DBChangeTest, MergeComparesFilesNotSpellingsAndAFailedMergeLeavesTheTarget) {
    frm_DBChange* s = openWithSchool();
    const QString other = makeDatabase(QStringLiteral("Other.mdb"));
    addFamily(other, 7, QStringLiteral("Other family"));
    DB_Close_All();
    addFamily(school, 1, QStringLiteral("School family"));

    // Refused without a question: blank, or the current database under any
    // spelling (another path to it, no extension, a link).
    QDir().mkpath(tempPath(QStringLiteral("sub")));
    QFile::link(school, tempPath(QStringLiteral("Link.mdb")));
    const QString same = QStringLiteral("The New database is the current database.") +
                         QStringLiteral("Enter a different database and try again.");
    const struct {
        QString typed;
        QString message;
    } refused[] = {
        {QStringLiteral("   "), QStringLiteral("Enter a new database name and try again.")},
        {school, same},
        {tempPath(QStringLiteral("sub/../School.mdb")), same},
        {tempPath(QStringLiteral("./School")), same},
        {tempPath(QStringLiteral("Link.mdb")), same},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed.toStdString());
        boxes.clear();
        s->txt_New_DB_Name->setText(c.typed);
        s->Cmd_Merge->click();
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].text, c.message);
        EXPECT_EQ(boxes.boxes()[0].style, ui::MbInformation);
    }
    EXPECT_EQ(countRowsIn(school, QStringLiteral("Families")), 1);

    // The question, answered No, then Yes.
    boxes.clear();
    s->txt_New_DB_Name->setText(other);
    boxes.queueAnswer(ui::AnswerNo);
    s->Cmd_Merge->click();
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("THINK !! \r\nHave you taken to take a copy of ") + other +
                  QStringLiteral(" before merging?\r\nIf the merge fails, this file will be left "
                                 "as it was."));
    // A merge runs: its safe answer is the default button.
    EXPECT_EQ(boxes.boxes()[0].style, ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2);
    EXPECT_EQ(status(s), QStringLiteral("Merge abandoned"));
    EXPECT_EQ(countRowsIn(other, QStringLiteral("Families")), 1);

    boxes.queueAnswer(ui::AnswerYes);
    s->Cmd_Merge->click();
    EXPECT_EQ(status(s), QStringLiteral("Successfully merged"));
    EXPECT_EQ(countRowsIn(other, QStringLiteral("Families")), 2);
    EXPECT_TRUE(DB_Database_Name.isEmpty());

    // A merge that fails half way (the target lacks a table the merge needs
    // last): the target is as it was, not deleted.
    const QString broken = makeDatabase(QStringLiteral("Broken.mdb"));
    addFamily(broken, 9, QStringLiteral("Broken family"));
    {
        db::Workspace ws;
        db::Database& d = ws.openDatabase(broken);
        d.execute(QStringLiteral("DROP TABLE Receipts"), db::dbFailOnError);
        ws.closeDatabase(d);
    }
    s->txt_New_DB_Name->setText(broken);
    s->cmd_Use_New->setEnabled(true);
    boxes.clear();
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk}); // the question, the engine's report
    s->Cmd_Merge->click();
    EXPECT_TRUE(boxes.boxes()[1].text.startsWith(
        QStringLiteral("Unexpected error merging database table Receipts")));
    EXPECT_EQ(status(s), QStringLiteral("Merge Failed - The New database has been left as it was"));
    EXPECT_FALSE(s->cmd_Use_New->isEnabled());
    ASSERT_TRUE(QFile::exists(broken));
    EXPECT_EQ(countRowsIn(broken, QStringLiteral("Families")), 1);
}

// Rows a merge leaves out on a clash of keys are told on the screen, not
// only in the log.
TEST_F(DBChangeTest, AMergeThatLeavesRowsOutSaysSoOnTheScreen) {
    frm_DBChange* s = openWithSchool();
    const QString other = makeDatabase(QStringLiteral("Other.mdb"));
    DB_Close_All();
    auto add = [](const QString& file, int id) {
        db::Workspace ws;
        db::Database& d = ws.openDatabase(file);
        d.execute(QStringLiteral("INSERT INTO Families (Family_id, Family_Name, Family_Address) "
                                 "VALUES (%1, 'Same', '1 Road')")
                      .arg(id),
                  db::dbFailOnError);
        ws.closeDatabase(d);
    };
    add(school, 1);
    add(other, 7);
    s->txt_New_DB_Name->setText(other);
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk}); // the question, the data store's note
    s->Cmd_Merge->click();
    EXPECT_EQ(status(s),
              QStringLiteral("Merged, but rows were left out - Families: 1 rows left out"));
    EXPECT_EQ(countRowsIn(other, QStringLiteral("Families")), 1);
}

// Under the C locale a path with letters beyond ASCII once aborted the
// program in the same-file check and in the merge.
TEST_F(DBChangeTest, NamesWithAnyLettersAreComparedAndMerged) {
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    frm_DBChange* s = openWithSchool();
    const QString other = makeDatabase(QStringLiteral("Élèves 日本/Autre école.mdb"));
    addFamily(other, 7, QStringLiteral("Famille Ñúñez"));
    DB_Close_All();
    const QString link = tempPath(QStringLiteral("Élèves 日本/lien ñ.mdb"));
    QFile::link(school, link);

    boxes.clear();
    s->txt_New_DB_Name->setText(link);
    s->Cmd_Merge->click();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("The New database is the current database.") +
                  QStringLiteral("Enter a different database and try again."));

    boxes.clear();
    s->txt_New_DB_Name->setText(other);
    boxes.queueAnswer(ui::AnswerYes);
    s->Cmd_Merge->click();
    EXPECT_EQ(status(s), QStringLiteral("Successfully merged"));
    EXPECT_EQ(countRowsIn(other, QStringLiteral("Families")),
              1 + countRowsIn(school, QStringLiteral("Families")));
    std::setlocale(LC_ALL, savedLocale.c_str());
}

TEST_F(DBChangeTest, DeletingAsksAndNeverTakesTheCurrentDatabaseAsTheNewOne) {
    frm_DBChange* s = openWithSchool();
    const QString spare = makeDatabase(QStringLiteral("Spare.mdb"));

    // Delete new with any spelling of the current database is refused.
    for (const QString& typed : {school, tempPath(QStringLiteral("School")),
                                 tempPath(QStringLiteral("x/../School.mdb"))}) {
        SCOPED_TRACE(typed.toStdString());
        boxes.clear();
        s->txt_New_DB_Name->setText(typed);
        s->mnu_Delete_New->trigger();
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].text,
                  QStringLiteral("This is the current database.Use the Delete Current button to "
                                 "try again."));
    }
    EXPECT_TRUE(QFile::exists(school));
    EXPECT_EQ(DB_Database_Name, school);

    // "Do you need the information?" Yes keeps the file.
    s->txt_New_DB_Name->setText(spare);
    boxes.queueAnswer(ui::AnswerYes);
    s->mnu_Delete_New->trigger();
    EXPECT_EQ(status(s), QStringLiteral("Deletion cancelled"));
    EXPECT_TRUE(QFile::exists(spare));

    boxes.queueAnswer(ui::AnswerYes);
    s->mnu_Delete_Current->trigger();
    EXPECT_EQ(boxes.boxes().last().text,
              QStringLiteral("THINK !! \r\nDo you need the information in ") + school);
    EXPECT_EQ(status(s), QStringLiteral("Deletion cancelled"));
    EXPECT_EQ(DB_Database_Name, school) << "nothing closed";

    // Closed without a choice (Escape, the close box, an ending signal), the
    // question keeps the file as Yes does: No is the answer that deletes.
    boxes.clear();
    s->txt_New_DB_Name->setText(spare);
    boxes.queueAnswers({ui::ClosedWithoutChoice, ui::ClosedWithoutChoice});
    s->mnu_Delete_New->trigger();
    EXPECT_EQ(status(s), QStringLiteral("Deletion cancelled"));
    s->mnu_Delete_Current->trigger();
    EXPECT_EQ(status(s), QStringLiteral("Deletion cancelled"));
    ASSERT_EQ(boxes.boxes().size(), 2);
    for (const ui::ShownBox& box : boxes.boxes()) {
        EXPECT_EQ(box.answer, ui::AnswerYes);
        EXPECT_EQ(ui::defaultAnswer(box.style), ui::AnswerYes);
    }
    EXPECT_TRUE(QFile::exists(spare));
    EXPECT_TRUE(QFile::exists(school));
    EXPECT_EQ(DB_Database_Name, school) << "nothing closed";

    // No: the current database is closed and sent to the trash.
    boxes.queueAnswer(ui::AnswerNo);
    s->mnu_Delete_Current->trigger();
    EXPECT_EQ(status(s), QStringLiteral("database deleted"));
    EXPECT_TRUE(DB_Database_Name.isEmpty());
    EXPECT_FALSE(QFile::exists(school));
    EXPECT_TRUE(QFile::exists(trashed(QStringLiteral("School.mdb"))));
    EXPECT_TRUE(s->lbl_Current_DB_Name->text().isEmpty());
    EXPECT_FALSE(s->cmd_Exit_Current->isEnabled());

    // Without a current database the copies have nothing to copy, and Esc
    // does nothing.
    boxes.clear();
    s->txt_New_DB_Name->setText(tempPath(QStringLiteral("New")));
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
    s->cmd_copy->click();
    s->cmd_Selected_Copy->click();
    EXPECT_EQ(boxes.boxTexts(),
              QStringList({QStringLiteral("There is no current database to compress."),
                           QStringLiteral("There is no current database to copy.")}));
    QTest::keyClick(s, Qt::Key_Escape);
    EXPECT_EQ(activeName(), QStringLiteral("frm_DBChange"));
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("New.mdb"))));
}

TEST_F(DBChangeTest, WithoutAUsableDatabaseTheScreenStaysOrTheProgramEnds) {
    // The default database is missing: nothing is open at the start.
    Glob_Settings.Default_DB = tempPath(QStringLiteral("Missing.mdb"));
    showMenu();
    ASSERT_EQ(activeName(), QStringLiteral("frm_DBChange"));
    auto* s = static_cast<frm_DBChange*>(ui::findScreen(QStringLiteral("frm_DBChange")));
    EXPECT_EQ(s->lbl_Current_DB_Name->text(), tempPath(QStringLiteral("Missing.mdb")));

    boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
    s->cmd_Exit_Current->click();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].text,
              QStringLiteral("Cannot open the current database.\r\nChoose or create a new "
                             "database and use the Exit using New button."));
    EXPECT_EQ(activeName(), QStringLiteral("frm_DBChange"));

    // A file that is no database cannot be used as the new one either.
    const QString text = makeNonDatabase(QStringLiteral("notes.mdb"));
    s->txt_New_DB_Name->setText(text);
    boxes.clear();
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
    s->cmd_Use_New->setEnabled(true);
    s->cmd_Use_New->click();
    EXPECT_EQ(boxes.boxes().last().text, QStringLiteral("Couldn't open this file as a database."));
    EXPECT_TRUE(DB_Database_Name.isEmpty());
    EXPECT_EQ(Glob_Settings.Default_DB, tempPath(QStringLiteral("Missing.mdb")));

    // Giving up, answered No, changes nothing; Yes ends the program at the menu.
    boxes.clear();
    boxes.queueAnswer(ui::AnswerNo);
    s->mnu_Exit->trigger();
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("This exit should only be used when you cannot create a database "
                             "or use the current database. \r\nDo you wish to quit from "
                             "Brevalto"));
    EXPECT_FALSE(ui::endingRequested());
    EXPECT_EQ(activeName(), QStringLiteral("frm_DBChange"));

    boxes.queueAnswer(ui::AnswerYes);
    s->mnu_Exit->trigger();
    EXPECT_TRUE(ui::endingRequested());
    flushEvents();
    EXPECT_TRUE(ui::loadedScreens().isEmpty()) << "the menu ended the program";
}

TEST_F(DBChangeTest, TheFileChooserFillsTheNewNameAndEnablesTheExit) {
    frm_DBChange* s = openWithSchool();
    const QString other = makeDatabase(QStringLiteral("Other.mdb"));

    boxes.queueDialog(frame::testing::answerFileChooserCancel());
    s->cmd_Select->click();
    EXPECT_EQ(s->txt_New_DB_Name->text(), school);
    EXPECT_FALSE(s->cmd_Use_New->isEnabled());
    EXPECT_EQ(Glob_File_Select.Default_Ext, QStringLiteral("mdb"));
    EXPECT_EQ(Glob_File_Select.Filters[0].Description, QStringLiteral("Database Files (*.mdb)"));
    EXPECT_FALSE(Glob_File_Select.Existing_File);

    boxes.queueDialog(frame::testing::answerFileChooserPath(tempPath(QStringLiteral("Fresh"))));
    s->cmd_Select->click();
    EXPECT_EQ(s->txt_New_DB_Name->text(), tempPath(QStringLiteral("Fresh.mdb")));
    EXPECT_TRUE(s->cmd_Use_New->isEnabled());

    // Leaving with an existing database of the current version.
    s->txt_New_DB_Name->setText(other);
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Use_New->click();
    EXPECT_EQ(DB_Database_Name, other);
    EXPECT_EQ(ui::getSetting(Startup, QStringLiteral("$DF")), other);
    EXPECT_EQ(activeName(), QStringLiteral("frm_Main_Menu"));
}

} // namespace
