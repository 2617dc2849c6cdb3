/*
 * Drives the activity dates screen as a user would, by filling its text boxes and calling its
 * button handlers, then checks what it shows against what the tables hold. The tests start from
 * the base fixture's school data, which has three activities, the newest on 21 June 2025. A save
 * or a deletion may open a message box, so a test queues its answers before the call and reads the
 * recorded box texts after it. Most rules checked here hang on the date being the key of an
 * activity: moving it takes the register entries along and drops its invoices after a question,
 * while receipts block the change.
 */
#include "activities/frm_Activity_Dates.h"
#include "people/tests/people_test_support.h"

#include "frame/screenregistry.h"
#include "platform/data/recordsource.h"
#include "platform/db/engine.h"
#include "platform/ui/colours.h"
#include "platform/ui/localeformats.h"
#include "services/Globals.h"

#include <QApplication>
#include <QComboBox>

using namespace people_test;

namespace {

// The helpers read the screen afresh at each call and keep no state, so they can be used again
// after a save or a move has changed the fields.
class ActivityDatesTest : public PeopleTest {
protected:
    // Shows the newest date first, so a test that adds activities inserts them before this call
    // and has to reckon with them when it expects a certain row on opening.
    frm_Activity_Dates* openDates() {
        auto* s = ui::screen<frm_Activity_Dates>();
        open(s);
        return s;
    }
    // Looks the combo box up by its object name, so renaming it in the screen makes this return
    // null and breaks entries() and pick() at run time, not when compiling.
    QComboBox* names(frm_Activity_Dates* s) {
        return s->findChild<QComboBox*>(QStringLiteral("cmb_Names"));
    }
    // Keeps the order of the list, because the tests compare it as a whole to prove the sorting,
    // newest date first.
    QStringList entries(frm_Activity_Dates* s) {
        QStringList out;
        for (int i = 0; i < names(s)->count(); ++i)
            out << names(s)->itemText(i);
        return out;
    }
    QString status(frm_Activity_Dates* s) {
        return s->findChild<QLineEdit*>(QStringLiteral("txt_Status"))->text();
    }
    // Setting the index from code does not count as a user's choice in Qt, so the click handler is
    // called by hand. The entry is the zero-based position that entries() gives.
    void pick(frm_Activity_Dates* s, int entry) {
        names(s)->setCurrentIndex(entry);
        s->cmb_Names_Click();
    }
    // The order is register entries, invoices, receipts. The values are compared as the texts on
    // screen, so a zero has to be shown as "0" and not as a blank.
    QStringList counts(frm_Activity_Dates* s) {
        return {s->txt_Exam_Results->text(), s->txt_Invoices->text(), s->txt_Receipts->text()};
    }
    // The date goes into a # literal and is written month first: "6/21/2025" is 21 June. A literal
    // without a time means midnight, so a row stored with a time of day is not counted.
    long long entriesOn(const char* date) {
        return count(QStringLiteral("SELECT count(*) FROM Exam_Results WHERE Results_Date = #%1#")
                         .arg(QLatin1String(date)));
    }
    // Counts by the day the invoice is for, not the day it was made out: the invoice of
    // invoiceShowDay() is dated 1 June but is found under 21 June.
    long long invoicesOn(const char* date) {
        return count(
            QStringLiteral("SELECT count(*) FROM Invoices WHERE Invoice_Activity_Date = #%1#")
                .arg(QLatin1String(date)));
    }
    // An invoice (with one line, no receipt) for the summer show day.
    void invoiceShowDay() {
        execute(QStringLiteral("INSERT INTO Invoices (Invoice_Family_Id, Invoice_Date, "
                               "Invoice_Activity_Date, Invoice_Reason, Invoice_Generated) VALUES "
                               "(%1, #6/1/2025#, #6/21/2025#, 'Show fees', 1)")
                    .arg(school.adams));
        // Takes the highest id as that of the invoice just inserted. This relies on ids rising and
        // on nothing else inserting in between.
        const long long id = count(QStringLiteral("SELECT max(Invoice_id) FROM Invoices"));
        // The description is what the re-dating test searches for later, so the text here and the
        // one there must stay equal.
        execute(QStringLiteral("INSERT INTO Invoice_Lines (Inv_Line_Inv_id, Inv_Line_Pupil_id, "
                               "Inv_Line_Exam_id, Inv_Line_Type, Description, Amount) VALUES "
                               "(%1, %2, %3, 2, 'Summer Show', 10)")
                    .arg(id)
                    .arg(school.alice)
                    .arg(school.summerShow));
    }
};

// In the office's own locale the date the screen shows reads back: a new
// title alone is saved, and leaving with no change asks nothing.
TEST_F(ActivityDatesTest, AStoredDateSavesAndLeavesQuietlyInTheOfficesLocale) {
    // The two locales write day and month in a different order, so a date formatted by one rule
    // and read back by another would show up here as a refusal or a changed date.
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedKingdom),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Comes before the screen is opened, so that the date text is already written in this
        // locale when the fields are filled.
        useLocale(locale);
        frm_Activity_Dates* s = openDates();
        EXPECT_EQ(s->txt_Date->text(),
                  ui::formatDate(QDate(2025, 6, 21), Glob_Formats.Fmt_Long_Date));
        // The title changes and the date box keeps the text the screen itself put there. Update
        // still has to read that text back as 21 June.
        typeAndLeave(s->txt_Activity_Title, QStringLiteral("Summer Show"), s->txt_Date);
        s->cmd_Update_Click();
        EXPECT_EQ(status(s), "Summer Show updated successfully");
        EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
        // Checks title and date together: a save that shifted the date would still report success
        // but would give 0 here.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Activity_Titles WHERE "
                                       "ActT_Title = 'Summer Show' AND ActT_Date = #6/21/2025#")),
                  1);
        s->mnu_Exit_Click();
        // Lets the pending close run its course before the screen is looked up, as it may still be
        // found until then.
        flushEvents();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
        EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Activity_Dates")), nullptr);
        // Puts the old title back for the second locale. Without it the next pass would type the
        // title already stored and have no change to save.
        execute(QStringLiteral("UPDATE Activity_Titles SET ActT_Title = 'Summer Show Day' "
                               "WHERE ActT_Title = 'Summer Show'"));
    }
}

// Walks the list from newest to oldest and then adds a date. The school data gives 21 June 2025, 8
// March 2025 and 16 November 2024, in that order.
TEST_F(ActivityDatesTest, ShowsTheDatesNewestFirstWithWhatUsesThem) {
    frm_Activity_Dates* s = openDates();
    EXPECT_EQ(s->windowTitle(), "Activity Dates");
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_Activity_Dates")));
    EXPECT_EQ(entries(s), QStringList({"Summer Show Day", "Spring Festival", "Autumn Exams"}));
    EXPECT_EQ(s->txt_Activity_Title->text(), "Summer Show Day");
    EXPECT_EQ(s->txt_Date->text(), "21/Jun/2025");
    EXPECT_EQ(counts(s), QStringList({"3", "0", "0"}));
    // The list runs backwards in time, so Last means the oldest date, and Next from there has
    // nowhere to go. That is told in the status box and needs no queued answer.
    s->cmd_Last_Click();
    EXPECT_EQ(s->txt_Activity_Title->text(), "Autumn Exams");
    EXPECT_EQ(counts(s), QStringList({"5", "1", "1"}));
    s->cmd_Next_Click();
    EXPECT_EQ(status(s), "There are no more records");

    s->cmd_Add_Click();
    EXPECT_EQ(status(s), "Adding a new Activity Date");
    // A new date has nothing attached to it yet, so the counts of the row shown before must not
    // linger.
    EXPECT_EQ(counts(s), QStringList({"0", "0", "0"}));
    typeAndLeave(s->txt_Activity_Title, QStringLiteral("Winter Gala"), s->txt_Date);
    // Typed with blanks and shown with slashes after the save: the screen reads the text as a date
    // and writes it back in its own format.
    typeAndLeave(s->txt_Date, QStringLiteral("13 Dec 2025"), s->txt_Activity_Title);
    EXPECT_EQ(ui::backColour(s->txt_Date), screenkit::RecordScreen::ChangedColour);
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "Winter Gala added successfully");
    EXPECT_EQ(s->txt_Date->text(), "13/Dec/2025");
    // The list is built again after an add, and 13 December 2025 is later than 21 June 2025, so
    // the new title goes to the top instead of the end.
    EXPECT_EQ(entries(s).first(), "Winter Gala");
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM Activity_Titles WHERE ActT_Date = #12/13/2025#")),
              1);
}

// A save over another user's change stores nothing and keeps the edit;
// Cancel then shows what they stored, and the next change is saved over it.
TEST_F(ActivityDatesTest, AfterASaveOverAnotherUsersChangeCancelShowsTheirsAndTheNextSaveStores) {
    frm_Activity_Dates* s = openDates();
    ASSERT_EQ(s->txt_Activity_Title->text(), "Summer Show Day");
    // The edit has to begin before the update below, so that the screen holds a row older than the
    // stored one when it saves.
    typeAndLeave(s->txt_Activity_Title, QStringLiteral("Mine"), s->txt_Date);
    // Goes to the database past the screen, which is how another user's save looks from here. It
    // finds the row by its date, as the title is what changes.
    execute(QStringLiteral(
        "UPDATE Activity_Titles SET ActT_Title = 'Theirs' WHERE ActT_Date = #6/21/2025#"));
    // The conflict box opens inside the Update call, so its answer has to be waiting by then.
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Update_Click();
    EXPECT_TRUE(lastBox().contains(db::engineError(db::err::WriteConflict).description()))
        << lastBox().toStdString();
    EXPECT_EQ(status(s), "Update cancelled");
    // The edit is still open after the conflict, which is why Cancel answers "Change cancelled"
    // next.
    EXPECT_EQ(s->recordSource()->editMode(), data::dbEditInProgress);

    s->cmd_Cancel_Click();
    EXPECT_EQ(status(s), "Change cancelled");
    EXPECT_EQ(s->txt_Activity_Title->text(), "Theirs");
    // This save goes through because Cancel has read the row again. The edit now starts from
    // "Theirs" and no longer from the outdated title.
    typeAndLeave(s->txt_Activity_Title, QStringLiteral("Summer Gala"), s->txt_Date);
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "Summer Gala updated successfully");
    EXPECT_EQ(value(QStringLiteral(
                        "SELECT ActT_Title FROM Activity_Titles WHERE ActT_Date = #6/21/2025#"))
                  .toString(),
              "Summer Gala");
}

// Tries seven refused additions, four for bad input and three for a date already taken, and checks
// that the screen stays in add mode after each.
TEST_F(ActivityDatesTest, BadTitlesAndDatesAreRefused) {
    frm_Activity_Dates* s = openDates();
    // Each case holds the title, the date text and the message expected. It breaks one rule at a
    // time, so the message shows which check caught it. "31 Feb 2026" has the form of a date but
    // names no day, while "soon" is no date at all.
    const char* const cases[][3] = {
        {" ", "1 Jan 2026", "There must be an Activity Title"},
        {"Gala \"A\"", "1 Jan 2026", "The title cannot include quotes"},
        {"Gala", "31 Feb 2026", "There must be a date"},
        {"Gala", "soon", "There must be a date"},
    };
    for (const auto& c : cases) {
        s->cmd_Add_Click();
        // Sets the texts without moving the focus, so the refusal has to come from Update itself
        // and not from leaving a box.
        s->txt_Activity_Title->setText(QString::fromUtf8(c[0]));
        s->txt_Date->setText(QString::fromUtf8(c[1]));
        boxes.queueAnswer(ui::AnswerOk);
        s->cmd_Update_Click();
        EXPECT_EQ(lastBox(), QString::fromUtf8(c[2]));
        EXPECT_EQ(s->recordSource()->editMode(), data::dbEditAdd);
        // Leaves add mode again, so that the next case starts from a stored row.
        s->cmd_Cancel_Click();
    }
    // A date that already has a row, whatever the title: the clash is on the
    // date, and the message names it.
    for (const char* title : {"Again", "Winter Exam Day", "Spring Festival"}) {
        SCOPED_TRACE(title);
        s->cmd_Add_Click();
        s->txt_Activity_Title->setText(QString::fromUtf8(title));
        // 8 March 2025 belongs to Spring Festival. The last title tried is that very one, which
        // shows that a matching title makes no difference to the clash.
        s->txt_Date->setText(QStringLiteral("8 Mar 2025"));
        boxes.queueAnswer(ui::AnswerOk);
        s->cmd_Update_Click();
        EXPECT_EQ(lastBox(), "There is already an activity on 08/Mar/2025: a date can have only "
                             "one");
        EXPECT_EQ(status(s), "Update cancelled");
        EXPECT_EQ(s->recordSource()->editMode(), data::dbEditAdd);
        s->cmd_Cancel_Click();
    }
    // Still the three rows of the school data: none of the seven attempts has left one behind.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Activity_Titles")), 3);

    // Blanking the title of a row starts no edit.
    typeAndLeave(s->txt_Activity_Title, QString(), s->txt_Date);
    // As no edit was started, Update has nothing to check, so it does not complain about a missing
    // title either.
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "No changes to update");
}

// A date box holds a day: a time typed with the date is not stored, so that
// the date stays the one its register entries and invoices are made for.
TEST_F(ActivityDatesTest, ATimeTypedWithTheDateIsNotStored) {
    // The invoice gives the first check its point: a date taken as moved would bring up the
    // question about deleting invoices.
    invoiceShowDay();
    frm_Activity_Dates* s = openDates();
    ASSERT_EQ(s->txt_Activity_Title->text(), "Summer Show Day");
    // The same day with a time: no move, no question, nothing dropped.
    typeAndLeave(s->txt_Date, QStringLiteral("21/06/2025 10:00"), s->txt_Activity_Title);
    s->cmd_Update_Click();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
    // The typed text does count as a change, so a save takes place, but it comes to the same day
    // and leaves entries and invoice where they are.
    EXPECT_EQ(status(s), "Summer Show Day updated successfully");
    EXPECT_EQ(s->txt_Date->text(), "21/Jun/2025");
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM Activity_Titles WHERE ActT_Date = #6/21/2025#")),
        1);
    EXPECT_EQ(entriesOn("6/21/2025"), 3);
    EXPECT_EQ(invoicesOn("6/21/2025"), 1);

    // Moved to another day with a time: the entries go to that day.
    typeAndLeave(s->txt_Date, QStringLiteral("28/06/2025 09:30"), s->txt_Activity_Title);
    // This time the day does change, from 21 to 28 June, so the invoice made above brings up the
    // question.
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "Summer Show Day updated successfully");
    EXPECT_EQ(s->txt_Date->text(), "28/Jun/2025");
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM Activity_Titles WHERE ActT_Date = #6/28/2025#")),
        1);
    EXPECT_EQ(entriesOn("6/28/2025"), 3);

    // A new date with a time.
    s->cmd_Add_Click();
    typeAndLeave(s->txt_Activity_Title, QStringLiteral("Winter Gala"), s->txt_Date);
    typeAndLeave(s->txt_Date, QStringLiteral("13/12/2025 19:30"), s->txt_Activity_Title);
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "Winter Gala added successfully");
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM Activity_Titles WHERE ActT_Date = #12/13/2025#")),
              1);
    // Three rows of the school data and the new one. The move changed its row in place and added
    // none.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Activity_Titles")), 4);
}

// Follows one invoiced date through a new title, a move answered with No and the same move
// answered with Yes. The order matters, as the Yes removes the invoice that the earlier steps
// need.
TEST_F(ActivityDatesTest, ReDatingMovesTheEntriesAndATitleChangeKeepsTheInvoices) {
    invoiceShowDay();
    frm_Activity_Dates* s = openDates();
    ASSERT_EQ(s->txt_Activity_Title->text(), "Summer Show Day");
    EXPECT_EQ(counts(s), QStringList({"3", "1", "0"}));

    // A new title alone: no question, every invoice stays.
    typeAndLeave(s->txt_Activity_Title, QStringLiteral("Summer Show"), s->txt_Date);
    s->cmd_Update_Click();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(status(s), "Summer Show updated successfully");
    EXPECT_EQ(invoicesOn("6/21/2025"), 1);
    EXPECT_EQ(entriesOn("6/21/2025"), 3);

    // Moving the date asks; No changes nothing.
    typeAndLeave(s->txt_Date, QStringLiteral("28 Jun 2025"), s->txt_Activity_Title);
    boxes.queueAnswer(ui::AnswerNo);
    s->cmd_Update_Click();
    EXPECT_EQ(lastBox(), "About to delete invoices for this date. \r\nContinue?\r\n\r\nYou must "
                         "re-invoice for the new date");
    EXPECT_EQ(status(s), "Update cancelled");
    // No ends the edit and brings the old date back. A save that fails on a clash keeps the edit
    // open instead, as the next test shows.
    EXPECT_EQ(s->recordSource()->editMode(), data::dbEditNone);
    EXPECT_EQ(s->txt_Date->text(), "21/Jun/2025");
    EXPECT_EQ(invoicesOn("6/21/2025"), 1);
    EXPECT_EQ(entriesOn("6/21/2025"), 3);

    // Yes: the entries move and the date's invoices go with their lines.
    typeAndLeave(s->txt_Date, QStringLiteral("28 Jun 2025"), s->txt_Activity_Title);
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "Summer Show updated successfully");
    EXPECT_EQ(entriesOn("6/21/2025"), 0);
    EXPECT_EQ(entriesOn("6/28/2025"), 3);
    EXPECT_EQ(invoicesOn("6/21/2025"), 0);
    // Searches by description because the invoice is gone by now, so its id no longer leads to its
    // lines.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Invoice_Lines WHERE Description = "
                                   "'Summer Show'")),
              0);
    EXPECT_EQ(s->txt_Date->text(), "28/Jun/2025");
    EXPECT_EQ(counts(s), QStringList({"3", "0", "0"}));

    // A date without invoices moves without a question.
    s->cmd_Next_Click();
    // The moved date, 28 June, is still the newest, so Next leads to Spring Festival just as it
    // did before the move.
    ASSERT_EQ(s->txt_Activity_Title->text(), "Spring Festival");
    typeAndLeave(s->txt_Date, QStringLiteral("15 Mar 2025"), s->txt_Activity_Title);
    s->cmd_Update_Click();
    EXPECT_EQ(boxes.boxes().size(), 2); // only the two questions before
    EXPECT_EQ(entriesOn("3/8/2025"), 0);
    EXPECT_EQ(entriesOn("3/15/2025"), 1);
}

// A move touches the activity, its entries and its invoices. The test makes it fail after the
// question has been answered with Yes and checks that all three are as they were.
TEST_F(ActivityDatesTest, AMoveThatCannotBeMadeUndoesEverything) {
    invoiceShowDay();
    // Alice is entered for the show on both days: her entry cannot move.
    execute(QStringLiteral("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) VALUES "
                           "(#7/5/2025#, 'Second Show')"));
    execute(QStringLiteral("INSERT INTO Exam_Results (Results_Pupil_id, Results_Exam_id, "
                           "Results_Date) VALUES (%1, %2, #7/5/2025#)")
                .arg(school.alice)
                .arg(school.summerShow));
    frm_Activity_Dates* s = openDates();
    // The second show on 5 July 2025 is now the newest date and opens first, so the June show is
    // one step further on.
    s->cmd_Next_Click();
    ASSERT_EQ(s->txt_Activity_Title->text(), "Summer Show Day");
    // The new date already has a row: the key clash.
    typeAndLeave(s->txt_Date, QStringLiteral("5 Jul 2025"), s->txt_Activity_Title);
    // The answers are used in order: Yes to deleting the invoices, then OK to the box that reports
    // the failure.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "Update cancelled");
    EXPECT_EQ(s->recordSource()->editMode(), data::dbEditInProgress);
    // Three entries on the old day, one on the new, and the invoice still there: agreeing to the
    // deletion has no effect when the move itself fails.
    EXPECT_EQ(entriesOn("6/21/2025"), 3);
    EXPECT_EQ(entriesOn("7/5/2025"), 1);
    EXPECT_EQ(invoicesOn("6/21/2025"), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Activity_Titles")), 4);
    s->cmd_Cancel_Click();
    EXPECT_EQ(status(s), "Change cancelled");

    // A date with receipts cannot be changed at all.
    s->cmd_Last_Click();
    ASSERT_EQ(s->txt_Activity_Title->text(), "Autumn Exams");
    // Changes the title alone, which is enough for a refusal once there is a receipt. Invoices
    // without a receipt do not stand in the way of a new title.
    typeAndLeave(s->txt_Activity_Title, QStringLiteral("Autumn Exam Day"), s->txt_Date);
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Update_Click();
    EXPECT_EQ(lastBox(), "Cannot change the date or the title  when there are receipts");
    EXPECT_EQ(status(s), "Update cancelled");
    // The stored title is back on screen, so after this refusal there is no edit left to cancel.
    EXPECT_EQ(s->txt_Activity_Title->text(), "Autumn Exams");
    EXPECT_EQ(invoicesOn("11/16/2024"), 1);
}

// The added date in 2026 shares its title with the March one but has no entries or invoices, so it
// can go while its namesake cannot.
TEST_F(ActivityDatesTest, OnlyADateNothingUsesCanBeDeleted) {
    execute(QStringLiteral("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) VALUES "
                           "(#1/10/2026#, 'Spring Festival')"));
    frm_Activity_Dates* s = openDates();
    ASSERT_EQ(s->txt_Activity_Title->text(), "Spring Festival");
    boxes.queueAnswers({ui::AnswerYes});
    s->cmd_Delete_Click();
    EXPECT_EQ(status(s), "Spring Festival deleted");
    // On to the remaining date of the same title.
    EXPECT_EQ(s->txt_Date->text(), "08/Mar/2025");

    // Yes to the question whether to delete, then OK to the refusal: whether the date is in use is
    // told after the user has confirmed.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    s->cmd_Delete_Click();
    EXPECT_EQ(lastBox(), "There are results or invoices for this  date, so it cannot be deleted");
    EXPECT_EQ(status(s), "Deletion abandoned");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Activity_Titles")), 3);

    // No gives "Deletion cancelled", while a refusal gives "Deletion abandoned", so the status
    // tells the two outcomes apart.
    boxes.queueAnswer(ui::AnswerNo);
    s->cmd_Delete_Click();
    EXPECT_EQ(status(s), "Deletion cancelled");

    // A date used by an invoice alone cannot go either.
    execute(QStringLiteral("DELETE FROM Exam_Results WHERE Results_Date = #6/21/2025#"));
    // With the entries of that day removed just before, this invoice is the sole thing that still
    // uses the date.
    invoiceShowDay();
    s->cmd_First_Click();
    ASSERT_EQ(s->txt_Activity_Title->text(), "Summer Show Day");
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    s->cmd_Delete_Click();
    EXPECT_EQ(counts(s), QStringList({"0", "1", "0"}));
    EXPECT_EQ(status(s), "Deletion abandoned");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Activity_Titles")), 3);
}

// Uses two dates with one title to show that the screen follows the position in the list and the
// date, not the title, when it picks, saves and shows a row again.
TEST_F(ActivityDatesTest, TwoDatesOfOneTitleStayApart) {
    execute(QStringLiteral("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) VALUES "
                           "(#12/7/2024#, 'Spring Festival')"));
    frm_Activity_Dates* s = openDates();
    ASSERT_EQ(entries(s), QStringList({"Summer Show Day", "Spring Festival", "Spring Festival",
                                       "Autumn Exams"}));
    // Position 2 is the older of the two. By date the list runs 21 June 2025, 8 March 2025, 7
    // December 2024, 16 November 2024.
    pick(s, 2);
    EXPECT_EQ(s->txt_Date->text(), "07/Dec/2024");
    // The school data already has a register entry on 7 December 2024, so the activity added above
    // counts it at once.
    EXPECT_EQ(counts(s), QStringList({"1", "0", "0"}));
    typeAndLeave(s->txt_Date, QStringLiteral("14 Dec 2024"), s->txt_Activity_Title);
    s->cmd_Update_Click();
    EXPECT_EQ(status(s), "Spring Festival updated successfully");
    // The date just saved stays on screen, not the newer one of its title.
    EXPECT_EQ(s->txt_Date->text(), "14/Dec/2024");
    EXPECT_EQ(entriesOn("12/14/2024"), 1);
    // 14 December still sorts between March 2025 and November 2024, so position 1 remains the
    // newer date.
    pick(s, 1);
    EXPECT_EQ(s->txt_Date->text(), "08/Mar/2025");
}

// Empties the activity table alone. With no row to show, the screen opens in add mode with the
// cursor in the title box.
TEST_F(ActivityDatesTest, AnEmptyTableStartsAddingAndRefusesMoves) {
    execute(QStringLiteral("DELETE FROM Activity_Titles"));
    frm_Activity_Dates* s = openDates();
    EXPECT_EQ(status(s), "Adding a new Activity Date");
    EXPECT_EQ(QApplication::focusWidget(), s->txt_Activity_Title);
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
    s->cmd_Delete_Click();
    s->cmd_Next_Click();
    // Add mode counts as a change in progress even though nothing has been typed, so both Delete
    // and Next are refused, each with its own box.
    EXPECT_EQ(boxes.boxTexts(), QStringList({"There are changes in progress - cannot delete",
                                             "There are changes outstanding - cannot move"}));
}

} // namespace
