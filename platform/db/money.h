// The office's money: the unit its amounts are kept in, and the columns of
// the school's file that hold them. One rule decides the unit; the typed
// amounts, the amounts the program makes, the screens and the printed and
// exported amounts all ask it.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace db {

// The decimals a locale's money is written with: its currency's own, as the
// locale writes the currency when no decimals are asked for (three for the
// Jordanian or Kuwaiti dinar), and the cents at least, so that a currency
// written without decimals (the yen) still keeps the two every stored file
// and report of the program has.
int moneyDecimals(const QLocale& locale);

// The decimals of the office's money unit: moneyDecimals of the office's
// locale (db::officeLocale, platform/db/typednumbers.h).
int officeMoneyDecimals();

// A number rounded to the office's money unit as an office rounds it (half
// away from zero, on the decimal the double stands for).
double roundToOfficeMoney(double v);

// The columns, as "Table.Column", that hold the office's money in a school's
// file: an amount any statement, stored query or script works out for one
// (by arithmetic, or from a price, a rate or a text) is stored rounded to
// the office's money unit. An amount given as it stands (a parameter, a
// number written out, a field set on a record) or copied from another
// file's money is kept as given: typed amounts are read in the unit, and
// amounts stored before stay as they are. Declared once by the layer that keeps the
// school's schema; names are matched without regard to case.
void setOfficeMoneyColumns(const QStringList& columns);
QStringList officeMoneyColumns();
bool isOfficeMoneyColumn(const QString& table, const QString& column);

} // namespace db
