/*
 * Checks the screen on which the exam and competition entries of one activity date are timed,
 * ordered, marked and graded. Most tests open it, click a date, type into the grid's cell boxes
 * and then compare the grid's stored cells, the row marks and the Exam_Results rows. A typed value
 * is checked when focus leaves its box, and reaches the table when Update runs. Answers to message
 * boxes are queued before the step that raises them. The last test measures the date lists of this
 * screen and two others.
 */
#include "activities/frm_ExamList.h"
#include "activities/frm_ExamRegister.h"
#include "activities/frm_ExamTimes.h"
#include "people/tests/people_test_support.h"

#include "frame/screenregistry.h"
#include "platform/data/datagrid.h"
#include "platform/ui/testing/Test_Stand_In.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <functional>

using namespace people_test;

namespace {

class ExamTimesTest : public PeopleTest {
protected:
    frm_ExamTimes* openTimes() {
        auto* s = ui::screen<frm_ExamTimes>();
        open(s);
        return s;
    }
    // Chooses a date of the list as a click does.
    void chooseDate(frm_ExamTimes* s, int row) {
        // The click goes to the viewport because that is the widget which receives a view's mouse
        // events. The row counts from 0 here, while grid rows count from 1.
        QTest::mouseClick(s->DBG_Dates->viewport(), Qt::LeftButton, {},
                          s->DBG_Dates->visualRect(s->DBG_Dates->model()->index(row, 0)).center());
        // The events set off by the click are run here, so a caller can read the filled grid
        // straight away.
        flushEvents();
    }
    // Data is indexed by column first and row second, the reverse of this helper's arguments. It
    // gives the stored value, which differs from the text in the box after a refused entry.
    static QString cell(frm_ExamTimes* s, int row, int col) { return s->Grid.Data[col][row]; }
    static QStringList columnTexts(frm_ExamTimes* s, int col) {
        QStringList out;
        // Row_Count is -1 until a date is chosen; the loop then does not run and the list is
        // empty.
        for (int row = 1; row <= s->Grid.Row_Count; ++row)
            out << cell(s, row, col);
        return out;
    }
    // The cell box that shows a cell (the grid scrolled to its top).
    static QLineEdit* box(frm_ExamTimes* s, int row, int col) {
        // Cell boxes are numbered along the visible rows, from the top left visible cell. If the
        // grid showed 9 columns from row 1 and column 1, row 2, column 6 would be box 1 * 9 + 5 =
        // 14.
        return s->cellBox((row - s->Grid.Top_Row) * s->Grid.Vis_Cols + (col - s->Grid.Left_Col));
    }
    void typeInto(frm_ExamTimes* s, int row, int col, const QString& text) {
        QLineEdit* b = box(s, row, col);
        focus(b);
        b->setText(text);
        // Moving focus to the button makes the screen check the cell and take or refuse its value.
        // It does not press the button, so nothing is saved yet.
        focus(s->cmd_Update);
    }
    int rowOf(frm_ExamTimes* s, const QString& name, const QString& title) {
        // The pupil is matched by the start of the name and the activity by its whole title, and
        // the first match wins. Row numbers hold until the grid is loaded again, so tests look the
        // row up anew after an Update.
        for (int row = 1; row <= s->Grid.Row_Count; ++row)
            if (cell(s, row, 1).startsWith(name) && cell(s, row, 2) == title)
                return row;
        // This failure does not stop the test. Row 1 is returned so that the caller still has a
        // number to go on with, and later failures may simply follow from this one.
        ADD_FAILURE() << "no row " << name.toStdString();
        return 1;
    }
    // Reads one column of an entry directly from the table, so that a check does not depend on
    // what the grid shows. The column name becomes part of the SQL text.
    db::Value result(int id, const char* column) {
        return value(QStringLiteral("SELECT %1 FROM Exam_Results WHERE Results_id = %2")
                         .arg(QLatin1String(column))
                         .arg(id));
    }
};

TEST_F(ExamTimesTest, ShowsTheExamsAndCompetitionsOfTheChosenDate) {
    frm_ExamTimes* s = openTimes();
    EXPECT_EQ(s->windowTitle(), "Activity Times and Results");
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_ExamTimes")));
    // The show day has no exam or competition.
    ASSERT_EQ(s->DBG_Dates->rowCount(), 2);
    EXPECT_EQ(s->DBG_Dates->cellText(0, 0), "Spring Festival");
    // With no date chosen the grid is unfilled, which is told apart from a loaded grid by the
    // count of -1.
    EXPECT_EQ(s->Grid.Row_Count, -1);

    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Teachers_Click();
    EXPECT_EQ(lastBox(), "Please select a date");

    chooseDate(s, 1); // 16 Nov 2024
    ASSERT_EQ(s->Grid.Row_Count, 4);
    const int alice = rowOf(s, QStringLiteral("Alice"), QStringLiteral("Ballet Grade 1"));
    EXPECT_EQ(cell(s, alice, 3), "16/Nov/2024");
    EXPECT_EQ(cell(s, alice, 4), "10:00");
    EXPECT_EQ(cell(s, alice, 5), "1");
    EXPECT_EQ(cell(s, alice, 6), "85");
    EXPECT_EQ(cell(s, alice, 7), "Merit");
    EXPECT_EQ(cell(s, alice, 8), "Miss Ann");
    // Column 9 carries the Results_id of the entry, which ties the grid row to its table row.
    EXPECT_EQ(cell(s, alice, 9), QString::number(school.resAliceGrade1));
    EXPECT_EQ(cell(s, rowOf(s, QStringLiteral("Arthur"), QStringLiteral("Tap Grade 2")), 8),
              "Mr Ben");
    // The hidden row id shows nowhere.
    EXPECT_EQ(box(s, alice, 9)->text(), "");
    EXPECT_FALSE(box(s, alice, 9)->isVisible());
}

TEST_F(ExamTimesTest, TeacherNamesForEveryKindOfTeacher) {
    // This teacher gets only a first name and a surname, so the grid has to build "Cy Nonick" from
    // the two, whereas Ann and Ben appear in the form "Miss Ann".
    execute(QStringLiteral("INSERT INTO Teachers (Teacher_Name, Teacher_SurName) VALUES "
                           "('Cy', 'Nonick')"));
    const long long cy =
        count(QStringLiteral("SELECT Teacher_id FROM Teachers WHERE Teacher_Name = 'Cy'"));
    execute(QStringLiteral("UPDATE Exam_Results SET Results_Teacher_id = %1 WHERE Results_id = %2")
                .arg(cy)
                .arg(school.resAliceGrade1));
    // Arthur's tap entry is given Ann in place of Ben, so that the reset below has a second wrong
    // teacher to put right.
    execute(QStringLiteral("UPDATE Exam_Results SET Results_Teacher_id = %1 WHERE Results_id = %2")
                .arg(school.ann)
                .arg(school.resArthurTap));
    frm_ExamTimes* s = openTimes();
    chooseDate(s, 1);
    EXPECT_EQ(cell(s, rowOf(s, QStringLiteral("Alice"), QStringLiteral("Ballet Grade 1")), 8),
              "Cy Nonick");
    EXPECT_EQ(cell(s, rowOf(s, QStringLiteral("Arthur"), QStringLiteral("Tap Grade 2")), 8),
              "Miss Ann");
    // An id that belongs to no teacher yields this fixed text.
    EXPECT_EQ(s->Find_Teacher_Name(db::Value::fromLong(999)), "uuuu");

    // Reset Teachers gives every entry its activity's teacher again.
    s->cmd_Teachers_Click();
    EXPECT_EQ(cell(s, rowOf(s, QStringLiteral("Alice"), QStringLiteral("Ballet Grade 1")), 8),
              "Miss Ann");
    EXPECT_EQ(cell(s, rowOf(s, QStringLiteral("Arthur"), QStringLiteral("Tap Grade 2")), 8),
              "Mr Ben");
    // The table is read as well, because a reset that changed just the grid would pass the checks
    // above.
    EXPECT_EQ(count(QStringLiteral("SELECT Results_Teacher_id FROM Exam_Results WHERE "
                                   "Results_id = %1")
                        .arg(school.resArthurTap)),
              school.ben);
}

TEST_F(ExamTimesTest, MarksGradesTimesAndOrdersAreWrittenAndReadBack) {
    frm_ExamTimes* s = openTimes();
    chooseDate(s, 1);
    const int bob = rowOf(s, QStringLiteral("Bob"), QStringLiteral("Ballet Grade 1"));
    // The time is typed without a leading zero and is expected back as 09:05, so it is put into a
    // fixed form before it is stored.
    typeInto(s, bob, 4, QStringLiteral("9:05"));
    typeInto(s, bob, 5, QStringLiteral("2"));
    typeInto(s, bob, 6, QStringLiteral("99.6")); // rounds to 100
    typeInto(s, bob, 7, QStringLiteral("Distinction"));
    // No answer was queued, and none was needed: all four values pass their checks without a
    // message.
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // The change shows twice, as the mark of the row and as the colour of the edited cell. Both
    // come from leaving the cells, before anything is written.
    EXPECT_EQ(s->rowMark(bob), frm_ExamTimes::Changed_Mark);
    EXPECT_EQ(s->Grid.Rows[bob].Colours[6], frm_ExamTimes::Changed_Mark);
    s->cmd_Update_Click();
    EXPECT_EQ(s->txt_Status->text(), "Update successful");
    EXPECT_EQ(result(school.resBobGrade1, "Results_Time_txt").toString(), "09:05");
    EXPECT_EQ(result(school.resBobGrade1, "Results_Order").toLong(), 2);
    EXPECT_EQ(result(school.resBobGrade1, "Results_Mark").toLong(), 100);
    EXPECT_EQ(result(school.resBobGrade1, "Results_Grade").toString(), "Distinction");
    // Loaded again: the marks are cleared and the values read back.
    const int again = rowOf(s, QStringLiteral("Bob"), QStringLiteral("Ballet Grade 1"));
    EXPECT_EQ(s->rowMark(again), txg_Cell_Colour);
    EXPECT_EQ(cell(s, again, 4), "09:05");
    EXPECT_EQ(cell(s, again, 6), "100");
    EXPECT_EQ(cell(s, again, 7), "Distinction");
    // Untouched rows keep their values; an untimed row stays untimed.
    EXPECT_EQ(result(school.resAliceGrade1, "Results_Mark").toLong(), 85);
    // Alice's Primary entry has no time, and the Update of Bob's row must not give it one.
    EXPECT_TRUE(result(school.resAlicePrimary, "Results_Time_txt").toString().isEmpty());
}

// The Date cell holds a day: a time typed with it is not written, so that
// the entry stays on the activity date it is listed under.
TEST_F(ExamTimesTest, ATimeTypedWithTheDateIsNotWritten) {
    frm_ExamTimes* s = openTimes();
    chooseDate(s, 1);
    const int bob = rowOf(s, QStringLiteral("Bob"), QStringLiteral("Ballet Grade 1"));
    typeInto(s, bob, 3, QStringLiteral("16/11/2024 10:00"));
    EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
    s->cmd_Update_Click();
    EXPECT_EQ(s->txt_Status->text(), "Update successful");
    // The SQL date literal has the month first and stands for midnight. Had 10:00 been stored with
    // the day, the comparison would fail and the count would be 0.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Exam_Results WHERE Results_id = %1 AND "
                                   "Results_Date = #11/16/2024#")
                        .arg(school.resBobGrade1)),
              1);
    // Bob is still listed exactly once under 16 November after the reload.
    EXPECT_EQ(columnTexts(s, 1).filter(QStringLiteral("Bob")).size(), 1);
}

TEST_F(ExamTimesTest, BadCellsAreRefusedAndTheGridKeepsThePreviousValue) {
    frm_ExamTimes* s = openTimes();
    chooseDate(s, 1);
    const int alice = rowOf(s, QStringLiteral("Alice"), QStringLiteral("Ballet Grade 1"));
    struct Case {
        int col;
        const char* text;
        const char* message;
    };
    // The cases sit around the limits of each check. A mark of 100.6 is refused, while 99.6 is
    // taken as 100 in an earlier test. A blank time and an unreadable one give different messages.
    // 31 February does not exist, whereas 1 January 2025 is a real day that no activity has.
    const Case cases[] = {
        {6, "101", "The mark must be a whole number,  less than 100"},
        {6, "-1", "The mark must be a whole number,  less than 100"},
        {6, "abc", "The mark must be a whole number,  less than 100"},
        {6, "100.6", "The mark must be a whole number,  less than 100"},
        {6, "", "The mark must be a whole number,  less than 100"},
        {5, "first", "The order must be a whole number, 0 or more"},
        {5, "99999", "The order must be a whole number, 0 or more"},
        {4, " ", "Please select a time"},
        {4, "noon-ish", "The time is invalid"},
        {3, "", "Please enter a date"},
        {3, "31 Feb 2024", "The entered date is invalid"},
        {3, "1 Jan 2025", "The entered date is NOT on the activities list"},
    };
    for (const Case& c : cases) {
        // The stored value is kept for two uses: to show that the refusal left it alone, and to
        // put it back before the next case.
        const QString before = cell(s, alice, c.col);
        boxes.queueAnswer(ui::AnswerOk);
        typeInto(s, alice, c.col, QString::fromUtf8(c.text));
        EXPECT_EQ(lastBox(), QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(cell(s, alice, c.col), before) << c.text;
        // The box keeps the refused text so the user can correct it, although the grid's data
        // still holds the old value. The two differ until the cell is left with a valid entry.
        EXPECT_EQ(box(s, alice, c.col)->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(QApplication::focusWidget(), box(s, alice, c.col)) << c.text;
        // A refused entry does not count as a change, so Update would have nothing to write for
        // this row.
        EXPECT_EQ(s->rowMark(alice), txg_Cell_Colour) << c.text;
        // The user puts the old value back.
        box(s, alice, c.col)->setText(before);
        // Focus can leave now because the old value is valid. No answer is queued for this move,
        // and without the restored value the next case would start from a cell that is still
        // refused.
        focus(s->cmd_Update);
    }
    // 100 itself passes.
    typeInto(s, alice, 6, QStringLiteral("100"));
    EXPECT_EQ(s->rowMark(alice), frm_ExamTimes::Changed_Mark);
}

TEST_F(ExamTimesTest, AFailedRowIsMarkedAndWrittenAgainOnTheNextUpdate) {
    // Alice is also entered for Ballet Grade 1 on 7 Dec (as old data may
    // hold), so moving her 16 Nov entry there clashes.
    execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, "
                           "Results_Date) VALUES (%1, %2, #12/7/2024#)")
                .arg(school.alice)
                .arg(school.balletGrade1));
    // A date is accepted in the Date cell only if it is on the activities list, so 7 December
    // needs a title of its own. Otherwise the entry would be refused while typing and never reach
    // the failing write.
    execute(QStringLiteral("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) VALUES "
                           "(#12/7/2024#, 'Winter Exams')"));
    frm_ExamTimes* s = openTimes();
    // The list runs from the newest date: the festival in March 2025 is row 0, the added 7
    // December is row 1, and 16 November moves from row 1 to row 2.
    chooseDate(s, 2); // 16 Nov 2024
    const int alice = rowOf(s, QStringLiteral("Alice"), QStringLiteral("Ballet Grade 1"));
    const int arthur = rowOf(s, QStringLiteral("Arthur"), QStringLiteral("Tap Grade 2"));
    typeInto(s, alice, 3, QStringLiteral("07 Dec 2024"));
    typeInto(s, arthur, 6, QStringLiteral("70"));
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Update_Click();
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Could not update Exam Results table")));
    EXPECT_EQ(s->txt_Status->text(), "Highlighted rows NOT updated");
    EXPECT_EQ(s->rowMark(alice), frm_ExamTimes::Failed_Mark);
    EXPECT_EQ(s->Grid.Highlight_Row, alice);
    // One failing row does not hold up the others: Arthur's mark is written in the same Update.
    EXPECT_EQ(result(school.resArthurTap, "Results_Mark").toLong(), 70);

    // Exit asks while a row is unsaved; Yes tries again, which still fails.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    s->mnu_Exit_Click();
    // The question is the last box but one, since the retried write adds its own failure message
    // after it. The two queued answers follow the same order.
    EXPECT_EQ(boxes.boxTexts().at(boxes.boxTexts().size() - 2),
              "There are unsaved changes.\r\nDo you wish to save them?");
    // After a Yes whose save fails, the screen stays open, so the unsaved row is not lost.
    EXPECT_TRUE(s->isVisible());

    // Once the clash is gone, the next Update writes the failed row.
    execute(QStringLiteral("DELETE FROM Exam_Results WHERE Results_Date = #12/7/2024# AND "
                           "Results_Pupil_id = %1")
                .arg(school.alice));
    // Nothing is typed again: the failed mark alone makes this Update take up the row.
    s->cmd_Update_Click();
    EXPECT_EQ(s->txt_Status->text(), "Update successful");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Exam_Results WHERE Results_id = %1 AND "
                                   "Results_Date = #12/7/2024#")
                        .arg(school.resAliceGrade1)),
              1);
    // The moved entry has left the date shown.
    EXPECT_EQ(s->Grid.Row_Count, 3);
}

TEST_F(ExamTimesTest, AnEntryChangedByAnotherUserIsNotOverwrittenAndIsShownAsItIsNow) {
    const QString conflict = QStringLiteral(
        "The database engine stopped the process because you and another user are attempting "
        "to change the same data at the same time.");
    // Bob is also entered for Ballet Grade 1 on 7 Dec, so moving his 16 Nov
    // entry there fails.
    execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, "
                           "Results_Date) VALUES (%1, %2, #12/7/2024#)")
                .arg(school.bob)
                .arg(school.balletGrade1));
    execute(QStringLiteral("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) VALUES "
                           "(#12/7/2024#, 'Winter Exams')"));
    // The user changes Alice's and Bob's marks; meanwhile another user
    // changes Alice's entry. Bob's change is written, or (moved onto the
    // clash) fails and keeps its mark while Alice's entry is shown anew.
    const struct {
        // The SET part of the other user's UPDATE on Alice's entry.
        const char* theirs;
        int mark;
        // The mark and grade expected afterwards, in the table and in the grid alike. In the
        // second case the other user clears just the grade, a field this user did not touch, yet
        // the typed 90 is still not written and the mark stays 85. A Null grade reads back as
        // empty text.
        const char* grade;
        bool bobFails;
    } cases[] = {
        {"Results_Mark = 70", 70, "Merit", false},
        {"Results_Grade = Null", 85, "", false},
        {"Results_Mark = 70", 70, "Merit", true},
    };
    frm_ExamTimes* s = openTimes();
    chooseDate(s, 2); // 16 Nov 2024
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theirs);
        // Each case starts from the same stored values, since the one before has altered both
        // entries.
        execute(QStringLiteral("UPDATE Exam_Results SET Results_Mark = 85, Results_Grade = "
                               "'Merit' WHERE Results_id = %1")
                    .arg(school.resAliceGrade1));
        // Bob's mark starts as Null, so the failing case can prove that his 75 was not written.
        execute(QStringLiteral("UPDATE Exam_Results SET Results_Mark = Null WHERE Results_id = %1")
                    .arg(school.resBobGrade1));
        // The grid must be loaded again after the direct changes. Otherwise it would still hold
        // the values of the previous case, and these resets would themselves look like another
        // user's change.
        s->Get_Register();
        boxes.clear();
        int alice = rowOf(s, QStringLiteral("Alice"), QStringLiteral("Ballet Grade 1"));
        const int bob = rowOf(s, QStringLiteral("Bob"), QStringLiteral("Ballet Grade 1"));
        typeInto(s, alice, 6, QStringLiteral("90"));
        typeInto(s, bob, 6, QStringLiteral("75"));
        if (c.bobFails)
            typeInto(s, bob, 3, QStringLiteral("07 Dec 2024"));
        // The order matters: this change comes after the grid was loaded and edited but before
        // Update, so the entry no longer matches what the screen read.
        execute(QStringLiteral("UPDATE Exam_Results SET %1 WHERE Results_id = %2")
                    .arg(QString::fromLatin1(c.theirs))
                    .arg(school.resAliceGrade1));
        // A box appears for Alice's conflict, and a second one for Bob's clash when his row fails
        // too.
        if (c.bobFails)
            boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
        else
            boxes.queueAnswer(ui::AnswerOk);
        s->cmd_Update_Click();
        EXPECT_TRUE(boxes.boxTexts().contains(conflict));
        // No answer is left over, so as many boxes came up as were expected.
        EXPECT_EQ(boxes.pendingAnswers(), 0);
        EXPECT_EQ(result(school.resAliceGrade1, "Results_Mark").toLong(), c.mark);
        EXPECT_EQ(result(school.resAliceGrade1, "Results_Grade").toString(), c.grade);
        alice = rowOf(s, QStringLiteral("Alice"), QStringLiteral("Ballet Grade 1"));
        EXPECT_EQ(cell(s, alice, 6), QString::number(c.mark));
        EXPECT_EQ(cell(s, alice, 7), c.grade);
        // Alice's row counts as unchanged again: the typed 90 is dropped and the other user's
        // values take its place.
        EXPECT_EQ(s->rowMark(alice), txg_Cell_Colour);
        if (c.bobFails) {
            // When both things happen, the failed row decides the status text, because it still
            // waits to be saved.
            EXPECT_EQ(s->txt_Status->text(), "Highlighted rows NOT updated");
            // Bob's row is deliberately not looked up again: it must keep its place and its mark
            // while Alice's entry is refreshed.
            EXPECT_EQ(s->rowMark(bob), frm_ExamTimes::Failed_Mark);
            EXPECT_TRUE(result(school.resBobGrade1, "Results_Mark").isNull());
        } else {
            EXPECT_EQ(s->txt_Status->text(), "Rows changed by another user NOT updated");
            EXPECT_EQ(result(school.resBobGrade1, "Results_Mark").toLong(), 75);
        }
    }

    // Changed again from what is now shown, both are written.
    execute(QStringLiteral("DELETE FROM Exam_Results WHERE Results_Date = #12/7/2024# AND "
                           "Results_Pupil_id = %1")
                .arg(school.bob));
    // The last case left Bob's row marked as failed. With the clashing entry deleted, that row can
    // be written without being typed again. Alice's row lost its typed mark and needs it entered
    // once more.
    boxes.clear();
    typeInto(s, rowOf(s, QStringLiteral("Alice"), QStringLiteral("Ballet Grade 1")), 6,
             QStringLiteral("90"));
    s->cmd_Update_Click();
    EXPECT_EQ(s->txt_Status->text(), "Update successful");
    EXPECT_TRUE(boxes.boxTexts().isEmpty());
    EXPECT_EQ(result(school.resAliceGrade1, "Results_Mark").toLong(), 90);
    // Bob's mark was Null in the table until this Update, so 75 shows that his waiting row was
    // written along with Alice's.
    EXPECT_EQ(result(school.resBobGrade1, "Results_Mark").toLong(), 75);
}

TEST_F(ExamTimesTest, ExitAsksOnlyWhileRowsAreUnsaved) {
    // Closing may destroy the screen. The QPointer then turns null instead of dangling, which is
    // why the checks after Exit accept either a null pointer or a screen that is no longer loaded.
    QPointer<frm_ExamTimes> s = openTimes();
    chooseDate(s, 0); // the festival: one entry
    ASSERT_EQ(s->Grid.Row_Count, 1);
    typeInto(s, 1, 7, QStringLiteral("Second"));
    boxes.queueAnswer(ui::AnswerNo);
    s->mnu_Exit_Click();
    flushEvents();
    EXPECT_EQ(lastBox(), "There are unsaved changes.\r\nDo you wish to save them?");
    EXPECT_TRUE(s.isNull() || !s->isLoaded());
    // Answering No leaves the stored grade as it was, so the typed "Second" is gone.
    EXPECT_EQ(value(QStringLiteral("SELECT Results_Grade FROM Exam_Results WHERE "
                                   "Results_Date = #3/8/2025#"))
                  .toString(),
              "First");

    s = openTimes();
    chooseDate(s, 0);
    typeInto(s, 1, 7, QStringLiteral("Second"));
    s->cmd_Update_Click();
    EXPECT_EQ(s->txt_Status->text(), "Update successful");
    // Boxes are counted before Exit, and no answer is queued, because leaving after a successful
    // Update must raise no question.
    const int before = boxes.boxes().size();
    s->mnu_Exit_Click();
    flushEvents();
    EXPECT_EQ(boxes.boxes().size(), before);
    EXPECT_TRUE(s.isNull() || !s->isLoaded());
}

// The lists of activity dates show each date whole, however long the
// titles beside them, on an office display in a locale whose dates start
// with the month: a date cut to its month reads as every day of it.
TEST_F(ExamTimesTest, TheListsOfActivityDatesShowEachDateWhole) {
    // The locale and the display size are set before any of the screens is opened, so that their
    // lists are laid out under these conditions.
    useLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    ui::setDisplaySize(QSize(1366, 768) * ui::TwipsPerPixel);
    // Without a WHERE clause this gives every activity the long title, so each row puts pressure
    // on the date column.
    execute(QStringLiteral("UPDATE Activity_Titles SET ActT_Title = 'Winter Exam Day for the "
                           "Grade Five Ballet and Tap Pupils'"));
    const struct {
        const char* screen;
        // The screens are opened through functions, so each one is created when its turn comes and
        // not while the table is being built.
        std::function<ui::Screen*()> open;
        // The date's column counts from 0. It comes second on the first screen, after the title,
        // and first on the other two.
        int dateColumn;
    } lists[] = {
        {"frm_ExamTimes", [this] { return openTimes(); }, 1},
        {"frm_ExamList",
         [this] {
             auto* s = ui::screen<frm_ExamList>();
             open(s);
             return s;
         },
         0},
        {"frm_ExamRegister",
         [this] {
             auto* s = ui::screen<frm_ExamRegister>();
             open(s);
             return s;
         },
         0},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.screen);
        QPointer<ui::Screen> s = l.open();
        ASSERT_NE(s, nullptr);
        flushEvents();
        auto* grid = s->findChild<data::DataGrid*>(QStringLiteral("DBG_Dates"));
        ASSERT_NE(grid, nullptr);
        // An empty list would let the loop over its rows pass without checking a single date.
        ASSERT_GT(grid->rowCount(), 0);
        // The cell's text stands inside the focus frame's margin twice on
        // each side.
        const int margin =
            4 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        // Text is measured in the grid's own font. If the style's margin were 2 pixels, the
        // allowance above would be 4 * (2 + 1) = 12.
        const QFontMetrics metrics(grid->font());
        const int column = l.dateColumn;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QString date = grid->cellText(row, column);
            // The text itself must reach the year. A date shortened to fit would otherwise pass
            // the width check below.
            ASSERT_TRUE(date.contains(QStringLiteral("/20"))) << date.toStdString();
            EXPECT_GE(grid->columnWidth(column), metrics.horizontalAdvance(date) + margin)
                << date.toStdString();
        }
        // A wide enough column can still run past the list. One that starts at 200 and is 82 wide
        // ends at 282, and would fail in a viewport of 280.
        EXPECT_LE(grid->columnViewportPosition(column) + grid->columnWidth(column),
                  grid->viewport()->width())
            << "the date stands in the list, not beyond its edge";
        // Each screen is closed, and its pending events are run, before the next one opens.
        s->close();
        flushEvents();
    }
}

} // namespace
