#include "courses/frm_Dates.h"
#include "people/tests/people_test_support.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistry.h"
#include "platform/data/recordsource.h"
#include "platform/ui/colours.h"
#include "platform/ui/localeformats.h"
#include "services/Globals.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <array>

using namespace people_test;

namespace {

const QString Saved = QStringLiteral("Saved successfully");
const QString OutOfDate = QStringLiteral("The database is out of date and MUST");
const QString Conflict = QStringLiteral(
    "The database engine stopped the process because you and another user are attempting to "
    "change the same data at the same time.");

class DatesScreenTest : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        // The fixture stores counts for some weekdays only; give both terms
        // complete, correct counts so the screen opens without its question.
        const struct {
            int term;
            int counts[7];
        } stored[] = {
            {school.autumn, {9, 10, 10, 9, 10, 10, 9}},
            {school.spring, {9, 9, 10, 10, 10, 10, 9}},
        };
        for (const auto& s : stored) {
            execute(QStringLiteral("DELETE FROM Number_Lessons WHERE Term_Id = %1").arg(s.term));
            for (int day = 0; day < 7; ++day)
                execute(QStringLiteral("INSERT INTO Number_Lessons (Term_Id, Day_Number, "
                                       "Num_Lessons) VALUES (%1, %2, %3)")
                            .arg(s.term)
                            .arg(day + 1)
                            .arg(s.counts[day]));
        }
    }

    frm_Dates* openDates() {
        auto* f = ui::screen<frm_Dates>();
        open(f);
        return f;
    }
    QList<int> storedCounts(int term) {
        QList<int> out;
        std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
            QStringLiteral("SELECT Num_Lessons FROM Number_Lessons WHERE Term_Id = %1 ORDER BY "
                           "Day_Number")
                .arg(term),
            db::RecordsetType::Snapshot);
        while (!rs->eof()) {
            out << rs->field(0).toLong();
            rs->moveNext();
        }
        return out;
    }
    QList<int> shownTotals(frm_Dates* f) {
        QList<int> out;
        for (QLineEdit* t : f->txt_Total)
            out << t->text().toInt();
        return out;
    }
    // The cell showing a date; -1 when none.
    int cellOf(frm_Dates* f, const QDate& day) {
        for (int i = 0; i < courses::CalendarCells; ++i)
            if (f->layout().cells[std::size_t(i)] == day)
                return i;
        return -1;
    }
    void enterTerm(frm_Dates* f, const QString& start, const QString& end, const QString& name) {
        typeAndLeave(f->txt_Start_Date, start, f->txt_End_Date);
        typeAndLeave(f->txt_End_Date, end, f->txt_Term_Name);
        typeAndLeave(f->txt_Term_Name, name, f->txt_Start_Date);
    }
    int termId(const QString& name) {
        return int(count(
            QStringLiteral("SELECT Term_Id FROM Term_Dates WHERE Term_Name = '%1'").arg(name)));
    }
};

TEST_F(DatesScreenTest, OpensOnTheNewestTermWithItsInvoiceCount) {
    frm_Dates* f = openDates();
    EXPECT_EQ(f->windowTitle(), "Term Dates");
    EXPECT_TRUE(frame::isScreenRegistered(QStringLiteral("frm_Dates")));
    EXPECT_EQ(f->txt_Term_Name->text(), "Spring 2025");
    EXPECT_EQ(f->txt_Start_Date->text(), "06/Jan/2025");
    EXPECT_EQ(f->txt_End_Date->text(), "14/Mar/2025");
    EXPECT_EQ(f->txt_Num_Invoices->text(), "1");
    EXPECT_EQ(f->cmb_Name->count(), 2);
    EXPECT_EQ(f->cmb_Name->itemText(0), "Spring 2025");
    EXPECT_EQ(shownTotals(f), QList<int>({9, 9, 10, 10, 10, 10, 9}));
    // 17 February is a holiday: its cell is light blue.
    const int hol = cellOf(f, QDate(2025, 2, 17));
    ASSERT_GE(hol, 0);
    EXPECT_EQ(ui::backColour(f->txg_Element[std::size_t(hol)]), frm_Dates::HolidayColour);
    EXPECT_TRUE(boxes.boxTexts().isEmpty());
}

// The calendar's headings name the weekdays as the office's locale does,
// Sunday first as the stored day numbers count, the names of its dates'
// months alike; each column holds its weekday's dates and its total.
TEST_F(DatesScreenTest, TheWeekdayHeadingsAreNamedInTheOfficesLocale) {
    const struct {
        const char* locale;
        std::array<const char*, 7> days; // Sunday first
    } cases[] = {
        {"en_GB", {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
        {"de_DE",
         {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}},
        {"fr_FR", {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"}},
        {"he_IL",
         {"\u05d9\u05d5\u05dd \u05e8\u05d0\u05e9\u05d5\u05df",
          "\u05d9\u05d5\u05dd \u05e9\u05e0\u05d9",
          "\u05d9\u05d5\u05dd \u05e9\u05dc\u05d9\u05e9\u05d9",
          "\u05d9\u05d5\u05dd \u05e8\u05d1\u05d9\u05e2\u05d9",
          "\u05d9\u05d5\u05dd \u05d7\u05de\u05d9\u05e9\u05d9",
          "\u05d9\u05d5\u05dd \u05e9\u05d9\u05e9\u05d9", "\u05d9\u05d5\u05dd \u05e9\u05d1\u05ea"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        useLocale(QLocale(QString::fromLatin1(c.locale)));
        frm_Dates* f = openDates();
        for (int d = 0; d < 7; ++d)
            EXPECT_EQ(f->txg_Hdr[std::size_t(d)]->text(),
                      QString::fromUtf8(c.days[std::size_t(d)]));
        // Monday 6 January 2025, the term's first day, stands under Monday.
        EXPECT_EQ(cellOf(f, QDate(2025, 1, 6)) % 7, 1);
        EXPECT_EQ(shownTotals(f), QList<int>({9, 9, 10, 10, 10, 10, 9}));
        f->mnu_Exit_Click();
        flushEvents();
    }
}

TEST_F(DatesScreenTest, StoredCountsThatDifferTurnRedAndAskToSave) {
    execute(QStringLiteral("UPDATE Number_Lessons SET Num_Lessons = 3 WHERE Term_Id = %1 AND "
                           "Day_Number = 2")
                .arg(school.spring));
    execute(QStringLiteral("DELETE FROM Number_Lessons WHERE Term_Id = %1 AND Day_Number = 7")
                .arg(school.spring));
    boxes.queueAnswer(ui::AnswerNo);
    frm_Dates* f = openDates();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(lastBox().startsWith(OutOfDate));
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(ui::backColour(f->txt_Total[std::size_t(d)]),
                  d == 1 || d == 6 ? frm_Dates::DifferentColour : frm_Dates::TotalColour)
            << d;
    EXPECT_EQ(storedCounts(school.spring), QList<int>({9, 3, 10, 10, 10, 10}));

    // Saying Yes stores all seven counts again.
    f->unload();
    flushEvents();
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    f = openDates();
    EXPECT_EQ(lastBox(), Saved);
    EXPECT_EQ(storedCounts(school.spring), QList<int>({9, 9, 10, 10, 10, 10, 9}));
    EXPECT_EQ(ui::backColour(f->txt_Total[1]), frm_Dates::TotalColour);
}

TEST_F(DatesScreenTest, ClickingADayTogglesAHolidayAndTheTotalFollows) {
    frm_Dates* f = openDates();
    const QDate day(2025, 1, 14); // a Tuesday
    const int cell = cellOf(f, day);
    ASSERT_GE(cell, 0);
    QLineEdit* box = f->txg_Element[std::size_t(cell)];
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(ui::backColour(box), frm_Dates::HolidayColour);
    EXPECT_EQ(f->txt_Total[2]->text(), "9");
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Holidays WHERE Day_Off = #01/14/2025#")),
              1);
    // The stored counts change only when the term is saved: leaving asks.
    boxes.queueAnswer(ui::AnswerNo);
    f->cmb_Name->setCurrentIndex(1);
    f->cmb_Name_Click();
    EXPECT_TRUE(lastBox().contains(QStringLiteral("You have changed holidays")));
    EXPECT_EQ(f->txt_Term_Name->text(), "Autumn 2024");
    EXPECT_EQ(storedCounts(school.spring)[2], 10);

    // Back on the spring term: the stored count differs, the total is red.
    boxes.queueAnswer(ui::AnswerNo);
    f->cmb_Name->setCurrentIndex(0);
    f->cmb_Name_Click();
    EXPECT_TRUE(lastBox().startsWith(OutOfDate));
    EXPECT_EQ(ui::backColour(f->txt_Total[2]), frm_Dates::DifferentColour);
    QTest::mouseClick(f->txg_Element[std::size_t(cell)], Qt::LeftButton);
    EXPECT_EQ(ui::backColour(f->txg_Element[std::size_t(cell)]), frm_Dates::SchoolDayColour);
    EXPECT_EQ(f->txt_Total[2]->text(), "10");
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Holidays WHERE Day_Off = #01/14/2025#")),
              0);
    // A blank cell does nothing.
    f->txg_Element_Click(0);
    EXPECT_TRUE(f->txg_Element[0]->text().isEmpty());
}

TEST_F(DatesScreenTest, NewTermIsStoredWithSevenCounts) {
    frm_Dates* f = openDates();
    f->cmd_Add_Click();
    EXPECT_TRUE(f->txt_Term_id->text().isEmpty());
    // A holiday on Monday 26 May.
    execute(QStringLiteral("INSERT INTO Holidays (Day_Off) VALUES (#05/26/2025#)"));
    enterTerm(f, QStringLiteral("21/04/2025"), QStringLiteral("11/07/2025"),
              QStringLiteral("Summer 2025"));
    EXPECT_EQ(f->txt_Start_Date->text(), "21/Apr/2025");
    EXPECT_EQ(f->txt_End_Date->text(), "11/Jul/2025");
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Save_Click();
    EXPECT_EQ(boxes.boxTexts(), QStringList({Saved}));
    const int id = termId(QStringLiteral("Summer 2025"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(f->txt_Term_id->text(), QString::number(id));
    // Mondays 21 Apr to 7 Jul: 12, less the holiday; Fridays to 11 Jul: 12.
    EXPECT_EQ(storedCounts(id), QList<int>({11, 11, 12, 12, 12, 12, 11}));
    EXPECT_EQ(value(QStringLiteral("SELECT Hols_Str FROM Number_Lessons WHERE Term_Id = %1 AND "
                                   "Day_Number = 2")
                        .arg(id))
                  .toString(),
              "26/May");
    EXPECT_EQ(value(QStringLiteral("SELECT Last_Date FROM Number_Lessons WHERE Term_Id = %1 AND "
                                   "Day_Number = 1")
                        .arg(id))
                  .toQDate(),
              QDate(2025, 7, 6));
    EXPECT_EQ(f->cmb_Name->count(), 3);
    EXPECT_EQ(f->recordSource()->field(QStringLiteral("Term_Id")).toLong(), id);

    // Saving it again replaces its seven rows.
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Save_Click();
    EXPECT_EQ(
        count(QStringLiteral("SELECT Count(*) FROM Number_Lessons WHERE Term_Id = %1").arg(id)), 7);
}

TEST_F(DatesScreenTest, ATermChangedByAnotherUserIsNotOverwrittenAndIsShownAsItIsNow) {
    const QList<int> springCounts = {9, 9, 10, 10, 10, 10, 9};
    // Another user changes the spring term while the screen shows it; a
    // changed end no longer matches the stored counts, so the screen, showing
    // the term as it now is, asks to store them again (No).
    const struct {
        const char* theirs;
        const char* name;
        QDate end;
        const char* endShown;
        bool outOfDate;
    } cases[] = {
        {"Term_Name = 'Their spring'", "Their spring", QDate(2025, 3, 14), "14/Mar/2025", false},
        {"Term_End = #03/21/2025#", "Spring 2025", QDate(2025, 3, 21), "21/Mar/2025", true},
    };
    frm_Dates* f = openDates();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theirs);
        execute(QStringLiteral("UPDATE Term_Dates SET Term_Name = 'Spring 2025', Term_End = "
                               "#03/14/2025# WHERE Term_Id = %1")
                    .arg(school.spring));
        f->Refresh_Recordset();
        ASSERT_EQ(f->txt_Term_Name->text(), "Spring 2025");
        f->txt_Term_Name->setText(QStringLiteral("My spring"));
        execute(QStringLiteral("UPDATE Term_Dates SET %1 WHERE Term_Id = %2")
                    .arg(QString::fromLatin1(c.theirs))
                    .arg(school.spring));
        boxes.clear();
        // The invoice reminder, then the engine's message.
        boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
        if (c.outOfDate)
            boxes.queueAnswer(ui::AnswerNo);
        f->cmd_Save_Click();
        ASSERT_GE(boxes.boxes().size(), 2);
        EXPECT_EQ(boxes.boxes()[1].text, Conflict);
        EXPECT_FALSE(boxes.boxTexts().contains(Saved));
        EXPECT_EQ(boxes.pendingAnswers(), 0);
        // Nothing written: neither the term nor its counts.
        EXPECT_EQ(value(QStringLiteral("SELECT Term_Name FROM Term_Dates WHERE Term_Id = %1")
                            .arg(school.spring))
                      .toString(),
                  c.name);
        EXPECT_EQ(value(QStringLiteral("SELECT Term_End FROM Term_Dates WHERE Term_Id = %1")
                            .arg(school.spring))
                      .toQDate(),
                  c.end);
        EXPECT_EQ(storedCounts(school.spring), springCounts);
        // The screen shows the term as it now is.
        EXPECT_EQ(f->txt_Term_id->text(), QString::number(school.spring));
        EXPECT_EQ(f->txt_Term_Name->text(), c.name);
        EXPECT_EQ(f->txt_End_Date->text(), c.endShown);
        EXPECT_EQ(f->cmb_Name->findText(QString::fromLatin1(c.name)) >= 0, true);
    }

    // Changed again from what is now shown, it is stored, and again after that.
    for (const QString& name : {QStringLiteral("My spring"), QStringLiteral("My spring 2")}) {
        f->txt_Term_Name->setText(name);
        boxes.clear();
        boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
        f->cmd_Save_Click();
        EXPECT_EQ(lastBox(), Saved);
        EXPECT_EQ(termId(name), school.spring);
    }
    EXPECT_EQ(
        value(
            QStringLiteral("SELECT Term_End FROM Term_Dates WHERE Term_Id = %1").arg(school.spring))
            .toQDate(),
        QDate(2025, 3, 21));
}

TEST_F(DatesScreenTest, RefusedDatesAreNeverStored) {
    frm_Dates* f = openDates();
    f->cmd_Add_Click();
    const long long terms = count(QStringLiteral("SELECT Count(*) FROM Term_Dates"));
    const struct {
        const char* start;
        const char* end;
        const char* message;
    } cases[] = {
        {"10/01/2026", "09/01/2026", "end date is before start date"},
        {"03/01/2026", "26/04/2026", "Sorry, I cannot handle this number of weeks per term!"},
    };
    for (const auto& c : cases) {
        boxes.queueAnswer(ui::AnswerOk);
        f->txt_End_Date->setText(QString::fromLatin1(c.end));
        typeAndLeave(f->txt_Start_Date, QString::fromLatin1(c.start), f->txt_Term_Name);
        EXPECT_EQ(lastBox(), c.message);
        EXPECT_FALSE(f->calendarLaid());
        f->txt_Term_Name->setText(QStringLiteral("Refused"));
        // Update lays the dates out again and refuses them again.
        boxes.queueAnswer(ui::AnswerOk);
        f->cmd_Save_Click();
        EXPECT_EQ(lastBox(), c.message);
        EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Term_Dates")), terms);
        EXPECT_FALSE(boxes.boxTexts().contains(Saved));
    }
}

TEST_F(DatesScreenTest, DateBoxRulesAndTheDefaultEnd) {
    frm_Dates* f = openDates();
    f->cmd_Add_Click();
    boxes.queueAnswer(ui::AnswerOk);
    typeAndLeave(f->txt_Start_Date, QStringLiteral("31/02/2026"), f->txt_End_Date);
    EXPECT_EQ(lastBox(), "Invalid start date");
    EXPECT_FALSE(f->calendarLaid());
    // Leaving the end box while the start is blank does nothing.
    f->txt_Start_Date->clear();
    typeAndLeave(f->txt_End_Date, QStringLiteral("01/05/2026"), f->txt_Term_Name);
    EXPECT_FALSE(f->calendarLaid());
    f->txt_End_Date->clear();
    // A start with a blank end: 14 weeks, 99 dates over fifteen rows.
    typeAndLeave(f->txt_Start_Date, QStringLiteral("05/01/2026"), f->txt_Term_Name);
    EXPECT_EQ(f->txt_End_Date->text(), "13/Apr/2026");
    int filled = 0;
    for (QLineEdit* cell : f->txg_Element)
        filled += cell->text().isEmpty() ? 0 : 1;
    EXPECT_EQ(filled, 99);
    boxes.queueAnswer(ui::AnswerOk);
    typeAndLeave(f->txt_Term_Name, QStringLiteral("Spring \"26\""), f->txt_Start_Date);
    EXPECT_EQ(lastBox(), "Term Names cannot include quotes");

    // A shown term whose end was blanked gets 14 weeks from its own start,
    // not from the start typed earlier.
    f->txt_Term_Name->setText(QStringLiteral("Spring 2026"));
    f->txt_Start_Date->setText(QStringLiteral("12 Jan 2026"));
    f->txt_End_Date->clear();
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Save_Click();
    EXPECT_EQ(lastBox(), Saved);
    EXPECT_EQ(value(QStringLiteral("SELECT Term_End FROM Term_Dates WHERE Term_Name = "
                                   "'Spring 2026'"))
                  .toQDate(),
              QDate(2026, 4, 20));

    const struct {
        const char* name;
        const char* start;
        const char* message;
    } refusals[] = {
        {" ", "12 Jan 2026", "Please enter a name for the term"},
        {"X", " ", "Please enter a start date"},
    };
    for (const auto& r : refusals) {
        f->txt_Term_Name->setText(QString::fromLatin1(r.name));
        f->txt_Start_Date->setText(QString::fromLatin1(r.start));
        boxes.queueAnswer(ui::AnswerOk);
        f->cmd_Save_Click();
        EXPECT_EQ(lastBox(), r.message);
    }
}

// With neither date box holding a date (as where the locale's dates do not
// read back), leaving one for the other refuses the box left once and puts
// the focus back in it; the other box, left only because the focus came
// back, asks nothing, so the two boxes never send the focus to and fro
// without end.
TEST_F(DatesScreenTest, LeavingOneBadDateBoxForTheOtherAsksOnce) {
    frm_Dates* f = openDates();
    for (const bool fromStart : {true, false}) {
        SCOPED_TRACE(fromStart ? "from the start" : "from the end");
        QLineEdit* left = fromStart ? f->txt_Start_Date : f->txt_End_Date;
        QLineEdit* other = fromStart ? f->txt_End_Date : f->txt_Start_Date;
        f->txt_Start_Date->clear();
        f->txt_End_Date->clear();
        focus(left);
        f->txt_Start_Date->setText(QStringLiteral("31/02/2025"));
        f->txt_End_Date->setText(QStringLiteral("30/02/2025"));
        boxes.clear();
        boxes.queueAnswer(ui::AnswerOk);
        focus(other);
        EXPECT_EQ(boxes.boxTexts(), QStringList({fromStart ? QStringLiteral("Invalid start date")
                                                           : QStringLiteral("Invalid end date")}));
        EXPECT_TRUE(left->hasFocus());
    }
}

// A date box refuses a date with a character that is no part of one (a
// superscript or circled digit, a sign or dash before a part, a format
// character) with its own message, rather than taking another day than the
// one typed ("1/9/202\u2075" as 0202, "1/9/+2025" as 2025).
TEST_F(DatesScreenTest, ADateWithAStrayCharacterIsRefusedByItsBox) {
    frm_Dates* f = openDates();
    f->cmd_Add_Click();
    const char* hostile[] = {"1/9/202\u2075",  "1/9/2025\u00B2", "+1/9/2025",      "1/9/+2025",
                             "1/9/\u20102025", "1/9/\u20132025", "1/9/\uFE632025", "\u202E5202/9/1",
                             "\u2460/9/2025",  "1/9/2025\u2082"};
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedKingdom),
                                  QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        useLocale(locale);
        for (const char* typed : hostile) {
            SCOPED_TRACE(locale.name().toStdString() + " " + typed);
            f->txt_End_Date->clear();
            boxes.queueAnswer(ui::AnswerOk);
            // Pasted, as such characters mostly come: no key types them.
            focus(f->txt_Start_Date);
            f->txt_Start_Date->setText(QString::fromUtf8(typed));
            focus(f->txt_End_Date);
            EXPECT_EQ(lastBox(), "Invalid start date");
            EXPECT_FALSE(f->calendarLaid());
            f->txt_Start_Date->clear();
        }
    }
}

TEST_F(DatesScreenTest, DuplicatesAndTheInvoiceReminder) {
    frm_Dates* f = openDates();
    // Another term's name: nothing stored, still a new term.
    f->cmd_Add_Click();
    enterTerm(f, QStringLiteral("20/04/2026"), QStringLiteral("10/07/2026"),
              QStringLiteral("Autumn 2024"));
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Save_Click();
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("There is already a term with this name")));
    EXPECT_TRUE(f->txt_Term_id->text().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Term_Dates")), 2);

    // The spring term has an invoice: the reminder, then the save.
    boxes.queueAnswer(ui::AnswerNo); // drop the new term
    f->cmd_Add_Click();
    f->Refresh_Recordset();
    ASSERT_EQ(f->txt_Term_Name->text(), "Spring 2025");
    f->txt_Term_Name->setText(QStringLiteral("Spring term 2025"));
    boxes.queueAnswers({ui::AnswerOk, ui::AnswerOk});
    f->cmd_Save_Click();
    ASSERT_GE(boxes.boxes().size(), 2);
    EXPECT_TRUE(boxes.boxes()[boxes.boxes().size() - 2].text.startsWith(
        QStringLiteral("You are making changes to a term that already has invoices.")));
    EXPECT_EQ(lastBox(), Saved);
    EXPECT_EQ(termId(QStringLiteral("Spring term 2025")), school.spring);
}

TEST_F(DatesScreenTest, UnsavedChangesQuestion) {
    frm_Dates* f = openDates();
    // A new term with a name only: Yes runs Update, which wants a start date,
    // and the screen stays.
    f->cmd_Add_Click();
    f->txt_Term_Name->setText(QStringLiteral("Only a name"));
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    f->mnu_Exit_Click();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].text,
              "There are unsaved changes.\r\n\r\nDo you wish to save them now?");
    EXPECT_EQ(lastBox(), "Please enter a start date");
    EXPECT_TRUE(f->isVisible());

    // A stored term with a changed end date, left for another term: the
    // reasons name it; No shows the other term and drops the change.
    f->Refresh_Recordset();
    f->txt_End_Date->setText(QStringLiteral("07 Mar 2025"));
    boxes.queueAnswer(ui::AnswerNo);
    f->cmb_Name->setCurrentIndex(1);
    f->cmb_Name_Click();
    EXPECT_TRUE(lastBox().contains(QStringLiteral(" The End Date has changed.")));
    EXPECT_EQ(f->txt_Term_Name->text(), "Autumn 2024");
    EXPECT_EQ(
        value(
            QStringLiteral("SELECT Term_End FROM Term_Dates WHERE Term_Id = %1").arg(school.spring))
            .toQDate(),
        QDate(2025, 3, 14));
}

// In the office's own locale the dates the screen shows read back: leaving
// with no change asks nothing, and a new name alone is saved.
TEST_F(DatesScreenTest, AStoredTermSavesAndLeavesQuietlyInTheOfficesLocale) {
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedKingdom),
          QLocale(QLocale::English, QLocale::UnitedStates),
          // January is named in two words in the Levant.
          QLocale(QLocale::Arabic, QLocale::Jordan), QLocale(QLocale::Chinese, QLocale::China),
          QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::Korean, QLocale::SouthKorea),
          QLocale(QLocale::Thai, QLocale::Thailand)}) {
        SCOPED_TRACE(locale.name().toStdString());
        useLocale(locale);
        frm_Dates* f = openDates();
        EXPECT_EQ(f->txt_Start_Date->text(),
                  ui::formatDate(QDate(2025, 1, 6), Glob_Formats.Fmt_Long_Date));
        f->mnu_Exit_Click();
        flushEvents();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
        EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Dates")), nullptr);

        f = openDates();
        f->txt_Term_Name->setText(QStringLiteral("Spring term"));
        boxes.queueAnswer(ui::AnswerOk);
        f->cmd_Save_Click();
        EXPECT_EQ(lastBox(), Saved);
        EXPECT_EQ(value(QStringLiteral("SELECT Term_Start FROM Term_Dates WHERE Term_Name = "
                                       "'Spring term'"))
                      .toQDate(),
                  QDate(2025, 1, 6));
        boxes.clear();
        f->mnu_Exit_Click();
        flushEvents();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << lastBox().toStdString();
        execute(QStringLiteral("UPDATE Term_Dates SET Term_Name = 'Spring 2025' WHERE Term_Id = %1")
                    .arg(school.spring));
    }
}

TEST_F(DatesScreenTest, DeleteRules) {
    frm_Dates* f = openDates();
    // The spring term has an invoice.
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    f->cmd_Delete_Click();
    EXPECT_TRUE(
        lastBox().startsWith(QStringLiteral("There are 1 invoices that reference this term.")));
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Term_Dates")), 2);

    f->cmd_Add_Click();
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Delete_Click();
    EXPECT_EQ(lastBox(),
              "These dates have not yet been saved to the database, so cannot be deleted.");

    // A term without invoices goes.
    f->cmd_Add_Click();
    enterTerm(f, QStringLiteral("20/04/2026"), QStringLiteral("10/07/2026"),
              QStringLiteral("Summer 2026"));
    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Save_Click();
    const int id = termId(QStringLiteral("Summer 2026"));
    ASSERT_GT(id, 0);
    boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
    f->cmd_Delete_Click();
    EXPECT_EQ(lastBox(), "Term Summer 2026 successfully deleted");
    EXPECT_EQ(
        count(QStringLiteral("SELECT Count(*) FROM Number_Lessons WHERE Term_Id = %1").arg(id)), 0);
    EXPECT_EQ(f->txt_Term_Name->text(), "Spring 2025");
}

// A term another user changed after the screen showed it is not deleted
// unseen: the engine's message, the term stays with its counts and is shown
// as it now is; deleted again from there, it goes.
TEST_F(DatesScreenTest, ATermChangedByAnotherUserIsNotDeletedUnseen) {
    const struct {
        const char* theirs;
        const char* name;
        const char* endShown;
        bool outOfDate; // a changed end no longer matches the stored counts
    } cases[] = {
        {"Term_Name = 'Their summer'", "Their summer", "10/Jul/2026", false},
        {"Term_End = #07/17/2026#", "Summer 2026", "17/Jul/2026", true},
    };
    frm_Dates* f = openDates();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theirs);
        boxes.clear();
        f->cmd_Add_Click();
        enterTerm(f, QStringLiteral("20/04/2026"), QStringLiteral("10/07/2026"),
                  QStringLiteral("Summer 2026"));
        boxes.queueAnswer(ui::AnswerOk);
        f->cmd_Save_Click();
        const int id = termId(QStringLiteral("Summer 2026"));
        ASSERT_GT(id, 0);
        execute(QStringLiteral("UPDATE Term_Dates SET %1 WHERE Term_Id = %2")
                    .arg(QString::fromLatin1(c.theirs))
                    .arg(id));
        boxes.clear();
        boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
        if (c.outOfDate)
            boxes.queueAnswer(ui::AnswerNo);
        f->cmd_Delete_Click();
        ASSERT_GE(boxes.boxes().size(), 2);
        EXPECT_TRUE(boxes.boxes()[1].text.contains(Conflict))
            << boxes.boxes()[1].text.toStdString();
        EXPECT_FALSE(boxes.boxTexts().join(u'|').contains(QStringLiteral("successfully deleted")));
        EXPECT_EQ(boxes.pendingAnswers(), 0);
        EXPECT_EQ(
            count(QStringLiteral("SELECT Count(*) FROM Term_Dates WHERE Term_Id = %1").arg(id)), 1);
        EXPECT_EQ(
            count(QStringLiteral("SELECT Count(*) FROM Number_Lessons WHERE Term_Id = %1").arg(id)),
            7);
        EXPECT_EQ(f->txt_Term_id->text(), QString::number(id));
        EXPECT_EQ(f->txt_Term_Name->text(), c.name);
        EXPECT_EQ(f->txt_End_Date->text(), c.endShown);

        boxes.clear();
        boxes.queueAnswers({ui::AnswerYes, ui::AnswerOk});
        f->cmd_Delete_Click();
        EXPECT_EQ(lastBox(), QStringLiteral("Term %1 successfully deleted").arg(c.name));
        EXPECT_EQ(
            count(QStringLiteral("SELECT Count(*) FROM Term_Dates WHERE Term_Id = %1").arg(id)), 0);
        EXPECT_EQ(f->txt_Term_Name->text(), "Spring 2025");
    }
}

TEST_F(DatesScreenTest, CloseBoxAsksAsExitDoesAndHelpHasAPage) {
    frm_Dates* f = openDates();
    EXPECT_TRUE(QFile::exists(QStringLiteral(BREVALTO_HELP_DIR "/1220.html")));
    // A typed name is not dropped unasked by the close box.
    f->txt_Term_Name->setText(QStringLiteral("Spring 2025 (changed)"));
    boxes.queueAnswer(ui::AnswerNo);
    f->close();
    flushEvents();
    EXPECT_TRUE(lastBox().contains(QStringLiteral(" The name has changed.")));
    EXPECT_EQ(ui::findScreen(QStringLiteral("frm_Dates")), nullptr);
}

// A term just saved is the one the screen shows, in the list as in its
// boxes; and a box the program filled is offered whole, so typing replaces
// the default rather than adding to it.
TEST_F(DatesScreenTest, TheSavedTermIsShownAndAFilledBoxIsReplacedByTyping) {
    frm_Dates* f = openDates();
    f->cmd_Add_Click();
    flushEvents();
    QTest::keyClicks(f->txt_Start_Date, QStringLiteral("21/04/2025"));
    QTest::keyClick(f->txt_Start_Date, Qt::Key_Tab);
    flushEvents();
    ASSERT_TRUE(f->txt_End_Date->hasFocus());
    EXPECT_FALSE(f->txt_End_Date->text().isEmpty()) << "the default end";
    QTest::keyClicks(f->txt_End_Date, QStringLiteral("11/07/2025"));
    EXPECT_EQ(f->txt_End_Date->text(), "11/07/2025");
    typeAndLeave(f->txt_Term_Name, QStringLiteral("Summer 2025"), f->txt_Start_Date);

    // Clicked into after the program filled it, the box is selected too.
    QTest::mouseClick(f->txt_End_Date, Qt::LeftButton, {},
                      QPoint(f->txt_End_Date->width() - 3, f->txt_End_Date->height() / 2));
    flushEvents();
    EXPECT_EQ(f->txt_End_Date->selectedText(), f->txt_End_Date->text());
    focus(f->txt_Term_Name);

    boxes.queueAnswer(ui::AnswerOk);
    f->cmd_Save_Click();
    EXPECT_EQ(lastBox(), Saved);
    flushEvents();
    EXPECT_EQ(f->cmb_Name->currentText(), "Summer 2025");
    EXPECT_EQ(f->txt_Term_Name->text(), "Summer 2025");
    EXPECT_EQ(f->txt_Start_Date->text(), "21/Apr/2025");
    EXPECT_EQ(f->txt_End_Date->text(), "11/Jul/2025");
    EXPECT_EQ(f->txt_Term_id->text(), QString::number(termId(QStringLiteral("Summer 2025"))));
}

} // namespace
