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

} // namespace screenkit
