// The arithmetic of a term's calendar, apart from any screen: laying a term
// into the calendar's cells, counting its lessons per weekday (every date of
// the term on that weekday, unless it is a holiday), the first and last date
// of each weekday, and the weekday lists of the term's holidays.
//
// Weekdays are counted from Sunday = 0 to Saturday = 6 here; the database
// stores them as 1 to 7 (Day_Number).
#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <array>

namespace courses {

// A term may last at most 16 weeks (112 days from start to end). The
// calendar has one row more than 16 weeks, so that a term of that length
// starting late in a week still shows, and counts, every one of its dates.
constexpr int LongestTermDays = 112;
constexpr int CalendarRows = 17;
constexpr int CalendarCells = CalendarRows * 7;

// The date the database keeps for "no date" (30 December 1899).
QDate zeroDate();

// Sunday = 0 ... Saturday = 6.
int weekdayIndex(const QDate& date);

enum class LayoutResult {
    Laid,
    EndBeforeStart, // "end date is before start date"
    TooLong,        // "Sorry, I cannot handle this number of weeks per term!"
};

struct TermLayout {
    LayoutResult result = LayoutResult::Laid;
    // The date in each cell (null: a blank cell); cell = 7 x row + weekday.
    std::array<QDate, CalendarCells> cells{};
    std::array<bool, CalendarCells> holiday{};
    // Per weekday: the lessons (dates of the term that are not holidays),
    std::array<int, 7> totals{};
    // the first date on or after the start (set for every weekday, also in a
    // term shorter than a week; a holiday does not move it),
    std::array<QDate, 7> firstDates{};
    // and the last date of the term (zeroDate() when the term has none).
    std::array<QDate, 7> lastDates{};
};

// Lays the term from start to end into the cells. A refused term leaves
// every cell blank, every total 0 and every first and last date the zero
// date.
TermLayout layOutTerm(const QDate& start, const QDate& end, const QSet<QDate>& holidays);

// Marks or unmarks the holiday of a cell and moves its weekday's total with
// it; false (nothing changed) for a blank cell or a cell already so.
bool setHoliday(TermLayout& layout, int cell, bool holiday);

// The term's holidays (in date order) as one text per weekday: each written
// with the day-month format given, joined by ", " ("25-Dec, 01-Jan").
std::array<QString, 7> holidayLists(const QList<QDate>& holidays, const QString& dayMonthFormat);

// The default end of a term: 14 weeks after its start.
QDate defaultEndDate(const QDate& start);

} // namespace courses
