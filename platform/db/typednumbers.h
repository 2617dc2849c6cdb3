// Reading a number or an amount of money as a person writes it in a
// locale: the one reader of number texts. Every box that takes a number
// reads it here (ui::readTypedNumber, in the user's locale) - a price, an
// amount received, a box bound to a number column - and so does the engine
// wherever a text becomes a number (IsNumeric, CCur, CDbl, Val, a text
// written into a number column), in the office's locale: one text has one
// value wherever it is typed or stored.
#pragma once

#include <QLocale>
#include <QString>

namespace db {

// What a typed number reads as: its exact decimal digits ("-1234.56": ASCII
// digits, at most one '.', a leading '-' when negative), never a double, so
// that an amount is stored to the ten-thousandth as typed. Empty when the
// text is no number; refusal then says why in words when the text could be
// read as two different numbers or is grouped as the locale does not write
// numbers, and is empty when it is simply none.
struct TypedNumber {
    QString decimal;
    QString refusal;
    bool isRead() const { return !decimal.isEmpty(); }
    // How many digits stand after the point (zeros after the last digit are
    // never kept).
    qsizetype decimals() const;
    double toDouble() const;
};

// Reads text in the locale given:
// - digits of any script (Arabic-Indic, Persian, Bengali, full-width) by
//   their value; every direction and formatting mark (the marks an Arabic,
//   Hebrew or Persian locale writes round its signs and symbol) passed over;
// - a minus or plus sign, or brackets round the number as accounts write a
//   debit ("(£12.50)"), before or after the currency's symbol or code (the
//   locale's own, "€", "CHF"), which may stand before or after the number,
//   with or without blanks between;
// - the locale's decimal sign, and its group sign (or a blank, whatever its
//   width; in Switzerland an apostrophe as well) only where a group can
//   stand: between groups of digits whose last has three, the first group
//   no wider than the locale writes it (four digits where it writes
//   2.500.000 "2500.000"). Where the locale's own signs do not read a text of
//   ASCII digits, the plain form does ("12.5", "1,234.56"), as every office
//   types it; the locale's own digits go with its own signs.
// A text that could mean two numbers is refused in words: a group sign
// after a lone 0 ("0.125" in Germany, "0,125" in England), where it makes
// no group; and a lone group sign ("." or ",") before the last three digits
// of a number whose first group is wider than the locale writes it
// ("2500.000" in Germany, "1000,000" in the United States), which the plain
// form would read as a fraction. A text the locale's signs read only with
// groups it does not write ("1000.000,00" in Germany) is refused in words as
// well. An exponent ("1e3") is no number anyone types.
TypedNumber readTypedNumber(const QString& text, const QLocale& locale);

// The text as the reader sees it: every decimal digit by its value, every
// blank as ' ', every dash and the minus sign as '-', and no direction or
// formatting mark.
QString plainNumberText(const QString& text);

// The office's locale, in which the engine reads a text as a number: the
// locale the program's screens follow, whose layer installs its source at
// start (a test's stand-in gives its own there); until then Qt's default,
// the system's.
QLocale officeLocale();
void setOfficeLocaleSource(QLocale (*source)());

} // namespace db
