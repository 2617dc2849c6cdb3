/*
 * Holds small tests and conversions that keep no state, so they can be called in any order. The
 * tests only answer yes or no; showing the matching message is left to the caller.
 */
#include "people/pupilrules.h"

#include "platform/data/recordsource.h"
#include "screenkit/typedvalues.h"
#include "services/Global_Libraries.h"

namespace people {

bool blank(const QString& text) {
    return services::trimBlanks(text).isEmpty();
}

// Only empty text becomes Null; text made of spaces is kept as it is, unlike in dateValue, which
// treats it as blank.
db::Value textValue(const QString& text) {
    return text.isEmpty() ? db::Value() : db::Value(text);
}

bool readsAs(const QString& text, db::DataType type) {
    // The people's date boxes hold days: a time alone is none.
    if (type == db::DataType::Date)
        return screenkit::readDay(text).has_value();
    // A result that is Null or still Text means the conversion found no value of the type asked
    // for.
    const db::Value v = data::valueFromText(text, type);
    return !v.isNull() && v.type() != db::DataType::Text;
}

db::Value dateValue(const QString& text) {
    if (blank(text))
        return db::Value();
    // A text that holds no day goes on as text, which is refused as a date.
    const std::optional<db::Value> day = screenkit::readDay(text);
    return day ? *day : db::Value(text);
}

// An empty text, "m" or "B" is refused, as nothing is trimmed or changed in case before comparing.
bool isPupilGender(const QString& text) {
    return text == QLatin1String("M") || text == QLatin1String("F") || text == QLatin1String("b") ||
           text == QLatin1String("g");
}

bool holdsQuote(const QString& name) {
    return name.contains(QLatin1Char('"'));
}

QString firstNameQuoteMessage() {
    return QStringLiteral("The first name cannot include quotes");
}

QString familyNameQuoteMessage() {
    return QStringLiteral("The family name cannot include quotes");
}

bool holdsNul(const QString& name) {
    return name.contains(QChar(0));
}

QString firstNameNulMessage() {
    return QStringLiteral("The first name cannot include a NUL character");
}

QString familyNameNulMessage() {
    return QStringLiteral("The family name cannot include a NUL character");
}

QString surnameNulMessage() {
    return QStringLiteral("The surname cannot include a NUL character");
}

} // namespace people
