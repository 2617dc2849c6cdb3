// The dialect's arithmetic, money and number functions.
#include "platform/db/functions_internal.h"
#include "platform/db/money.h"
#include "platform/db/rounding.h"

#include <limits>

namespace db::dialect::fn {

// ---- arithmetic and money --------------------------------------------------

void fnNum(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (answeredAsNumber(ctx, argv[0]))
        return;
    const auto v = number(argv[0]);
    if (!v) {
        failAsNoNumber(ctx, argv[0], typeMismatch);
        return;
    }
    sqlite3_result_double(ctx, *v);
}

void fnAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        resultText(ctx, text(argv[0]) + text(argv[1]));
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER &&
        sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) + sqlite3_value_int64(argv[1]));
        return;
    }
    const auto a = number(argv[0]), b = number(argv[1]);
    if (!a || !b) {
        failAsNoNumber(ctx, argv[a ? 1 : 0], typeMismatch);
        return;
    }
    sqlite3_result_double(ctx, *a + *b);
}

bool twoNumbers(sqlite3_context* ctx, sqlite3_value** argv, double& a, double& b) {
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return false;
    }
    const auto x = number(argv[0]), y = number(argv[1]);
    if (!x || !y) {
        failAsNoNumber(ctx, argv[x ? 1 : 0], typeMismatch);
        return false;
    }
    a = *x;
    b = *y;
    return true;
}

void fnDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double a, b;
    if (!twoNumbers(ctx, argv, a, b)) {
        return;
    }
    if (b == 0) {
        fail(ctx, 11, "Division by zero.");
        return;
    }
    sqlite3_result_double(ctx, a / b);
}

void fnIntDiv(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double a, b;
    if (!twoNumbers(ctx, argv, a, b)) {
        return;
    }
    const double x = roundHalfEven(a, 0), y = roundHalfEven(b, 0);
    // Both sides are whole numbers of 64 bits, or the result overflows.
    if (!(std::fabs(x) < 9.2e18) || !(std::fabs(y) < 9.2e18)) {
        overflow(ctx);
        return;
    }
    if (y == 0) {
        fail(ctx, 11, "Division by zero.");
        return;
    }
    const bool mod = argc == 3;
    if (mod) {
        sqlite3_result_int64(ctx, sqlite3_int64(std::fmod(x, y)));
    } else {
        sqlite3_result_int64(ctx, sqlite3_int64(std::trunc(x / y)));
    }
}

void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* args[3] = {argv[0], argv[1], argv[1]};
    fnIntDiv(ctx, 3, args);
}

void fnPow(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double a, b;
    if (!twoNumbers(ctx, argv, a, b)) {
        return;
    }
    const double r = std::pow(a, b);
    if (std::isnan(r)) {
        invalidCall(ctx);
        return;
    }
    sqlite3_result_double(ctx, r);
}

// Money rounded to four decimals. Writing into a column fails with the
// conversion error, the dialect's own CCur with a type mismatch; so for the
// other conversions below.
template <Failure Fail> void fnToCurrency(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v;
    if (numberArg(ctx, argv[0], Fail, v)) {
        sqlite3_result_double(ctx, currencyRound(v));
    }
}

void moneyOverflow(sqlite3_context* ctx) {
    fail(ctx, err::NumericOverflow, "Numeric field overflow.");
}

// Money written into a column: refused, not stored as another amount, when
// the column would give back other than what was written. Text is judged by
// its own digits, a number by whether its REAL comes back as itself. A
// column of the office's money (db::isOfficeMoneyColumn) keeps the amount
// rounded to the office's money unit, any other money column to four
// decimals.
template <bool OfficeMoney>
void fnToCurrencyColumn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        bool ok = false;
        const Currency written = Currency::fromString(readNumberText(text(argv[0])).decimal, &ok);
        if (ok && !written.storable()) {
            moneyOverflow(ctx);
            return;
        }
    }
    double v;
    if (!numberArg(ctx, argv[0], conversionError, v)) {
        return;
    }
    const double money = OfficeMoney ? roundToOfficeMoney(v) : currencyRound(v);
    // Past the limit the column's own check refuses it.
    if (!Currency::realHeldExactly(money)) {
        moneyOverflow(ctx);
        return;
    }
    sqlite3_result_double(ctx, money);
}

struct CurSum {
    long long units;
    bool any;
};

void curSumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* s = static_cast<CurSum*>(sqlite3_aggregate_context(ctx, sizeof(CurSum)));
    if (!s || isNull(argv[0])) {
        return;
    }
    const auto v = number(argv[0]);
    if (!v) {
        failAsNoNumber(ctx, argv[0], typeMismatch);
        return;
    }
    // Exact: whole ten-thousandths, so 0.10 + 0.20 - 0.30 is 0.
    s->units += std::llround(currencyRound(*v) * 10000.0);
    s->any = true;
}

void curSumFinal(sqlite3_context* ctx) {
    auto* s = static_cast<CurSum*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->any) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, double(s->units) / 10000.0);
}

struct Kept {
    sqlite3_value* value;
    bool seen;
};

void firstStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* k = static_cast<Kept*>(sqlite3_aggregate_context(ctx, sizeof(Kept)));
    if (k && !k->seen) {
        k->value = sqlite3_value_dup(argv[0]);
        k->seen = true;
    }
}

void lastStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* k = static_cast<Kept*>(sqlite3_aggregate_context(ctx, sizeof(Kept)));
    if (k) {
        sqlite3_value_free(k->value);
        k->value = sqlite3_value_dup(argv[0]);
        k->seen = true;
    }
}

void keptFinal(sqlite3_context* ctx) {
    auto* k = static_cast<Kept*>(sqlite3_aggregate_context(ctx, 0));
    if (!k || !k->value) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_value(ctx, k->value);
    sqlite3_value_free(k->value);
    k->value = nullptr;
}

// ---- numbers -----------------------------------------------------------------

template <int Kind> // 0 Int (floor), 1 Fix (toward zero), 2 Abs, 3 Sgn, 4 Sqr
void fnNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && Kind != 4) {
        const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        if (Kind == 2 && v == std::numeric_limits<sqlite3_int64>::min()) {
            sqlite3_result_double(ctx, -double(v)); // no 64-bit integer holds it
        } else if (Kind == 2) {
            sqlite3_result_int64(ctx, v < 0 ? -v : v);
        } else if (Kind == 3) {
            sqlite3_result_int(ctx, v > 0 ? 1 : (v < 0 ? -1 : 0));
        } else {
            sqlite3_result_int64(ctx, v);
        }
        return;
    }
    const auto v = number(argv[0]);
    if (!v) {
        failAsNoNumber(ctx, argv[0], typeMismatch);
        return;
    }
    switch (Kind) {
    case 0:
        sqlite3_result_double(ctx, std::floor(*v));
        break;
    case 1:
        sqlite3_result_double(ctx, std::trunc(*v));
        break;
    case 2:
        sqlite3_result_double(ctx, std::fabs(*v));
        break;
    case 3:
        sqlite3_result_int(ctx, *v > 0 ? 1 : (*v < 0 ? -1 : 0));
        break;
    default:
        if (*v < 0) {
            invalidCall(ctx);
            return;
        }
        sqlite3_result_double(ctx, std::sqrt(*v));
    }
}

void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double v;
    if (!numberArg(ctx, argv[0], typeMismatch, v)) {
        return;
    }
    const int places = argc > 1 && !isNull(argv[1]) ? sqlite3_value_int(argv[1]) : 0;
    if (places < 0) {
        invalidCall(ctx);
        return;
    }
    sqlite3_result_double(ctx, roundHalfEven(v, places));
}

// Money as an office keeps it: rounded to the office's money unit (the
// cent, or the fils of a dinar), half away from zero, on the decimal the
// number stands for (roundHalfAway). The columns of the office's money
// round what is written to them in the same way, whatever the statement;
// a school's script may still round an amount it works with before it is
// stored.
void fnRoundCents(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v;
    if (numberArg(ctx, argv[0], typeMismatch, v)) {
        sqlite3_result_double(ctx, roundToOfficeMoney(v));
    }
}

// The forms the registration table names.
template void fnToCurrency<typeMismatch>(sqlite3_context*, int, sqlite3_value**);
template void fnToCurrencyColumn<false>(sqlite3_context*, int, sqlite3_value**);
template void fnToCurrencyColumn<true>(sqlite3_context*, int, sqlite3_value**);
template void fnNumeric<0>(sqlite3_context*, int, sqlite3_value**);
template void fnNumeric<1>(sqlite3_context*, int, sqlite3_value**);
template void fnNumeric<2>(sqlite3_context*, int, sqlite3_value**);
template void fnNumeric<3>(sqlite3_context*, int, sqlite3_value**);
template void fnNumeric<4>(sqlite3_context*, int, sqlite3_value**);

} // namespace db::dialect::fn
