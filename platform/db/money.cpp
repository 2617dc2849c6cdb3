#include "platform/db/money.h"

#include "platform/db/rounding.h"

#include <QChar>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

namespace db {

namespace {

// The text without its marks of direction and other format characters,
// each digit of any script as its ASCII digit.
QString plainDigits(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Format)
            continue;
        if (QChar::isDigit(c) && QChar::digitValue(c) >= 0)
            out += QChar(u'0' + QChar::digitValue(c));
        else
            out += QStringView(QChar::fromUcs4(c));
    }
    return out;
}

std::atomic<QLocale (*)()> officeLocaleSource{nullptr};

QSet<QString>& moneyColumns() {
    static QSet<QString> columns;
    return columns;
}

QString columnKey(const QString& table, const QString& column) {
    return (table + u'.' + column).toCaseFolded();
}

} // namespace

int moneyDecimals(const QLocale& locale) {
    // The point that follows a digit: a symbol has points of its own
    // ("د.أ.").
    const QString one = plainDigits(locale.toCurrencyString(1.0));
    const QString point = plainDigits(locale.decimalPoint());
    int decimals = 0;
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

void setOfficeLocaleSource(QLocale (*source)()) {
    officeLocaleSource.store(source);
}

int officeMoneyDecimals() {
    QLocale (*source)() = officeLocaleSource.load();
    const QLocale locale = source ? source() : QLocale();
    // Asked of the locale once while it stays the same: every amount a
    // statement writes asks.
    thread_local std::optional<std::pair<QLocale, int>> last;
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

QStringList officeMoneyColumns() {
    return QStringList(moneyColumns().begin(), moneyColumns().end());
}

bool isOfficeMoneyColumn(const QString& table, const QString& column) {
    const QSet<QString>& kept = moneyColumns();
    return !kept.isEmpty() && kept.contains(columnKey(table, column));
}

} // namespace db
