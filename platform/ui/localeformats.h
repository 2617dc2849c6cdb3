// The user's locale as the display formats need it: the date and time
// separators and the short and long date orders (0 month-day-year,
// 1 day-month-year, 2 year-month-day), read from QLocale::system() unless the
// stand-in (UI_Seams.h) gives another locale. Also formatting dates with the program's format
// codes (dd, mmm, yyyy, hh, nn, ampm, ...).
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <QStringList>

#include <array>
#include <optional>
#include <vector>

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

// How the screens lay a date out (dd mmm yyyy in the locale's order): the
// locale's long date order, day first where its short and long orders
// disagree (0 month-day-year, 1 day-month-year, 2 year-month-day), and its
// date separator. The month is named in the locale: "16.Dez.2026" in
// Germany, "Dec/16/2026" in the United States.
struct DateLayout {
    int order = 1;
    QString separator = QStringLiteral(" ");
};
DateLayout officeDateLayout();

// How the program writes a date laid out in an order (0 month-day-year,
// 1 day-month-year, 2 year-month-day) with two separators, on its screens
// and in its reports alike: the day as two digits, the month named as the
// locale abbreviates it (or as two digits), the year whole in four digits
// at least ("01.Sept.0202"), so that a year below 1000 reads as a year and
// not as one cut short. A month abbreviation that ends in a full stop
// ("Dez.") before a separator that begins with one writes the stop once
// ("16.Dez.2026"). The locale's month names are read once.
class DateWriter {
public:
    explicit DateWriter(const QLocale& locale);
    QString write(const QDate& date, int order, const QString& separator1,
                  const QString& separator2, bool monthDigits = false) const;

private:
    QStringList months_;
};

// The full name of a weekday numbered as the school's data numbers them, 1
// (Sunday) to 7 (Saturday), as the locale names it ("Montag" in Germany),
// the rule the month names of its dates follow; "" for any other number.
// The number stays what is stored, ordered and compared: the name is only
// shown or printed.
QString weekdayName(int day, const QLocale& locale);

// The step that builds the program's display formats from formatLocale(),
// run once at start-up. The layer that keeps those formats installs it; a
// test that sets a locale runs it again, so that it sees the formats a user
// in that locale sees. Running it with none installed does nothing.
void setDisplayFormatsBuilder(void (*build)());
void buildDisplayFormats();

// Formats a date and time with the program's format codes: d dd ddd dddd,
// m mm mmm mmmm (month; n/nn are minutes, m right after h is a minute too),
// yy yyyy, h hh, nn, ss, ampm (the locale's designator, 12-hour clock);
// any other character is copied. A date laid out as the screens lay their
// dates out (dd, mmm or mm and yyyy in one of the three orders, with
// separators between them) is written by DateWriter, as the reports write
// theirs.
QString formatDateTime(const QDateTime& value, const QString& format);
QString formatDate(const QDate& value, const QString& format);
QString formatTime(const QTime& value, const QString& format);

// One form of date the reader takes: the numbers typed (besides a month
// name, when the form has one) and what each is, in the order typed. Weekday
// names may stand anywhere and are passed over; the month name may stand
// before, between or after the numbers; a separator (see readDateTime) but
// a sign separates them.
struct DateForm {
    enum Part { Day, Month, Year };
    enum Digits { AnyDigits, UpToTwo, ThreeOrFour };
    bool monthNamed;    // a month name (the locale's or English) stands among the numbers
    int numbers;        // how many numbers
    Digits firstDigits; // how many digits the first number has
    int order;          // the locale's short date order it applies in; -1 every one
    std::array<Part, 3>
        parts;            // what the numbers are (a month name gives the month; no year: this one)
    bool swapsPastTwelve; // a month past 12 with a day up to 12 was typed day first
    QStringList examples; // texts of the form, typed where it applies: each is 1 September 2025
                          // (of this year when no year is typed)
};

// The date forms, in the order they are tried; the first that fits the
// text is read.
const std::vector<DateForm>& dateForms();

// A date and/or a time of day as the user types it or as the program shows
// it in formatLocale(): a date in one of dateForms(), and times with the
// locale's or a colon separator and the locale's or the English morning and
// afternoon designators after the time (the locale's own before it too, as
// Korea writes "오후 5:30"), alone or after the date and a blank. Digits are
// read by their value in any script (Arabic-Indic, full-width); a sign is
// no part of a date ("1/9/-25" is none). A text holds decimal digits, names,
// spaces, and as separators "/", ".", "-" (or any other dash: an en dash,
// an em dash, a minus sign), ",", ":" and the marks of the locale's own
// formats and names, and an apostrophe right before a year of two digits
// ("1/9/'25"); any other character (a superscript or circled digit, "+", a
// dash that stands as a sign, an apostrophe elsewhere, a format character
// the locale does not write) makes it no date. A year of one or two digits
// is read in the program's one window (db::windowYear).
struct DateTimeText {
    QDate date; // null when the text holds no date
    QTime time; // null when the text holds no time of day
};
std::optional<DateTimeText> readDateTime(const QString& text);

// A date in the locale's short form with the year written whole, as the
// platform writes a date without a format; and that form as a Qt format.
QString shortDate(const QDate& value);
QString shortDateFormat();

// The general date and time text of the locale (short date, a blank, long
// time); never holds CR or LF.
QString generalDateTime(const QDateTime& value);
// A time alone as the locale's short time writes it.
QString shortTime(const QTime& value);

} // namespace ui
