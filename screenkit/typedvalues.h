// Reading what the user typed into a screen's boxes: dates as the record
// source reads them, numbers in the locale's form or the plain one.
#pragma once

#include "platform/db/engine.h"

#include <QDate>
#include <QString>

#include <optional>

class QWidget;

namespace data {
class RecordSource;
}

namespace screenkit {

// A date (and time) typed by the user, as the record source would read it;
// no value when the text is no date.
std::optional<db::Value> readDate(const QString& text);
// A date typed into a box that holds a day and no time of day: as readDate,
// but a time alone is no day (it would be stored as 30/12/1899).
std::optional<db::Value> readDay(const QString& text);
// The day of a date value; a null date for Null.
QDate dayOf(const db::Value& date);
// A number as the user types it, read by the one reader of typed numbers
// (ui::readTypedNumber) in the user's locale; no value for text that is no
// number. Given refusal (holding the screen's own words for a text that is
// no number), a text that could be read as two numbers ("0.125" in
// Germany) puts the reader's words in their place, as the price box says
// them.
std::optional<double> readNumber(const QString& text, QString* refusal = nullptr);

// A price typed into a box: a number as readNumber reads it, with or
// without the locale's currency symbol ("1.234,56 €" in German, as a
// bound box with the "Currency" format shows it); a text that could mean
// two prices is refused with the reader's words. Read only when a price
// column (a single-precision number) keeps it exactly as typed: within the
// money type's range, with at most its four decimals and at most the seven
// digits a single holds. Otherwise no price and the refusal in words.
struct TypedPrice {
    std::optional<double> price;
    QString refusal;
};
TypedPrice readPrice(const QString& text);
// Whether a bound box's text is to be read and checked before a save: the
// user changed it, or the row is a new one. A box left alone on a stored
// row is not written, so its value (one an old file holds that the box
// would refuse if typed, or none) stays as it is.
bool typedOrNew(const QWidget* box, const data::RecordSource& source);
// The format a bound price box shows its value in.
inline constexpr const char* PriceFormat = "Currency";

} // namespace screenkit
