// The dialect's functions, its wildcard LIKE and its text collation as SQLite
// functions. They follow the engine's rules for Null, dates (day numbers)
// and money (four decimals); a value that does not convert fails the
// statement with "jet:<number>:<description>".
#include "platform/db/dialect.h"
#include "platform/db/dialect_functions.h"
#include "platform/db/dialect_support.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <vector>

namespace db::dialect {

using namespace support;

namespace {

// ---- arguments and results -------------------------------------------------

bool isNull(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}

bool isNumber(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

QString text(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void fail(sqlite3_context* ctx, int number, const char* description) {
    const QByteArray msg = QByteArray("jet:") + QByteArray::number(number) + ':' + description;
    sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

void typeMismatch(sqlite3_context* ctx) {
    fail(ctx, err::TypeMismatch, "Type mismatch.");
}
void conversionError(sqlite3_context* ctx) {
    fail(ctx, err::ConversionError, "Data type conversion error.");
}
void invalidCall(sqlite3_context* ctx) {
    fail(ctx, err::InvalidArgumentCall, "Invalid procedure call or argument.");
}
void overflow(sqlite3_context* ctx) {
    fail(ctx, err::Overflow, "Overflow.");
}

void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void resultNumber(sqlite3_context* ctx, double v) {
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15) {
        sqlite3_result_int64(ctx, sqlite3_int64(v));
    } else {
        sqlite3_result_double(ctx, v);
    }
}

// A number from a number or a text that reads as one.
std::optional<double> number(sqlite3_value* v) {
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
std::optional<double> dayNumber(sqlite3_value* v) {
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

// An argument of a function that gives Null for Null, read by `read`.
// False when the call is already answered: Null for Null, `fail` for a value
// that does not read.
bool readArg(sqlite3_context* ctx, sqlite3_value* v, std::optional<double> (*read)(sqlite3_value*),
             Failure fail, double& out) {
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return false;
    }
    const auto r = read(v);
    if (!r) {
        fail(ctx);
        return false;
    }
    out = *r;
    return true;
}

bool numberArg(sqlite3_context* ctx, sqlite3_value* v, Failure fail, double& out) {
    return readArg(ctx, v, number, fail, out);
}

// The engine's dates run from 1 January 100 to 31 December 9999.
bool inDateRange(double day) {
    return day >= -657434.0 && day < 2958466.0;
}

// A date as its day number; one outside the engine's range overflows.
bool dateArg(sqlite3_context* ctx, sqlite3_value* v, Failure fail, double& out) {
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
bool wholeArg(sqlite3_context* ctx, double v, double limit, qint64& out) {
    const double r = roundHalfEven(v, 0);
    if (!(std::fabs(r) <= limit)) {
        overflow(ctx);
        return false;
    }
    out = qint64(r);
    return true;
}

QString interval(sqlite3_value* v) {
    return text(v).trimmed().toLower();
}

// ---- collation -------------------------------------------------------------

QString baseKey(const QString& s) {
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (const QChar c : d) {
        if (c.category() != QChar::Mark_NonSpacing) {
            out += c;
        }
    }
    return out.toCaseFolded();
}

// Letters first by their base and case, so "é" sorts beside "e"; then
// accents tell them apart; letter case never does. Built from whole strings;
// the order every faster way below must give.
int compareByKeys(const unsigned char* a, int n1, const unsigned char* b, int n2) {
    const QString qa = QString::fromUtf8(reinterpret_cast<const char*>(a), n1);
    const QString qb = QString::fromUtf8(reinterpret_cast<const char*>(b), n2);
    const int primary = baseKey(qa).compare(baseKey(qb));
    if (primary != 0) {
        return primary < 0 ? -1 : 1;
    }
    const int secondary = qa.toCaseFolded().compare(qb.toCaseFolded());
    return secondary < 0 ? -1 : (secondary > 0 ? 1 : 0);
}

// The two keys above, character by character. For nearly every character
// of the alphabets names are written in, each key is one UTF-16 unit or
// nothing (an accent, dropped from the first), and the key of a string is
// the keys of its characters in turn; those are kept in a table made once.
// A character for which that does not hold (one that decomposes or folds
// into several, one that canonical ordering could move, one beyond the
// table) sends the comparison to compareByKeys.
struct CharKeys {
    char16_t base = 0;   // the first key's unit
    char16_t folded = 0; // the second key's unit
    quint8 kind = 0;     // Simple, Accent (no first key) or Complex
};
enum : quint8 { Simple, Accent, Complex };
constexpr char32_t TableEnd = 0x3000;

const CharKeys* charKeyTable() {
    static const std::vector<CharKeys> table = [] {
        std::vector<CharKeys> t(TableEnd);
        for (char32_t c = 0; c < TableEnd; ++c) {
            CharKeys& k = t[c];
            const QChar ch{char16_t(c)};
            if (ch.isSurrogate()) {
                k.kind = Complex;
                continue;
            }
            const QString one(ch);
            const QString base = baseKey(one);
            const QString folded = one.toCaseFolded();
            const bool mark = ch.category() == QChar::Mark_NonSpacing;
            // A character canonical ordering could move past another that is
            // kept is left to the whole-string keys too.
            if (folded.size() != 1 || base.size() > 1 || (base.isEmpty() && !mark) ||
                (!mark && ch.combiningClass() != 0) ||
                (!base.isEmpty() && base.at(0).combiningClass() != 0)) {
                k.kind = Complex;
                continue;
            }
            k.folded = folded.at(0).unicode();
            if (base.isEmpty()) {
                k.kind = Accent;
            } else {
                k.base = base.at(0).unicode();
                k.kind = Simple;
            }
        }
        return t;
    }();
    return table.data();
}

// The next character of UTF-8 text; false at its end or at anything
// QString::fromUtf8 would not read as one character (left to it).
inline bool nextChar(const unsigned char*& p, const unsigned char* end, char32_t& c, bool& bad) {
    if (p == end) {
        return false;
    }
    const unsigned char b0 = *p;
    if (b0 < 0x80) {
        c = b0;
        ++p;
        return true;
    }
    int extra;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        c = b0 & 0x1F;
        extra = 1;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        c = b0 & 0x0F;
        extra = 2;
        min = 0x800;
    } else {
        bad = true; // four bytes (beyond the table anyway) or not UTF-8
        return false;
    }
    if (end - p <= extra) {
        bad = true;
        return false;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char bi = p[i];
        if ((bi & 0xC0) != 0x80) {
            bad = true;
            return false;
        }
        c = (c << 6) | (bi & 0x3F);
    }
    if (c < min || c >= TableEnd) {
        bad = true;
        return false;
    }
    p += extra + 1;
    return true;
}

// One key of both strings compared unit by unit: -1, 0 or 1, or 2 when a
// character needs compareByKeys.
template <bool First>
int compareKey(const unsigned char* a, const unsigned char* ae, const unsigned char* b,
               const unsigned char* be, const CharKeys* table) {
    bool bad = false;
    for (;;) {
        char16_t ua = 0, ub = 0;
        bool hasA = false, hasB = false;
        char32_t c;
        while (nextChar(a, ae, c, bad)) {
            const CharKeys& k = table[c];
            if (k.kind == Complex) {
                return 2;
            }
            if (First && k.kind == Accent) {
                continue;
            }
            ua = First ? k.base : k.folded;
            hasA = true;
            break;
        }
        if (bad) {
            return 2;
        }
        while (nextChar(b, be, c, bad)) {
            const CharKeys& k = table[c];
            if (k.kind == Complex) {
                return 2;
            }
            if (First && k.kind == Accent) {
                continue;
            }
            ub = First ? k.base : k.folded;
            hasB = true;
            break;
        }
        if (bad) {
            return 2;
        }
        if (!hasA || !hasB) {
            return hasA ? 1 : (hasB ? -1 : 0);
        }
        if (ua != ub) {
            return ua < ub ? -1 : 1;
        }
    }
}

int jetCompare(void*, int n1, const void* p1, int n2, const void* p2) {
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    // A byte-order mark opening a text is no character of it to the keys.
    const auto marked = [](const unsigned char* t, int n) {
        return n >= 3 && t[0] == 0xEF && t[1] == 0xBB && t[2] == 0xBF;
    };
    if (marked(a, n1) || marked(b, n2)) {
        return compareByKeys(a, n1, b, n2);
    }
    // Over the same bytes and plain ASCII letters that differ only in case,
    // both keys agree; there the first letter that differs other than in
    // case decides. Names sharing an accented beginning ("Müller ...") go
    // on past it at this pace.
    const int n = std::min(n1, n2);
    int wide = -1; // the first byte of a character beyond ASCII
    int i = 0;
    for (; i < n; ++i) {
        const unsigned char x = a[i], y = b[i];
        if (x == y) {
            if (x >= 0x80 && wide < 0) {
                wide = i;
            }
            continue;
        }
        if ((x | y) >= 0x80) {
            break;
        }
        const int lx = x >= 'A' && x <= 'Z' ? x + 32 : x;
        const int ly = y >= 'A' && y <= 'Z' ? y + 32 : y;
        if (lx != ly) {
            return lx < ly ? -1 : 1;
        }
    }
    if (i == n) {
        if (wide < 0) {
            // One is the other's beginning: any character more comes after.
            return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
        }
        // The characters more may be marks that belong with those before.
        i = wide;
    } else {
        // The keys are compared from the start of the character in which
        // the texts part: a character that begins in both, as the bytes
        // before are the same.
        const auto inside = [](unsigned char c) { return (c & 0xC0) == 0x80; };
        while (i > 0 && (inside(a[i]) || inside(b[i]))) {
            --i;
        }
    }
    const CharKeys* table = charKeyTable();
    int r = compareKey<true>(a + i, a + n1, b + i, b + n2, table);
    if (r == 0) {
        r = compareKey<false>(a + i, a + n1, b + i, b + n2, table);
    }
    return r == 2 ? compareByKeys(a, n1, b, n2) : r;
}

// ---- LIKE ------------------------------------------------------------------

QRegularExpression* compileLike(const QString& pattern) {
    QString re = QStringLiteral("\\A(?:");
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('*')) {
            re += QLatin1String(".*");
        } else if (c == QLatin1Char('?')) {
            re += QLatin1Char('.');
        } else if (c == QLatin1Char('#')) {
            re += QLatin1String("[0-9]");
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = pattern.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0) {
                return nullptr;
            }
            QString body = pattern.mid(i + 1, end - i - 1);
            i = int(end);
            if (body.isEmpty()) {
                continue; // "[]" matches the empty text
            }
            bool negate = false;
            if (body.startsWith(QLatin1Char('!')) && body.size() > 1) {
                negate = true;
                body = body.mid(1);
            }
            QString cls;
            for (int k = 0; k < body.size(); ++k) {
                const QChar b = body.at(k);
                if (b == QLatin1Char('-') && k > 0 && k + 1 < body.size()) {
                    cls += QLatin1Char('-');
                } else if (b == QLatin1Char('\\') || b == QLatin1Char(']') ||
                           b == QLatin1Char('^') || b == QLatin1Char('[') ||
                           b == QLatin1Char('-')) {
                    cls += QLatin1Char('\\') + QString(b);
                } else {
                    cls += b;
                }
            }
            re += QLatin1Char('[') + (negate ? QStringLiteral("^") : QString()) + cls +
                  QLatin1Char(']');
        } else {
            re += QRegularExpression::escape(QString(c));
        }
    }
    re += QLatin1String(")\\z");
    auto* rx = new QRegularExpression(re, QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption |
                                              QRegularExpression::UseUnicodePropertiesOption);
    if (!rx->isValid()) {
        delete rx;
        return nullptr;
    }
    return rx;
}

void fnLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    auto* rx = static_cast<QRegularExpression*>(sqlite3_get_auxdata(ctx, 1));
    if (!rx) {
        rx = compileLike(text(argv[1]));
        if (!rx) {
            fail(ctx, err::SyntaxError, "Invalid pattern string.");
            return;
        }
        sqlite3_set_auxdata(ctx, 1, rx,
                            [](void* p) { delete static_cast<QRegularExpression*>(p); });
        rx = static_cast<QRegularExpression*>(sqlite3_get_auxdata(ctx, 1));
        if (!rx) { // SQLite may drop auxiliary data at once
            std::unique_ptr<QRegularExpression> once(compileLike(text(argv[1])));
            sqlite3_result_int(ctx, once && once->match(text(argv[0])).hasMatch() ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(ctx, rx->match(text(argv[0])).hasMatch() ? 1 : 0);
}

// ---- arithmetic and money --------------------------------------------------

void fnNum(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNumber(argv[0])) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto v = number(argv[0]);
    if (!v) {
        typeMismatch(ctx);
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
        typeMismatch(ctx);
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
        typeMismatch(ctx);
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
// its own digits, a number by whether its REAL comes back as itself.
void fnToCurrencyColumn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        bool ok = false;
        const Currency written = Currency::fromString(text(argv[0]), &ok);
        if (ok && !written.storable()) {
            moneyOverflow(ctx);
            return;
        }
    }
    double v;
    if (!numberArg(ctx, argv[0], conversionError, v)) {
        return;
    }
    const double money = currencyRound(v);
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
        typeMismatch(ctx);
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
        conversionError(ctx);
        return;
    }
    const double r = roundHalfEven(*v, 0);
    if (std::fabs(r) < 9.0e18) {
        sqlite3_result_int64(ctx, sqlite3_int64(r));
    } else {
        sqlite3_result_double(ctx, r); // left for the range check to refuse
    }
}

template <Failure Fail> void fnToSingle(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v;
    if (numberArg(ctx, argv[0], Fail, v)) {
        sqlite3_result_double(ctx, double(float(v)));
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
        typeMismatch(ctx);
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
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNumber(argv[0])) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    resultNumber(ctx, valOf(text(argv[0])));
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

// ---- dates -----------------------------------------------------------------

int weekdayOf(const QDate& d, int firstDay) {
    const int sundayBased = d.dayOfWeek() % 7 + 1; // 1 Sunday .. 7 Saturday
    return (sundayBased - firstDay + 7) % 7 + 1;
}

void fnWeekday(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double d;
    if (!dateArg(ctx, argv[0], typeMismatch, d)) {
        return;
    }
    int first = 1;
    if (argc > 1 && !isNull(argv[1])) {
        first = sqlite3_value_int(argv[1]);
        if (first == 0) {
            first = 1;
        }
        if (first < 1 || first > 7) {
            invalidCall(ctx);
            return;
        }
    }
    sqlite3_result_int(ctx, weekdayOf(dateOf(d), first));
}

template <int Part> void fnDatePartOf(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double d;
    if (!dateArg(ctx, argv[0], typeMismatch, d)) {
        return;
    }
    const QDateTime dt = fromDayNumber(d);
    int r = 0;
    switch (Part) {
    case 0:
        r = dt.date().year();
        break;
    case 1:
        r = dt.date().month();
        break;
    case 2:
        r = dt.date().day();
        break;
    case 3:
        r = dt.time().hour();
        break;
    case 4:
        r = dt.time().minute();
        break;
    default:
        r = dt.time().second();
    }
    sqlite3_result_int(ctx, r);
}

void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString iv = interval(argv[0]);
    const auto n = number(argv[1]);
    double d;
    if (!n) {
        typeMismatch(ctx);
        return;
    }
    if (!dateArg(ctx, argv[2], typeMismatch, d)) {
        return;
    }
    // No step of any interval may carry a date beyond the engine's range
    // (10,000 years are 3.2e11 seconds), so larger counts are refused
    // before any arithmetic can overflow.
    qint64 k;
    if (!wholeArg(ctx, *n, 1e12, k)) {
        return;
    }
    const QDateTime dt = fromDayNumber(d);
    QDateTime r;
    const qint64 monthLimit = 12 * 10000;
    if ((iv == QLatin1String("yyyy") && std::llabs(k) > monthLimit / 12) ||
        (iv == QLatin1String("q") && std::llabs(k) > monthLimit / 3) ||
        (iv == QLatin1String("m") && std::llabs(k) > monthLimit) ||
        (iv == QLatin1String("ww") && std::llabs(k) > 3700000 / 7) ||
        ((iv == QLatin1String("d") || iv == QLatin1String("y") || iv == QLatin1String("w")) &&
         std::llabs(k) > 3700000)) {
        invalidCall(ctx);
        return;
    }
    if (iv == QLatin1String("yyyy")) {
        r = QDateTime(dt.date().addYears(int(k)), dt.time());
    } else if (iv == QLatin1String("q")) {
        r = QDateTime(dt.date().addMonths(int(k * 3)), dt.time());
    } else if (iv == QLatin1String("m")) {
        r = QDateTime(dt.date().addMonths(int(k)), dt.time());
    } else if (iv == QLatin1String("d") || iv == QLatin1String("y") || iv == QLatin1String("w")) {
        r = QDateTime(dt.date().addDays(k), dt.time());
    } else if (iv == QLatin1String("ww")) {
        r = QDateTime(dt.date().addDays(k * 7), dt.time());
    } else if (iv == QLatin1String("h") || iv == QLatin1String("n") || iv == QLatin1String("s")) {
        const qint64 secs = iv == QLatin1String("h") ? 3600 : iv == QLatin1String("n") ? 60 : 1;
        const double day = std::trunc(d);
        const double tod = std::fabs(d - day);
        // Work in whole seconds from day zero to stay exact.
        const qint64 base = qint64(day) * 86400 + (d < 0 ? -1 : 1) * std::llround(tod * 86400.0);
        const qint64 total = base + k * secs;
        qint64 days = total / 86400;
        qint64 rem = total % 86400;
        if (rem < 0) {
            rem += 86400;
            days -= 1;
        }
        const double day2 =
            toDayNumber(dateOfDay(days), QTime(0, 0).addSecs(int(rem)));
        if (!inDateRange(day2)) {
            invalidCall(ctx);
            return;
        }
        sqlite3_result_double(ctx, day2);
        return;
    } else {
        invalidCall(ctx);
        return;
    }
    if (!r.date().isValid() || !inDateRange(toDayNumber(r))) {
        invalidCall(ctx);
        return;
    }
    sqlite3_result_double(ctx, toDayNumber(r));
}

void fnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString iv = interval(argv[0]);
    double d1, d2;
    if (!dateArg(ctx, argv[1], typeMismatch, d1) || !dateArg(ctx, argv[2], typeMismatch, d2)) {
        return;
    }
    const int first = argc > 3 && !isNull(argv[3]) && sqlite3_value_int(argv[3]) > 0
                          ? sqlite3_value_int(argv[3])
                          : 1;
    const QDateTime a = fromDayNumber(d1), b = fromDayNumber(d2);
    const qint64 days = a.date().daysTo(b.date());
    auto secsOf = [](const QDateTime& t) {
        return t.date().toJulianDay() * 86400 + t.time().msecsSinceStartOfDay() / 1000;
    };
    qint64 r = 0;
    if (iv == QLatin1String("yyyy")) {
        r = b.date().year() - a.date().year();
    } else if (iv == QLatin1String("q")) {
        r = (b.date().year() - a.date().year()) * 4 + (b.date().month() - 1) / 3 -
            (a.date().month() - 1) / 3;
    } else if (iv == QLatin1String("m")) {
        r = (b.date().year() - a.date().year()) * 12 + b.date().month() - a.date().month();
    } else if (iv == QLatin1String("d") || iv == QLatin1String("y")) {
        r = days;
    } else if (iv == QLatin1String("w")) {
        r = days / 7;
    } else if (iv == QLatin1String("ww")) {
        auto weekStart = [first](const QDate& d) { return d.addDays(-(weekdayOf(d, first) - 1)); };
        r = weekStart(a.date()).daysTo(weekStart(b.date())) / 7;
    } else if (iv == QLatin1String("h")) {
        r = secsOf(b) / 3600 - secsOf(a) / 3600;
    } else if (iv == QLatin1String("n")) {
        r = secsOf(b) / 60 - secsOf(a) / 60;
    } else if (iv == QLatin1String("s")) {
        r = secsOf(b) - secsOf(a);
    } else {
        invalidCall(ctx);
        return;
    }
    sqlite3_result_int64(ctx, r);
}

void fnDatePart(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString iv = interval(argv[0]);
    double d;
    if (!dateArg(ctx, argv[1], typeMismatch, d)) {
        return;
    }
    const int first = argc > 2 && !isNull(argv[2]) && sqlite3_value_int(argv[2]) > 0
                          ? sqlite3_value_int(argv[2])
                          : 1;
    const QDateTime dt = fromDayNumber(d);
    const QDate date = dt.date();
    int r = 0;
    if (iv == QLatin1String("yyyy")) {
        r = date.year();
    } else if (iv == QLatin1String("q")) {
        r = (date.month() - 1) / 3 + 1;
    } else if (iv == QLatin1String("m")) {
        r = date.month();
    } else if (iv == QLatin1String("y")) {
        r = date.dayOfYear();
    } else if (iv == QLatin1String("d")) {
        r = date.day();
    } else if (iv == QLatin1String("w")) {
        r = weekdayOf(date, first);
    } else if (iv == QLatin1String("ww")) {
        const QDate jan1(date.year(), 1, 1);
        r = (date.dayOfYear() - 1 + weekdayOf(jan1, first) - 1) / 7 + 1;
    } else if (iv == QLatin1String("h")) {
        r = dt.time().hour();
    } else if (iv == QLatin1String("n")) {
        r = dt.time().minute();
    } else if (iv == QLatin1String("s")) {
        r = dt.time().second();
    } else {
        invalidCall(ctx);
        return;
    }
    sqlite3_result_int(ctx, r);
}

void fnDateSerial(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double y, m, d;
    if (!twoNumbers(ctx, argv, y, m)) {
        return;
    }
    if (!numberArg(ctx, argv[2], typeMismatch, d)) {
        return;
    }
    qint64 wholeYear, wholeMonth, wholeDay;
    if (!wholeArg(ctx, y, 1e6, wholeYear) || !wholeArg(ctx, m, 1e7, wholeMonth) ||
        !wholeArg(ctx, d, 1e9, wholeDay)) {
        return;
    }
    const int year = windowYear(int(wholeYear));
    const QDate date = QDate(year, 1, 1).addMonths(int(wholeMonth) - 1).addDays(wholeDay - 1);
    if (!date.isValid() || !inDateRange(toDayNumber(date))) {
        invalidCall(ctx);
        return;
    }
    sqlite3_result_double(ctx, toDayNumber(date));
}

void fnTimeSerial(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double h, m;
    if (!twoNumbers(ctx, argv, h, m)) {
        return;
    }
    double sec;
    if (!numberArg(ctx, argv[2], typeMismatch, sec)) {
        return;
    }
    const double secs =
        roundHalfEven(h, 0) * 3600 + roundHalfEven(m, 0) * 60 + roundHalfEven(sec, 0);
    sqlite3_result_double(ctx, secs / 86400.0);
}

void fnDateOnly(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double d;
    if (!dateArg(ctx, argv[0], typeMismatch, d)) {
        return;
    }
    sqlite3_result_double(ctx, std::trunc(d));
}

void fnTimeOnly(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double d;
    if (!dateArg(ctx, argv[0], typeMismatch, d)) {
        return;
    }
    sqlite3_result_double(ctx, std::fabs(d - std::trunc(d)));
}

void fnNow(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_double(ctx, toDayNumber(QDateTime::currentDateTime()));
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
        typeMismatch(ctx);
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

// ---- texts -----------------------------------------------------------------

// The text of any argument, numbers as the engine shows them.
QString textOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v));
    default:
        return text(v);
    }
}

bool lengthArg(sqlite3_context* ctx, sqlite3_value* v, qint64& out) {
    const auto n = number(v);
    if (!n) {
        isNull(v) ? invalidCall(ctx) : typeMismatch(ctx);
        return false;
    }
    // Lengths and positions are Long values.
    if (!wholeArg(ctx, *n, 2147483647.0, out)) {
        return false;
    }
    if (out < 0) {
        invalidCall(ctx);
        return false;
    }
    return true;
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, textOf(argv[0]).size());
}

template <int Side> // 0 Left, 1 Right
void fnLeftRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 n;
    if (!lengthArg(ctx, argv[1], n)) {
        return;
    }
    const QString s = textOf(argv[0]);
    resultText(ctx, Side == 0 ? s.left(n) : s.right(n));
}

void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 start, len = -1;
    if (!lengthArg(ctx, argv[1], start)) {
        return;
    }
    if (start < 1) {
        invalidCall(ctx);
        return;
    }
    if (argc > 2 && !lengthArg(ctx, argv[2], len)) {
        return;
    }
    resultText(ctx, textOf(argv[0]).mid(start - 1, len));
}

void fnInStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    int i = 0;
    qint64 start = 1;
    if (argc >= 3) {
        if (isNull(argv[0])) {
            invalidCall(ctx);
            return;
        }
        if (!lengthArg(ctx, argv[0], start)) {
            return;
        }
        if (start < 1) {
            invalidCall(ctx);
            return;
        }
        i = 1;
    }
    if (isNull(argv[i]) || isNull(argv[i + 1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const Qt::CaseSensitivity cs =
        argc == 4 && sqlite3_value_int(argv[3]) == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString hay = textOf(argv[i]), needle = textOf(argv[i + 1]);
    if (start > hay.size()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (needle.isEmpty()) {
        sqlite3_result_int64(ctx, start);
        return;
    }
    sqlite3_result_int64(ctx, hay.indexOf(needle, start - 1, cs) + 1);
}

template <int Kind> // 0 UCase, 1 LCase, 2 Trim, 3 LTrim, 4 RTrim
void fnText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = textOf(argv[0]);
    switch (Kind) {
    case 0:
        s = s.toUpper();
        break;
    case 1:
        s = s.toLower();
        break;
    default: {
        qsizetype a = 0, b = s.size();
        if (Kind != 4) {
            while (a < b && s.at(a) == QLatin1Char(' ')) {
                ++a;
            }
        }
        if (Kind != 3) {
            while (b > a && s.at(b - 1) == QLatin1Char(' ')) {
                --b;
            }
        }
        s = s.mid(a, b - a);
    }
    }
    resultText(ctx, s);
}

void fnSpace(sqlite3_context* ctx, int, sqlite3_value** argv) {
    qint64 n;
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!lengthArg(ctx, argv[0], n)) {
        return;
    }
    resultText(ctx, QString(qsizetype(std::min<qint64>(n, 1 << 20)), QLatin1Char(' ')));
}

void fnReplace(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = textOf(argv[0]);
    const QString f = textOf(argv[1]);
    if (!f.isEmpty()) {
        s.replace(f, textOf(argv[2]));
    }
    resultText(ctx, s);
}

void fnChr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    qint64 n;
    if (isNull(argv[0])) {
        invalidCall(ctx);
        return;
    }
    if (!lengthArg(ctx, argv[0], n)) {
        return;
    }
    if (n > 0xFFFF) {
        invalidCall(ctx);
        return;
    }
    resultText(ctx, QString(QChar(char16_t(n))));
}

void fnAsc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const QString s = isNull(argv[0]) ? QString() : textOf(argv[0]);
    if (s.isEmpty()) {
        invalidCall(ctx);
        return;
    }
    sqlite3_result_int(ctx, s.at(0).unicode());
}

void fnStrComp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray a = textOf(argv[0]).toUtf8(), b = textOf(argv[1]).toUtf8();
    int r;
    if (argc > 2 && sqlite3_value_int(argv[2]) == 0) {
        r = QString::fromUtf8(a).compare(QString::fromUtf8(b));
    } else {
        r = jetCompare(nullptr, int(a.size()), a.constData(), int(b.size()), b.constData());
    }
    sqlite3_result_int(ctx, r < 0 ? -1 : (r > 0 ? 1 : 0));
}

const FunctionDef kFunctions[] = {
    // Helpers of the translator: operators, conversions into declared
    // column types, and the functions it gives rules of its own.
    {nullptr, "jet_like", 2, 2, DataType::Null, fnLike},
    {nullptr, "jet_num", 1, 1, DataType::Null, fnNum},
    {nullptr, "jet_add", 2, 2, DataType::Null, fnAdd},
    {nullptr, "jet_div", 2, 2, DataType::Null, fnDiv},
    {nullptr, "jet_idiv", 2, 2, DataType::Null, fnIntDiv},
    {nullptr, "jet_mod", 2, 2, DataType::Null, fnMod},
    {nullptr, "jet_pow", 2, 2, DataType::Null, fnPow},
    {nullptr, "jet_cur", 1, 1, DataType::Null, fnToCurrency<typeMismatch>},
    {nullptr, "jet_totext", 1, 1, DataType::Null, fnToText},
    {nullptr, "jet_datetext", 1, 1, DataType::Null, fnDateText},
    {nullptr, "jet_todate", 1, 1, DataType::Null, fnToDate<conversionError>},
    {nullptr, "jet_cmpdate", 1, 1, DataType::Null, fnCmpDate},
    {nullptr, "jet_tocur", 1, 1, DataType::Null, fnToCurrencyColumn},
    {nullptr, "jet_tobit", 1, 1, DataType::Null, fnToBit},
    {nullptr, "jet_toint", 1, 1, DataType::Null, fnToInt},
    {nullptr, "jet_tosng", 1, 1, DataType::Null, fnToSingle<conversionError>},
    {nullptr, "jet_todbl", 1, 1, DataType::Null, fnToDouble<conversionError>},
    {nullptr, "jet_format", 1, 3, DataType::Null, fnFormat},
    {nullptr, "jet_dateonly", 1, 1, DataType::Null, fnDateOnly},
    {nullptr, "jet_timeonly", 1, 1, DataType::Null, fnTimeOnly},
    {nullptr, "jet_now", 0, 0, DataType::Null, fnNow, false},
    {nullptr, "jet_int", 1, 1, DataType::Null, fnNumeric<0>},
    {nullptr, "jet_fix", 1, 1, DataType::Null, fnNumeric<1>},
    {nullptr, "jet_abs", 1, 1, DataType::Null, fnNumeric<2>},
    {nullptr, "jet_round", 1, 2, DataType::Null, fnRound},

    // The dialect's functions, written straight through.
    {"cdate", "jet_cdate", 1, 1, DataType::Date, fnToDate<typeMismatch>},
    {"cvdate", "jet_cdate", 1, 1, DataType::Date, fnToDate<typeMismatch>},
    {"cdbl", "jet_cdbl", 1, 1, DataType::Double, fnToDouble<typeMismatch>},
    {"csng", "jet_csng", 1, 1, DataType::Single, fnToSingle<typeMismatch>},
    {"cint", "jet_cint", 1, 1, DataType::Integer, fnCInteger<-32768, 32767>},
    {"clng", "jet_clng", 1, 1, DataType::Long, fnCInteger<INT32_MIN, INT32_MAX>},
    {"cbyte", "jet_cbyte", 1, 1, DataType::Byte, fnCInteger<0, 255>},
    {"ccur", "jet_ccur", 1, 1, DataType::Currency, fnToCurrency<typeMismatch>},
    {"cbool", "jet_cbool", 1, 1, DataType::Boolean, fnCBool},
    {"cstr", "jet_cstr", 1, 1, DataType::Text, fnToText},
    {"str", "jet_str", 1, 1, DataType::Text, fnStr},
    {"val", "jet_val", 1, 1, DataType::Double, fnVal},
    {"isnumeric", "jet_isnumeric", 1, 1, DataType::Boolean, fnIsNumeric},
    {"isdate", "jet_isdate", 1, 1, DataType::Boolean, fnIsDate},
    {"weekday", "jet_weekday", 1, 2, DataType::Integer, fnWeekday},
    {"year", "jet_year", 1, 1, DataType::Integer, fnDatePartOf<0>},
    {"month", "jet_month", 1, 1, DataType::Integer, fnDatePartOf<1>},
    {"day", "jet_day", 1, 1, DataType::Integer, fnDatePartOf<2>},
    {"hour", "jet_hour", 1, 1, DataType::Integer, fnDatePartOf<3>},
    {"minute", "jet_minute", 1, 1, DataType::Integer, fnDatePartOf<4>},
    {"second", "jet_second", 1, 1, DataType::Integer, fnDatePartOf<5>},
    {"dateadd", "jet_dateadd", 3, 3, DataType::Date, fnDateAdd},
    {"datediff", "jet_datediff", 3, 4, DataType::Long, fnDateDiff},
    {"datepart", "jet_datepart", 2, 3, DataType::Integer, fnDatePart},
    {"dateserial", "jet_dateserial", 3, 3, DataType::Date, fnDateSerial},
    {"timeserial", "jet_timeserial", 3, 3, DataType::Date, fnTimeSerial},
    {"datevalue", "jet_datevalue", 1, 1, DataType::Date, fnDateOnly},
    {"timevalue", "jet_timevalue", 1, 1, DataType::Date, fnTimeOnly},
    {"sgn", "jet_sgn", 1, 1, DataType::Integer, fnNumeric<3>},
    {"sqr", "jet_sqr", 1, 1, DataType::Double, fnNumeric<4>},
    {"len", "jet_len", 1, 1, DataType::Long, fnLen},
    {"left", "jet_left", 2, 2, DataType::Text, fnLeftRight<0>},
    {"right", "jet_right", 2, 2, DataType::Text, fnLeftRight<1>},
    {"mid", "jet_mid", 2, 3, DataType::Text, fnMid},
    {"instr", "jet_instr", 2, 4, DataType::Long, fnInStr},
    {"ucase", "jet_ucase", 1, 1, DataType::Text, fnText<0>},
    {"lcase", "jet_lcase", 1, 1, DataType::Text, fnText<1>},
    {"trim", "jet_trim", 1, 1, DataType::Text, fnText<2>},
    {"ltrim", "jet_ltrim", 1, 1, DataType::Text, fnText<3>},
    {"rtrim", "jet_rtrim", 1, 1, DataType::Text, fnText<4>},
    {"space", "jet_space", 1, 1, DataType::Text, fnSpace},
    {"replace", "jet_replace", 3, 3, DataType::Text, fnReplace},
    {"chr", "jet_chr", 1, 1, DataType::Text, fnChr},
    {"asc", "jet_asc", 1, 1, DataType::Integer, fnAsc},
    {"strcomp", "jet_strcomp", 2, 3, DataType::Integer, fnStrComp},
};
} // namespace

void registerFunctions(sqlite3* db) {
    sqlite3_create_collation(db, TextCollation, SQLITE_UTF8, nullptr, jetCompare);
    for (const FunctionDef& f : kFunctions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        for (int argc = f.minArgs; argc <= f.maxArgs; ++argc) {
            sqlite3_create_function(db, f.sqlName, argc, flags, nullptr, f.fn, nullptr, nullptr);
        }
    }
    const int agg = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "jet_cursum", 1, agg, nullptr, nullptr, curSumStep, curSumFinal);
    sqlite3_create_function(db, "jet_first", 1, agg, nullptr, nullptr, firstStep, keptFinal);
    sqlite3_create_function(db, "jet_last", 1, agg, nullptr, nullptr, lastStep, keptFinal);
}

const FunctionDef* dialectFunction(const QString& name) {
    for (const FunctionDef& f : kFunctions) {
        if (f.name && name == QLatin1String(f.name)) {
            return &f;
        }
    }
    return nullptr;
}

bool parseFunctionError(const QString& message, int& number, QString& description) {
    const qsizetype at = message.indexOf(QLatin1String("jet:"));
    if (at < 0) {
        return false;
    }
    const qsizetype colon = message.indexOf(QLatin1Char(':'), at + 4);
    if (colon < 0) {
        return false;
    }
    bool ok = false;
    const int n = message.mid(at + 4, colon - at - 4).toInt(&ok);
    if (!ok) {
        return false;
    }
    number = n;
    description = message.mid(colon + 1);
    return true;
}

int compareText(const char* a, int n1, const char* b, int n2) {
    return jetCompare(nullptr, n1, a, n2, b);
}

int compareTextByKeys(const char* a, int n1, const char* b, int n2) {
    return compareByKeys(reinterpret_cast<const unsigned char*>(a), n1,
                         reinterpret_cast<const unsigned char*>(b), n2);
}

} // namespace db::dialect
