// The dialect's date functions.
#include "platform/db/functions_internal.h"

namespace db::dialect::fn {

// ---- dates -----------------------------------------------------------------

int weekdayOf(const QDate& d, int firstDay) {
    // Qt numbers the days from 1 for Monday to 7 for Sunday; the remainder turns Sunday into 0 and
    // so into 1, and Saturday from 6 into 7.
    const int sundayBased = d.dayOfWeek() % 7 + 1; // 1 Sunday .. 7 Saturday
    // Adding 7 keeps the left side of the remainder from going negative for a firstDay of 1 to 7.
    // With weeks starting on Monday (2), a Sunday gives (1 - 2 + 7) % 7 + 1 = 7.
    return (sundayBased - firstDay + 7) % 7 + 1;
}

void fnWeekday(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double d;
    // When dateArg returns false there is no date to work with, and the function returns without
    // setting a result of its own. The other date functions here rely on the same arrangement.
    if (!dateArg(ctx, argv[0], typeMismatch, d)) {
        return;
    }
    int first = 1;
    if (argc > 1 && !isNull(argv[1])) {
        first = sqlite3_value_int(argv[1]);
        // A first day of 0 counts as Sunday, just like a missing or Null one; other values outside
        // 1 to 7 are refused.
        if (first == 0) {
            first = 1;
        }
        if (first < 1 || first > 7) {
            invalidCall(ctx);
            return;
        }
    }
    sqlite3_result_int(ctx, weekdayOf(dateOf(d), first));
}

// Part is fixed at compile time and picks the component: 0 year, 1 month, 2 day, 3 hour, 4 minute,
// and 5 second through the default branch. The numbers must agree with the rows of the
// registration table.
template <int Part> void fnDatePartOf(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double d;
    if (!dateArg(ctx, argv[0], typeMismatch, d)) {
        return;
    }
    const QDateTime dt = fromDayNumber(d);
    int r = 0;
    switch (Part) {
    case 0:
        r = dt.date().year();
        break;
    case 1:
        r = dt.date().month();
        break;
    case 2:
        r = dt.date().day();
        break;
    case 3:
        r = dt.time().hour();
        break;
    case 4:
        r = dt.time().minute();
        break;
    default:
        r = dt.time().second();
    }
    sqlite3_result_int(ctx, r);
}

// Adds a count of intervals to a date. A Null in any argument gives Null before the others are
// examined, so even an unknown interval does not fail then. Calendar intervals leave their date in
// r for the shared check at the end; hours, minutes and seconds compute and return in their own
// branch.
void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString iv = interval(argv[0]);
    const auto n = number(argv[1]);
    double d;
    if (!n) {
        typeMismatch(ctx);
        return;
    }
    if (!dateArg(ctx, argv[2], typeMismatch, d)) {
        return;
    }
    // No step of any interval may carry a date beyond the engine's range
    // (10,000 years are 3.2e11 seconds), so larger counts are refused
    // before any arithmetic can overflow.
    qint64 k;
    if (!wholeArg(ctx, *n, 1e12, k)) {
        return;
    }
    const QDateTime dt = fromDayNumber(d);
    QDate r;
    // The limits come to about 10,000 years in each unit: 40,000 quarters, 120,000 months, 528,571
    // weeks or 3,700,000 days. They also protect the int casts below, since a count that passed
    // the first limit can still be too large for an int.
    const qint64 monthLimit = 12 * 10000;
    if ((iv == QLatin1String("yyyy") && std::llabs(k) > monthLimit / 12) ||
        (iv == QLatin1String("q") && std::llabs(k) > monthLimit / 3) ||
        (iv == QLatin1String("m") && std::llabs(k) > monthLimit) ||
        (iv == QLatin1String("ww") && std::llabs(k) > 3700000 / 7) ||
        ((iv == QLatin1String("d") || iv == QLatin1String("y") || iv == QLatin1String("w")) &&
         std::llabs(k) > 3700000)) {
        invalidCall(ctx);
        return;
    }
    if (iv == QLatin1String("yyyy")) {
        // Where the target month is shorter, Qt's addYears and addMonths fall back to its last
        // day: 31 January plus one month is 28 or 29 February.
        r = dt.date().addYears(int(k));
    } else if (iv == QLatin1String("q")) {
        r = dt.date().addMonths(int(k * 3));
    } else if (iv == QLatin1String("m")) {
        r = dt.date().addMonths(int(k));
    } else if (iv == QLatin1String("d") || iv == QLatin1String("y") || iv == QLatin1String("w")) {
        // Here "y" and "w" mean the same as "d", plain calendar days; whole weeks are "ww".
        r = dt.date().addDays(k);
    } else if (iv == QLatin1String("ww")) {
        r = dt.date().addDays(k * 7);
    } else if (iv == QLatin1String("h") || iv == QLatin1String("n") || iv == QLatin1String("s")) {
        const qint64 secs = iv == QLatin1String("h") ? 3600 : iv == QLatin1String("n") ? 60 : 1;
        const double day = std::trunc(d);
        const double tod = std::fabs(d - day);
        // Work in whole seconds from day zero to stay exact.
        const qint64 base = qint64(day) * 86400 + (d < 0 ? -1 : 1) * std::llround(tod * 86400.0);
        // Noon of day 2 (2.5) plus 13 hours is 216000 + 46800 = 262800 seconds, which splits into
        // day 3 and 3600 seconds, or 01:00.
        const qint64 total = base + k * secs;
        qint64 days = total / 86400;
        qint64 rem = total % 86400;
        // Division truncates toward zero, so a negative total can leave a negative remainder.
        // Borrowing a day brings it back to 0..86399: a total of -1 becomes day -1 with 86399
        // seconds. addSecs then cannot wrap past midnight.
        if (rem < 0) {
            rem += 86400;
            days -= 1;
        }
        const double day2 = toDayNumber(dateOfDay(days), QTime(0, 0).addSecs(int(rem)));
        if (!inDateRange(day2)) {
            invalidCall(ctx);
            return;
        }
        sqlite3_result_double(ctx, day2);
        return;
    } else {
        invalidCall(ctx);
        return;
    }
    // The time of day stays as it was; the date and time go back as a day
    // number without being made a date-time of the machine's zone.
    if (!r.isValid() || !inDateRange(toDayNumber(r, dt.time()))) {
        invalidCall(ctx);
        return;
    }
    sqlite3_result_double(ctx, toDayNumber(r, dt.time()));
}

// Apart from "w", this counts the boundaries crossed between the two dates, not the time elapsed:
// from 31 December to 1 January is one year under "yyyy". The result is negative when the second
// date is the earlier one.
void fnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString iv = interval(argv[0]);
    double d1, d2;
    if (!dateArg(ctx, argv[1], typeMismatch, d1) || !dateArg(ctx, argv[2], typeMismatch, d2)) {
        return;
    }
    const int first = argc > 3 && !isNull(argv[3]) && sqlite3_value_int(argv[3]) > 0
                          ? sqlite3_value_int(argv[3])
                          : 1;
    const QDateTime a = fromDayNumber(d1), b = fromDayNumber(d2);
    const qint64 days = a.date().daysTo(b.date());
    // Builds the second count from date and time separately, so no time zone or daylight saving
    // change enters. Fractions of a second are dropped.
    auto secsOf = [](const QDateTime& t) {
        return t.date().toJulianDay() * 86400 + t.time().msecsSinceStartOfDay() / 1000;
    };
    qint64 r = 0;
    if (iv == QLatin1String("yyyy")) {
        r = b.date().year() - a.date().year();
    } else if (iv == QLatin1String("q")) {
        // Numbers the quarters from 0 within their year. November 2023 to February 2024 is 1 * 4 +
        // 0 - 3 = 1.
        r = (b.date().year() - a.date().year()) * 4 + (b.date().month() - 1) / 3 -
            (a.date().month() - 1) / 3;
    } else if (iv == QLatin1String("m")) {
        r = (b.date().year() - a.date().year()) * 12 + b.date().month() - a.date().month();
    } else if (iv == QLatin1String("d") || iv == QLatin1String("y")) {
        r = days;
    } else if (iv == QLatin1String("w")) {
        // Full spans of seven days, cut toward zero: 13 days give 1 and -13 give -1.
        r = days / 7;
    } else if (iv == QLatin1String("ww")) {
        // Moves both dates back to the start of their week, so their distance is a multiple of 7
        // and the division is exact. With weeks starting on Sunday, a Saturday and the next day
        // are one week apart here but 0 under "w".
        auto weekStart = [first](const QDate& d) { return d.addDays(-(weekdayOf(d, first) - 1)); };
        r = weekStart(a.date()).daysTo(weekStart(b.date())) / 7;
    } else if (iv == QLatin1String("h")) {
        // Each side is divided before subtracting, so that clock hours are counted: 10:59 to 11:01
        // gives 1, although only two minutes passed. Minutes work the same way.
        r = secsOf(b) / 3600 - secsOf(a) / 3600;
    } else if (iv == QLatin1String("n")) {
        r = secsOf(b) / 60 - secsOf(a) / 60;
    } else if (iv == QLatin1String("s")) {
        r = secsOf(b) - secsOf(a);
    } else {
        invalidCall(ctx);
        return;
    }
    sqlite3_result_int64(ctx, r);
}

void fnDatePart(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString iv = interval(argv[0]);
    double d;
    if (!dateArg(ctx, argv[1], typeMismatch, d)) {
        return;
    }
    // A missing, Null, zero or negative first day means Sunday. It matters only to "w" and "ww".
    const int first = argc > 2 && !isNull(argv[2]) && sqlite3_value_int(argv[2]) > 0
                          ? sqlite3_value_int(argv[2])
                          : 1;
    const QDateTime dt = fromDayNumber(d);
    const QDate date = dt.date();
    int r = 0;
    if (iv == QLatin1String("yyyy")) {
        r = date.year();
    } else if (iv == QLatin1String("q")) {
        r = (date.month() - 1) / 3 + 1;
    } else if (iv == QLatin1String("m")) {
        r = date.month();
    } else if (iv == QLatin1String("y")) {
        // Unlike in fnDateAdd and fnDateDiff, "y" differs from "d" here: it is the day of the
        // year, not of the month.
        r = date.dayOfYear();
    } else if (iv == QLatin1String("d")) {
        r = date.day();
    } else if (iv == QLatin1String("w")) {
        r = weekdayOf(date, first);
    } else if (iv == QLatin1String("ww")) {
        const QDate jan1(date.year(), 1, 1);
        // Week 1 is the one that contains 1 January, however short. If that day is a Saturday and
        // weeks start on Sunday, 1 January gives (0 + 7 - 1) / 7 + 1 = 1 and 2 January gives (1 +
        // 7 - 1) / 7 + 1 = 2.
        r = (date.dayOfYear() - 1 + weekdayOf(jan1, first) - 1) / 7 + 1;
    } else if (iv == QLatin1String("h")) {
        r = dt.time().hour();
    } else if (iv == QLatin1String("n")) {
        r = dt.time().minute();
    } else if (iv == QLatin1String("s")) {
        r = dt.time().second();
    } else {
        invalidCall(ctx);
        return;
    }
    sqlite3_result_int(ctx, r);
}

void fnDateSerial(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double y, m, d;
    if (!twoNumbers(ctx, argv, y, m)) {
        return;
    }
    if (!numberArg(ctx, argv[2], typeMismatch, d)) {
        return;
    }
    qint64 wholeYear, wholeMonth, wholeDay;
    // The limits on year and month keep the int casts below within range.
    if (!wholeArg(ctx, y, 1e6, wholeYear) || !wholeArg(ctx, m, 1e7, wholeMonth) ||
        !wholeArg(ctx, d, 1e9, wholeDay)) {
        return;
    }
    const int year = windowYear(int(wholeYear));
    // Starting from 1 January and adding months before days lets parts outside their usual range
    // carry over. Year 2023, month 14, day 0 goes to 1 February 2024 and then back one day to 31
    // January 2024.
    const QDate date = QDate(year, 1, 1).addMonths(int(wholeMonth) - 1).addDays(wholeDay - 1);
    if (!date.isValid() || !inDateRange(toDayNumber(date))) {
        invalidCall(ctx);
        return;
    }
    sqlite3_result_double(ctx, toDayNumber(date));
}

void fnTimeSerial(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double h, m;
    if (!twoNumbers(ctx, argv, h, m)) {
        return;
    }
    double sec;
    if (!numberArg(ctx, argv[2], typeMismatch, sec)) {
        return;
    }
    // Each part is rounded to a whole number first, halves to even, so 2.5 minutes count as 2.
    // Parts may exceed their usual range or be negative: 1 hour and -15 minutes make 2700 seconds,
    // or 0.03125 of a day. A sum of 24 hours or more gives a value of 1 or more.
    const double secs =
        roundHalfEven(h, 0) * 3600 + roundHalfEven(m, 0) * 60 + roundHalfEven(sec, 0);
    sqlite3_result_double(ctx, secs / 86400.0);
}

void fnDateOnly(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double d;
    if (!dateArg(ctx, argv[0], typeMismatch, d)) {
        return;
    }
    // Cuts toward zero, not down, so -1.25 belongs to day -1.
    sqlite3_result_double(ctx, std::trunc(d));
}

void fnTimeOnly(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double d;
    if (!dateArg(ctx, argv[0], typeMismatch, d)) {
        return;
    }
    // The size of the fraction is the time of day, whatever the sign of the day number: both 1.25
    // and -1.25 give 0.25, which is 06:00.
    sqlite3_result_double(ctx, std::fabs(d - std::trunc(d)));
}

void fnNow(sqlite3_context* ctx, int, sqlite3_value**) {
    // Reads the local clock at each call, so two calls in one statement can differ slightly.
    sqlite3_result_double(ctx, toDayNumber(QDateTime::currentDateTime()));
}

// The forms the registration table names.
template void fnDatePartOf<0>(sqlite3_context*, int, sqlite3_value**);
// The template's body is visible only in this file, so a part used elsewhere must be instantiated
// here.
template void fnDatePartOf<1>(sqlite3_context*, int, sqlite3_value**);
template void fnDatePartOf<2>(sqlite3_context*, int, sqlite3_value**);
template void fnDatePartOf<3>(sqlite3_context*, int, sqlite3_value**);
template void fnDatePartOf<4>(sqlite3_context*, int, sqlite3_value**);
template void fnDatePartOf<5>(sqlite3_context*, int, sqlite3_value**);

} // namespace db::dialect::fn
