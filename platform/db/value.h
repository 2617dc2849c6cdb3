// The variant that fields, parameters and expression results travel in.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>

namespace db {

enum class DataType {
    Null,
    Boolean,
    Byte,
    Integer, // 16-bit
    Long,    // 32-bit
    Single,
    Double,
    Currency,
    Date,
    Text,
};

// Day numbers count days from day zero, 30 December 1899; the time of day
// is the fraction.
QDate dayZero();
// Whole days from day zero to a date, and the date of a whole day number.
qint64 daysFromDayZero(const QDate& date);
QDate dateOfDay(qint64 dayNumber);

// The engine's range of dates: 1 January 100 up to the end of 31 December
// 9999, as day numbers.
constexpr double MinDayNumber = -657434.0;
constexpr double MaxDayNumber = 2958466.0;
// The day number itself when it is a date the engine can hold; Overflow (6)
// otherwise, NaN included.
double checkedDayNumber(double dayNumber);

// The full year of a year written with one or two digits, in the window of
// the platform the school's files come from: 0-29 are 2000-2029, 30-99 are
// 1930-1999. Every reading of a typed or converted date goes through it, so
// a year means the same century on a screen, in an import and in a query.
// Other years are returned as they are.
constexpr int windowYear(int year) {
    return year < 0 || year > 99 ? year : year < 30 ? 2000 + year : 1900 + year;
}

// The number a single-precision value stands for: the double nearest the
// shortest decimal that reads back as the same float, so that a price typed
// 128.10 takes part in a sum as 128.1 and not as the 128.100006103516 its
// bits widen to. Every Single the engine gives out, and every SINGLE column
// an expression reads, is taken through it.
double singleAsDecimal(float v);

// Money: an exact count of ten-thousandths.
struct Currency {
    std::int64_t units = 0;

    static constexpr std::int64_t Scale = 10000;
    // The engine's range: -922,337,203,685,477.5808 to 922,337,203,685,477.5807.
    static constexpr double MaxMagnitude = 922337203685477.5807;
    // The largest amount a money column stores: it keeps a REAL, which at
    // this size steps by 0.125, and the whole number is the last amount whose
    // REAL is both inside the range and read back as itself.
    static constexpr std::int64_t MaxStoredUnits = 922337203685477LL * Scale;
    // A money column's REAL is read back at fifteen significant digits, so an
    // amount of more digits ("1234567890123.4567") would come back other than
    // written.
    static constexpr int MaxDigits = 15;
    // Whether a money column holds the amount exactly: inside the limit and
    // of at most MaxDigits significant digits.
    bool storable() const {
        if (units < -MaxStoredUnits || units > MaxStoredUnits) {
            return false;
        }
        std::uint64_t digits = units < 0 ? 0 - std::uint64_t(units) : std::uint64_t(units);
        while (digits != 0 && digits % 10 == 0) {
            digits /= 10;
        }
        return digits < 1000000000000000ULL; // 10^MaxDigits
    }
    // Whether a money column gives a REAL back as written: below 10^11 its
    // fifteen digits reach past the fourth decimal, so any REAL is an amount
    // rounded to four decimals; from there up only the REAL of an amount of
    // at most fifteen digits is. Beyond the limit the column's check decides.
    static bool realHeldExactly(double v) {
        const double a = v < 0 ? -v : v;
        if (!(a >= 1e11) || a > 922337203685477.0) {
            return true;
        }
        return fromDouble(v).toDouble() == v;
    }
    static Currency fromDouble(double v);                                // rounded to four decimals
    static Currency fromString(const QString& text, bool* ok = nullptr); // "12.3456", "-0.1"
    // The REAL nearest the amount. Beyond 2^53 units the count itself is no
    // REAL: the whole part and the decimals are taken apart.
    double toDouble() const {
        constexpr std::int64_t exact = std::int64_t(1) << 53;
        if (units >= -exact && units <= exact) {
            return double(units) / Scale;
        }
        return double(units / Scale) + double(units % Scale) / Scale;
    }
    QString toString() const; // shortest exact form, "12.5", "-0.0001", "0"

    friend Currency operator+(Currency a, Currency b) { return {a.units + b.units}; }
    friend Currency operator-(Currency a, Currency b) { return {a.units - b.units}; }
    friend auto operator<=>(Currency, Currency) = default;
};

class Value {
public:
    Value() = default; // Null
    Value(bool v);
    Value(int v);    // Long
    Value(double v); // Double
    Value(Currency v);
    Value(const QString& v); // Text
    Value(QString&& v);      // Text
    Value(const char* v);    // Text

    static Value null() { return Value(); }
    static Value fromByte(std::uint8_t v);
    static Value fromInteger(std::int16_t v);
    static Value fromLong(std::int32_t v);
    static Value fromSingle(float v);
    static Value fromDate(double dayNumber); // days from 30 December 1899
    static Value fromDate(const QDate& d);
    static Value fromDateTime(const QDateTime& dt);

    DataType type() const { return type_; }
    bool isNull() const { return type_ == DataType::Null; }

    // Strict conversions: Null fails with 94, text that is not a number
    // with 13, a value out of range with 6.
    bool toBool() const;
    std::int32_t toLong() const;
    double toDouble() const;
    Currency toCurrency() const;
    double toDate() const; // day number
    QDate toQDate() const;
    QDateTime toQDateTime() const; // in local time
    // The date and time as stored, marked UTC so that no zone has to be
    // worked out for them: text made from a value needs nothing more, and
    // finding the local zone's offset costs a look at the system's zone file
    // on every value.
    QDateTime toStoredDateTime() const;

    // Text form as the engine shows it; Null gives empty text.
    QString toString() const;

    // Converts to a declared type (used for parameters): Null stays Null.
    Value convertedTo(DataType type) const;

    // Same type and same value; Null equals Null here (for tests and
    // change detection, not SQL comparison).
    bool operator==(const Value& other) const;

private:
    DataType type_ = DataType::Null;
    std::variant<std::monostate, bool, std::int64_t, double, Currency, QString> v_;
};

} // namespace db
