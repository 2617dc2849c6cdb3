// The user's locale as the display formats need it: the date and time
// separators and the short and long date orders (0 month-day-year,
// 1 day-month-year, 2 year-month-day), read from QLocale::system() unless the
// stand-in (UI_Seams.h) gives another locale. Also formatting dates with the program's format
// codes (dd, mmm, yyyy, hh, nn, ampm, ...).
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace ui {

struct LocaleItems {
    QString dateSeparator; // e.g. "/", ".", "-"
    int shortDateOrder = 1;
    int longDateOrder = 1;
    QString timeSeparator;  // e.g. ":"
    bool twelveHour = true; // the locale's clock shows a morning/afternoon designator
};

// The locale the formats follow: the system's, or the stand-in's.
QLocale formatLocale();

// The four locale items of formatLocale(), or the stand-in's exact items.
LocaleItems localeItems();

// The step that builds the program's display formats from formatLocale(),
// run once at start-up. The layer that keeps those formats installs it; a
// test that sets a locale runs it again, so that it sees the formats a user
// in that locale sees. Running it with none installed does nothing.
void setDisplayFormatsBuilder(void (*build)());
void buildDisplayFormats();

// Formats a date and time with the program's format codes: d dd ddd dddd,
// m mm mmm mmmm (month; n/nn are minutes, m right after h is a minute too),
// yy yyyy, h hh, nn, ss, ampm (the locale's designator, 12-hour clock);
// any other character is copied.
QString formatDateTime(const QDateTime& value, const QString& format);
QString formatDate(const QDate& value, const QString& format);
QString formatTime(const QTime& value, const QString& format);

// A date and/or a time of day as the user types it or as the program shows
// it in formatLocale(): the locale's numeric dates in its short date order
// (a year of first four digits goes first), dates with the locale's or the
// English month names and abbreviations in any order the display formats
// build, weekday names, and times with the locale's or a colon separator
// and the locale's or the English morning and afternoon designators. A
// year of one or two digits is read in the program's one window
// (db::windowYear); a day and month without a year fall in this year.
struct DateTimeText {
    QDate date; // null when the text holds no date
    QTime time; // null when the text holds no time of day
};
std::optional<DateTimeText> readDateTime(const QString& text);

// A date in the locale's short form with the year written whole, as the
// platform writes a date without a format.
QString shortDate(const QDate& value);

// The general date and time text of the locale (short date, a blank, long
// time); never holds CR or LF.
QString generalDateTime(const QDateTime& value);

} // namespace ui
