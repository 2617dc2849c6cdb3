#include "screenkit/typedvalues.h"

#include "platform/data/recordsource.h"
#include "platform/db/value.h"
#include "platform/ui/localeformats.h"

#include <cmath>

namespace screenkit {

std::optional<db::Value> readDate(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const db::Value v = data::valueFromText(text, db::DataType::Date);
    if (v.type() != db::DataType::Date)
        return std::nullopt;
    return v;
}

std::optional<db::Value> readDay(const QString& text) {
    const std::optional<ui::DateTimeText> read = ui::readDateTime(text);
    if (!read || !read->date.isValid())
        return std::nullopt;
    return readDate(text);
}

QDate dayOf(const db::Value& date) {
    if (date.isNull())
        return QDate();
    return db::dateOfDay(qint64(std::floor(date.toDate())));
}

std::optional<double> readNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    double d = ui::formatLocale().toDouble(t, &ok);
    if (!ok)
        d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

TypedPrice readPrice(const QString& text) {
    const TypedPrice notANumber{std::nullopt, QStringLiteral("The price must be a decimal number")};
    // A bound price box shows a negative price as the locale writes money
    // owed ("(£12.50)"), and reads it back.
    const QString plain = data::withoutCurrencySymbol(text);
    // "1e3" is no price anyone types.
    if (plain.contains(u'e', Qt::CaseInsensitive))
        return notANumber;
    const std::optional<double> d = readNumber(plain);
    // The money type's range.
    if (!d || std::fabs(*d) > 922337203685477.0)
        return notANumber;
    // The digits the number holds, as the engine would write it.
    const QString digits = QString::number(*d, 'g', 15);
    const qsizetype point = digits.indexOf(u'.');
    if (digits.contains(u'e') || (point >= 0 && digits.size() - point - 1 > 4))
        return {std::nullopt, QStringLiteral("A price has at most 4 decimal places")};
    // A single keeps seven significant digits: more would be stored as
    // another price than the one typed.
    const float single = float(*d);
    if (QString::number(double(single), 'g', 7).toDouble() != *d)
        return {std::nullopt, QStringLiteral("The price cannot be stored exactly: a price has "
                                             "at most 7 digits")};
    return {d, QString()};
}

} // namespace screenkit
