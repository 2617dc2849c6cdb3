/*
 * Counts the decimals of an amount from the way a locale writes 1.0, rounds to them, and keeps one
 * process-wide set of money columns. Setting the columns replaces the whole set; until then no
 * column counts as money.
 */
#include "platform/db/money.h"

#include "platform/db/rounding.h"
#include "platform/db/typednumbers.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace db {

namespace {

QSet<QString>& moneyColumns() {
    static QSet<QString> columns;
    return columns;
}

// Folds case just as setOfficeMoneyColumns does, or lookups would miss: "Fees" and "Due" give
// "fees.due".
QString columnKey(const QString& table, const QString& column) {
    return (table + u'.' + column).toCaseFolded();
}

} // namespace

int moneyDecimals(const QLocale& locale) {
    // The point that follows a digit: a symbol has points of its own
    // ("د.أ.").
    const QString one = plainNumberText(locale.toCurrencyString(1.0));
    const QString point = plainNumberText(locale.decimalPoint());
    int decimals = 0;
    // An empty point would match everywhere, so it skips the search; a point at index 0 has no
    // digit before it. "1.000" counts three.
    for (qsizetype at = point.isEmpty() ? -1 : one.indexOf(point); at > 0;
         at = one.indexOf(point, at + 1)) {
        if (!one.at(at - 1).isDigit())
            continue;
        for (qsizetype i = at + point.size(); i < one.size() && one.at(i).isDigit(); ++i)
            ++decimals;
        break;
    }
    return std::max(decimals, 2);
}

int officeMoneyDecimals() {
    const QLocale locale = officeLocale();
    // Asked of the locale once while it stays the same: every amount a
    // statement writes asks.
    thread_local std::optional<std::pair<QLocale, int>> last;
    // A changed locale is noticed here, separately in each thread.
    if (!last || !(last->first == locale))
        last.emplace(locale, moneyDecimals(locale));
    return last->second;
}

double roundToOfficeMoney(double v) {
    return roundHalfAway(v, officeMoneyDecimals());
}

void setOfficeMoneyColumns(const QStringList& columns) {
    QSet<QString>& kept = moneyColumns();
    kept.clear();
    for (const QString& c : columns)
        kept.insert(c.toCaseFolded());
}

// Names come back case-folded and in no set order.
QStringList officeMoneyColumns() {
    return QStringList(moneyColumns().begin(), moneyColumns().end());
}

bool isOfficeMoneyColumn(const QString& table, const QString& column) {
    const QSet<QString>& kept = moneyColumns();
    // With no columns declared, no key is built.
    return !kept.isEmpty() && kept.contains(columnKey(table, column));
}

} // namespace db
