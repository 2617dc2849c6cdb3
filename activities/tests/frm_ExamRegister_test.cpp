/*
 * Drives the exam register screen as a user would, choosing rows in its grids and calling its
 * button handlers, then checks the grids, the status text, the message boxes and the Exam_Results
 * table. The fixture's helpers turn clicks and table counts into short calls, and the click
 * helpers run pending events so that a test sees the screen settled. Answers to message boxes come
 * from a queue, which is filled before the call that raises the box. Two tests open the screen
 * under right-to-left locales and inspect how dates are laid out, one of them on the exam times
 * and exam list screens as well.
 */
#include "activities/frm_ExamList.h"
#include "activities/frm_ExamRegister.h"
#include "activities/frm_ExamTimes.h"
#include "people/tests/people_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistry.h"
#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/testing/textorder.h"
#include "platform/ui/textdirection.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QDate>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>

#include <functional>
#include <memory>

using namespace people_test;

namespace {

// Adds the changed-pupils list to the base fixture's state. That list and its flag are globals
// which outlive a test, so they are set before the body runs and put back after it; otherwise
// changedPupils() could report pupils from an earlier test.
class ExamRegisterTest : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        Glob_Clear_Changed_Pupils();
        Glob_Save_Pupil_List = true;
    }
    void TearDown() override {
        // The flag goes off before the list is cleared and before the base fixture is torn down,
        // the reverse of the order in SetUp.
        Glob_Save_Pupil_List = false;
        Glob_Clear_Changed_Pupils();
        PeopleTest::TearDown();
    }
    // Makes the screen and opens it under the locale and data in force at that moment, so a test
    // changes either of them first. Tests that call this in a loop unload or close the screen
    // themselves before the next turn.
    frm_ExamRegister* openRegister() {
        auto* s = ui::screen<frm_ExamRegister>();
        open(s);
        return s;
    }
    // A plain click on a row: it alone is chosen and becomes current.
    static void click(data::DataGrid* grid, int row) {
        // The chosen rows and the current row are separate states of the grid, so both are set.
        // The bookmark is in place before setRow, so whatever reacts to the row change already
        // finds the new choice.
        grid->clearSelBookmarks();
        grid->addSelBookmark(grid->rowBookmark(row));
        grid->setRow(row);
        flushEvents();
    }
    // A click with Ctrl: the row joins the chosen rows and becomes current.
    static void ctrlClick(data::DataGrid* grid, int row) {
        // Without the clearing step the earlier bookmarks stay, and the order of these calls
        // becomes the order of choosing, which the tests with several activities or courses depend
        // on.
        grid->addSelBookmark(grid->rowBookmark(row));
        grid->setRow(row);
        flushEvents();
    }
    // Matches the start of the first column and returns the first hit, so a text that begins
    // several rows finds the topmost. A miss records a failure but does not stop the test: the
    // caller goes on with -1.
    static int rowOf(data::DataGrid* grid, const QString& text) {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->cellText(row, 0).startsWith(text))
                return row;
        ADD_FAILURE() << "no row " << text.toStdString();
        return -1;
    }
    // Trims the cells because a display name can end in a blank, as \"Alice Adams \" does in the
    // status text checked further down.
    static QStringList column(data::DataGrid* grid, int col) {
        QStringList out;
        for (int row = 0; row < grid->rowCount(); ++row)
            out << grid->cellText(row, col).trimmed();
        return out;
    }
    // Copies the global list in its own order. Its entries are numbered from 1 up to and including
    // entries().
    QList<qint32> changedPupils() {
        QList<qint32> out;
        for (int i = 1; i <= Glob_Changed_Pupils.entries(); ++i)
            out << Glob_Changed_Pupils(i);
        return out;
    }
    // Counts in the table itself, so the result does not depend on what the grid shows. The date
    // goes between # signs with the month first: \"12/7/2024\" is 7 December.
    long long entries(int exam, const char* date) {
        return count(QStringLiteral("SELECT count(*) FROM Exam_Results WHERE Results_Exam_id = %1 "
                                    "AND Results_Date = #%2#")
                         .arg(exam)
                         .arg(QLatin1String(date)));
    }
};

// The register's caption in the offices whose dates run right to left: the
// title and the date each seen as their own boxes show them, in the order
// of the words, which read as in England.
TEST_F(ExamRegisterTest, TheRegistersCaptionKeepsTheTitleAndTheDateApart) {
    for (const char* locale : {"ar_EG", "ar_JO", "fa_IR", "he_IL"}) {
        SCOPED_TRACE(locale);
        useLocale(QLocale(QString::fromLatin1(locale)));
        frm_ExamRegister* s = openRegister();
        // Formatted after useLocale, so the expected text has the month name and digits of the
        // locale under test.
        const QString date = ui::formatDate(QDate(2025, 6, 21), Glob_Formats.Fmt_Date);
        const QString caption = s->dbg_Register->caption();
        // Compares the words alone: the direction isolates and word joiners are taken out and
        // no-break spaces become plain ones. The copy is needed because remove and replace change
        // the string in place.
        EXPECT_EQ(QString(caption)
                      .remove(QChar(0x2068))
                      .remove(QChar(0x2069))
                      .remove(QChar(0x2060))
                      .replace(QChar(QChar::Nbsp), u' '),
                  QStringLiteral("Register for Ballet Primary on ") + date);
        // The comparison above cannot tell whether the removed marks do their work, so the caption
        // is checked here with them still in it.
        EXPECT_EQ(ui::testing::partsSeenApart(caption, {QStringLiteral("Ballet Primary"), date}),
                  QString());
        s->unload();
        flushEvents();
    }
}

// Every grid of the activity screens shows each date (and every other
// value) as a box of its own writes it, in the offices whose dates run right
// to left: the Activity Register's, Exam Times' and the exam day's lists of
// days. The captions that name the day keep the date whole
// on one line however narrow the grid, and in its place after the words.
TEST_F(ExamRegisterTest, EveryDateInTheActivityScreensReadsAsItsOwnBoxWritesIt) {
    // Functions rather than screens, so that a screen is made inside the loops, after the locale
    // has been set.
    const std::function<ui::Screen*()> screens[] = {
        [] { return ui::screen<frm_ExamRegister>(); },
        [] { return ui::screen<frm_ExamTimes>(); },
        [] { return ui::screen<frm_ExamList>(); },
    };
    // The caption laid out as its bar wraps it, at every width from one line
    // down to the date's own: the date is seen whole on one of its lines.
    const auto expectDateWhole = [](const data::DataGrid* grid, const QString& date) {
        // The caption bar is a child label named after its grid. The assertion leaves only this
        // lambda; the calling test carries on with the next screen.
        const auto* bar = grid->findChild<QLabel*>(grid->objectName() + QStringLiteral("_caption"));
        ASSERT_NE(bar, nullptr);
        const QString caption = grid->caption();
        const QFontMetrics metrics(bar->font());
        // The date in the order the eye meets it, since the lines it is looked for in are also
        // given as seen and not as stored.
        const QString alone = ui::testing::seenInOrder(date, Qt::LayoutDirectionAuto);
        // Narrows by two pixels a turn and stops before the date itself would have to break. With
        // a caption of 200 pixels and a date of 80, the widths run 202, 200 and so on down to 84.
        for (int width = metrics.horizontalAdvance(caption) + 2;
             width > metrics.horizontalAdvance(date) + 2; width -= 2) {
            const QStringList lines =
                ui::testing::linesSeen(caption, bar->font(), width, bar->layoutDirection());
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const QString& line) { return line.contains(alone); }))
                << width << " pixels: " << lines.join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_EQ(ui::testing::partsSeenApart(caption, {date}), QString());
    };
    for (const char* locale : {"ar_EG", "ar_JO", "fa_IR", "he_IL"}) {
        SCOPED_TRACE(locale);
        useLocale(QLocale(QString::fromLatin1(locale)));
        for (const auto& screen : screens) {
            ui::Screen* s = screen();
            open(s);
            SCOPED_TRACE(s->objectName().toStdString());
            int dates = 0;
            for (const data::DataGrid* grid : s->findChildren<data::DataGrid*>()) {
                // A grid may have a left pane, which is a table view of its own and can be null.
                // Both views are examined, as a column hidden in one may be showing in the other.
                for (const QTableView* view : {static_cast<const QTableView*>(grid),
                                               static_cast<const QTableView*>(grid->leftPane())}) {
                    if (!view)
                        continue;
                    EXPECT_EQ(ui::testing::cellsNotSeenAsTheirBoxes(*view), QStringList());
                    // Adds one for a cell that is visible in this view and whose text runs right
                    // to left. The texts come from the grid for both views; only the hidden
                    // columns are asked of the view.
                    for (int row = 0; row < grid->rowCount(); ++row)
                        for (int col = 0; col < grid->columnCount(); ++col)
                            dates += !view->isColumnHidden(col) &&
                                     grid->cellText(row, col).isRightToLeft();
                }
            }
            // Guards against an empty pass: grids without rows would satisfy the cell check above
            // without showing a single date.
            EXPECT_GE(dates, 1) << "a list of days, its months named right to left";
            const QString day = ui::formatDate(QDate(2024, 11, 16), Glob_Formats.Fmt_Date);
            // The two screens open on different days, hence the two dates. Exam Times matches
            // neither cast and gets the cell checks only.
            if (auto* r = qobject_cast<frm_ExamRegister*>(s)) {
                expectDateWhole(r->dbg_Register,
                                ui::formatDate(QDate(2025, 6, 21), Glob_Formats.Fmt_Date));
            } else if (auto* l = qobject_cast<frm_ExamList*>(s)) {
                EXPECT_TRUE(
                    l->dbg_Register->caption().startsWith(QStringLiteral("Pupils without")));
                expectDateWhole(l->dbg_Register, day);
            }
            s->unload();
            flushEvents();
        }
    }
}

TEST_F(ExamRegisterTest, OpensOnTheCurrentActivityAndDateAndEntersAPupil) {
    frm_ExamRegister* s = openRegister();
    EXPECT_EQ(s->windowTitle(), "Pupils taking part in Activities");
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_ExamRegister")));
    // Newest first, so row 0 is the date the screen opens on. Other tests pick dates by their
    // place in this order.
    EXPECT_EQ(column(s->DBG_Dates, 0), QStringList({"21/Jun/2025", "08/Mar/2025", "16/Nov/2024"}));
    // Hidden pupils are not offered.
    EXPECT_EQ(column(s->dbg_Pupil, 0),
              QStringList({"Alice Adams", "Arthur Adams Smith", "Bella Brown", "Dan Dyer Jones"}));
    EXPECT_FALSE(s->dbg_Course->isVisible());
    // The title stands between isolate marks, and valuePart wraps the date for the same
    // comparison, so the marks are part of the expected text.
    EXPECT_EQ(s->dbg_Register->caption(), "Register for \u2068Ballet Primary\u2069 on " +
                                              ui::valuePart(QStringLiteral("21/Jun/2025")));
    EXPECT_EQ(s->txt_Num_Records->text(), "0");

    // Only the activity changes here; the date stays at 21 June, and both the caption and the rows
    // follow.
    click(s->dbg_Exam, rowOf(s->dbg_Exam, QStringLiteral("Summer Show")));
    EXPECT_EQ(s->dbg_Register->caption(), "Register for \u2068Summer Show\u2069 on " +
                                              ui::valuePart(QStringLiteral("21/Jun/2025")));
    EXPECT_EQ(column(s->dbg_Register, 0),
              QStringList({"Alice Adams", "Arthur Adams Smith", "Bella Brown"}));
    EXPECT_EQ(s->txt_Num_Records->text(), "3");

    click(s->dbg_Pupil, 3); // Dan
    s->cmd_Add_Click();
    EXPECT_EQ(s->txt_Status->text(), "Pupils successfully added to Register");
    EXPECT_EQ(s->txt_Num_Records->text(), "4");
    // The three entries listed above plus Dan's.
    EXPECT_EQ(entries(school.summerShow, "6/21/2025"), 4);
    EXPECT_EQ(changedPupils(), QList<qint32>({school.dan}));
    // The teacher of the activity comes with the entry.
    EXPECT_EQ(count(QStringLiteral("SELECT Results_Teacher_id FROM Exam_Results WHERE "
                                   "Results_Pupil_id = %1 AND Results_Date = #6/21/2025#")
                        .arg(school.dan)),
              school.ben);

    // The same pupil on the same show and date again is refused by the rule.
    boxes.queueAnswer(ui::AnswerOk);
    // Dan and the show are still chosen from the first add, so this repeats exactly the same
    // entry.
    s->cmd_Add_Click();
    EXPECT_EQ(lastBox(), "The pupil is already on this activity");
    EXPECT_EQ(s->txt_Status->text(),
              "The following could NOT be added, \u2068Dan Dyer Jones\u2069");
}

TEST_F(ExamRegisterTest, EveryChosenActivityMeetsEveryChosenPupil) {
    // Inserted before the screen opens so that its list of dates holds the new day. It falls
    // between 8 March 2025 and 16 November 2024, which makes it row 2.
    execute(QStringLiteral("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) VALUES "
                           "(#12/7/2024#, 'Winter Exams')"));
    frm_ExamRegister* s = openRegister();
    click(s->DBG_Dates, 2); // 7 Dec 2024
    click(s->dbg_Exam, rowOf(s->dbg_Exam, QStringLiteral("Ballet Grade 1")));
    ctrlClick(s->dbg_Exam, rowOf(s->dbg_Exam, QStringLiteral("Tap Grade 2")));
    ctrlClick(s->dbg_Exam, rowOf(s->dbg_Exam, QStringLiteral("Ballet Primary")));
    click(s->dbg_Pupil, 0);     // Alice
    ctrlClick(s->dbg_Pupil, 2); // Bella
    // Alice has taken Ballet Grade 1 and Ballet Primary on 16 Nov already.
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
    s->cmd_Add_Click();
    // Here the earlier entries are on another day, and the message differs from the one for a
    // repeat on the same activity and date. Three activities times two pupils make six pairs; two
    // are refused and four are entered.
    EXPECT_EQ(boxes.boxTexts(), QStringList({"The pupil has already taken this exam",
                                             "The pupil has already taken this exam"}));
    EXPECT_EQ(
        s->txt_Status->text(),
        "The following could NOT be added, \u2068Alice Adams \u2069, \u2068Alice Adams \u2069");
    // Arthur is not among the chosen pupils, so his entry was there before the add, which brings
    // only Bella's.
    EXPECT_EQ(entries(school.balletGrade1, "12/7/2024"), 2); // Arthur and Bella
    EXPECT_EQ(entries(school.tapGrade2, "12/7/2024"), 2);
    EXPECT_EQ(entries(school.balletPrimary, "12/7/2024"), 1);
    // The register shows the activity last in the chosen order.
    EXPECT_EQ(s->dbg_Register->caption(), "Register for \u2068Ballet Primary\u2069 on " +
                                              ui::valuePart(QStringLiteral("07/Dec/2024")));
    // The order shows that activities are the outer loop. For Ballet Grade 1 Alice is refused and
    // Bella entered, so Bella is noted first; Alice follows with Tap Grade 2. Bella's later
    // entries do not list her again.
    EXPECT_EQ(changedPupils(), QList<qint32>({school.bella, school.alice}));
}

TEST_F(ExamRegisterTest, RemovesChosenEntriesAfterAsking) {
    frm_ExamRegister* s = openRegister();
    click(s->dbg_Exam, rowOf(s->dbg_Exam, QStringLiteral("Summer Show")));
    // Stops the test here if the register is not as expected, since the counts below start from
    // three.
    ASSERT_EQ(s->dbg_Register->rowCount(), 3);

    boxes.queueAnswer(ui::AnswerNo);
    s->cmd_Delete_Click();
    EXPECT_EQ(lastBox(), "Do you really want to remove the pupil(s) from the register?");
    EXPECT_EQ(entries(school.summerShow, "6/21/2025"), 3);

    // A heading click chooses every row.
    emit s->dbg_Register->HeadClick(0);
    // The signal is emitted directly in place of a mouse click, so this checks what the screen
    // does in reply to it.
    EXPECT_EQ(s->dbg_Register->SelBookmarks().size(), 3);
    boxes.queueAnswer(ui::AnswerYes);
    s->cmd_Delete_Click();
    EXPECT_EQ(s->txt_Status->text(), "Pupils successfully deleted from Register");
    EXPECT_EQ(entries(school.summerShow, "6/21/2025"), 0);
    EXPECT_EQ(s->txt_Num_Records->text(), "0");
    EXPECT_EQ(changedPupils().size(), 3);

    // With the register now empty the question is replaced by a plain notice, which takes OK
    // instead of Yes or No.
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Delete_Click();
    EXPECT_EQ(lastBox(), "There are no pupils in the Register to delete");
}

// On a school longer than the screen reads at first, entering a pupil and
// taking one off read none of the lists whole (pupils, activities, dates):
// the rows read before the write are read on after it, and each list then
// holds every row once, in its order.
TEST_F(ExamRegisterTest, OnALongSchoolAWriteReadsNoListWhole) {
    for (int i = 1; i <= 150; ++i) {
        // Padded to three digits, 7 becoming 007, so that the names sort as text in the same order
        // as the numbers.
        const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        execute(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('Kent%1')").arg(n));
        execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Gender, "
                               "Pupil_Family_Id) SELECT 'Kim', 'F', Family_id FROM Families "
                               "WHERE Family_Name = 'Kent%1'")
                    .arg(n));
        execute(QStringLiteral("INSERT INTO Exams (Exam_Type, Exam_Title, Exam_Dance, "
                               "Exam_Level) VALUES (9, 'Extra%1', 'Zz', %2)")
                    .arg(n)
                    .arg(i));
        // The days run from 2 January to 31 May 2010, older than the dates the school starts with,
        // so the screen still opens on 21 June 2025.
        execute(QStringLiteral("INSERT INTO Activity_Titles (ActT_Date, ActT_Title) VALUES "
                               "(#%1#, 'Day%2')")
                    .arg(QDate(2010, 1, 1).addDays(i).toString(QStringLiteral("M/d/yyyy")), n));
    }
    QStringList pupils;
    {
        // The expected names come straight from the query, trimmed as column() trims them, and are
        // read before the screen is opened.
        auto rows = DB_Database->openRecordset(QStringLiteral("Qry_Select_Pupils_Not_Hidden"),
                                               db::RecordsetType::Snapshot);
        for (; !rows->eof(); rows->moveNext())
            pupils << rows->field(QStringLiteral("DisplayName")).toString().trimmed();
    }
    // The steps share one database and must stay in this order: the second takes off the pupil
    // whom the first entered.
    const struct {
        const char* label;
        std::function<void(frm_ExamRegister*)> write;
        const char* status;
    } steps[] = {
        // On the activity and date chosen as the screen opens.
        {"a pupil entered",
         [this](frm_ExamRegister* s) {
             click(s->dbg_Pupil, 3); // Dan
             s->cmd_Add_Click();
         },
         "Pupils successfully added to Register"},
        {"a pupil taken off",
         [this](frm_ExamRegister* s) {
             // This assertion returns from the lambda only. The removal is then skipped, and the
             // status check in the loop below fails in its turn.
             ASSERT_EQ(column(s->dbg_Register, 0), QStringList({"Dan Dyer Jones"}));
             click(s->dbg_Register, 0);
             boxes.queueAnswer(ui::AnswerYes);
             s->cmd_Delete_Click();
         },
         "Pupils successfully deleted from Register"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        frm_ExamRegister* s = openRegister();
        // Taken before the write and asked on both sides of it. The first answer proves that the
        // lists are long enough to be partly unread; without that the second would prove nothing.
        const std::unique_ptr<db::Recordset> lists[] = {
            s->data_Pupils->clone(), s->data_Exams->clone(), s->Data_Dates->clone()};
        for (const auto& list : lists)
            ASSERT_FALSE(list->allRead());
        step.write(s);
        EXPECT_EQ(s->txt_Status->text(), step.status);
        for (const auto& list : lists)
            EXPECT_FALSE(list->allRead());
        // These come after the allRead checks because column() walks to the last row. Comparing
        // names and counts would show a row that was lost or doubled when reading went on.
        EXPECT_EQ(column(s->dbg_Pupil, 0), pupils);
        EXPECT_EQ(s->dbg_Exam->rowCount(), count(QStringLiteral("SELECT count(*) FROM Exams")));
        EXPECT_EQ(s->DBG_Dates->rowCount(),
                  count(QStringLiteral("SELECT count(*) FROM Activity_Titles")));
        s->close();
        flushEvents();
    }
}

TEST_F(ExamRegisterTest, ByCourseThePupilsAndTheRegisterFollowTheFirstChosenCourse) {
    frm_ExamRegister* s = openRegister();
    click(s->dbg_Exam, rowOf(s->dbg_Exam, QStringLiteral("Summer Show")));
    s->opt_Course->click();
    EXPECT_TRUE(s->dbg_Course->isVisible());
    // No course has been chosen yet, so picking a date raises a notice instead of filling the
    // lists.
    boxes.queueAnswer(ui::AnswerOk);
    click(s->DBG_Dates, 1);
    EXPECT_EQ(lastBox(), "Please select a course");

    click(s->dbg_Course, rowOf(s->dbg_Course, QStringLiteral("Tap 1")));
    click(s->DBG_Dates, 0); // 21 Jun
    // The course narrows both lists: the show's register held Arthur too, and he drops out.
    EXPECT_EQ(column(s->dbg_Pupil, 0), QStringList({"Alice Adams", "Bella Brown"}));
    EXPECT_EQ(column(s->dbg_Register, 0), QStringList({"Alice Adams", "Bella Brown"}));
    ctrlClick(s->dbg_Course, rowOf(s->dbg_Course, QStringLiteral("Ballet 1")));
    // Still restricted to the course chosen first.
    EXPECT_EQ(column(s->dbg_Register, 0), QStringList({"Alice Adams", "Bella Brown"}));

    // Going back to the full list also drops the chosen courses, so they cannot go on restricting
    // the pupils, and the four are offered again.
    s->opt_All->click();
    EXPECT_FALSE(s->dbg_Course->isVisible());
    EXPECT_TRUE(s->dbg_Course->SelBookmarks().isEmpty());
    EXPECT_EQ(s->dbg_Pupil->rowCount(), 4);
}

TEST_F(ExamRegisterTest, WithoutActivitiesOrDatesTheStatusSaysSo) {
    // Only the dates are removed; the five activities remain and are still listed at the end.
    execute(QStringLiteral("DELETE FROM Activity_Titles"));
    frm_ExamRegister* s = openRegister();
    EXPECT_EQ(s->txt_Status->text(), "There are NO Dates");
    boxes.queueAnswer(ui::AnswerOk);
    s->cmd_Add_Click();
    EXPECT_EQ(lastBox(), "Please enter a date");
    // The refused add has written nothing: the table still holds the ten entries it started with.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Exam_Results")), 10);
    EXPECT_EQ(s->dbg_Exam->rowCount(), 5);
}

} // namespace
