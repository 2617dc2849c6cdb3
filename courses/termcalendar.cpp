/*
 * Turns a term's two dates into day cells and lesson counts, keeping no state beyond the values
 * passed in. layOutTerm makes the counts once; setHoliday then adjusts them cell by cell, relying
 * on the same numbering, in which cell % 7 is the weekday.
 */
#include "courses/termcalendar.h"

#include "platform/db/value.h"
#include "platform/ui/localeformats.h"

namespace courses {

QDate zeroDate() {
    return db::dayZero();
}

int weekdayIndex(const QDate& date) {
    return date.dayOfWeek() % 7; // Qt counts Monday 1 ... Sunday 7
}

TermLayout layOutTerm(const QDate& start, const QDate& end, const QSet<QDate>& holidays) {
    TermLayout layout;
    layout.firstDates.fill(zeroDate());
    layout.lastDates.fill(zeroDate());
    const qint64 days = start.daysTo(end);
    if (days < 0) {
        layout.result = LayoutResult::EndBeforeStart;
        return layout;
    }
    if (days > LongestTermDays) {
        layout.result = LayoutResult::TooLong;
        return layout;
    }
    const int w = weekdayIndex(start);
    // For a Wednesday start w is 3, so j = 4 reaches index 0: the first Sunday is four days later.
    for (int j = 0; j < 7; ++j)
        layout.firstDates[std::size_t((w + j) % 7)] = start.addDays(j);
    QDate d = start;
    // The longest term starting on a Saturday has 113 dates and fills cells 6 to 118, the last of
    // the 119.
    for (int cell = w; cell < CalendarCells && d <= end; ++cell, d = d.addDays(1)) {
        const std::size_t c = std::size_t(cell % 7);
        layout.cells[std::size_t(cell)] = d;
        layout.lastDates[c] = d;
        if (holidays.contains(d))
            layout.holiday[std::size_t(cell)] = true;
        else
            ++layout.totals[c];
    }
    return layout;
}

bool setHoliday(TermLayout& layout, int cell, bool holiday) {
    if (cell < 0 || cell >= CalendarCells)
        return false;
    const auto i = std::size_t(cell);
    // Refusing a repeated mark keeps one day from moving the total twice.
    if (layout.cells[i].isNull() || layout.holiday[i] == holiday)
        return false;
    layout.holiday[i] = holiday;
    layout.totals[i % 7] += holiday ? -1 : 1;
    return true;
}

std::array<QString, 7> holidayLists(const QList<QDate>& holidays, const QString& dayMonthFormat) {
    std::array<QString, 7> lists;
    for (const QDate& day : holidays) {
        QString& list = lists[std::size_t(weekdayIndex(day))];
        if (!list.trimmed().isEmpty())
            list += QStringLiteral(", ");
        list += ui::formatDate(day, dayMonthFormat);
    }
    return lists;
}

QDate defaultEndDate(const QDate& start) {
    return start.addDays(14 * 7);
}

} // namespace courses
