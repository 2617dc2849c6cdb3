#include "platform/db/value.h"

#include "platform/db/engine.h"

#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <limits>

namespace db {

namespace {

const QDate& dayZero() {
    static const QDate zero(1899, 12, 30);
    return zero;
}

[[noreturn]] void fail(int number) {
    switch (number) {
    case err::InvalidUseOfNull:
        throw EngineError(number, QStringLiteral("Invalid use of Null"));
    case err::Overflow:
        throw EngineError(number, QStringLiteral("Overflow"));
    default:
        throw EngineError(err::TypeMismatch, QStringLiteral("Type mismatch"));
    }
}

// Rounds half to even, as the old engine does when it turns a fraction into
// a whole number.
double roundHalfEven(double v) {
    double r = std::nearbyint(v); // default rounding mode is to nearest, ties to even
    return r;
}

// A number written as text: optional blanks and sign, digits with an optional
// decimal point, an optional exponent. Anything else is not a number.
bool parseNumber(const QString& text, double* out) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return false;
    }
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(t).hasMatch()) {
        return false;
    }
    bool ok = false;
    double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        return false;
    }
    *out = d;
    return true;
}

double dayNumberOf(const QDate& d, double timeFraction) {
    const double days = double(dayZero().daysTo(d));
    // Before day zero the fraction still counts forward from midnight, so
    // it is subtracted from the (negative) day.
    return days < 0 ? days - timeFraction : days + timeFraction;
}

// Dates the way the engine reads them from text: month first.
bool parseDate(const QString& text, double* out) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return false;
    }
    static const QRegularExpression dateRe(
        QStringLiteral("^(\\d{1,4})([/.-])(\\d{1,2})\\2(\\d{1,4})"));
    static const QRegularExpression timeRe(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm]?)?$"));
    QString rest = t;
    bool haveDate = false;
    QDate date = dayZero();
    auto m = dateRe.match(rest);
    if (m.hasMatch()) {
        int a = m.captured(1).toInt();
        int b = m.captured(3).toInt();
        int c = m.captured(4).toInt();
        int year, month, day;
        if (m.captured(1).size() == 4) { // yyyy-mm-dd
            year = a;
            month = b;
            day = c;
        } else { // mm/dd/yyyy
            month = a;
            day = b;
            year = c;
            if (m.captured(4).size() <= 2) {
                year += year < 30 ? 2000 : 1900;
            }
        }
        date = QDate(year, month, day);
        if (!date.isValid()) {
            return false;
        }
        haveDate = true;
        rest = rest.mid(m.capturedLength()).trimmed();
    }
    double fraction = 0;
    if (!rest.isEmpty()) {
        auto tm = timeRe.match(rest);
        if (!tm.hasMatch()) {
            return false;
        }
        int h = tm.captured(1).toInt();
        int mi = tm.captured(2).toInt();
        int s = tm.captured(3).isEmpty() ? 0 : tm.captured(3).toInt();
        const QString ampm = tm.captured(4).toUpper();
        if (!ampm.isEmpty()) {
            if (h < 1 || h > 12) {
                return false;
            }
            if (ampm.startsWith(u'A')) {
                h = h == 12 ? 0 : h;
            } else {
                h = h == 12 ? 12 : h + 12;
            }
        }
        if (h > 23 || mi > 59 || s > 59) {
            return false;
        }
        fraction = (h * 3600 + mi * 60 + s) / 86400.0;
    } else if (!haveDate) {
        return false;
    }
    *out = dayNumberOf(date, fraction);
    return true;
}

QString numberText(double d, int precision) {
    if (d == 0) {
        return QStringLiteral("0");
    }
    QString s = QString::number(d, 'g', precision);
    if (s.contains(u'e')) {
        // The engine writes large and small numbers with E+/E- and two digits.
        const int e = s.indexOf(u'e');
        QString mant = s.left(e);
        int exp = s.mid(e + 1).toInt();
        // The sign goes in as a character, not as its character code.
        s = mant + u'E' + QChar(exp < 0 ? u'-' : u'+') +
            QStringLiteral("%1").arg(std::abs(exp), 2, 10, QLatin1Char('0'));
    }
    return s;
}

} // namespace

// The engine's dates run from the year 100 to 9999; NaN is no date.
double checkedDayNumber(double d) {
    if (!(d >= MinDayNumber && d < MaxDayNumber)) {
        fail(err::Overflow);
    }
    return d;
}

// --- Currency -------------------------------------------------------------

Currency Currency::fromDouble(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 922337203685477.0) {
        fail(err::Overflow);
    }
    // Through the 15-digit decimal form, so that 0.1 becomes exactly 1000
    // units and not 999 or 1001.
    bool ok = false;
    Currency c = fromString(QString::number(v, 'g', 15), &ok);
    if (!ok) {
        fail(err::Overflow);
    }
    return c;
}

Currency Currency::fromString(const QString& text, bool* ok) {
    if (ok) {
        *ok = false;
    }
    QString t = text.trimmed();
    if (t.isEmpty()) {
        return {};
    }
    bool neg = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        neg = t.startsWith(u'-');
        t = t.mid(1);
    }
    int exp = 0;
    const int e = t.indexOf(QRegularExpression(QStringLiteral("[eE]")));
    if (e >= 0) {
        bool eok = false;
        exp = t.mid(e + 1).toInt(&eok);
        if (!eok) {
            return {};
        }
        t = t.left(e);
    }
    const int dot = t.indexOf(u'.');
    QString whole = dot >= 0 ? t.left(dot) : t;
    QString frac = dot >= 0 ? t.mid(dot + 1) : QString();
    if ((whole.isEmpty() && frac.isEmpty())) {
        return {};
    }
    for (QChar ch : whole + frac) {
        if (!ch.isDigit()) {
            return {};
        }
    }
    // Shift the decimal point by the exponent.
    QString digits = whole + frac;
    int pointPos = whole.size() + exp;
    if (pointPos < 0) {
        digits = QString(-pointPos, u'0') + digits;
        pointPos = 0;
    }
    if (pointPos > digits.size()) {
        digits += QString(pointPos - digits.size(), u'0');
    }
    QString intPart = digits.left(pointPos);
    QString fracPart = digits.mid(pointPos);
    while (intPart.size() > 1 && intPart.startsWith(u'0')) {
        intPart.remove(0, 1);
    }
    if (intPart.size() > 15) {
        return {};
    }
    std::int64_t units = intPart.isEmpty() ? 0 : intPart.toLongLong();
    fracPart = fracPart + QStringLiteral("00000");
    units = units * Scale + fracPart.left(4).toLongLong();
    if (fracPart.at(4).digitValue() >= 5) {
        ++units; // half away from zero, on the magnitude
    }
    if (units > 922337203685477LL * Scale + 5807) {
        return {};
    }
    if (ok) {
        *ok = true;
    }
    return {neg ? -units : units};
}

QString Currency::toString() const {
    // Unsigned, so that the lowest value has a magnitude too.
    const std::uint64_t a = units < 0 ? 0 - std::uint64_t(units) : std::uint64_t(units);
    QString s = QString::number(a / std::uint64_t(Scale));
    const std::uint64_t f = a % std::uint64_t(Scale);
    if (f != 0) {
        QString fs = QStringLiteral("%1").arg(f, 4, 10, QLatin1Char('0'));
        while (fs.endsWith(u'0')) {
            fs.chop(1);
        }
        s += u'.' + fs;
    }
    return units < 0 ? u'-' + s : s;
}

// --- Value ----------------------------------------------------------------

Value::Value(bool v) : type_(DataType::Boolean), v_(v) {}
Value::Value(int v) : type_(DataType::Long), v_(std::int64_t(v)) {}
Value::Value(double v) : type_(DataType::Double), v_(v) {}
Value::Value(Currency v) : type_(DataType::Currency), v_(v) {}
Value::Value(const QString& v) : type_(DataType::Text), v_(v) {}
Value::Value(const char* v) : type_(DataType::Text), v_(QString::fromUtf8(v)) {}

Value Value::fromByte(std::uint8_t v) {
    Value r;
    r.type_ = DataType::Byte;
    r.v_ = std::int64_t(v);
    return r;
}

Value Value::fromInteger(std::int16_t v) {
    Value r;
    r.type_ = DataType::Integer;
    r.v_ = std::int64_t(v);
    return r;
}

Value Value::fromLong(std::int32_t v) {
    Value r;
    r.type_ = DataType::Long;
    r.v_ = std::int64_t(v);
    return r;
}

Value Value::fromSingle(float v) {
    Value r;
    r.type_ = DataType::Single;
    r.v_ = double(v);
    return r;
}

Value Value::fromDate(double dayNumber) {
    Value r;
    r.type_ = DataType::Date;
    r.v_ = dayNumber;
    return r;
}

Value Value::fromDate(const QDate& d) {
    if (!d.isValid()) {
        return Value();
    }
    return fromDate(dayNumberOf(d, 0));
}

Value Value::fromDateTime(const QDateTime& dt) {
    if (!dt.isValid()) {
        return Value();
    }
    const QTime t = dt.time();
    const double fraction = (t.msecsSinceStartOfDay() / 1000) / 86400.0;
    return fromDate(dayNumberOf(dt.date(), fraction));
}

bool Value::toBool() const {
    switch (type_) {
    case DataType::Null:
        fail(err::InvalidUseOfNull);
    case DataType::Boolean:
        return std::get<bool>(v_);
    case DataType::Byte:
    case DataType::Integer:
    case DataType::Long:
        return std::get<std::int64_t>(v_) != 0;
    case DataType::Single:
    case DataType::Double:
    case DataType::Date:
        return std::get<double>(v_) != 0;
    case DataType::Currency:
        return std::get<Currency>(v_).units != 0;
    case DataType::Text: {
        const QString t = std::get<QString>(v_).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
            return false;
        }
        double d = 0;
        if (!parseNumber(t, &d)) {
            fail(err::TypeMismatch);
        }
        return d != 0;
    }
    }
    fail(err::TypeMismatch);
}

double Value::toDouble() const {
    switch (type_) {
    case DataType::Null:
        fail(err::InvalidUseOfNull);
    case DataType::Boolean:
        return std::get<bool>(v_) ? -1.0 : 0.0;
    case DataType::Byte:
    case DataType::Integer:
    case DataType::Long:
        return double(std::get<std::int64_t>(v_));
    case DataType::Single:
    case DataType::Double:
    case DataType::Date:
        return std::get<double>(v_);
    case DataType::Currency:
        return std::get<Currency>(v_).toDouble();
    case DataType::Text: {
        double d = 0;
        if (!parseNumber(std::get<QString>(v_), &d)) {
            fail(err::TypeMismatch);
        }
        return d;
    }
    }
    fail(err::TypeMismatch);
}

std::int32_t Value::toLong() const {
    if (type_ == DataType::Byte || type_ == DataType::Integer || type_ == DataType::Long) {
        const std::int64_t v = std::get<std::int64_t>(v_);
        if (v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
            fail(err::Overflow);
        }
        return std::int32_t(v);
    }
    const double d = roundHalfEven(toDouble());
    // Written so that NaN fails too.
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
        fail(err::Overflow);
    }
    return std::int32_t(d);
}

Currency Value::toCurrency() const {
    switch (type_) {
    case DataType::Currency:
        return std::get<Currency>(v_);
    case DataType::Byte:
    case DataType::Integer:
    case DataType::Long:
        return {std::get<std::int64_t>(v_) * Currency::Scale};
    case DataType::Text: {
        bool ok = false;
        Currency c = Currency::fromString(std::get<QString>(v_), &ok);
        if (!ok) {
            double d = 0;
            if (!parseNumber(std::get<QString>(v_), &d)) {
                fail(err::TypeMismatch);
            }
            return Currency::fromDouble(d);
        }
        return c;
    }
    default:
        return Currency::fromDouble(toDouble());
    }
}

double Value::toDate() const {
    switch (type_) {
    case DataType::Null:
        fail(err::InvalidUseOfNull);
    case DataType::Text: {
        double d = 0;
        if (!parseDate(std::get<QString>(v_), &d) && !parseNumber(std::get<QString>(v_), &d)) {
            fail(err::TypeMismatch);
        }
        return checkedDayNumber(d);
    }
    default:
        return checkedDayNumber(toDouble());
    }
}

QDate Value::toQDate() const {
    const double d = toDate();
    return dayZero().addDays(std::int64_t(std::trunc(d)));
}

QDateTime Value::toQDateTime() const {
    const double d = toDate();
    const double whole = std::trunc(d);
    const double fraction = std::fabs(d - whole);
    std::int64_t ms = std::llround(fraction * 86400.0) * 1000;
    QDate date = dayZero().addDays(std::int64_t(whole));
    if (ms >= 86400000) {
        date = date.addDays(1);
        ms -= 86400000;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString Value::toString() const {
    switch (type_) {
    case DataType::Null:
        return QString();
    case DataType::Boolean:
        return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
    case DataType::Byte:
    case DataType::Integer:
    case DataType::Long:
        return QString::number(std::get<std::int64_t>(v_));
    case DataType::Single:
        return numberText(std::get<double>(v_), 7);
    case DataType::Double:
        return numberText(std::get<double>(v_), 15);
    case DataType::Currency:
        return std::get<Currency>(v_).toString();
    case DataType::Date: {
        const double d = std::get<double>(v_);
        const QDateTime dt = toQDateTime();
        const bool hasTime = std::fabs(d - std::trunc(d)) > 0;
        const bool hasDate = std::trunc(d) != 0;
        const QString date = QStringLiteral("%1/%2/%3")
                                 .arg(dt.date().month())
                                 .arg(dt.date().day())
                                 .arg(dt.date().year());
        const QTime t = dt.time();
        const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
        const QString time = QStringLiteral("%1:%2:%3 %4")
                                 .arg(h12)
                                 .arg(t.minute(), 2, 10, QLatin1Char('0'))
                                 .arg(t.second(), 2, 10, QLatin1Char('0'))
                                 .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
        if (hasDate && hasTime) {
            return date + u' ' + time;
        }
        if (hasTime) {
            return time;
        }
        return date;
    }
    case DataType::Text:
        return std::get<QString>(v_);
    }
    return QString();
}

Value Value::convertedTo(DataType type) const {
    if (isNull() || type == type_) {
        return *this;
    }
    switch (type) {
    case DataType::Null:
        return Value();
    case DataType::Boolean:
        return Value(toBool());
    case DataType::Byte: {
        const std::int32_t v = toLong();
        if (v < 0 || v > 255) {
            fail(err::Overflow);
        }
        return fromByte(std::uint8_t(v));
    }
    case DataType::Integer: {
        const std::int32_t v = toLong();
        if (v < -32768 || v > 32767) {
            fail(err::Overflow);
        }
        return fromInteger(std::int16_t(v));
    }
    case DataType::Long:
        return fromLong(toLong());
    case DataType::Single: {
        const double d = toDouble();
        if (std::fabs(d) > 3.402823466e38) {
            fail(err::Overflow);
        }
        return fromSingle(float(d));
    }
    case DataType::Double:
        return Value(toDouble());
    case DataType::Currency:
        return Value(toCurrency());
    case DataType::Date:
        return fromDate(toDate());
    case DataType::Text:
        return Value(toString());
    }
    return *this;
}

bool Value::operator==(const Value& other) const {
    return type_ == other.type_ && v_ == other.v_;
}

} // namespace db
