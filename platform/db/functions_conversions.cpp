// Conversions into declared column types, and the dialect's conversion
// functions.
#include "platform/db/functions_internal.h"

#include <limits>

namespace db::dialect::fn {

// ---- conversions into declared column types --------------------------------

void fnToText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        resultText(ctx, QString::number(sqlite3_value_int64(argv[0])));
        return;
    case SQLITE_FLOAT:
        resultText(ctx, numberText(sqlite3_value_double(argv[0])));
        return;
    default:
        sqlite3_result_value(ctx, argv[0]);
    }
}

void fnDateText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
    } else if (isNumber(argv[0])) {
        resultText(ctx, dateText(sqlite3_value_double(argv[0])));
    } else {
        sqlite3_result_value(ctx, argv[0]);
    }
}

template <Failure Fail> void fnToDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double d;
    if (dateArg(ctx, argv[0], Fail, d)) {
        sqlite3_result_double(ctx, d);
    }
}

// Comparing with a date: a text that reads as one becomes its day number,
// any other text stays as it is (and so equals no date).
void fnCmpDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        if (const auto d = dayNumber(argv[0])) {
            sqlite3_result_double(ctx, *d);
            return;
        }
    }
    sqlite3_result_value(ctx, argv[0]);
}

// Text compared with a number, read as the office writes numbers. A text
// that is no number is left as it is, and equals no number; one that could
// mean two numbers is Null, which matches nothing, rather than read one way.
void fnCmpNum(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const NumberText read = readNumberText(text(argv[0]));
        if (read.value) {
            sqlite3_result_double(ctx, *read.value);
            return;
        }
        if (!read.refusal.isEmpty()) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    sqlite3_result_value(ctx, argv[0]);
}

std::optional<bool> truthOf(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const QString t = text(v).trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on")) {
            return true;
        }
        if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("off")) {
            return false;
        }
    }
    const auto n = number(v);
    if (!n) {
        return std::nullopt;
    }
    return *n != 0;
}

void fnToBit(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_int(ctx, 0); // a Yes/No column is never Null
        return;
    }
    const auto b = truthOf(argv[0]);
    if (!b) {
        conversionError(ctx);
        return;
    }
    sqlite3_result_int(ctx, *b ? -1 : 0);
}

void fnToInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto v = number(argv[0]);
    if (!v) {
        failAsNoNumber(ctx, argv[0], conversionError);
        return;
    }
    const double r = roundHalfEven(*v, 0);
    if (std::fabs(r) < 9.0e18) {
        sqlite3_result_int64(ctx, sqlite3_int64(r));
    } else {
        sqlite3_result_double(ctx, r); // left for the range check to refuse
    }
}

// A single-precision number is kept as the decimal it shows (128.1), which
// reads back as the same float, so that a sum over it bills to the cent.
template <Failure Fail> void fnToSingle(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v;
    if (numberArg(ctx, argv[0], Fail, v)) {
        sqlite3_result_double(ctx, singleAsDecimal(float(v)));
    }
}

// A SINGLE column where an expression reads it. A file holds either the
// decimal (written so now) or the float's own binary value widened to a
// REAL (128.100006103516, as every earlier version wrote it); both are read
// as the decimal. What the column should not hold (text, a blob) is left as
// it is for the expression's own rules.
void fnSingleColumn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        sqlite3_result_double(ctx, singleAsDecimal(float(sqlite3_value_double(argv[0]))));
    } else {
        sqlite3_result_value(ctx, argv[0]);
    }
}

template <Failure Fail> void fnToDouble(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v;
    if (numberArg(ctx, argv[0], Fail, v)) {
        sqlite3_result_double(ctx, v);
    }
}

// ---- the dialect's conversion functions ------------------------------------

template <long long Lo, long long Hi>
void fnCInteger(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<double> v = number(argv[0]);
    if (!v) {
        if (const auto b = truthOf(argv[0])) {
            v = *b ? -1.0 : 0.0;
        }
    }
    if (!v) {
        failAsNoNumber(ctx, argv[0], typeMismatch);
        return;
    }
    const double r = roundHalfEven(*v, 0);
    if (!(r >= double(Lo) && r <= double(Hi))) {
        overflow(ctx);
        return;
    }
    sqlite3_result_int64(ctx, sqlite3_int64(r));
}

void fnCBool(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto b = truthOf(argv[0]);
    if (!b) {
        typeMismatch(ctx);
        return;
    }
    sqlite3_result_int(ctx, *b ? -1 : 0);
}

void fnStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v;
    if (!numberArg(ctx, argv[0], typeMismatch, v)) {
        return;
    }
    const QString t = numberText(v);
    resultText(ctx, v >= 0 ? QLatin1Char(' ') + t : t);
}

void fnVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (answeredAsNumber(ctx, argv[0]))
        return;
    const NumberText read = leadingNumberText(text(argv[0]));
    if (!read.value) {
        fail(ctx, err::TypeMismatch, read.refusal.toUtf8());
        return;
    }
    resultNumber(ctx, *read.value);
}

void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool yes = false;
    if (isNumber(argv[0])) {
        yes = true;
    } else if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        yes = parseNumberText(text(argv[0])).has_value();
    }
    sqlite3_result_int(ctx, yes ? -1 : 0);
}

void fnIsDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool yes = false;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        yes = parseDateText(text(argv[0])).has_value();
    }
    sqlite3_result_int(ctx, yes ? -1 : 0);
}

void fnFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    FormatInput in;
    if (isNumber(argv[0])) {
        in.kind = FormatInput::Number;
        in.number = sqlite3_value_double(argv[0]);
    } else {
        in.kind = FormatInput::Text;
        in.text = text(argv[0]);
    }
    const QString pattern = argc > 1 && !isNull(argv[1]) ? text(argv[1]) : QString();
    const bool isDate = argc > 2 && sqlite3_value_int(argv[2]) != 0;
    if (isDate && pattern.trimmed().isEmpty() && in.kind == FormatInput::Number) {
        resultText(ctx, dateText(in.number));
        return;
    }
    resultText(ctx, formatValue(in, pattern));
}

// The forms the registration table names.
template void fnToDate<typeMismatch>(sqlite3_context*, int, sqlite3_value**);
template void fnToDate<conversionError>(sqlite3_context*, int, sqlite3_value**);
template void fnToSingle<typeMismatch>(sqlite3_context*, int, sqlite3_value**);
template void fnToSingle<conversionError>(sqlite3_context*, int, sqlite3_value**);
template void fnToDouble<typeMismatch>(sqlite3_context*, int, sqlite3_value**);
template void fnToDouble<conversionError>(sqlite3_context*, int, sqlite3_value**);
template void fnCInteger<-32768, 32767>(sqlite3_context*, int, sqlite3_value**);
template void fnCInteger<INT32_MIN, INT32_MAX>(sqlite3_context*, int, sqlite3_value**);
template void fnCInteger<0, 255>(sqlite3_context*, int, sqlite3_value**);

} // namespace db::dialect::fn
