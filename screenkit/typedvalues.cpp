/*
 * Turns the text of entry boxes into values for saving. Dates go through the record source's own
 * conversion, numbers and prices through the one reader of typed numbers with the user's locale.
 * Text that cannot be read comes back as an empty optional instead of an exception, and nothing is
 * kept between calls.
 */
#include "screenkit/typedvalues.h"

#include "platform/data/recordsource.h"
#include "platform/db/value.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/typednumbers.h"

#include <cmath>

namespace screenkit {

std::optional<db::Value> readDate(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const db::Value v = data::valueFromText(text, db::DataType::Date);
    // The type of the result tells whether the conversion worked; anything but a date is refused.
    if (v.type() != db::DataType::Date)
        return std::nullopt;
    return v;
}

std::optional<db::Value> readDay(const QString& text) {
    const std::optional<ui::DateTimeText> read = ui::readDateTime(text);
    // The date and the time are read apart here, so a time alone shows up as an invalid date
    // before readDate could accept it.
    if (!read || !read->date.isValid())
        return std::nullopt;
    return readDate(text);
}

QDate dayOf(const db::Value& date) {
    if (date.isNull())
        return QDate();
    return db::dateOfDay(qint64(std::floor(date.toDate())));
}

std::optional<double> readNumber(const QString& text, QString* refusal) {
    const ui::TypedNumber number = ui::readTypedNumber(text, ui::formatLocale());
    // Overwritten only when the reader has words of its own; otherwise the caller's text stands.
    if (refusal && !number.refusal.isEmpty())
        *refusal = number.refusal;
    if (!number.isRead() || !std::isfinite(number.toDouble()))
        return std::nullopt;
    return number.toDouble();
}

TypedPrice readPrice(const QString& text) {
    // A bound price box shows a price as the locale writes money ("(£12.50)",
    // "1.234,56 €"), and reads it back.
    const ui::TypedNumber number = ui::readTypedNumber(text, ui::formatLocale());
    if (!number.isRead())
        return {std::nullopt, number.refusal.isEmpty()
                                  ? QStringLiteral("The price must be a decimal number")
                                  : number.refusal};
    const double d = number.toDouble();
    // The money type's range.
    if (std::fabs(d) > 922337203685477.0)
        return {std::nullopt, QStringLiteral("The price must be a decimal number")};
    // Needed beside the digit check below: 0.12345 has only five digits and would pass that one.
    if (number.decimals() > 4)
        return {std::nullopt, QStringLiteral("A price has at most 4 decimal places")};
    // A single keeps seven significant digits: more would be stored as
    // another price than the one typed.
    const float single = float(d);
    // The single is written with seven digits and compared with the typed number: 0.1 comes back
    // as 0.1 and passes, 1234567.5 comes back as 1234568 and is refused.
    if (QString::number(double(single), 'g', 7).toDouble() != d)
        return {std::nullopt, QStringLiteral("The price cannot be stored exactly: a price has "
                                             "at most 7 digits")};
    return {d, QString()};
}

bool typedOrNew(const QWidget* box, const data::RecordSource& source) {
    return data::isDataChanged(box) || source.editMode() == data::dbEditAdd;
}

} // namespace screenkit
