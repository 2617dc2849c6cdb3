// Value rules of the engine's dialect shared by the translator and the SQL
// functions: day numbers, the month-first reading of date texts, the text
// form of numbers and the format() patterns.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace db::dialect::support {

// Days from 30 December 1899; the time of day is the fraction. Before day
// zero the fraction still counts forwards from midnight (-1.25 is
// 29 December 1899, 06:00), as stored files hold them.
double toDayNumber(const QDate& date, const QTime& time = QTime(0, 0));
double toDayNumber(const QDateTime& dt);
QDateTime fromDayNumber(double day); // rounded to the second
QDate dateOf(double day);

// Reads a date and/or time text month first ("12/31/2026", "1/2/26 10:30",
// "12:05:00 AM", "2026-03-15", "15-Mar-2026"). A time alone lands on day
// zero.
std::optional<double> parseDateText(const QString& text);

// A whole text read as a number as the office writes numbers: by the one
// reader of typed numbers (db::readTypedNumber) in the office's locale
// (db::officeLocale()), with its decimal and group signs, digits and
// currency; and besides, the engine's own forms that no office types,
// hexadecimal ("&HFF") and a number with an exponent as numberText writes a
// very large or small one ("1E+20"). A text that could mean two numbers is
// none, and refusal holds the reader's words for it.
struct NumberText {
    std::optional<double> value;
    QString decimal; // its exact digits ("-1234.5"), where it has them
    QString refusal;
};
NumberText readNumberText(const QString& text);
std::optional<double> parseNumberText(const QString& text);

// Val(): the number the text begins with, blanks ignored (the longest start
// of it that readNumberText reads or refuses in words); 0 when none.
NumberText leadingNumberText(const QString& text);

// The text the engine shows for a number ("5", "2.5", "1E+20").
QString numberText(double v);
// The text of a day number: date, time or both, month first.
QString dateText(double day);

// A name as the dialect matches names, without regard to letter case: two
// names compare equal case-insensitively exactly when their keys are
// equal, so a hash of keys finds a name among thousands (a statement's
// parameters) without comparing it with each.
QString nameKey(const QString& name);

// Round half to even at the given number of decimals.
double roundHalfEven(double v, int decimals);
// Money rounded to four decimals.
double currencyRound(double v);

// format(value, pattern). `isDate` says that a number is a day number.
struct FormatInput {
    enum Kind { Null, Number, Text } kind = Null;
    double number = 0;
    QString text;
};
QString formatValue(const FormatInput& value, const QString& pattern);

} // namespace db::dialect::support
