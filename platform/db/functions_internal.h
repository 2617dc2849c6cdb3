// What the dialect's functions share: reading their arguments and giving
// their results by the engine's rules, and the functions of each family that
// the one registration table (functions.cpp) names. Internal to the engine.
#pragma once

#include "platform/db/dialect_support.h"
#include "platform/db/engine.h"

#include <QString>

#include <sqlite3.h>

#include <cmath>
#include <optional>

namespace db::dialect::fn {

using namespace support;

inline bool isNull(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}

inline bool isNumber(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

inline QString text(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

inline void fail(sqlite3_context* ctx, int number, const QByteArray& description) {
    const QByteArray msg = QByteArray("jet:") + QByteArray::number(number) + ':' + description;
    sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

inline void typeMismatch(sqlite3_context* ctx) {
    fail(ctx, err::TypeMismatch, "Type mismatch.");
}
inline void conversionError(sqlite3_context* ctx) {
    fail(ctx, err::ConversionError, "Data type conversion error.");
}
inline void invalidCall(sqlite3_context* ctx) {
    fail(ctx, err::InvalidArgumentCall, "Invalid procedure call or argument.");
}
inline void overflow(sqlite3_context* ctx) {
    fail(ctx, err::Overflow, "Overflow.");
}

inline void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

inline void resultNumber(sqlite3_context* ctx, double v) {
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15) {
        sqlite3_result_int64(ctx, sqlite3_int64(v));
    } else {
        sqlite3_result_double(ctx, v);
    }
}

// Answers Null for Null and a number as itself; false leaves a text to the
// function.
inline bool answeredAsNumber(sqlite3_context* ctx, sqlite3_value* v) {
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return true;
    }
    if (isNumber(v)) {
        sqlite3_result_value(ctx, v);
        return true;
    }
    return false;
}

// A number from a number or a text that reads as one.
inline std::optional<double> number(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return double(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return parseNumberText(text(v));
    default:
        return std::nullopt;
    }
}

// A day number from a number or a date text (month first).
inline std::optional<double> dayNumber(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return double(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT: {
        const QString t = text(v);
        if (auto d = parseDateText(t)) {
            return d;
        }
        return parseNumberText(t);
    }
    default:
        return std::nullopt;
    }
}

using Failure = void (*)(sqlite3_context*);

// A value that is no number fails the call with `fail`; a text the office's
// reader refuses in words (one that could mean two numbers) fails it with
// the same error number and those words, which the user is shown.
inline void failAsNoNumber(sqlite3_context* ctx, sqlite3_value* v, Failure failure) {
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const QString words = readNumberText(text(v)).refusal;
        if (!words.isEmpty()) {
            fail(ctx, failure == conversionError ? err::ConversionError : err::TypeMismatch,
                 words.toUtf8());
            return;
        }
    }
    failure(ctx);
}

// An argument of a function that gives Null for Null, read by `read`.
// False when the call is already answered: Null for Null, `fail` for a value
// that does not read.
inline bool readArg(sqlite3_context* ctx, sqlite3_value* v,
                    std::optional<double> (*read)(sqlite3_value*), Failure fail, double& out) {
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return false;
    }
    const auto r = read(v);
    if (!r) {
        failAsNoNumber(ctx, v, fail);
        return false;
    }
    out = *r;
    return true;
}

inline bool numberArg(sqlite3_context* ctx, sqlite3_value* v, Failure fail, double& out) {
    return readArg(ctx, v, number, fail, out);
}

// The engine's dates run from 1 January 100 to 31 December 9999.
inline bool inDateRange(double day) {
    return day >= -657434.0 && day < 2958466.0;
}

// A date as its day number; one outside the engine's range overflows.
inline bool dateArg(sqlite3_context* ctx, sqlite3_value* v, Failure fail, double& out) {
    if (!readArg(ctx, v, dayNumber, fail, out)) {
        return false;
    }
    if (!inDateRange(out)) {
        overflow(ctx);
        return false;
    }
    return true;
}

// A whole number of the given magnitude at most; Overflow beyond it (and
// for infinities, which SQLite's arithmetic can give).
inline bool wholeArg(sqlite3_context* ctx, double v, double limit, qint64& out) {
    const double r = roundHalfEven(v, 0);
    if (!(std::fabs(r) <= limit)) {
        overflow(ctx);
        return false;
    }
    out = qint64(r);
    return true;
}

inline QString interval(sqlite3_value* v) {
    return text(v).trimmed().toLower();
}

// ---- the families ------------------------------------------------------------

// collation and LIKE (functions_text.cpp)
int compareByKeys(const unsigned char* a, int n1, const unsigned char* b, int n2);
int jetCompare(void*, int n1, const void* p1, int n2, const void* p2);
void fnLike(sqlite3_context* ctx, int, sqlite3_value** argv);

// arithmetic, money and numbers (functions_numbers.cpp)
// Both arguments as numbers; false when the call is already answered.
bool twoNumbers(sqlite3_context* ctx, sqlite3_value** argv, double& a, double& b);
void fnNum(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnAdd(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnDiv(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnIntDiv(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnPow(sqlite3_context* ctx, int, sqlite3_value** argv);
template <Failure Fail> void fnToCurrency(sqlite3_context* ctx, int, sqlite3_value** argv);
template <bool OfficeMoney>
void fnToCurrencyColumn(sqlite3_context* ctx, int, sqlite3_value** argv);
void curSumStep(sqlite3_context* ctx, int, sqlite3_value** argv);
void curSumFinal(sqlite3_context* ctx);
void firstStep(sqlite3_context* ctx, int, sqlite3_value** argv);
void lastStep(sqlite3_context* ctx, int, sqlite3_value** argv);
void keptFinal(sqlite3_context* ctx);
template <int Kind> void fnNumeric(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnRoundCents(sqlite3_context* ctx, int, sqlite3_value** argv);

// conversions (functions_conversions.cpp)
void fnToText(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnDateText(sqlite3_context* ctx, int, sqlite3_value** argv);
template <Failure Fail> void fnToDate(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnCmpDate(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnCmpNum(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnToBit(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnToInt(sqlite3_context* ctx, int, sqlite3_value** argv);
template <Failure Fail> void fnToSingle(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnSingleColumn(sqlite3_context* ctx, int, sqlite3_value** argv);
template <Failure Fail> void fnToDouble(sqlite3_context* ctx, int, sqlite3_value** argv);
template <long long Lo, long long Hi>
void fnCInteger(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnCBool(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnStr(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnVal(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnIsDate(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv);

// dates (functions_dates.cpp)
void fnWeekday(sqlite3_context* ctx, int argc, sqlite3_value** argv);
template <int Part> void fnDatePartOf(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnDatePart(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnDateSerial(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnTimeSerial(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnDateOnly(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnTimeOnly(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnNow(sqlite3_context* ctx, int, sqlite3_value**);

// texts (functions_text.cpp)
void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv);
template <int Side> void fnLeftRight(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnInStr(sqlite3_context* ctx, int argc, sqlite3_value** argv);
template <int Kind> void fnText(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnSpace(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnReplace(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnChr(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnAsc(sqlite3_context* ctx, int, sqlite3_value** argv);
void fnStrComp(sqlite3_context* ctx, int argc, sqlite3_value** argv);

} // namespace db::dialect::fn
