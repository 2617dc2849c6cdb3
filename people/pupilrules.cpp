#include "people/pupilrules.h"

#include "platform/data/recordsource.h"
#include "services/Global_Libraries.h"

namespace people {

bool blank(const QString& text) {
    return frame::trimBlanks(text).isEmpty();
}

db::Value textValue(const QString& text) {
    return text.isEmpty() ? db::Value() : db::Value(text);
}

bool readsAs(const QString& text, db::DataType type) {
    const db::Value v = data::valueFromText(text, type);
    return !v.isNull() && v.type() != db::DataType::Text;
}

db::Value dateValue(const QString& text) {
    return blank(text) ? db::Value() : data::valueFromText(text, db::DataType::Date);
}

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
