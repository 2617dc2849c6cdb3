// The dialect's text collation, its wildcard LIKE and its text functions.
#include "platform/db/functions_internal.h"

#include <QRegularExpression>

#include <vector>

namespace db::dialect::fn {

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

// The forms the registration table names.
template void fnLeftRight<0>(sqlite3_context*, int, sqlite3_value**);
template void fnLeftRight<1>(sqlite3_context*, int, sqlite3_value**);
template void fnText<0>(sqlite3_context*, int, sqlite3_value**);
template void fnText<1>(sqlite3_context*, int, sqlite3_value**);
template void fnText<2>(sqlite3_context*, int, sqlite3_value**);
template void fnText<3>(sqlite3_context*, int, sqlite3_value**);
template void fnText<4>(sqlite3_context*, int, sqlite3_value**);

} // namespace db::dialect::fn
