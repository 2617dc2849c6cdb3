// The automated-invoicing screen on the fixture school with the default
// scripts as they ship: the selection it builds, the term and activity runs
// hand-checked invoice by invoice and line by line, a repeated run, a script
// that fails half-way, running a chosen script, and the four bulk deletions.
//
// The fixture school (datastore/testing/Fixture_School.h), as the runs see
// it:
//   Courses   Ballet 1 (Monday, 8 a lesson), Tap 1 (Wednesday, no price: 20
//             an hour for 45 minutes), Jazz (Saturday, type "40": a fixed
//             cost), Modern (suppressed), Drama (cancelled).
//   Registers Ballet: Alice, Arthur (both Adams), Bob (Brown, hidden);
//             Tap: Alice, Bella (Brown); Jazz: Arthur, Cara (Clark, hidden);
//             Modern: Dan (Dyer).
//   Terms     Autumn 2024: 10 Mondays, 9 Wednesdays (the 30 Oct holiday),
//             9 Saturdays. Spring 2025: 9 Mondays (the 17 Feb holiday),
//             10 Wednesdays, no Saturday.
//   So a term costs: autumn Ballet 80, Tap 135, Jazz 40; spring Ballet 72,
//             Tap 150, and Jazz nothing (no lessons).
//   Activities Ballet Grade 1 (25, expenses 3), Tap Grade 2 (no price: the
//             default activity rate 12), Ballet Primary (20), Summer Show
//             (a show, 10), Festival Solo (15, expenses 2.5); the show cost
//             per pupil is 5.
#include "invoicing/tests/auto_invoicing_test_support.h"

#include "reports/frm_Report_Params.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/frm_Select_File.h"
#include "frame/screenregistry.h"
#include "frame/testing/File_Chooser_Answers.h"
#include "platform/data/datagrid.h"
#include "platform/db/tests/fault_vfs.h"
#include "platform/ui/ending.h"
#include "platform/ui/help.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <vector>

using namespace invoicing_test;

namespace {

const QString CostsDone = QStringLiteral("Course costs set up Script successfully applied");
const QString TermDone = QStringLiteral("Term invoices raised Script successfully applied");
const QString ActivitiesDone =
    QStringLiteral("Activity invoices raised Script successfully applied");
const QString Abandoned = QStringLiteral("Script file abandoned and all changes undone");
const QString Duplicate = QStringLiteral("The data cannot be inserted because there are already "
                                         "records there.\r\nDelete the old records first, then "
                                         "try again.");

class AutoInvoiceScreen : public AutoInvoiceTest {
protected:
    QStringList summary(frm_Auto_Invoice* s) {
        QStringList out;
        for (QLabel* label : s->lbl_All)
            out << label->text();
        return out;
    }
    QStringList pupilList(frm_Auto_Invoice* s) {
        QStringList out;
        for (int i = 0; i < s->lst_Selected_Pupils->count(); ++i)
            out << s->lst_Selected_Pupils->item(i)->text();
        return out;
    }
    long long rowsOf(const char* table) {
        return count(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
    }
    static void chooseTerms(std::initializer_list<int> terms) {
        Glob_Sel_Terms.reset();
        for (int t : terms)
            Glob_Sel_Terms.append(t);
    }
    static void choosePupils(std::initializer_list<int> pupils) {
        Glob_Sel_Pupils.reset();
        for (int p : pupils)
            Glob_Sel_Pupils.append(p);
    }
    static void chooseCourses(std::initializer_list<int> courses) {
        Glob_Sel_Courses.reset();
        for (int c : courses)
            Glob_Sel_Courses.append(c);
    }
    static void chooseDates(std::initializer_list<QDate> dates) {
        Glob_Sel_Activity_Dates.reset();
        for (const QDate& d : dates)
            Glob_Sel_Activity_Dates.append(d);
    }
    // The screen activated again, as on coming back from the criteria.
    void reactivate(frm_Auto_Invoice* s) {
        s->Refresh_Criteria();
        flushEvents();
    }
};

// --- The main menu -------------------------------------------------------------------------

TEST_F(AutoInvoiceScreen, TheMainMenuOpensBothScreens) {
    expectMenuButtonsOpenTheirScreens(
        {{"cmd_Auto_Invoice", "frm_Auto_Invoice", "txt_Status", ""},
         {"cmd_Select_Parameters", "frm_Report_Params", "txt_Exam_Hourly_Rate", "12"}});
}

// --- The selection ------------------------------------------------------------

TEST_F(AutoInvoiceScreen, OpensOnEverythingWithTheWorkTablesFilled) {
    frm_Auto_Invoice* s = openScreen();
    EXPECT_EQ(s->windowTitle(), "Automated Invoicing");
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_Auto_Invoice")));
    EXPECT_EQ(summary(s), QStringList({"All", "All", "All", "All", "All"}));
    EXPECT_EQ(s->lbl_Term_Name->text(), "");
    EXPECT_EQ(s->lbl_Activity_Date->text(), "");
    EXPECT_EQ(pupilList(s), QStringList{"All Pupils selected"});
    EXPECT_TRUE(s->Opt_Selected->isChecked());
    EXPECT_FALSE(s->Opt_Saved_List->isEnabled());
    EXPECT_TRUE(s->frame_Scripts->isHidden());
    EXPECT_EQ(s->txt_Status->text(), "");
    // Every term, every course (suppressed and cancelled too), every pupil
    // (hidden ones too) with its family, every activity without a date.
    EXPECT_EQ(rowsOf("Tmp_Terms"), 2);
    EXPECT_EQ(rowsOf("Tmp_Courses"), 5);
    EXPECT_EQ(rows(QStringLiteral("SELECT Tmp_Pupil_id, Tmp_Family_id FROM Tmp_Pupils ORDER BY "
                                  "Tmp_Pupil_id")),
              (Rows{{QString::number(school.alice), QString::number(school.adams)},
                    {QString::number(school.arthur), QString::number(school.adams)},
                    {QString::number(school.bella), QString::number(school.brown)},
                    {QString::number(school.bob), QString::number(school.brown)},
                    {QString::number(school.cara), QString::number(school.clark)},
                    {QString::number(school.dan), QString::number(school.dyer)}}));
    EXPECT_EQ(rowsOf("Tmp_Activities"), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tmp_Activities WHERE Tmp_Date IS NULL")),
              5);
    EXPECT_EQ(rowsOf("Tmp_Invoices") + rowsOf("Tmp_CourseCosts"), 0);
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // Leaving empties the work tables.
    s->mnu_Exit_Click();
    flushEvents();
    EXPECT_EQ(rowsOf("Tmp_Terms") + rowsOf("Tmp_Courses") + rowsOf("Tmp_Pupils") +
                  rowsOf("Tmp_Activities"),
              0);
}

TEST_F(AutoInvoiceScreen, TheSummaryFollowsTheCriteria) {
    chooseTerms({school.autumn});
    chooseDates({school.examDay, school.showDay});
    choosePupils({school.alice, school.bella});
    frm_Auto_Invoice* s = openScreen();
    EXPECT_EQ(summary(s), QStringList({"One", "All", "All", "Some", "Some"}));
    EXPECT_EQ(s->lbl_Term_Name->text(), "- Autumn 2024");
    // The first title of the dates found.
    EXPECT_EQ(s->lbl_Activity_Date->text(), "- Autumn Exams");
    EXPECT_EQ(pupilList(s), QStringList({"Alice Adams ", "Bella Brown "}));
    // Every activity entered on either date, each with its date.
    EXPECT_EQ(rows(QStringLiteral("SELECT E.Exam_Title, Format(A.Tmp_Date, 'yyyy-mm-dd') FROM "
                                  "Tmp_Activities A INNER JOIN Exams E ON A.Tmp_Activity_id = "
                                  "E.Exam_id ORDER BY A.Tmp_Date, E.Exam_Title")),
              (Rows{{"Ballet Grade 1", "2024-11-16"},
                    {"Ballet Primary", "2024-11-16"},
                    {"Summer Show", "2024-11-16"},
                    {"Tap Grade 2", "2024-11-16"},
                    {"Summer Show", "2025-06-21"}}));

    // Two terms: "Some", and no term's name.
    chooseTerms({school.autumn, school.spring});
    // One activity and no date: that activity without a date.
    Glob_Sel_Activity_Dates.reset();
    Glob_Sel_Exams.reset();
    Glob_Sel_Exams.append(school.summerShow);
    reactivate(s);
    EXPECT_EQ(summary(s), QStringList({"Some", "All", "One", "Some", "All"}));
    EXPECT_EQ(s->lbl_Term_Name->text(), "");
    EXPECT_EQ(s->lbl_Activity_Date->text(), "");
    EXPECT_EQ(rows(QStringLiteral("SELECT Tmp_Activity_id, Tmp_Date FROM Tmp_Activities")),
              (Rows{{QString::number(school.summerShow), "~"}}));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(AutoInvoiceScreen, AFailedFillIsShownAsAQuestionMarkNotAsTheChoice) {
    // A term deleted since it was chosen cannot go into the work table.
    chooseTerms({school.autumn, 999});
    boxes.queueAnswer(ui::AnswerOk);
    frm_Auto_Invoice* s = openScreen();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Unexpected error selecting a term")))
        << lastBox().toStdString();
    EXPECT_EQ(boxes.boxes().front().style, 16);
    EXPECT_TRUE(logText().contains(QStringLiteral("Setup_Terms - INSERT INTO Tmp_Terms")));
    // The rows after it are still filled and shown.
    EXPECT_EQ(summary(s), QStringList({"?", "All", "All", "All", "All"}));
    EXPECT_EQ(rowsOf("Tmp_Terms"), 1);
    EXPECT_EQ(rowsOf("Tmp_Courses"), 5);
}

// A refill on a full disk: every fill reports its own failure once, and
// nothing is left half done or open.
TEST_F(AutoInvoiceScreen, ARefillOnAFullDiskReportsEachFillOnce) {
    DB_Close_All();
    enginetest::FaultVfs disk;
    ASSERT_TRUE(DB_Open_File(path));
    DB_Database_Name = path;
    frm_Auto_Invoice* s = openScreen();
    ASSERT_TRUE(boxes.boxes().isEmpty());
    const long long courses = rowsOf("Tmp_Courses");
    const long long pupils = rowsOf("Tmp_Pupils");
    disk.setBudget(0);
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk, ui::AnswerOk, ui::AnswerOk, ui::AnswerOk});
    reactivate(s);
    EXPECT_TRUE(disk.failedOnce());
    disk.unlimited();
    const QStringList texts = boxes.boxTexts();
    ASSERT_EQ(texts.size(), 5) << texts.join(u'|').toStdString();
    const char* const expected[] = {
        "Unexpected error clearing the temporary tables", "Unexpected error selecting a term",
        "Unexpected error selecting a course", "Unexpected error selecting a exam",
        "Unexpected error selecting a pupil"};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(texts[i].startsWith(QLatin1String(expected[i]))) << texts[i].toStdString();
    EXPECT_EQ(summary(s), QStringList({"?", "?", "?", "?", "?"}));
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
    EXPECT_EQ(rowsOf("Tmp_Courses"), courses);
    EXPECT_EQ(rowsOf("Tmp_Pupils"), pupils);
}

TEST_F(AutoInvoiceScreen, TheChangedPupilsWhileTheyAreKept) {
    Glob_Save_Pupil_List = true;
    Glob_Add_Changed_Pupil(school.dan);
    Glob_Add_Changed_Pupil(school.bella);
    frm_Auto_Invoice* s = openScreen();
    EXPECT_TRUE(s->Opt_Saved_List->isChecked());
    EXPECT_TRUE(s->Opt_Saved_List->isEnabled());
    EXPECT_EQ(pupilList(s), QStringList({"Bella Brown ", "Dan Dyer Jones"}));
    EXPECT_EQ(rowsOf("Tmp_Pupils"), 2);
    // The row of the pupils reads from the criteria.
    EXPECT_EQ(summary(s).at(3), "All");

    // "Selected in Criteria" by hand refills the pupils from the criteria.
    s->Opt_Selected->click();
    EXPECT_EQ(pupilList(s), QStringList{"All Pupils selected"});
    EXPECT_EQ(rowsOf("Tmp_Pupils"), 6);
    // The next activation goes back to the changed pupils.
    reactivate(s);
    EXPECT_TRUE(s->Opt_Saved_List->isChecked());
    EXPECT_EQ(rowsOf("Tmp_Pupils"), 2);

    // An empty changed list: the option is off and cannot be chosen.
    Glob_Clear_Changed_Pupils();
    reactivate(s);
    EXPECT_FALSE(s->Opt_Saved_List->isEnabled());
    EXPECT_TRUE(s->Opt_Selected->isChecked());
    EXPECT_EQ(rowsOf("Tmp_Pupils"), 6);
}

TEST_F(AutoInvoiceScreen, CriteriaComeBackIntoTheWorkTables) {
    frm_Auto_Invoice* s = openScreen();
    s->mnu_Criteria_Click();
    flushEvents();
    auto* criteria = qobject_cast<frm_Report_Params*>(ui::findScreen("frm_Report_Params"));
    ASSERT_NE(criteria, nullptr);
    EXPECT_FALSE(s->isVisible());
    criteria->opt_Specific_Terms->click();
    const int spring = 0; // newest first
    criteria->dbg_Term->addSelBookmark(criteria->dbg_Term->rowBookmark(spring));
    criteria->cmd_Go_Click();
    flushEvents();
    EXPECT_EQ(ui::findScreen("frm_Report_Params"), nullptr);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(summary(s).at(0), "One");
    EXPECT_EQ(s->lbl_Term_Name->text(), "- Spring 2025");
    EXPECT_EQ(rows(QStringLiteral("SELECT Tmp_Term_id FROM Tmp_Terms")),
              (Rows{{QString::number(school.spring)}}));
}

TEST_F(AutoInvoiceScreen, MenuScriptErrorsAndHelp) {
    Glob_Write_Log(QStringLiteral("a record for the log viewer ."));
    frm_Auto_Invoice* s = openScreen();
    s->mnu_Script->trigger();
    EXPECT_FALSE(s->frame_Scripts->isHidden());
    s->mnu_Script->trigger();
    EXPECT_TRUE(s->frame_Scripts->isHidden());

    s->mnu_View_Errors->trigger();
    flushEvents();
    ui::Screen* log = ui::findScreen(QStringLiteral("frm_auditlog"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isVisible());
    log->close();
    flushEvents();
    EXPECT_TRUE(s->isVisible());

    ui::setHelpFolder(QStringLiteral(BREVALTO_HELP_DIR));
    s->mnu_Help->trigger();
    EXPECT_TRUE(ui::shownHelpPage().endsWith(QStringLiteral("/1370.html")));
    ui::closeHelp();
}

// --- The term run ------------------------------------------------------------------------------

TEST_F(AutoInvoiceScreen, TermRunWithoutATermIsRefused) {
    frm_Auto_Invoice* s = openScreen();
    s->txt_Status->setText(QStringLiteral("earlier"));
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Insert_Term->click();
    EXPECT_EQ(lastBox(), "There must be one specified term. \r\nPlease choose one by pressing "
                         "'Criteria'.");
    EXPECT_EQ(boxes.boxes().last().style, 0);
    EXPECT_EQ(s->txt_Status->text(), "");
    EXPECT_EQ(s->txt_Filename->text(), "");
}

TEST_F(AutoInvoiceScreen, AutumnTermRunHandChecked) {
    removeTermInvoices();
    const QStringList others = dumpInvoicing();
    chooseTerms({school.autumn});
    frm_Auto_Invoice* s = openScreen();
    s->cmd_Insert_Term->click();
    // Every chosen course with pupils has a cost in autumn: no question.
    // (The spring term, not chosen, has no Jazz cost: it is not asked about.)
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(s->txt_Status->text(), TermDone);
    EXPECT_EQ(s->txt_Filename->text(), defaultScript("InTerms.sql"));

    // Only the chosen term's costs were worked out.
    EXPECT_EQ(rows(QStringLiteral("SELECT C.Course_Title, T.Tmp_Cost FROM Tmp_CourseCosts T "
                                  "INNER JOIN Courses C ON T.Tmp_Course_id = C.Course_id WHERE "
                                  "T.Tmp_Term_id = %1 ORDER BY C.Course_Title")
                       .arg(school.autumn)),
              (Rows{{"Ballet 1", "80"}, {"Jazz", "40"}, {"Tap 1", "135"}}));
    EXPECT_EQ(rowsOf("Tmp_CourseCosts"), 3);

    // One invoice per family with a pupil on a taught course; Dyer's only
    // pupil is on the suppressed course and gets none.
    EXPECT_EQ(invoices(QStringLiteral("I.Invoice_Term_Id IS NOT NULL")),
              (Rows{{"Adams", "Autumn 2024", "Invoice for Autumn 2024", "0", "4", "335"},
                    {"Brown", "Autumn 2024", "Invoice for Autumn 2024", "0", "2", "215"},
                    {"Clark", "Autumn 2024", "Invoice for Autumn 2024", "0", "1", "40"}}));
    // Two pupils of one family on one invoice; Tap at the default rate for
    // 9 lessons (the holiday); Jazz at its fixed cost.
    EXPECT_EQ(lines(QStringLiteral("I.Invoice_Term_Id IS NOT NULL")),
              (Rows{{"Adams", "Alice", "Ballet 1", "~", "3", "Alice's Ballet 1", "80"},
                    {"Adams", "Alice", "Tap 1", "~", "3", "Alice's Tap 1", "135"},
                    {"Adams", "Arthur", "Ballet 1", "~", "3", "Arthur's Ballet 1", "80"},
                    {"Adams", "Arthur", "Jazz", "~", "3", "Arthur's Jazz", "40"},
                    {"Brown", "Bella", "Tap 1", "~", "3", "Bella's Tap 1", "135"},
                    {"Brown", "Bob", "Ballet 1", "~", "3", "Bob's Ballet 1", "80"},
                    {"Clark", "Cara", "Jazz", "~", "3", "Cara's Jazz", "40"}}));
    // Dated at the run, neither activity date nor notes.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Invoices WHERE Invoice_Term_Id IS NOT "
                                   "NULL AND Invoice_Activity_Date IS NULL AND Invoice_Notes IS "
                                   "NULL AND Abs(DateDiff('n', Invoice_Date, Now())) < 5")),
              3);
    // The other invoices are untouched.
    QStringList after = dumpInvoicing();
    for (const QString& row : others)
        EXPECT_TRUE(after.removeOne(row)) << row.toStdString();
    EXPECT_EQ(after.size(), 3 + 7);
}

TEST_F(AutoInvoiceScreen, SpringTermRunAsksAboutACourseWithoutACost) {
    removeTermInvoices();
    chooseTerms({school.spring});
    frm_Auto_Invoice* s = openScreen();
    const QString question = QStringLiteral("There are no costs set up for Jazz, \r\nDo you want "
                                            "to cancel the invoice run?");
    // Yes cancels the run before the term script.
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Insert_Term->click();
    EXPECT_EQ(boxes.boxTexts(), QStringList{question});
    EXPECT_EQ(boxes.boxes().last().style, 36);
    EXPECT_EQ(s->txt_Status->text(), "Insert Invoices abandoned");
    EXPECT_EQ(s->txt_Filename->text(), defaultScript("CrsCosts.sql"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Invoices WHERE Invoice_Term_Id IS NOT "
                                   "NULL")),
              0);

    // No goes on without Jazz, which has no lessons in spring: Clark, whose
    // only pupil is on Jazz, gets nothing.
    boxes.clear();
    boxes.queueAnswer(ui::AnswerNo);
    s->cmd_Insert_Term->click();
    EXPECT_EQ(boxes.boxTexts(), QStringList{question});
    EXPECT_EQ(s->txt_Status->text(), TermDone);
    EXPECT_EQ(invoices(QStringLiteral("I.Invoice_Term_Id IS NOT NULL")),
              (Rows{{"Adams", "Spring 2025", "Invoice for Spring 2025", "0", "3", "294"},
                    {"Brown", "Spring 2025", "Invoice for Spring 2025", "0", "2", "222"}}));
    // Ballet has 9 Mondays in spring (the 17 Feb holiday), Tap 10 Wednesdays.
    EXPECT_EQ(lines(QStringLiteral("I.Invoice_Term_Id IS NOT NULL")),
              (Rows{{"Adams", "Alice", "Ballet 1", "~", "3", "Alice's Ballet 1", "72"},
                    {"Adams", "Alice", "Tap 1", "~", "3", "Alice's Tap 1", "150"},
                    {"Adams", "Arthur", "Ballet 1", "~", "3", "Arthur's Ballet 1", "72"},
                    {"Brown", "Bella", "Tap 1", "~", "3", "Bella's Tap 1", "150"},
                    {"Brown", "Bob", "Ballet 1", "~", "3", "Bob's Ballet 1", "72"}}));
}

// Every question of the screen closed without the user's choice (Escape, its
// close box, an ending signal) gives the answer that changes nothing: no
// invoice is made and none is deleted. The term run's question about a course
// without a cost changes nothing at Yes ("cancel the invoice run"); the
// others at No. Each of them deletes or runs something, so Enter gives that
// answer too.
TEST_F(AutoInvoiceScreen, EveryQuestionClosedWithoutAChoiceChangesNothing) {
    frm_Auto_Invoice* s = openScreen();
    const struct {
        const char* question; // its opening
        std::function<void()> choose;
        QPushButton* frm_Auto_Invoice::*button;
        int safe;
    } questions[] = {
        {"There are no costs set up for Jazz",
         [this] {
             removeTermInvoices();
             chooseTerms({school.spring});
         },
         &frm_Auto_Invoice::cmd_Insert_Term, ui::AnswerYes},
        {"There are already 1 invoices for these dates.",
         [this] {
             chooseDates({school.examDay, school.showDay});
         },
         &frm_Auto_Invoice::cmd_Insert_Activities, ui::AnswerNo},
        {"Do you REALLY want to delete EVERY invoice", [] {}, &frm_Auto_Invoice::cmd_Del_All,
         ui::AnswerNo},
        {"Do you want to delete all the paid", [] {}, &frm_Auto_Invoice::cmd_Del_Paid_All,
         ui::AnswerNo},
        {"Do you want to delete invoices for the given activity",
         [this] { chooseDates({school.examDay}); }, &frm_Auto_Invoice::cmd_Del_Sel_Activities,
         ui::AnswerNo},
        {"Do you want to delete invoices for the given term",
         [this] { chooseTerms({school.autumn}); }, &frm_Auto_Invoice::cmd_Del_Sel_Terms,
         ui::AnswerNo},
    };
    for (const auto& q : questions) {
        SCOPED_TRACE(q.question);
        Glob_Init_Globals();
        q.choose();
        reactivate(s);
        const QStringList before = dumpInvoicing();
        boxes.clear();
        boxes.queueAnswer(ui::ClosedWithoutChoice);
        (s->*q.button)->click();
        flushEvents();
        ASSERT_EQ(boxes.boxes().size(), 1) << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QLatin1String(q.question)))
            << boxes.boxes()[0].text.toStdString();
        EXPECT_EQ(boxes.boxes()[0].answer, q.safe);
        EXPECT_EQ(ui::defaultAnswer(boxes.boxes()[0].style), q.safe);
        EXPECT_EQ(dumpInvoicing(), before);
        EXPECT_NE(s->txt_Status->text(), TermDone);
        EXPECT_NE(s->txt_Status->text(), ActivitiesDone);
    }
}

// The program asked to end just after a run's question was answered to go
// on (the signal heard the moment the box closed): the run starts no script
// after its question, so no invoice is made and the next script is not even
// opened.
TEST_F(AutoInvoiceScreen, AskedToEndJustAfterARunsQuestionStartsNoFurtherScript) {
    frm_Auto_Invoice* s = openScreen();
    const struct {
        const char* question; // its opening
        std::function<void()> choose;
        QPushButton* frm_Auto_Invoice::*button;
        int goOn;
        QString shownScript; // the script named last on the screen
    } runs[] = {
        {"There are no costs set up for Jazz",
         [this] {
             removeTermInvoices();
             chooseTerms({school.spring});
         },
         &frm_Auto_Invoice::cmd_Insert_Term, ui::AnswerNo, defaultScript("CrsCosts.sql")},
        {"There are already 1 invoices for these dates.",
         [this] {
             chooseDates({school.examDay, school.showDay});
         },
         &frm_Auto_Invoice::cmd_Insert_Activities, ui::AnswerYes, QString()},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.question);
        Glob_Init_Globals();
        r.choose();
        reactivate(s);
        s->txt_Filename->clear();
        const QStringList before = dumpInvoicing();
        boxes.clear();
        boxes.queueAnswer(r.goOn, [] { ui::endProgram(); });
        (s->*r.button)->click();
        ui::testing::resetEnding();
        flushEvents();
        ASSERT_EQ(boxes.boxes().size(), 1) << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QLatin1String(r.question)));
        EXPECT_EQ(dumpInvoicing(), before);
        EXPECT_EQ(s->txt_Filename->text(), r.shownScript);
        EXPECT_NE(s->txt_Status->text(), TermDone);
        EXPECT_NE(s->txt_Status->text(), ActivitiesDone);
    }
}

TEST_F(AutoInvoiceScreen, TheCostCheckAsksOnlyAboutTheChosenCoursesTermsAndPupils) {
    removeTermInvoices();
    chooseTerms({school.spring});
    // Jazz has no spring cost, but is not chosen.
    chooseCourses({school.ballet, school.tap});
    frm_Auto_Invoice* s = openScreen();
    s->cmd_Insert_Term->click();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(s->txt_Status->text(), TermDone);
    EXPECT_EQ(invoices(QStringLiteral("I.Invoice_Term_Id IS NOT NULL")),
              (Rows{{"Adams", "Spring 2025", "Invoice for Spring 2025", "0", "3", "294"},
                    {"Brown", "Spring 2025", "Invoice for Spring 2025", "0", "2", "222"}}));

    // Jazz chosen, but none of its pupils: nothing to ask either.
    removeTermInvoices();
    Glob_Sel_Courses.reset();
    choosePupils({school.bella});
    reactivate(s);
    s->cmd_Insert_Term->click();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
    // Only the chosen pupil's lines: Bob, of the same family, was not chosen.
    EXPECT_EQ(lines(QStringLiteral("I.Invoice_Term_Id IS NOT NULL")),
              (Rows{{"Brown", "Bella", "Tap 1", "~", "3", "Bella's Tap 1", "150"}}));

    // Without the default rate Tap has no cost in either term; with both
    // terms chosen it is named once.
    removeTermInvoices();
    execute(QStringLiteral("UPDATE Standard_Values SET Deflt_Course_Hourly_Rate = 0"));
    chooseTerms({school.autumn, school.spring});
    Glob_Sel_Pupils.reset();
    reactivate(s);
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Insert_Term->click();
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("There are no costs set up for Jazz, Tap 1, \r\nDo you "
                                         "want to cancel the invoice run?")});
    EXPECT_EQ(s->txt_Status->text(), "Insert Invoices abandoned");
}

TEST_F(AutoInvoiceScreen, ARepeatedTermRunWarnsAndMakesNoSecondInvoice) {
    removeTermInvoices();
    chooseTerms({school.autumn});
    frm_Auto_Invoice* s = openScreen();
    s->cmd_Insert_Term->click();
    ASSERT_EQ(s->txt_Status->text(), TermDone);
    const QStringList before = dump();

    // Whoever the pupils are, a family with an invoice for the term stops
    // the run before any script runs.
    s->txt_Filename->clear();
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Insert_Term->click();
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("There are already 3 invoices for this term. \r\nPlease "
                                         "choose another term using Criteria.")});
    EXPECT_EQ(s->txt_Status->text(), "Insert Invoices abandoned");
    EXPECT_EQ(s->txt_Filename->text(), "");
    EXPECT_EQ(dump(), before);

    // The term script run again by hand stops on the invoices already there
    // and undoes everything it did.
    boxes.clear();
    s->mnu_Script->trigger();
    s->txt_Filename->setText(defaultScript("InTerms.sql"));
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Do->click();
    EXPECT_EQ(boxes.boxTexts(), QStringList{Duplicate});
    EXPECT_EQ(s->txt_Status->text(), Abandoned);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
}

TEST_F(AutoInvoiceScreen, AFamilyWithAHandMadeTermInvoiceIsNotInvoicedTwice) {
    // The fixture's own autumn invoices ("Autumn fees") are there: the run
    // refuses although the pupil list is not empty.
    chooseTerms({school.autumn});
    frm_Auto_Invoice* s = openScreen();
    ASSERT_EQ(pupilList(s), QStringList{"All Pupils selected"});
    const QStringList before = dump();
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Insert_Term->click();
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("There are already 3 invoices for this term. \r\nPlease "
                                         "choose another term using Criteria.")});
    EXPECT_EQ(dump(), before);

    // Pupils of families without an invoice for the term may be invoiced:
    // in spring only Adams has one, so Bella (Brown) can be.
    boxes.clear();
    chooseTerms({school.spring});
    choosePupils({school.bella});
    reactivate(s);
    s->cmd_Insert_Term->click();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(s->txt_Status->text(), TermDone);
    EXPECT_EQ(invoices(QStringLiteral("I.Invoice_Term_Id = %1").arg(school.spring)),
              (Rows{{"Adams", "Spring 2025", "Spring fees", "1", "2", "72.3"},
                    {"Brown", "Spring 2025", "Invoice for Spring 2025", "0", "1", "150"}}));
}

TEST_F(AutoInvoiceScreen, ASingleTermInvoiceInTheWayStopsTheRun) {
    // In spring only Adams has an invoice: either of its pupils alone, or
    // both, meets that one invoice and nothing else.
    chooseTerms({school.spring});
    frm_Auto_Invoice* s = openScreen();
    const QStringList before = dump();
    const std::vector<std::vector<int>> chosen = {
        {school.alice}, {school.arthur}, {school.alice, school.arthur, school.bella}};
    for (const std::vector<int>& pupils : chosen) {
        SCOPED_TRACE(pupils.size());
        boxes.clear();
        Glob_Sel_Pupils.reset();
        for (int p : pupils)
            Glob_Sel_Pupils.append(p);
        reactivate(s);
        boxes.queueAnswer(ui::AnswerOk);
        s->cmd_Insert_Term->click();
        EXPECT_EQ(boxes.boxTexts(),
                  QStringList{QStringLiteral("There are already 1 invoices for this term. \r\n"
                                             "Please choose another term using Criteria.")});
        EXPECT_EQ(s->txt_Status->text(), "Insert Invoices abandoned");
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(AutoInvoiceScreen, ATermScriptFailingHalfWayLeavesTheDatabaseAsItWas) {
    removeTermInvoices();
    // The default term script with a statement that fails after it.
    QFile shipped(defaultScript("InTerms.sql"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QStringList script = QString::fromUtf8(shipped.readAll()).split(QStringLiteral("\r\n"));
    script.insert(script.size() - 2, QStringLiteral("UPDATE No_Such_Table SET X = 1;"));
    Glob_Settings.CrTermInv_File = writeScript(QStringLiteral("BadTerms.sql"), script);
    chooseTerms({school.autumn});
    frm_Auto_Invoice* s = openScreen();
    QStringList before = dump();

    // The runner reports the failure and asks whether to undo the run.
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerYes});
    s->cmd_Insert_Term->click();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(
        QStringLiteral("Error occurred while executing command while Reading command")))
        << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(boxes.boxes()[1].text, "Do you wish to cancel the updates and revert to the "
                                     "pre-run database? ");
    EXPECT_EQ(s->txt_Status->text(), Abandoned);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
    // Nothing of the term script stays; only the work table of the costs,
    // committed by the cost script, holds this run's costs.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(rowsOf("Tmp_CourseCosts"), 3);
}

TEST_F(AutoInvoiceScreen, AMissingScriptEndsTheRunWithTheRunnersReport) {
    removeTermInvoices();
    Glob_Settings.CrCosts_File = tempPath(QStringLiteral("none/CrsCosts.sql"));
    chooseTerms({school.autumn});
    frm_Auto_Invoice* s = openScreen();
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Insert_Term->click();
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(
        lastBox().startsWith(QStringLiteral("Cannot open file ") + Glob_Settings.CrCosts_File));
    EXPECT_EQ(s->txt_Status->text(), "");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Invoices WHERE Invoice_Term_Id IS NOT "
                                   "NULL")),
              0);
}

// A term run whose term script cannot be saved because the disk is full:
// nothing of it is stored, the report says the saving failed and why, and
// the status says the run failed, not that the invoices were raised.
TEST_F(AutoInvoiceScreen, ATermRunWhoseCommitFailsOnAFullDiskSaysItFailed) {
    removeTermInvoices();
    // The term script as it ships, with a question at its end.
    QFile shipped(defaultScript("InTerms.sql"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QStringList script = QString::fromUtf8(shipped.readAll()).split(QStringLiteral("\r\n"));
    script << QStringLiteral("question Save the invoices");
    Glob_Settings.CrTermInv_File = writeScript(QStringLiteral("InTerms.sql"), script);
    chooseTerms({school.autumn});
    DB_Close_All();
    enginetest::FaultVfs disk;
    ASSERT_TRUE(DB_Open_File(path));
    DB_Database_Name = path;
    frm_Auto_Invoice* s = openScreen();
    // What a run writes, measured by runs stopped at the term script's
    // question (the second one, so that nothing the engine does only once is
    // counted): undoing the term script writes its pages back as saving them
    // would. The disk is then left one byte short, so that the last write,
    // the term script's commit, fails.
    long long runWrites = 0;
    for (int run = 0; run < 2; ++run) {
        const long long start = disk.written();
        boxes.queueAnswer(ui::AnswerNo);
        s->cmd_Insert_Term->click();
        runWrites = disk.written() - start;
    }
    boxes.clear();
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    disk.setBudget(runWrites - 1);
    s->cmd_Insert_Term->click();
    EXPECT_TRUE(disk.failedOnce());
    disk.unlimited();
    ASSERT_EQ(boxes.boxTexts().size(), 2);
    EXPECT_TRUE(boxes.boxTexts()[1].startsWith(
        QStringLiteral("The changes of the script file could not be saved in the database, so "
                       "none of them is stored.\r\nThe disk that holds the database may be "
                       "full.\r\n3035 : ")))
        << boxes.boxTexts()[1].toStdString();
    EXPECT_EQ(s->txt_Status->text(), Abandoned);
    EXPECT_EQ(DB_Workspace->transactionLevel(), 0);
    // Read back from the file itself, opened afresh once there is room.
    DB_Close_All();
    ASSERT_TRUE(DB_Open_File(path));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Invoices WHERE Invoice_Term_Id IS NOT "
                                   "NULL")),
              0);
}

// A double click as the desktop gives it: a click, then a press that the
// toolkit reports as a double click, then its release.
void doubleClick(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseDClick(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
}

TEST_F(AutoInvoiceScreen, ADoubleClickRunsEachStepOnceAndTellsItsOutcome) {
    frm_Auto_Invoice* s = openScreen();
    s->mnu_Script->trigger();
    // In this order each step has something to do, and a second run of it
    // would ask again or be refused.
    struct Case {
        const char* name;
        std::function<void()> choose;
        QPushButton* frm_Auto_Invoice::*button;
        QList<int> answers; // one run's questions
        QString status;
        long long invoices; // after the run
    };
    const Case cases[] = {
        {"delete a term's invoices",
         [this] {
             chooseTerms({school.autumn});
             choosePupils({school.bella});
         },
         &frm_Auto_Invoice::cmd_Del_Sel_Terms,
         {ui::AnswerYes},
         QStringLiteral("Deletion of (1) selected invoices successful"),
         7},
        {"delete an activity date's invoices",
         [this] { chooseDates({school.showDay}); },
         &frm_Auto_Invoice::cmd_Del_Sel_Activities,
         {ui::AnswerYes},
         QStringLiteral("Nothing Deleted"),
         7},
        {"activity run",
         [this] { chooseDates({school.showDay}); },
         &frm_Auto_Invoice::cmd_Insert_Activities,
         {},
         ActivitiesDone,
         9}, // Adams and Brown
        {"a chosen script",
         [this, s] {
             // Not one that passes over what it made before: run twice, it
             // makes two invoices.
             const QString script = tempPath(QStringLiteral("hand.sql"));
             QFile file(script);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("INSERT INTO Invoices (Invoice_Family_id, Invoice_Date, Invoice_Reason) "
                        "VALUES (1004, NOW, \"Made by hand\");\r\ndisplay Hand run\r\n");
             file.close();
             s->txt_Filename->setText(script);
         },
         &frm_Auto_Invoice::cmd_Do,
         {},
         QStringLiteral("Hand run Script successfully applied"),
         10},
        {"delete the paid",
         [] {},
         &frm_Auto_Invoice::cmd_Del_Paid_All,
         {ui::AnswerYes},
         QStringLiteral("Deletion of Paid Invoices (3) successful"),
         7}, // Adams's paid autumn fees, Clark's two that balance,
        {"delete all",
         [] {},
         &frm_Auto_Invoice::cmd_Del_All,
         {ui::AnswerYes},
         QStringLiteral("All (7) Invoices and Receipts successfully Deleted"),
         0},
        {"term run",
         [this] { chooseTerms({school.autumn}); },
         &frm_Auto_Invoice::cmd_Insert_Term,
         {},
         TermDone,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Glob_Init_Globals();
        c.choose();
        reactivate(s);
        boxes.clear();
        for (int answer : c.answers)
            boxes.queueAnswer(answer);
        QPushButton* button = s->*c.button;
        doubleClick(button);
        flushEvents();
        // One run: its own questions, and its own outcome in the status.
        EXPECT_EQ(boxes.boxTexts().size(), c.answers.size())
            << boxes.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(s->txt_Status->text(), c.status);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Invoices")), c.invoices);
    }
    // A click of its own after the run has ended is a run again.
    boxes.clear();
    boxes.queueAnswer(ui::AnswerOk);
    QTest::mouseClick(s->cmd_Insert_Term, Qt::LeftButton);
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("There are already 3 invoices for this term. \r\nPlease "
                                         "choose another term using Criteria.")});
    EXPECT_EQ(s->txt_Status->text(), "Insert Invoices abandoned");
}

// --- The activity run -------------------------------------------------------------------------

TEST_F(AutoInvoiceScreen, ActivityRunHandChecked) {
    chooseDates({school.examDay, school.showDay});
    frm_Auto_Invoice* s = openScreen();
    const QStringList others = dumpInvoicing();
    // Brown's "Exam fees" of 16 Nov is there already.
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Insert_Activities->click();
    EXPECT_EQ(boxes.boxTexts(),
              QStringList{QStringLiteral("There are already 1 invoices for these dates. \r\nThey "
                                         "MAY be for the same activities.\r\nDo you wish to "
                                         "continue?")});
    // Going on runs the script: No is the default button.
    EXPECT_EQ(boxes.boxes().last().style, 4 | ui::MbDefaultButton2);
    EXPECT_EQ(s->txt_Status->text(), ActivitiesDone);
    EXPECT_EQ(s->txt_Filename->text(), defaultScript("InActDts.sql"));

    const QString run = QStringLiteral("I.Invoice_Generated = 0");
    EXPECT_EQ(invoices(run),
              (Rows{{"Adams", "2024-11-16", "Invoice for Autumn Exams", "0", "4", "60"},
                    {"Adams", "2025-06-21", "Invoice for Summer Show Day", "0", "3", "30"},
                    {"Brown", "2024-11-16", "Invoice for Autumn Exams", "0", "2", "28"},
                    {"Brown", "2025-06-21", "Invoice for Summer Show Day", "0", "2", "15"},
                    {"Dyer", "2024-11-16", "Invoice for Autumn Exams", "0", "2", "15"}}));
    // Fees at the price, or at the default activity rate for Tap Grade 2,
    // which has none; expenses where the activity has them; the show cost
    // per pupil for each of the family's pupils in a show that day.
    EXPECT_EQ(
        lines(run),
        (Rows{
            {"Adams", "Alice", "~", "Ballet Grade 1", "1", "Alice's Ballet Grade 1", "25"},
            {"Adams", "Alice", "~", "Ballet Grade 1", "2", "Alice's Ballet Grade 1 Expenses", "3"},
            {"Adams", "Alice", "~", "Ballet Primary", "1", "Alice's Ballet Primary", "20"},
            {"Adams", "Alice", "~", "Summer Show", "1", "Alice's Summer Show", "10"},
            {"Adams", "Arthur", "~", "Summer Show", "1", "Arthur's Summer Show", "10"},
            {"Adams", "Arthur", "~", "Tap Grade 2", "1", "Arthur's Tap Grade 2", "12"},
            {"Adams", "~", "~", "~", "6", "Cost per Pupil Expenses", "10"},
            {"Brown", "Bella", "~", "Summer Show", "1", "Bella's Summer Show", "10"},
            {"Brown", "Bob", "~", "Ballet Grade 1", "1", "Bob's Ballet Grade 1", "25"},
            {"Brown", "Bob", "~", "Ballet Grade 1", "2", "Bob's Ballet Grade 1 Expenses", "3"},
            {"Brown", "~", "~", "~", "6", "Cost per Pupil Expenses", "5"},
            {"Dyer", "~", "~", "~", "6", "Cost per Pupil Expenses", "5"},
            {"Dyer", "Dan", "~", "Summer Show", "1", "Dan's Summer Show", "10"}}));
    // Brown's own invoice of the exam day keeps its one line.
    QStringList after = dumpInvoicing();
    for (const QString& row : others)
        EXPECT_TRUE(after.removeOne(row)) << row.toStdString();
    EXPECT_EQ(after.size(), 5 + 13);

    // The same dates again: the question counts the new invoices; going on,
    // the script makes no second invoice for a family and date it has
    // invoiced already.
    boxes.clear();
    const QStringList before = dump();
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Insert_Activities->click();
    EXPECT_EQ(boxes.boxTexts(),
              QStringList({QStringLiteral("There are already 6 invoices for these dates. \r\nThey "
                                          "MAY be for the same activities.\r\nDo you wish to "
                                          "continue?")}));
    EXPECT_EQ(s->txt_Status->text(), ActivitiesDone);
    EXPECT_EQ(dump(), before);

    // A pupil entered since is invoiced when the family has no invoice for
    // the date yet: Bella for the exam day.
    boxes.clear();
    execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, "
                           "Results_Date) VALUES (%1, %2, #11/16/2024#)")
                .arg(school.bella)
                .arg(school.balletPrimary));
    execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, "
                           "Results_Date) VALUES (%1, %2, #11/16/2024#)")
                .arg(school.cara)
                .arg(school.balletPrimary));
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Insert_Activities->click();
    EXPECT_EQ(s->txt_Status->text(), ActivitiesDone);
    EXPECT_EQ(invoices(QStringLiteral("F.Family_Name = 'Clark' AND I.Invoice_Generated = 0")),
              (Rows{{"Clark", "2024-11-16", "Invoice for Autumn Exams", "0", "1", "20"}}));
    // Brown has the run's invoice for the day already: Bella's entry waits
    // for a hand-made line.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Invoice_Lines WHERE Description = "
                                   "'Bella''s Ballet Primary'")),
              0);
    execute(QStringLiteral("DELETE FROM Invoice_Lines WHERE Inv_Line_Inv_id IN (SELECT "
                           "Invoice_id FROM Invoices WHERE Invoice_Family_Id = %1 AND "
                           "Invoice_Generated = 0)")
                .arg(school.clark));
    execute(QStringLiteral("DELETE FROM Invoices WHERE Invoice_Family_Id = %1 AND "
                           "Invoice_Generated = 0")
                .arg(school.clark));
    execute(QStringLiteral("DELETE FROM Exam_Results WHERE Results_Exam_id = %1 AND "
                           "Results_Pupil_id IN (%2, %3)")
                .arg(school.balletPrimary)
                .arg(school.bella)
                .arg(school.cara));
    EXPECT_EQ(dump(), before);

    // No ends the run before the script.
    boxes.clear();
    s->txt_Filename->clear();
    boxes.queueAnswer(ui::AnswerNo);
    s->cmd_Insert_Activities->click();
    EXPECT_EQ(s->txt_Filename->text(), "");
    EXPECT_EQ(s->txt_Status->text(), "");
    EXPECT_EQ(dump(), before);
}

TEST_F(AutoInvoiceScreen, ActivityRunForChosenActivitiesAndPupils) {
    // Only Summer Show, only Alice: one line on the Adams invoice of 21 Jun,
    // and the show cost for both of the family's pupils in the show.
    chooseDates({school.showDay});
    Glob_Sel_Exams.append(school.summerShow);
    choosePupils({school.alice});
    frm_Auto_Invoice* s = openScreen();
    s->cmd_Insert_Activities->click();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(s->txt_Status->text(), ActivitiesDone);
    EXPECT_EQ(invoices(QStringLiteral("I.Invoice_Generated = 0")),
              (Rows{{"Adams", "2025-06-21", "Invoice for Summer Show Day", "0", "2", "20"}}));
    EXPECT_EQ(lines(QStringLiteral("I.Invoice_Generated = 0")),
              (Rows{{"Adams", "Alice", "~", "Summer Show", "1", "Alice's Summer Show", "10"},
                    {"Adams", "~", "~", "~", "6", "Cost per Pupil Expenses", "10"}}));
}

TEST_F(AutoInvoiceScreen, ActivityRunWithoutADateIsRefused) {
    Glob_Sel_Exams.append(school.summerShow);
    frm_Auto_Invoice* s = openScreen();
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Insert_Activities->click();
    EXPECT_EQ(lastBox(), "There must be one specified activity date. \r\nPlease choose one by "
                         "pressing 'Criteria'.");
    EXPECT_EQ(s->txt_Filename->text(), "");
}

// --- Scripts chosen by the user -----------------------------------------------------------------

TEST_F(AutoInvoiceScreen, RunScriptRunsTheFileNamed) {
    frm_Auto_Invoice* s = openScreen();
    s->mnu_Script->trigger();
    boxes.queueAnswer(ui::AnswerOk);
    s->txt_Filename->setText(QStringLiteral("   "));
    s->cmd_Do->click();
    EXPECT_EQ(lastBox(), "Please choose a script file");

    boxes.clear();
    const QString script = writeScript(
        QStringLiteral("notes.sql"),
        {QStringLiteral("comment A script of the school's own."),
         QStringLiteral("UPDATE Invoices SET Invoice_Notes = 'Checked' WHERE Invoice_id = %1;")
             .arg(school.invDyerLone),
         QStringLiteral("display Notes written")});
    s->txt_Filename->setText(script);
    s->cmd_Do->click();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(s->txt_Status->text(), "Notes written Script successfully applied");
    EXPECT_EQ(value(QStringLiteral("SELECT Invoice_Notes FROM Invoices WHERE Invoice_id = %1")
                        .arg(school.invDyerLone))
                  .toString(),
              "Checked");
}

TEST_F(AutoInvoiceScreen, AChosenScriptFailingHalfWayLeavesTheDatabaseAsItWas) {
    frm_Auto_Invoice* s = openScreen();
    const QStringList before = dump();
    const QString script = writeScript(
        QStringLiteral("half.sql"),
        {QStringLiteral("DELETE FROM Receipts;"), QStringLiteral("display Receipts gone"),
         QStringLiteral("UPDATE Invoices SET Invoice_Notes = 'x';"),
         QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Amount) VALUES (999999, 1);"),
         QStringLiteral("display Not reached")});
    s->txt_Filename->setText(script);
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerYes});
    s->cmd_Do->click();
    EXPECT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(s->txt_Status->text(), Abandoned);
    EXPECT_EQ(dump(), before);
}

TEST_F(AutoInvoiceScreen, ViewFilesChoosesAScriptOrEmptiesTheName) {
    frm_Auto_Invoice* s = openScreen();
    s->mnu_Script->trigger();
    boxes.queueDialog(frame::testing::answerFileChooserPath(defaultScript("InActDts.sql")));
    s->cmd_Script_Select->click();
    flushEvents();
    EXPECT_EQ(QDir::cleanPath(s->txt_Filename->text()), defaultScript("InActDts.sql"));
    EXPECT_EQ(Glob_File_Select.Start_Dir, QStringLiteral(BREVALTO_DEFAULT_SCRIPTS));
    EXPECT_TRUE(Glob_File_Select.Want_File);
    EXPECT_TRUE(Glob_File_Select.Existing_File);
    EXPECT_EQ(Glob_File_Select.Filters[0].Pattern, "*.sql");
    EXPECT_EQ(Glob_File_Select.Filters[1].Pattern, "*.*");
    EXPECT_EQ(Glob_File_Select.Default_Ext, "");

    boxes.queueDialog(frame::testing::answerFileChooserCancel());
    s->cmd_Script_Select->click();
    flushEvents();
    EXPECT_EQ(s->txt_Filename->text(), "");
}

// --- Bulk deletions
// --------------------------------------------------------------------------------

TEST_F(AutoInvoiceScreen, DeleteAllAsksAndDeletesEveryInvoiceAndReceipt) {
    frm_Auto_Invoice* s = openScreen();
    const QStringList before = dump();
    boxes.queueAnswer(ui::AnswerNo);
    s->cmd_Del_All->click();
    EXPECT_EQ(lastBox(), "Do you REALLY want to delete EVERY invoice and receipt in the database?");
    // Enter does not delete them all: No is the default button.
    EXPECT_EQ(boxes.boxes().last().style, 36 | ui::MbDefaultButton2);
    EXPECT_EQ(s->txt_Status->text(), "Deletion Cancelled");
    EXPECT_EQ(dump(), before);

    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Del_All->click();
    EXPECT_EQ(s->txt_Status->text(), "All (8) Invoices and Receipts successfully Deleted");
    EXPECT_EQ(rowsOf("Invoices") + rowsOf("Invoice_Lines") + rowsOf("Receipts"), 0);
    // Nothing else.
    QStringList expected = before;
    expected.removeIf([](const QString& row) {
        return row.startsWith("Invoices |") || row.startsWith("Invoice_Lines |") ||
               row.startsWith("Receipts |");
    });
    EXPECT_EQ(dump(), expected);

    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Del_All->click();
    EXPECT_EQ(s->txt_Status->text(), "Nothing Deleted");
}

TEST_F(AutoInvoiceScreen, DeletePaidTakesPaidInvoicesAndSettledFamilies) {
    frm_Auto_Invoice* s = openScreen();
    boxes.queueAnswer(ui::AnswerNo);
    s->cmd_Del_Paid_All->click();
    EXPECT_EQ(lastBox(), "Do you want to delete all the paid invoices and receipts?");
    EXPECT_EQ(s->txt_Status->text(), "Deletion Cancelled");

    // Adams' autumn invoice is paid to the penny; Clark's two invoices
    // balance together (40 owed and 50 paid, 10 owed and nothing paid).
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Del_Paid_All->click();
    EXPECT_EQ(s->txt_Status->text(), "Deletion of Paid Invoices (3) successful");
    EXPECT_EQ(rows(QStringLiteral("SELECT Invoice_id FROM Invoices ORDER BY Invoice_id")),
              (Rows{{QString::number(school.invAdamsSpring)},
                    {QString::number(school.invBrownAutumn)},
                    {QString::number(school.invBrownExam)},
                    {QString::number(school.invDyerLone)},
                    {QString::number(school.invAdamsDeposit)}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT Receipt_Invoice_id, Receipt_Amount FROM Receipts ORDER "
                                  "BY Receipt_Invoice_id")),
              (Rows{{QString::number(school.invAdamsSpring), "72.31"},
                    {QString::number(school.invBrownExam), "35"},
                    {QString::number(school.invAdamsDeposit), "5"}}));
    EXPECT_EQ(rowsOf("Invoice_Lines"), 2 + 2 + 1);

    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Del_Paid_All->click();
    EXPECT_EQ(s->txt_Status->text(), "Nothing Deleted");
}

TEST_F(AutoInvoiceScreen, DeleteSelectedTermInvoices) {
    frm_Auto_Invoice* s = openScreen();
    // No term chosen.
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Del_Sel_Terms->click();
    EXPECT_EQ(lastBox(), "There must be one specified term. \r\nPlease choose one by pressing "
                         "'Criteria'.");

    // Every family's autumn invoices: two of them have receipts.
    boxes.clear();
    chooseTerms({school.autumn});
    reactivate(s);
    const QStringList before = dump();
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    s->cmd_Del_Sel_Terms->click();
    EXPECT_EQ(boxes.boxTexts(),
              QStringList({QStringLiteral("Do you want to delete invoices for the given term "
                                          "dates and families?"),
                           QStringLiteral("Cannot delete the Invoices because there are 3 "
                                          "receipts for them")}));
    EXPECT_EQ(s->txt_Status->text(), "Error during Deletion of selected invoices");
    EXPECT_EQ(dump(), before);

    // Bella's family, Tap chosen: Brown's autumn invoice goes whole, its Ballet
    // line (Bob's) with it; nothing else.
    boxes.clear();
    choosePupils({school.bella});
    chooseCourses({school.tap});
    reactivate(s);
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Del_Sel_Terms->click();
    EXPECT_EQ(s->txt_Status->text(), "Deletion of (1) selected invoices successful");
    QStringList expected = before;
    expected.removeIf([&](const QString& row) {
        const QString id = QString::number(school.invBrownAutumn);
        return row.startsWith(QStringLiteral("Invoices | %1 |").arg(id)) ||
               (row.startsWith("Invoice_Lines |") &&
                row.section(QStringLiteral(" | "), 2, 2) == id);
    });
    EXPECT_EQ(before.size() - expected.size(), 3);
    EXPECT_EQ(dump(), expected);

    // Spring and Bella again: Brown has no spring invoice.
    chooseTerms({school.spring});
    reactivate(s);
    boxes.queueAnswer(ui::AnswerNo);
    s->cmd_Del_Sel_Terms->click();
    EXPECT_EQ(s->txt_Status->text(), "Deletion Cancelled");
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Del_Sel_Terms->click();
    EXPECT_EQ(s->txt_Status->text(), "Nothing Deleted");
}

TEST_F(AutoInvoiceScreen, DeleteSelectedActivityDateInvoices) {
    frm_Auto_Invoice* s = openScreen();
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Del_Sel_Activities->click();
    EXPECT_EQ(lastBox(), "There must be one specified activity date. \r\nPlease choose one by "
                         "pressing 'Criteria'.");

    // The show day invoiced by a run, then taken away again.
    boxes.clear();
    chooseDates({school.showDay});
    reactivate(s);
    const QStringList before = dump();
    s->cmd_Insert_Activities->click();
    ASSERT_EQ(s->txt_Status->text(), ActivitiesDone);
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM Invoices")), 8 + 2);
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Del_Sel_Activities->click();
    EXPECT_EQ(lastBox(),
              "Do you want to delete invoices for the given activity dates and families?");
    EXPECT_EQ(s->txt_Status->text(), "Deletion of (2) selected invoices successful");
    EXPECT_EQ(dump(), before);

    // The exam day: Brown's invoice of that day has a receipt.
    boxes.clear();
    chooseDates({school.examDay});
    reactivate(s);
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    s->cmd_Del_Sel_Activities->click();
    EXPECT_EQ(boxes.boxTexts().last(),
              "Cannot delete the Invoices because there are 1 receipts for them");
    EXPECT_EQ(s->txt_Status->text(), "Error during Deletion of selected invoices");
    EXPECT_EQ(dump(), before);
}

} // namespace
