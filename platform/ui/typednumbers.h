// Reading a number or an amount of money as the user types it, or as a box
// shows it, in the user's locale. Every box that takes a number reads it
// here - a price, an amount received, a box bound to a number column - so
// that one text has one value wherever it is typed.
#pragma once

#include <QLocale>
#include <QString>

namespace ui {

// What a typed number reads as: its exact decimal digits ("-1234.56": ASCII
// digits, at most one '.', a leading '-' when negative), never a double, so
// that an amount is stored to the ten-thousandth as typed. Empty when the
// text is no number; refusal then says why in words when the text could be
// read as two different numbers, and is empty when it is simply none.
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
// A group sign after a lone 0 ("0.125" in Germany, "0,125" in England)
// makes no group: such a text could mean a fraction or a whole number and
// is refused in words. An exponent ("1e3") is no number anyone types.
TypedNumber readTypedNumber(const QString& text, const QLocale& locale);

} // namespace ui
