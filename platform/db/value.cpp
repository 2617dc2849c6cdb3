#include "platform/db/value.h"

#include "platform/db/engine.h"
#include "platform/db/engine_internal.h"
#include "platform/db/rounding.h"

#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace db {

QDate dayZero() {
    static const QDate zero(1899, 12, 30);
    return zero;
}

qint64 daysFromDayZero(const QDate& date) {
    return dayZero().daysTo(date);
}

QDate dateOfDay(qint64 dayNumber) {
    return dayZero().addDays(dayNumber);
}

namespace {

[[noreturn]] void fail(int number) {
    switch (number) {
    case err::InvalidUseOfNull:
        detail::raise(EngineError(number, QStringLiteral("Invalid use of Null")));
    case err::Overflow:
        detail::raise(EngineError(number, QStringLiteral("Overflow")));
    default:
        detail::raise(EngineError(err::TypeMismatch, QStringLiteral("Type mismatch")));
    }
}

// Rounds half to even, as the engine does whenever it turns a fraction into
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
    const double days = double(daysFromDayZero(d));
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
                year = windowYear(year);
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

namespace {

// Powers of ten up to 10^19, exact as integers.
constexpr std::uint64_t kPow10[] = {1ULL,
                                    10ULL,
                                    100ULL,
                                    1000ULL,
                                    10000ULL,
                                    100000ULL,
                                    1000000ULL,
                                    10000000ULL,
                                    100000000ULL,
                                    1000000000ULL,
                                    10000000000ULL,
                                    100000000000ULL,
                                    1000000000000ULL,
                                    10000000000000ULL,
                                    100000000000000ULL,
                                    1000000000000000ULL,
                                    10000000000000000ULL,
                                    100000000000000000ULL,
                                    1000000000000000000ULL,
                                    10000000000000000000ULL};

using Wide = unsigned __int128;

} // namespace

// Money read from a REAL column or worked out in floating point. The value
// is taken as the decimal it stands for, fifteen significant digits (so that
// 0.1 is exactly 1000 units and 1.00005, stored a hair below, still rounds
// up), then rounded half away from zero to four decimals (decimalUnits).
// The column read of every money value goes through here: the amounts
// written at four decimals are served by a shortcut.
Currency Currency::fromDouble(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 922337203685477.0) {
        fail(err::Overflow);
    }
    const double a = std::fabs(v);
    // Below 0.00004 not even fifteen digits can reach half a unit.
    if (a < 0.00004) {
        return {};
    }
    // Nearly every amount is read back from a value written at four decimals:
    // in units it lies within a hair of a whole number. Below 10^9 fifteen
    // digits move it by at most 0.05 units and the product is exact to 0.002,
    // so a distance under 0.4 from the nearest whole number cannot reach a
    // half and that number is the answer.
    if (a < 1e9) {
        const double scaled = v * Scale;
        const double nearest = std::nearbyint(scaled);
        if (std::fabs(scaled - nearest) < 0.4) {
            return {static_cast<std::int64_t>(nearest)};
        }
    }
    // Otherwise the decimal the double stands for, to the unit.
    return {decimalUnits(v, 4, Half::AwayFromZero)};
}

// "12.3456", " -0.1 ", "1e3", ".5": an optional sign, digits with an optional
// point, an optional exponent; rounded half away from zero to four decimals.
// Read character by character: nothing is allocated.
Currency Currency::fromString(const QString& text, bool* ok) {
    if (ok) {
        *ok = false;
    }
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    while (p < end && p->isSpace()) {
        ++p;
    }
    while (end > p && (end - 1)->isSpace()) {
        --end;
    }
    bool neg = false;
    if (p < end && (*p == u'-' || *p == u'+')) {
        neg = *p == u'-';
        ++p;
    }
    // The significant digits, at most 19 kept exactly, and the first one
    // dropped after them (it decides the rounding when the kept ones end at
    // the unit); pointShift: kept digits after the point, less dropped ones
    // before it.
    std::uint64_t digits = 0;
    int kept = 0;
    int pointShift = 0;
    int firstDropped = -1;
    int seen = 0;
    bool point = false;
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        if (c == u'.') {
            if (point) {
                return {};
            }
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9') {
            break;
        }
        ++seen;
        if (digits == 0 && c == u'0') {
            if (point) {
                ++pointShift;
            }
            continue;
        }
        if (kept < 19) {
            digits = digits * 10 + (c - u'0');
            ++kept;
            if (point) {
                ++pointShift;
            }
        } else {
            if (firstDropped < 0) {
                firstDropped = c - u'0';
            }
            if (!point) {
                --pointShift;
            }
        }
    }
    if (seen == 0) {
        return {};
    }
    int exponent = 0;
    if (p < end && (*p == u'e' || *p == u'E')) {
        ++p;
        bool expNeg = false;
        if (p < end && (*p == u'-' || *p == u'+')) {
            expNeg = *p == u'-';
            ++p;
        }
        if (p == end) {
            return {};
        }
        for (; p < end; ++p) {
            const char16_t c = p->unicode();
            if (c < u'0' || c > u'9') {
                return {};
            }
            if (exponent < 100000) {
                exponent = exponent * 10 + (c - u'0');
            }
        }
        if (expNeg) {
            exponent = -exponent;
        }
    }
    if (p != end) {
        return {};
    }
    // value = digits * 10^(exponent - pointShift); in units, times 10^4.
    // Rounded half away from zero, on the magnitude.
    const int place = exponent - pointShift + 4;
    Wide units = 0;
    if (digits == 0 || place < -19) {
        units = 0; // zero, or far below half a unit
    } else if (place >= 0) {
        if (place > 19 || kept + place > 23) { // beyond the largest amount
            return {};
        }
        units = Wide(digits) * kPow10[place];
        if (place == 0 && firstDropped >= 5) {
            ++units;
        }
    } else {
        const std::uint64_t div = kPow10[-place];
        units = digits / div;
        if (Wide(digits % div) * 2 >= div) {
            ++units;
        }
    }
    if (units > Wide(922337203685477LL) * Scale + 5807) {
        return {};
    }
    if (ok) {
        *ok = true;
    }
    const auto u = static_cast<std::int64_t>(units);
    return {neg ? -u : u};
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
Value::Value(QString&& v) : type_(DataType::Text), v_(std::move(v)) {}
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

double singleAsDecimal(float v) {
    // A whole number (most measurements, a price without cents, zero) is
    // its own shortest form.
    if (!std::isfinite(v) || (std::fabs(v) < 16777216.0f && v == std::trunc(v))) {
        return double(v);
    }
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, v);
    double meant = double(v);
    if (written.ec == std::errc()) {
        std::from_chars(digits, written.ptr, meant);
    }
    return meant;
}

namespace {

// |v|'s fifteen significant digits and the power of ten of the first:
// |v| = d.dddddddddddddd x 10^exponent. False for 0, NaN and the infinities.
bool fifteenDigits(double v, char (&digits)[15], int& exponent) {
    if (!std::isfinite(v) || v == 0) {
        return false;
    }
    // "d.dddddddddddddde+x", rounded to the nearest (a tie to even) on the
    // double's exact binary value.
    char text[40];
    const auto written =
        std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific, 14);
    if (written.ec != std::errc()) {
        return false;
    }
    const char* e = std::find(text, written.ptr, 'e');
    if (e == written.ptr || e - text != 16) {
        return false;
    }
    const char* power = e + 1;
    if (power != written.ptr && *power == '+') {
        ++power;
    }
    exponent = 0;
    std::from_chars(power, written.ptr, exponent);
    digits[0] = text[0];
    std::copy(static_cast<const char*>(text) + 2, e, digits + 1);
    return true;
}

// The fifteen digits read, rounded at `decimals` places (0 to 15) as `half`
// says, in whole units of the place (the sign left off).
std::int64_t unitsOf(const char (&digits)[15], int exponent, int decimals, Half half) {
    // The digits that stand before the place rounded to.
    const int kept = exponent + 1 + decimals;
    if (kept < 0) {
        return 0;
    }
    std::int64_t units = 0;
    for (int i = 0; i < std::min(kept, 15); ++i) {
        units = units * 10 + (digits[i] - '0');
    }
    if (kept >= 15) {
        for (int i = 15; i < kept; ++i) {
            units *= 10;
        }
    } else if (digits[kept] > '5') {
        ++units;
    } else if (digits[kept] == '5') {
        const bool beyondHalf =
            std::any_of(static_cast<const char*>(digits) + kept + 1,
                        static_cast<const char*>(digits) + 15, [](char d) { return d != '0'; });
        if (half == Half::AwayFromZero || beyondHalf || units % 2 != 0) {
            ++units;
        }
    }
    return units;
}

constexpr double tens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// |v| rounded at `decimals` places (0 to 15) without reading its digits,
// where that gives what reading them would: false within a hair of a half,
// and from 10^13 units on, where the digits are read. Every amount shown,
// printed or stored comes here, and reading fifteen digits costs more than
// the rest of printing the amount.
//
// The fifteen-digit decimal D lies within half a unit of its fifteenth
// digit of |v|, 5e-15 |v|, and y = |v| x 10^decimals (10^decimals exact)
// within 1.2e-16 y of |v| x 10^decimals: D x 10^decimals is within 5.2e-15 y
// of y. Whole numbers are no bound (both round to the same whole), a half is:
// where y stands further than 1e-13 y from the half between two wholes, D
// stands on the same side of it and rounds as y does, whichever way a half
// would go.
bool unitsAwayFromHalf(double v, int decimals, std::int64_t& units) {
    const double y = std::fabs(v) * tens[decimals];
    if (!(y < 1e13)) { // NaN and the infinities too
        return false;
    }
    const double whole = std::floor(y);
    const double fraction = y - whole; // exact below 2^52
    if (std::fabs(fraction - 0.5) <= y * 1e-13) {
        return false;
    }
    units = std::int64_t(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

} // namespace

std::int64_t decimalUnits(double v, int decimals, Half half) {
    decimals = std::clamp(decimals, 0, 15);
    std::int64_t units = 0;
    if (!unitsAwayFromHalf(v, decimals, units)) {
        char digits[15];
        int exponent = 0;
        if (!fifteenDigits(v, digits, exponent)) {
            return 0;
        }
        units = unitsOf(digits, exponent, decimals, half);
    }
    return v < 0 ? -units : units;
}

double roundDecimal(double v, int decimals, Half half) {
    decimals = std::clamp(decimals, 0, 15);
    std::int64_t units = 0;
    if (!unitsAwayFromHalf(v, decimals, units)) {
        char digits[15];
        int exponent = 0;
        if (!fifteenDigits(v, digits, exponent)) {
            return v == 0 ? 0.0 : v;
        }
        if (exponent + 1 + decimals >= 15) {
            return v; // no digit past the place: it is its own amount
        }
        units = unitsOf(digits, exponent, decimals, half);
    }
    if (units == 0) {
        return 0.0;
    }
    // Both exact, so the quotient is the double nearest the decimal.
    return double(v < 0 ? -units : units) / tens[decimals];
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
    r.v_ = singleAsDecimal(v);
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
    return dateOfDay(std::int64_t(std::trunc(d)));
}

QDateTime Value::toQDateTime() const {
    const QDateTime stored = toStoredDateTime();
    return QDateTime(stored.date(), stored.time());
}

QDateTime Value::toStoredDateTime() const {
    const double d = toDate();
    const double whole = std::trunc(d);
    const double fraction = std::fabs(d - whole);
    std::int64_t ms = std::llround(fraction * 86400.0) * 1000;
    QDate date = dateOfDay(std::int64_t(whole));
    if (ms >= 86400000) {
        date = date.addDays(1);
        ms -= 86400000;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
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
        const QDateTime dt = toStoredDateTime();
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
