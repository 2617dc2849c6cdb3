// Lesson counts of terms checked by hand against a wall calendar.
#include "courses/termcalendar.h"

#include "platform/ui/localeformats.h"
#include "platform/ui/testing/Test_Stand_In.h"

#include <gtest/gtest.h>

using namespace courses;

namespace {

QDate d(int y, int m, int day) {
    return QDate(y, m, day);
}

// Per weekday, Sunday first.
using Week = std::array<int, 7>;

// One term with the lesson count expected for each weekday. The holidays may include dates outside
// the term, which must not lower a total.
struct CountCase {
    const char* what;
    QDate start, end;
    QList<QDate> holidays;
    Week totals;
};

// Pins the format locale to British English, so that the month names expected in the holiday lists
// don't depend on the machine's settings, and takes it off again after each test.
class TermCalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::setFormatLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override { ui::setFormatLocale(std::nullopt); }
};

// A weekday's total is its dates in the term less the holidays among them. In the Christmas case
// there are seven Mondays, 2 December to 13 January; 23 and 30 December are off, which leaves 5.
// Monday 20 January lies after the end, and counting it would give 4.
TEST_F(TermCalendarTest, LessonCountsPerWeekday) {
    const CountCase cases[] = {
        // Christmas across the month end and the year end, one holiday
        // outside the term.
        {"Christmas",
         d(2024, 12, 2),
         d(2025, 1, 17),
         {d(2024, 12, 23), d(2024, 12, 24), d(2024, 12, 25), d(2024, 12, 26), d(2024, 12, 27),
          d(2024, 12, 30), d(2024, 12, 31), d(2025, 1, 1), d(2025, 1, 2), d(2025, 1, 3),
          d(2025, 1, 20)},
         {6, 5, 5, 5, 5, 5, 6}},
        // February of a leap year has a fifth Thursday, the 29th.
        {"leap year", d(2024, 2, 1), d(2024, 3, 1), {}, {4, 4, 4, 4, 5, 5, 4}},
        {"leap day a holiday",
         d(2024, 2, 1),
         d(2024, 3, 1),
         {d(2024, 2, 29)},
         {4, 4, 4, 4, 4, 5, 4}},
        {"same dates, no leap year", d(2023, 2, 1), d(2023, 3, 1), {}, {4, 4, 4, 5, 4, 4, 4}},
        {"one day", d(2025, 1, 8), d(2025, 1, 8), {}, {0, 0, 0, 1, 0, 0, 0}},
        {"one day, a holiday",
         d(2025, 1, 8),
         d(2025, 1, 8),
         {d(2025, 1, 8)},
         {0, 0, 0, 0, 0, 0, 0}},
        {"Sunday to the Saturday 111 days later",
         d(2025, 1, 5),
         d(2025, 4, 26),
         {},
         {16, 16, 16, 16, 16, 16, 16}},
        // 112 days from a Saturday reach into a seventeenth calendar row;
        // every one of its 17 Saturdays counts.
        {"longest term, starting on a Saturday",
         d(2025, 1, 4),
         d(2025, 4, 26),
         {},
         {16, 16, 16, 16, 16, 16, 17}},
        {"longest term, starting on a Sunday",
         d(2025, 1, 5),
         d(2025, 4, 27),
         {},
         {17, 16, 16, 16, 16, 16, 16}},
    };
    for (const CountCase& c : cases) {
        const TermLayout t =
            layOutTerm(c.start, c.end, QSet<QDate>(c.holidays.begin(), c.holidays.end()));
        EXPECT_EQ(t.result, LayoutResult::Laid) << c.what;
        EXPECT_EQ(t.totals, c.totals) << c.what;
        // Every date of the term is in one cell, in order.
        int filled = 0;
        for (const QDate& cell : t.cells)
            filled += cell.isNull() ? 0 : 1;
        // Both ends belong to the term, hence the + 1. Holidays keep their cells: Christmas fills
        // 47 cells though its totals add up to 37.
        EXPECT_EQ(filled, c.start.daysTo(c.end) + 1) << c.what;
    }
}

// The term starts on a Monday, so Sunday's first date is 8 December, six days in, and Saturday's
// last is 11 January because the term ends on a Friday.
TEST_F(TermCalendarTest, FirstAndLastDatesAndHolidayListsOverChristmas) {
    const QList<QDate> holidays = {d(2024, 12, 23), d(2024, 12, 25), d(2024, 12, 30),
                                   d(2025, 1, 1)};
    const TermLayout t =
        layOutTerm(d(2024, 12, 2), d(2025, 1, 17), QSet<QDate>(holidays.begin(), holidays.end()));
    const std::array<QDate, 7> first = {d(2024, 12, 8), d(2024, 12, 2), d(2024, 12, 3),
                                        d(2024, 12, 4), d(2024, 12, 5), d(2024, 12, 6),
                                        d(2024, 12, 7)};
    const std::array<QDate, 7> last = {d(2025, 1, 12), d(2025, 1, 13), d(2025, 1, 14),
                                       d(2025, 1, 15), d(2025, 1, 16), d(2025, 1, 17),
                                       d(2025, 1, 11)};
    EXPECT_EQ(t.firstDates, first);
    EXPECT_EQ(t.lastDates, last);
    // The lists are per weekday, Sunday first, with the dates in order inside each: 25 December
    // and 1 January are both Wednesdays and share entry 3.
    const std::array<QString, 7> lists = holidayLists(holidays, QStringLiteral("dd-mmm"));
    const std::array<QString, 7> expected = {"", "23-Dec, 30-Dec", "", "25-Dec, 01-Jan", "", "",
                                             ""};
    EXPECT_EQ(lists, expected);
    // The first row starts in Monday's column; 2 December is cell 1.
    EXPECT_TRUE(t.cells[0].isNull());
    EXPECT_EQ(t.cells[1], d(2024, 12, 2));
    // A date's cell is the start's column plus the days since the start: 1 + 21 = 22, which is
    // column 1 of row index 3.
    EXPECT_TRUE(t.holiday[std::size_t(1 + 21)]); // 23 December, fourth row
}

TEST_F(TermCalendarTest, ShortTermsKeepEveryFirstDate) {
    // A Saturday: the first row shows only its last cell, the Sunday after
    // opens the second.
    const TermLayout sat = layOutTerm(d(2025, 1, 4), d(2025, 1, 5), {});
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(sat.cells[std::size_t(i)].isNull());
    EXPECT_EQ(sat.cells[6], d(2025, 1, 4));
    EXPECT_EQ(sat.cells[7], d(2025, 1, 5));

    // In a term of one Wednesday, first dates still cover all seven weekdays and so run past the
    // end, up to Tuesday 14 January. Last dates stay inside the term, and a weekday that doesn't
    // occur in it gets zeroDate().
    const TermLayout one = layOutTerm(d(2025, 1, 8), d(2025, 1, 8), {});
    for (int w = 0; w < 7; ++w) {
        EXPECT_EQ(weekdayIndex(one.firstDates[std::size_t(w)]), w);
        EXPECT_GE(one.firstDates[std::size_t(w)], d(2025, 1, 8));
        EXPECT_LE(one.firstDates[std::size_t(w)], d(2025, 1, 14));
        EXPECT_EQ(one.lastDates[std::size_t(w)], w == 3 ? d(2025, 1, 8) : zeroDate());
    }
}

// The limit is on the days between start and end, not on the dates counted: 4 January to 26 April
// is 112 days apart, holds 113 dates and is laid out, while one day more is refused.
TEST_F(TermCalendarTest, RefusedTermsLeaveNothing) {
    const struct {
        QDate start, end;
        LayoutResult result;
    } cases[] = {
        {d(2025, 1, 8), d(2025, 1, 7), LayoutResult::EndBeforeStart},
        {d(2025, 1, 4), d(2025, 4, 27), LayoutResult::TooLong}, // 113 days
    };
    for (const auto& c : cases) {
        const TermLayout t = layOutTerm(c.start, c.end, {});
        EXPECT_EQ(t.result, c.result);
        EXPECT_EQ(t.totals, (Week{0, 0, 0, 0, 0, 0, 0}));
        for (const QDate& cell : t.cells)
            EXPECT_TRUE(cell.isNull());
        // Empty first dates hold zeroDate(), whereas blank cells hold a null QDate; a check for
        // one doesn't stand in for the other.
        for (const QDate& f : t.firstDates)
            EXPECT_EQ(f, zeroDate());
    }
}

// setHoliday returns true when the mark changes, and the weekday's total moves by one with it.
// Repeating a mark must return false and leave the total alone, or a lesson would be taken off
// twice.
TEST_F(TermCalendarTest, MarkingAHolidayMovesItsWeekdayTotal) {
    TermLayout t = layOutTerm(d(2025, 1, 6), d(2025, 1, 19), {});
    ASSERT_EQ(t.totals[1], 2); // Mondays 6 and 13 January
    EXPECT_TRUE(setHoliday(t, 1, true));
    EXPECT_EQ(t.totals[1], 1);
    EXPECT_FALSE(setHoliday(t, 1, true)); // already a holiday
    EXPECT_EQ(t.totals[1], 1);
    EXPECT_TRUE(setHoliday(t, 1, false));
    EXPECT_EQ(t.totals[1], 2);
    EXPECT_FALSE(setHoliday(t, 0, true)); // blank cell before the start
    EXPECT_FALSE(setHoliday(t, CalendarCells, true));
    // 14 April is 98 days after 6 January, exactly 14 weeks, so the default end falls on the
    // start's weekday.
    EXPECT_EQ(defaultEndDate(d(2025, 1, 6)), d(2025, 4, 14));
}

} // namespace
