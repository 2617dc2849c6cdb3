#include "platform/ui/typednumbers.h"

#include <algorithm>

namespace ui {

namespace {

QString plainText(const QString& text) {
    return db::plainNumberText(text);
}

} // namespace

int moneyDecimals(const QLocale& locale) {
    // The currency's own decimals are those the locale writes it with when
    // none are asked for (the point that follows a digit: a symbol has
    // points of its own, "د.أ."); money the program shows has cents at
    // least.
    const QString one = plainText(locale.toCurrencyString(1.0));
    const QString point = plainText(locale.decimalPoint());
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

} // namespace ui
