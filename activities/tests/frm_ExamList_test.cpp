/*
 * Drives the exam timetable screen: it opens the exam day, puts pupils from the register into
 * timed slots, adds breaks and changes the start time, and compares the grid with the times and
 * orders stored in Exam_Results. Two kinds of change are kept apart throughout. Adding entries or
 * deleting a slot stores at once, while breaks, extra minutes and a new start merely mark the rows
 * they move until Update is clicked. Expected times follow from the school data, where Ballet
 * Grade 1 takes 15 minutes from 10:00 with 5 extra and Tap Grade 2 takes 20 minutes from 10:20.
 * Commands that may open a box need their answer queued beforehand.
 */
#include "activities/frm_ExamList.h"
#include "people/tests/people_test_support.h"

#include "frame/screenregistry.h"
#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/textdirection.h"
#include "services/Globals.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace people_test;
using activities::examtimetable::Changed_Mark;
using activities::examtimetable::Unchanged_Mark;

namespace {

// Grid rows and columns count from 1, whereas rows of the date list and the register count from 0.
// The helpers keep to these conventions, so a row number from one must not be used for the other.
class ExamListTest : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        // Set before a test opens the screen, so that dates and times are written the same way
        // whatever the machine's own settings are.
        ui::setFormatLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override {
        // Takes the UK setting off again, so that it does not carry over into tests of other
        // fixtures that run later in the same process.
        ui::setFormatLocale(std::nullopt);
        PeopleTest::TearDown();
    }
    // Loading the day can itself open a box, for instance when slots overlap. A test that expects
    // one has to queue the answer before this call.
    frm_ExamList* openList() {
        auto* s = ui::screen<frm_ExamList>();
        open(s);
        return s;
    }
    // Chooses a date of the list as a click does.
    void chooseDate(frm_ExamList* s, int row) {
        // Sends a real mouse click to the middle of the row's first cell, so the list's own
        // selection and signals take part. A direct call of the handler would not move the
        // selected row, which one test checks.
        QTest::mouseClick(s->DBG_Dates->viewport(), Qt::LeftButton, {},
                          s->DBG_Dates->visualRect(s->DBG_Dates->model()->index(row, 0)).center());
        flushEvents();
    }
    // The grid stores its data by column first, so the indexes are swapped against the order of
    // the arguments.
    static QString cell(frm_ExamList* s, int row, int col) { return s->Grid.Data[col][row]; }
    // An empty grid has a Row_Count of -1, so the loop does not run and the list comes back empty.
    static QStringList column(frm_ExamList* s, int col) {
        QStringList out;
        for (int row = 1; row <= s->Grid.Row_Count; ++row)
            out << cell(s, row, col);
        return out;
    }
    // Gives one flag per row, true where the calculated time still differs from the stored one.
    // Comparing the whole list proves that the other rows are unmarked as well.
    static QList<bool> marked(frm_ExamList* s) {
        QList<bool> out;
        for (int row = 1; row <= s->Grid.Row_Count; ++row)
            out << (s->rowMark(row) == Changed_Mark);
        return out;
    }
    // Gives the first row with that exam. If there is none the test is marked as failed and row 1
    // is returned, so that the caller carries on with an index the grid normally has.
    static int rowOf(frm_ExamList* s, const QString& exam) {
        for (int row = 1; row <= s->Grid.Row_Count; ++row)
            if (cell(s, row, frm_ExamList::ColExam) == exam)
                return row;
        ADD_FAILURE() << "no row " << exam.toStdString();
        return 1;
    }
    // The cell box that shows a cell (the grid scrolled to its top).
    static QLineEdit* box(frm_ExamList* s, int row, int col) {
        // The boxes are numbered row by row over the visible part of the grid. With 8 visible
        // columns, top row 1 and left column 1, the cell in row 2, column 3 is box 1 * 8 + 2 = 10.
        return s->cellBox((row - s->Grid.Top_Row) * s->Grid.Vis_Cols + (col - s->Grid.Left_Col));
    }
    // Setting the text is not enough: the screen takes it over when the focus leaves the box. The
    // focus goes to Update but the button is not clicked, so nothing is stored.
    void typeInto(frm_ExamList* s, int row, int col, const QString& text) {
        QLineEdit* b = box(s, row, col);
        focus(b);
        b->setText(text);
        focus(s->cmd_Update);
    }
    // The times are worked out again when the focus leaves the start box. A text that is no time
    // opens a box at that moment, so its answer must be queued before this call.
    void setStart(frm_ExamList* s, const QString& text) {
        focus(s->txt_Start);
        s->txt_Start->setText(text);
        focus(s->cmd_Update);
    }
    // Chooses the register rows whose exam is the title given.
    static void chooseEntries(frm_ExamList* s, const QString& title) {
        // An earlier choice would otherwise stay and could mix two exams, which the screen
        // refuses. A title that is not in the register leaves the choice empty.
        s->dbg_Register->clearSelBookmarks();
        for (int row = 0; row < s->dbg_Register->rowCount(); ++row)
            if (s->dbg_Register->cellText(row, 0) == title)
                s->dbg_Register->addSelBookmark(s->dbg_Register->rowBookmark(row));
    }
    // Reads the table and not the grid, so it shows what has really been saved. A Null time and an
    // empty one both come back as empty text.
    QString storedTime(int id) {
        return value(QStringLiteral("SELECT Results_Time_txt FROM Exam_Results WHERE "
                                    "Results_id = %1")
                         .arg(id))
            .toString();
    }
    long long storedOrder(int id) {
        return count(
            QStringLiteral("SELECT Results_Order FROM Exam_Results WHERE Results_id = %1").arg(id));
    }
    // A group exam of 45 minutes with 21 pupils of the Dyer family entered
    // on the exam day; gives the exam's id.
    long long enterGroupOf21() {
        execute(QStringLiteral("INSERT INTO Exams (Exam_Type, Exam_Title, Exam_Dance, Exam_Level, "
                               "Exam_Duration) VALUES (1, 'Group Modern', 'Modern', 4, 45)"));
        const long long exam =
            count(QStringLiteral("SELECT Exam_id FROM Exams WHERE Exam_Title = 'Group Modern'"));
        // The number is padded to two digits, giving Kid01 to Kid21, so that each name is unique
        // and finds the id of its own pupil.
        for (int i = 1; i <= 21; ++i) {
            execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Gender, "
                                   "Pupil_Family_Id) VALUES ('Kid%1', 'F', %2)")
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .arg(school.dyer));
            const long long pupil =
                count(QStringLiteral("SELECT Pupil_id FROM Pupils WHERE Pupil_FirstName = 'Kid%1'")
                          .arg(i, 2, 10, QLatin1Char('0')));
            // Entered without a time, so all 21 show up in the register as pupils still to be
            // placed.
            execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, "
                                   "Results_Date) VALUES (%1, %2, #11/16/2024#)")
                        .arg(pupil)
                        .arg(exam));
        }
        return exam;
    }
    // The condition is put straight behind the AND, so it has to be a complete piece of SQL.
    long long groupCount(long long exam, const QString& where) {
        return count(QStringLiteral("SELECT Count(*) FROM Exam_Results WHERE Results_Exam_id = "
                                    "%1 AND ")
                         .arg(exam) +
                     where);
    }
};

TEST_F(ExamListTest, LoadsTheNewestExamDayFromItsStoredTimes) {
    frm_ExamList* s = openList();
    EXPECT_EQ(s->windowTitle(), "Pupils taking part in Exams");
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_ExamList")));
    // Only the exam day has exam entries.
    ASSERT_EQ(s->DBG_Dates->rowCount(), 1);
    EXPECT_EQ(s->DBG_Dates->cellText(0, 1), "Autumn Exams");

    // Two of the four entries have a time, and each of them makes a slot. The other two are listed
    // in the register below.
    ASSERT_EQ(s->Grid.Row_Count, 2);
    // The 5 extra minutes are not typed in anywhere: the next slot starts 20 minutes later and the
    // exam takes 15, so 5 are left over. The blank at the end of the name is part of what the grid
    // shows.
    const QStringList first = {
        "10:00", "10:00",          "15",           "5",
        "1",     "Ballet Grade 1", "Alice Adams ", QString::number(school.resAliceGrade1)};
    for (int col = 1; col <= 8; ++col)
        EXPECT_EQ(cell(s, 1, col), first[col - 1]) << col;
    EXPECT_EQ(column(s, frm_ExamList::ColExam), QStringList({"Ballet Grade 1", "Tap Grade 2"}));
    EXPECT_EQ(column(s, frm_ExamList::ColCalculated), QStringList({"10:00", "10:20"}));
    EXPECT_EQ(marked(s), QList<bool>({false, false}));
    // Nothing has moved since the load, so the screen may be left without a question.
    EXPECT_TRUE(s->OK_TO_Exit());
    EXPECT_EQ(s->txt_Start->text(), "10:00");
    EXPECT_EQ(s->lbl_Counters->text(),
              "There are 4 registered exams of which, 2 pupils have times");
    // Builds the date with the same formatter as the screen, so the check is on the day and the
    // wording and does not depend on the date format.
    EXPECT_EQ(s->dbg_Register->caption(),
              "Pupils without times on " +
                  ui::valuePart(ui::formatDate(QDate(2024, 11, 16), Glob_Formats.Fmt_Date)));
    ASSERT_EQ(s->dbg_Register->rowCount(), 2);
    EXPECT_EQ(s->dbg_Register->cellText(0, 0), "Ballet Primary");
    EXPECT_EQ(s->dbg_Register->cellText(1, 0), "Ballet Grade 1");
    // The ids are kept out of sight.
    EXPECT_FALSE(box(s, 1, 8)->isVisible());
}

TEST_F(ExamListTest, AddedEntriesAreStoredAtOnceAndMovedTimesOnUpdate) {
    frm_ExamList* s = openList();
    // Bob joins Alice's Grade 1 slot.
    chooseEntries(s, QStringLiteral("Ballet Grade 1"));
    // The highlighted row tells Add Pupil where the chosen entries go. Without one they would get
    // a slot of their own at the end.
    txg_highlight(s, s->Grid, 1);
    s->cmd_Add_Pupil_Click();
    EXPECT_EQ(s->txt_Status->text(), "Pupil added to the exam");
    EXPECT_EQ(cell(s, 1, frm_ExamList::ColPupils), "2");
    EXPECT_EQ(cell(s, 1, frm_ExamList::ColNames), "Alice Adams , Bob Brown ");
    EXPECT_EQ(storedTime(school.resBobGrade1), "10:00");
    // Alice already has place 1 in the slot, so Bob is stored with 2.
    EXPECT_EQ(storedOrder(school.resBobGrade1), 2);
    EXPECT_EQ(s->dbg_Register->rowCount(), 1);

    // A break in front of the Tap slot moves it; nothing is stored yet.
    txg_highlight(s, s->Grid, 2);
    s->cmd_Add_Break_Click();
    EXPECT_EQ(column(s, frm_ExamList::ColExam),
              QStringList({"Ballet Grade 1", "BREAK", "Tap Grade 2"}));
    // Grade 1 runs from 10:00 for 15 minutes and has 5 extra, so the break starts at 10:20. Its 10
    // minutes push Tap from 10:20 to 10:30.
    EXPECT_EQ(column(s, frm_ExamList::ColCalculated), QStringList({"10:00", "10:20", "10:30"}));
    EXPECT_EQ(cell(s, 2, frm_ExamList::ColTime), "10:20");
    EXPECT_EQ(cell(s, 2, frm_ExamList::ColExtra), "10");
    EXPECT_EQ(s->Grid.Highlight_Row, 2);
    // The break has no entry in the database that it could differ from, so Tap alone is marked,
    // and that one mark is enough to stop a quiet exit.
    EXPECT_EQ(marked(s), QList<bool>({false, false, true}));
    EXPECT_FALSE(s->OK_TO_Exit());
    EXPECT_EQ(storedTime(school.resArthurTap), "10:20");

    s->cmd_Update_Click();
    EXPECT_EQ(storedTime(school.resArthurTap), "10:30");
    EXPECT_EQ(storedOrder(school.resArthurTap), 1);
    // Read back: the 5 extra minutes and the break are one gap of 15.
    EXPECT_EQ(column(s, frm_ExamList::ColExam),
              QStringList({"Ballet Grade 1", "BREAK", "Tap Grade 2"}));
    // A break is not stored as such but worked out again from the gap. Grade 1 ends at 10:15 and
    // Tap starts at 10:30, so the load shows a break of 15 minutes, whereas the gap of 5 on
    // opening was shown as extra minutes.
    EXPECT_EQ(column(s, frm_ExamList::ColTime), QStringList({"10:00", "10:15", "10:30"}));
    EXPECT_EQ(column(s, frm_ExamList::ColExtra), QStringList({"", "15", ""}));
    EXPECT_EQ(marked(s), QList<bool>({false, false, false}));
    EXPECT_EQ(s->txt_Status->text(), "");

    // With nothing highlighted the entries go to a new slot at the end.
    chooseEntries(s, QStringLiteral("Ballet Primary"));
    s->cmd_Add_Pupil_Click();
    EXPECT_EQ(s->txt_Status->text(), "Pupil added to the end");
    EXPECT_EQ(s->Grid.Highlight_Row, -1);
    // Tap starts at 10:30 and takes 20 minutes, so the new slot begins at 10:50. It is row 4
    // because the break counts as a row too.
    EXPECT_EQ(cell(s, 4, frm_ExamList::ColTime), "10:50");
    EXPECT_EQ(storedTime(school.resAlicePrimary), "10:50");
    EXPECT_EQ(storedOrder(school.resAlicePrimary), 1);
    EXPECT_EQ(s->dbg_Register->rowCount(), 0);
}

// Entries another user has taken off the register since it was shown are
// not shown as timed: nothing of the choice is added, and the register is
// read again.
TEST_F(ExamListTest, AnEntryTakenOffTheRegisterMeanwhileIsNotAdded) {
    execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, "
                           "Results_Date) VALUES (%1, %2, #11/16/2024#)")
                .arg(school.dan)
                .arg(school.balletGrade1));
    // The row was inserted just before, so the highest id is Dan's. He is the pupil who is still
    // there when Bob's entry goes.
    const int dan = int(count(QStringLiteral("SELECT Max(Results_id) FROM Exam_Results")));
    frm_ExamList* s = openList();
    // Onto Alice's slot, and (nothing highlighted) to a new slot at the end.
    for (const int highlighted : {1, -1}) {
        SCOPED_TRACE(highlighted);
        // The first pass finds Bob's entry in the school data. The second has to put it back,
        // because the first deleted it.
        if (count(QStringLiteral("SELECT Count(*) FROM Exam_Results WHERE Results_Pupil_id = %1 "
                                 "AND Results_Exam_id = %2")
                      .arg(school.bob)
                      .arg(school.balletGrade1)) == 0)
            execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, "
                                   "Results_Date) VALUES (%1, %2, #11/16/2024#)")
                        .arg(school.bob)
                        .arg(school.balletGrade1));
        // Reads the register again, so that a row inserted past the screen can be chosen.
        s->Get_Register();
        ASSERT_EQ(s->dbg_Register->rowCount(), 3);
        chooseEntries(s, QStringLiteral("Ballet Grade 1"));
        ASSERT_EQ(s->dbg_Register->SelBookmarks().size(), 2);
        txg_remove_highlight(s, s->Grid);
        if (highlighted > 0)
            txg_highlight(s, s->Grid, highlighted);
        // Kept for the comparison below, as the grid must look the same after the refused command
        // in both passes.
        const QStringList exams = column(s, frm_ExamList::ColExam);
        const QStringList names = column(s, frm_ExamList::ColNames);
        // Deletes the entry after it has been chosen, so the choice on screen still names a row
        // that no longer exists.
        execute(QStringLiteral("DELETE FROM Exam_Results WHERE Results_Pupil_id = %1 AND "
                               "Results_Exam_id = %2")
                    .arg(school.bob)
                    .arg(school.balletGrade1));
        // Boxes are kept from one pass to the next. Clearing them lets the check below demand
        // exactly one box for this pass.
        boxes.clear();
        boxes.queueAnswer(ui::AnswerOk);
        s->cmd_Add_Pupil_Click();
        EXPECT_EQ(boxes.boxTexts(),
                  QStringList({"Taken off the register by another user since it was shown: "
                               "Bob Brown \r\nNo pupil has been added."}));
        EXPECT_EQ(column(s, frm_ExamList::ColExam), exams);
        EXPECT_EQ(column(s, frm_ExamList::ColNames), names);
        EXPECT_EQ(s->txt_Status->text(), "Pupils not added: the register has changed");
        // Dan's entry was there and could have been timed, but the choice is taken as a whole or
        // not at all.
        EXPECT_EQ(storedTime(dan), "");
        EXPECT_EQ(storedOrder(school.resAliceGrade1), 1);
        // The register lists what is there to add now.
        EXPECT_EQ(s->dbg_Register->rowCount(), 2);
    }
}

// The counter says what is stored after each command that stores times at
// once, as a fresh load of the day would say it.
TEST_F(ExamListTest, TheCounterFollowsTheEntriesTimedAndUntimedAtOnce) {
    frm_ExamList* s = openList();
    ASSERT_EQ(s->lbl_Counters->text(),
              "There are 4 registered exams of which, 2 pupils have times");
    // The steps build on one another and must stay in this order. The number of timed pupils goes
    // 2, 1, 3, 1, 0 while the 4 entries stay registered, and at 0 the text about times is dropped.
    const struct {
        const char* command;
        std::function<void()> run;
        const char* counter;
    } steps[] = {
        {"Delete the first slot",
         [&] {
             txg_highlight(s, s->Grid, 1);
             s->cmd_Delete_Slot_Click();
         },
         "There are 4 registered exams of which, 1 pupils have times"},
        {"Add two pupils to the end",
         [&] {
             // Deleting the first slot has sent Alice back to the register, so the choice now
             // holds two pupils, Alice and Bob.
             chooseEntries(s, QStringLiteral("Ballet Grade 1"));
             s->cmd_Add_Pupil_Click();
         },
         "There are 4 registered exams of which, 3 pupils have times"},
        {"Delete the last slot",
         [&] {
             txg_highlight(s, s->Grid, s->Grid.Row_Count);
             s->cmd_Delete_Slot_Click();
         },
         "There are 4 registered exams of which, 1 pupils have times"},
        {"Delete the only slot",
         [&] {
             txg_highlight(s, s->Grid, 1);
             s->cmd_Delete_Slot_Click();
         },
         "There are 4 registered exams"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        step.run();
        EXPECT_EQ(s->lbl_Counters->text(), QString::fromLatin1(step.counter));
        const QString shown = s->lbl_Counters->text();
        // Counts everything anew from the database. If the commands kept a wrong tally of their
        // own, the text would change here.
        s->Get_Register();
        EXPECT_EQ(s->lbl_Counters->text(), shown) << "a load of the day says the same";
    }
}

TEST_F(ExamListTest, EntriesFillABreakAndRefuseAnotherExamsSlot) {
    frm_ExamList* s = openList();
    // A break after Tap (10:40), lengthened to 15 minutes; the 10-minute
    // Primary takes its first 10.
    s->cmd_Add_Break_Click();
    // Nothing is highlighted, so the break goes to the end, at 10:40, when Tap's 20 minutes from
    // 10:20 are over.
    ASSERT_EQ(s->Grid.Row_Count, 3);
    EXPECT_EQ(cell(s, 3, frm_ExamList::ColTime), "10:40");
    typeInto(s, 3, frm_ExamList::ColExtra, QStringLiteral("15"));
    EXPECT_EQ(s->Grid.Highlight_Row, 3);

    boxes.queueAnswer(ui::AnswerOk);
    chooseEntries(s, QStringLiteral("Ballet Grade 1"));
    // Row 2 is the Tap slot while the chosen pupil is down for Grade 1. A slot belongs to one
    // exam, so the choice is refused and nothing is stored.
    txg_highlight(s, s->Grid, 2);
    s->cmd_Add_Pupil_Click();
    EXPECT_TRUE(lastBox().startsWith("The current position is not for the selected exams. "));
    EXPECT_TRUE(storedTime(school.resBobGrade1).isEmpty());

    chooseEntries(s, QStringLiteral("Ballet Primary"));
    txg_highlight(s, s->Grid, 3);
    s->cmd_Add_Pupil_Click();
    EXPECT_EQ(s->txt_Status->text(), "Pupil inserted, break changed");
    // Primary takes 10:40 to 10:50 out of the 15 minutes, and what remains is a break of 5 minutes
    // from 10:50.
    EXPECT_EQ(column(s, frm_ExamList::ColExam),
              QStringList({"Ballet Grade 1", "Tap Grade 2", "Ballet Primary", "BREAK"}));
    EXPECT_EQ(column(s, frm_ExamList::ColTime), QStringList({"10:00", "10:20", "10:40", "10:50"}));
    EXPECT_EQ(cell(s, 4, frm_ExamList::ColExtra), "5");
    EXPECT_EQ(storedTime(school.resAlicePrimary), "10:40");

    // Both exams in one choice are refused.
    execute(QStringLiteral("UPDATE Exam_Results SET Results_Time_txt = '' WHERE Results_id = %1")
                .arg(school.resAlicePrimary));
    // Used here to read the day again after the time was cleared past the screen, which brings
    // Primary back into the register beside Grade 1.
    s->cmd_Update_Click();
    ASSERT_EQ(s->dbg_Register->rowCount(), 2);
    boxes.queueAnswer(ui::AnswerOk);
    // The click on the heading takes in both rows of the register, which makes it a choice of two
    // different exams.
    s->dbg_Register_HeadClick();
    s->cmd_Add_Pupil_Click();
    EXPECT_EQ(lastBox(), "There are mixed exams in your selection. \r\nPlease select again.");
    EXPECT_TRUE(storedTime(school.resBobGrade1).isEmpty());
}

// Takes one large slot through adding, moving and deleting, and counts in the table each time that
// all 21 entries were reached.
TEST_F(ExamListTest, ASlotOfTwentyOneIsStoredMovedAndClearedWhole) {
    const long long exam = enterGroupOf21();
    frm_ExamList* s = openList();
    chooseEntries(s, QStringLiteral("Group Modern"));
    ASSERT_EQ(s->dbg_Register->SelBookmarks().size(), 21);
    s->cmd_Add_Pupil_Click();
    // Looks the row up by its exam, so the test does not depend on where the new slot was placed.
    const int group = rowOf(s, QStringLiteral("Group Modern"));
    EXPECT_EQ(cell(s, group, frm_ExamList::ColPupils), "21");
    EXPECT_EQ(cell(s, group, frm_ExamList::ColTime), "10:40");
    EXPECT_EQ(groupCount(exam, QStringLiteral("Results_Time_txt = '10:40'")), 21);
    // Places 1 to 21 add up to 231, so a missing or repeated number would most likely change the
    // sum.
    EXPECT_EQ(count(QStringLiteral("SELECT Sum(Results_Order) FROM Exam_Results WHERE "
                                   "Results_Exam_id = %1")
                        .arg(exam)),
              21 * 22 / 2);

    // An earlier start moves every one of them.
    setStart(s, QStringLiteral("09:40"));
    // The start is 20 minutes earlier, so the slots move to 09:40, 10:00 and 10:20 and each
    // differs from what is stored.
    EXPECT_EQ(marked(s), QList<bool>({true, true, true}));
    s->cmd_Update_Click();
    EXPECT_EQ(groupCount(exam, QStringLiteral("Results_Time_txt = '10:20'")), 21);
    // Moving the slot keeps the places within it: number 21 is still given to one pupil.
    EXPECT_EQ(groupCount(exam, QStringLiteral("Results_Order = 21")), 1);
    EXPECT_EQ(storedTime(school.resAliceGrade1), "09:40");

    // Deleting the slot clears all 21 at once.
    txg_highlight(s, s->Grid, rowOf(s, QStringLiteral("Group Modern")));
    s->cmd_Delete_Slot_Click();
    EXPECT_EQ(s->txt_Status->text(), "Pupil(s) removed");
    // The entries themselves stay. Their time becomes an empty text and their place 0, which is
    // what sends them back to the register.
    EXPECT_EQ(groupCount(exam, QStringLiteral("Results_Time_txt = '' AND Results_Order = 0")), 21);
    // The 21 of the group and the two who had no time from the start.
    EXPECT_EQ(s->dbg_Register->rowCount(), 23);
    EXPECT_EQ(s->Grid.Row_Count, 2);
}

// Runs the same conflict through three commands. In each case the other user's values must stay in
// the table, and the screen has to drop its own view of the day and load it again.
TEST_F(ExamListTest, AnEntryChangedByAnotherUserIsNotOverwrittenAndTheDayIsShownAsItIsNow) {
    const QString conflict = QStringLiteral(
        "The database engine stopped the process because you and another user are attempting "
        "to change the same data at the same time.");
    // Each way the screen writes times: a moved slot, an entry added from
    // the register, a slot deleted; meanwhile another user changes the entry.
    const struct {
        const char* what;
        // Brings the screen to the point just before the command that writes, while its data still
        // match the table.
        std::function<void(frm_ExamList*)> prepare;
        int entry;
        // The SET part of the other user's update, put into the statement in the loop below.
        const char* theirs;
        std::function<void(frm_ExamList*)> save;
        // Time and place expected in the table afterwards, which are those of the other user and
        // not the ones the screen tried to save.
        const char* time;
        int order;
        // The day shown after: each slot's exam and time; a stored gap is a
        // break.
        QStringList exams;
        QStringList times;
    } cases[] = {
        {"moved",
         [](frm_ExamList* s) {
             // On screen the break moves Tap to 10:30, while the other user stores 11:00. The
             // reload then shows one break from 10:15, the end of Grade 1, to 11:00.
             txg_highlight(s, s->Grid, 2);
             s->cmd_Add_Break_Click();
         },
         school.resArthurTap,
         "Results_Time_txt = '11:00'",
         [](frm_ExamList* s) { s->cmd_Update_Click(); },
         "11:00",
         1,
         {"Ballet Grade 1", "BREAK", "Tap Grade 2"},
         {"10:00", "10:15", "11:00"}},
        {"added",
         [](frm_ExamList* s) {
             // The other user changes the place alone and leaves the time empty. Even so the entry
             // counts as changed, and Bob stays in the register.
             chooseEntries(s, QStringLiteral("Ballet Grade 1"));
             txg_highlight(s, s->Grid, 1);
         },
         school.resBobGrade1,
         "Results_Order = 5",
         [](frm_ExamList* s) { s->cmd_Add_Pupil_Click(); },
         "",
         5,
         {"Ballet Grade 1", "Tap Grade 2"},
         {"10:00", "10:20"}},
        {"deleted",
         [](frm_ExamList* s) { txg_highlight(s, s->Grid, 2); },
         school.resArthurTap,
         "Results_Order = 3",
         [](frm_ExamList* s) { s->cmd_Delete_Slot_Click(); },
         "10:20",
         3,
         {"Ballet Grade 1", "Tap Grade 2"},
         {"10:00", "10:20"}},
    };
    frm_ExamList* s = openList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one screen and one database, so the two entries they touch are put back
        // to their starting values first and then loaded anew.
        execute(QStringLiteral("UPDATE Exam_Results SET Results_Time_txt = '10:20', Results_Order "
                               "= 1 WHERE Results_id = %1")
                    .arg(school.resArthurTap));
        execute(QStringLiteral("UPDATE Exam_Results SET Results_Time_txt = Null, Results_Order = "
                               "Null WHERE Results_id = %1")
                    .arg(school.resBobGrade1));
        s->Get_Register();
        boxes.clear();
        // Must come before the other user's update. The other way round the screen would have read
        // the new values and there would be no conflict.
        c.prepare(s);
        execute(QStringLiteral("UPDATE Exam_Results SET %1 WHERE Results_id = %2")
                    .arg(QString::fromLatin1(c.theirs))
                    .arg(c.entry));
        boxes.queueAnswer(ui::AnswerOk);
        c.save(s);
        EXPECT_EQ(boxes.boxTexts(), QStringList({conflict}));
        EXPECT_EQ(storedTime(c.entry), c.time);
        EXPECT_EQ(storedOrder(c.entry), c.order);
        // The day as it now is: the slots as stored, nothing marked, and
        // Bob still without a time.
        EXPECT_EQ(column(s, frm_ExamList::ColExam), c.exams);
        EXPECT_EQ(column(s, frm_ExamList::ColTime), c.times);
        // Alice is alone in the slot: the place Bob was about to get in the second case must not
        // be left on screen.
        EXPECT_EQ(cell(s, 1, frm_ExamList::ColPupils), "1");
        EXPECT_EQ(marked(s), QList<bool>(c.exams.size(), false));
        EXPECT_EQ(s->dbg_Register->rowCount(), 2);
    }

    // From what is now shown, each is stored.
    boxes.clear();
    // The three commands are repeated on the freshly loaded day without anyone interfering. They
    // go through, which shows that a conflict leaves nothing behind that blocks later saves.
    chooseEntries(s, QStringLiteral("Ballet Grade 1"));
    txg_highlight(s, s->Grid, 1);
    s->cmd_Add_Pupil_Click();
    EXPECT_EQ(storedTime(school.resBobGrade1), "10:00");
    EXPECT_EQ(storedOrder(school.resBobGrade1), 2);
    txg_highlight(s, s->Grid, 2);
    s->cmd_Add_Break_Click();
    s->cmd_Update_Click();
    EXPECT_EQ(storedTime(school.resArthurTap), "10:30");
    // The break has taken row 2, so Tap is now row 3.
    txg_highlight(s, s->Grid, 3);
    s->cmd_Delete_Slot_Click();
    EXPECT_EQ(storedTime(school.resArthurTap), "");
    EXPECT_TRUE(boxes.boxTexts().isEmpty());
}

TEST_F(ExamListTest, BreaksAndExtraMinutesMarkRowsUntilStored) {
    frm_ExamList* s = openList();
    // Grade 1 takes 15 minutes and now has 10 extra, so Tap moves to 10:25 and is marked. The
    // edited row keeps its own time and stays unmarked.
    typeInto(s, 1, frm_ExamList::ColExtra, QStringLiteral("10"));
    EXPECT_EQ(column(s, frm_ExamList::ColCalculated), QStringList({"10:00", "10:25"}));
    EXPECT_EQ(marked(s), QList<bool>({false, true}));
    EXPECT_EQ(s->Grid.Highlight_Row, 1);
    typeInto(s, 1, frm_ExamList::ColExtra, QStringLiteral("ten"));
    // A text that is no number counts as no extra minutes and opens no box: 10:00 and 15 minutes
    // give 10:15.
    EXPECT_EQ(cell(s, 2, frm_ExamList::ColCalculated), "10:15");

    // Far more than a day is a slip, refused rather than wrapped.
    boxes.queueAnswer(ui::AnswerOk);
    typeInto(s, 1, frm_ExamList::ColExtra, QStringLiteral("40000"));
    EXPECT_EQ(lastBox(), "Extra must be a whole number of minutes from -1440 to 1440");
    // The refused number is not kept. The cell goes back to what it held before, here the text
    // "ten", and the times stay as they were.
    EXPECT_EQ(cell(s, 1, frm_ExamList::ColExtra), "ten");
    EXPECT_EQ(cell(s, 2, frm_ExamList::ColCalculated), "10:15");

    typeInto(s, 1, frm_ExamList::ColExtra, QStringLiteral("5"));
    // With the 5 minutes back, Tap is at 10:20 again as stored. The marks follow the comparison
    // with the table and not the fact that something was typed.
    EXPECT_TRUE(s->OK_TO_Exit());
    // A break at the end, then deleted: nothing stored either way.
    txg_remove_highlight(s, s->Grid);
    // No row is highlighted, so the break is put after Tap. It moves no slot, and deleting it
    // again leaves the stored times alone.
    s->cmd_Add_Break_Click();
    ASSERT_EQ(s->Grid.Row_Count, 3);
    txg_highlight(s, s->Grid, 3);
    s->cmd_Delete_Slot_Click();
    EXPECT_EQ(s->txt_Status->text(), "Break deleted");
    EXPECT_EQ(s->Grid.Row_Count, 2);
    EXPECT_EQ(storedTime(school.resArthurTap), "10:20");

    boxes.queueAnswer(ui::AnswerOk);
    // The highlight went with the deleted break, so there is no row to delete and the command asks
    // for one.
    s->cmd_Delete_Slot_Click();
    EXPECT_EQ(lastBox(), "Please select a line to delete");

    boxes.queueAnswer(ui::AnswerOk);
    setStart(s, QStringLiteral("half past"));
    EXPECT_EQ(lastBox(), "Please enter a valid start time");
    // The times worked out from the last valid start stay in the grid while the start box holds no
    // time.
    EXPECT_EQ(column(s, frm_ExamList::ColCalculated), QStringList({"10:00", "10:20"}));
}

TEST_F(ExamListTest, ADayRunningPastMidnightIsNotStored) {
    frm_ExamList* s = openList();
    setStart(s, QStringLiteral("23:50"));
    // Tap would start 20 minutes after 23:50. The clock time wraps to 00:10, so it looks earlier
    // than the slot before it.
    EXPECT_EQ(column(s, frm_ExamList::ColCalculated), QStringList({"23:50", "00:10"}));
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Update_Click();
    EXPECT_TRUE(lastBox().startsWith("The exam day cannot run past midnight: Tap Grade 2 would "
                                     "start at 00:10"))
        << lastBox().toStdString();
    // Grade 1 at 23:50 would be possible by itself, but the day is refused as a whole, so neither
    // time is stored.
    EXPECT_EQ(storedTime(school.resAliceGrade1), "10:00");
    EXPECT_EQ(storedTime(school.resArthurTap), "10:20");
    // The reload shows the stored day again.
    EXPECT_EQ(s->txt_Start->text(), "10:00");

    // Marked times of a start since replaced by one that is no time are not
    // stored either.
    setStart(s, QStringLiteral("09:00"));
    // Two boxes are expected, one on leaving the start box and one from Update, which checks the
    // start again before it stores anything.
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
    setStart(s, QStringLiteral("soon"));
    s->cmd_Update_Click();
    EXPECT_EQ(lastBox(), "Please enter a valid start time");
    EXPECT_EQ(storedTime(school.resAliceGrade1), "10:00");

    setStart(s, QStringLiteral("23:00"));
    s->cmd_Update_Click();
    EXPECT_EQ(storedTime(school.resAliceGrade1), "23:00");
    // The last start that is tried fits: Tap begins at 23:20 and its 20 minutes end before
    // midnight.
    EXPECT_EQ(storedTime(school.resArthurTap), "23:20");
}

TEST_F(ExamListTest, ExitAsksAboutUnstoredTimes) {
    // Leaving may delete the screen. The guarded pointer turns null in that case, so the checks
    // below can ask about it without touching freed memory.
    QPointer<frm_ExamList> s = openList();
    setStart(s, QStringLiteral("09:00"));
    boxes.queueAnswer(ui::AnswerYes);
    s->mnu_Exit_Click();
    flushEvents();
    EXPECT_EQ(lastBox(), "You have made changes to times that have not been stored in the "
                         "database.\r\nDo you wish to save the changes?");
    ASSERT_FALSE(s.isNull());
    // Yes stores the times and leaves the screen open, so the user has to ask to exit once more.
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(storedTime(school.resArthurTap), "09:20");

    // The close box asks as Exit does; No leaves without storing.
    setStart(s, QStringLiteral("08:00"));
    // The number of boxes so far is kept, so that the next check proves exactly one more question
    // was asked.
    const int asked = boxes.boxes().size();
    boxes.queueAnswer(ui::AnswerNo);
    s->close();
    flushEvents();
    EXPECT_EQ(boxes.boxes().size(), asked + 1);
    // After closing, the screen may be gone altogether or still exist without being loaded. Either
    // one counts as left.
    EXPECT_TRUE(s.isNull() || !s->isLoaded());
    EXPECT_EQ(storedTime(school.resArthurTap), "09:20");
}

TEST_F(ExamListTest, OverlapsAreToldAndADayWithoutExamsRefusesTheCommands) {
    execute(QStringLiteral("UPDATE Exam_Results SET Results_Time_txt = '10:10' WHERE "
                           "Results_id = %1")
                .arg(school.resArthurTap));
    // The overlap is told while the screen loads, so the answer has to be there before it is
    // opened.
    boxes.queueAnswer(ui::AnswerOk);
    frm_ExamList* s = openList();
    EXPECT_EQ(lastBox(), "There isn't enough time for the exam at 10:00");
    // Tap starts 10 minutes after Grade 1, which takes 15, so the extra comes out as 10 - 15 = -5.
    // The stored times are kept as they are, so no row is marked.
    EXPECT_EQ(cell(s, 1, frm_ExamList::ColExtra), "-5");
    EXPECT_EQ(marked(s), QList<bool>({false, false}));
    // The screen has to be unloaded completely before it is opened again, so that the second
    // opening reads the changed tables.
    s->unload();
    flushEvents();

    execute(QStringLiteral("DELETE FROM Exam_Results WHERE Results_Exam_id IN (SELECT Exam_id "
                           "FROM Exams WHERE Exam_Type = 1)"));
    s = openList();
    EXPECT_EQ(s->txt_Status->text(), "There are NO Dates");
    // An empty timetable has a Row_Count of -1 and not 0, which loops and comparisons over the
    // grid have to allow for.
    EXPECT_EQ(s->Grid.Row_Count, -1);
    const struct {
        QPushButton* button;
        const char* message;
    } cases[] = {{s->cmd_Add_Pupil, "Please enter a valid start time"},
                 {s->cmd_Add_Break, "Please enter a valid start time"},
                 {s->cmd_Delete_Slot, "Please select a line to delete"}};
    for (const auto& c : cases) {
        boxes.queueAnswer(ui::AnswerOk);
        // Goes through the button and not the handler, so it also shows that the buttons stay
        // enabled on an empty day and answer with a message.
        c.button->click();
        EXPECT_EQ(lastBox(), c.message);
    }
    EXPECT_TRUE(s->OK_TO_Exit());
}

TEST_F(ExamListTest, AnotherDateLoadsOnlyWhenNoTimesAreOutstanding) {
    // The school data has an exam entry on 7 December 2024 but no activity for it. This title is
    // what brings the date into the list.
    execute(QStringLiteral("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) VALUES "
                           "(#12/7/2024#, 'Winter Exams')"));
    frm_ExamList* s = openList();
    ASSERT_EQ(s->DBG_Dates->rowCount(), 2);
    // The newest date first: one entry, not yet timed.
    EXPECT_EQ(s->Grid.Row_Count, -1);
    EXPECT_EQ(s->dbg_Register->rowCount(), 1);
    EXPECT_EQ(s->lbl_Counters->text(), "There are 1 registered exams");

    chooseDate(s, 1);
    EXPECT_EQ(s->Grid.Row_Count, 2);
    EXPECT_EQ(s->dbg_Register->rowCount(), 2);
    setStart(s, QStringLiteral("09:00"));
    boxes.queueAnswer(ui::AnswerOk);
    // Tries to leave the November day while its times are marked. The list must go back to row 1,
    // or it would show a date other than the one in the grid.
    chooseDate(s, 0);
    EXPECT_EQ(lastBox(), "Cannot change the date while there are changes outstanding");
    EXPECT_EQ(s->Grid.Row_Count, 2);
    EXPECT_EQ(s->DBG_Dates->Row(), 1);
    EXPECT_EQ(column(s, frm_ExamList::ColCalculated), QStringList({"09:00", "09:20"}));

    // Going back to the stored start removes the marks without a save, and then the date may be
    // changed.
    setStart(s, QStringLiteral("10:00"));
    chooseDate(s, 0);
    EXPECT_EQ(s->Grid.Row_Count, -1);
    EXPECT_EQ(s->dbg_Register->rowCount(), 1);
}

TEST_F(ExamListTest, RegisterRowsDroppedOnTheTimetableAreAdded) {
    frm_ExamList* s = openList();
    chooseEntries(s, QStringLiteral("Ballet Grade 1"));
    // Only rows of the register are taken.
    s->txg_Element_DragDrop(0, s->DBG_Dates);
    // The drop came from the list of dates, so it is ignored even though a pupil is chosen in the
    // register.
    EXPECT_TRUE(storedTime(school.resBobGrade1).isEmpty());
    EXPECT_EQ(s->Grid.Highlight_Row, -1);

    // Dropped on the Grade 1 slot: they join it.
    s->txg_Element_DragDrop(0, s->dbg_Register);
    EXPECT_EQ(s->txt_Status->text(), "Pupil added to the exam");
    EXPECT_EQ(storedTime(school.resBobGrade1), "10:00");

    // Dropped on the highlighted row: the highlight goes first, so the
    // entries get a new slot at the end.
    chooseEntries(s, QStringLiteral("Ballet Primary"));
    // The earlier drop left the highlight on row 1, the same row the next drop lands on.
    ASSERT_EQ(s->Grid.Highlight_Row, 1);
    s->txg_Element_DragDrop(0, s->dbg_Register);
    EXPECT_EQ(s->txt_Status->text(), "Pupil added to the end");
    // The slot is placed after Tap, which runs from 10:20 to 10:40. Grade 1, where the pupil was
    // dropped, is for another exam.
    EXPECT_EQ(storedTime(school.resAlicePrimary), "10:40");
}

// Add Break that cannot place its break says why in the status box.
TEST_F(ExamListTest, ABreakThatCannotBePlacedSaysWhy) {
    frm_ExamList* s = openList();
    ASSERT_EQ(s->Grid.Row_Count, 2);
    // Each case gives a time for the last row and the status text expected. From 23:55, Tap's 20
    // minutes would end at 00:15, so a break after it would belong to the next day.
    const struct {
        const char* lastTime;
        const char* status;
    } cases[] = {
        {"", "No break added: the last row has no valid time; highlight a row to put the "
             "break before it"},
        {"23:55", "No break added: it would start after midnight"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastTime);
        // Writes straight into the grid's data, past the checks that typing would go through, to
        // bring about a last row that normal use would hardly produce.
        s->Grid.Data[frm_ExamList::ColTime][2] = QString::fromLatin1(c.lastTime);
        // Midnight is told in a box as well as in the status, so that case needs an answer. The
        // empty time opens none, and an answer queued for it would be left over for a later box.
        if (*c.lastTime)
            boxes.queueAnswer(ui::AnswerOk);
        s->cmd_Add_Break->click();
        EXPECT_EQ(s->Grid.Row_Count, 2);
        EXPECT_EQ(s->txt_Status->text(), QString::fromLatin1(c.status));
    }

    execute(QStringLiteral("DELETE FROM Exam_Results"));
    // The screen is opened anew because the case without any entries is about the state after
    // loading, when there is no start time either.
    s->unload();
    flushEvents();
    s = openList();
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Add_Break->click();
    EXPECT_EQ(lastBox(), "Please enter a valid start time");
    EXPECT_EQ(s->txt_Status->text(), "Please enter a valid start time");
}

} // namespace
