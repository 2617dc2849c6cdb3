// Deterministic mutation of statement texts: a fixed seed gives the same
// statements on every machine, so a failure found this way reproduces.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace dialect_fuzz {

// A small generator of our own: std::uniform_int_distribution differs
// between standard libraries, this does not.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }

private:
    std::uint64_t s_;
};

// Pieces of the dialect that turn a small change into a new construct.
inline const QStringList& fragments() {
    static const QStringList list = {
        QStringLiteral("("),
        QStringLiteral(")"),
        QStringLiteral(","),
        QStringLiteral(";"),
        QStringLiteral("'"),
        QStringLiteral("\""),
        QStringLiteral("["),
        QStringLiteral("]"),
        QStringLiteral("#"),
        QStringLiteral("`"),
        QStringLiteral("*"),
        QStringLiteral("."),
        QStringLiteral("!"),
        QStringLiteral("&"),
        QStringLiteral("+"),
        QStringLiteral("-"),
        QStringLiteral("^"),
        QStringLiteral("\\"),
        QStringLiteral("="),
        QStringLiteral("<>"),
        QStringLiteral(" AND "),
        QStringLiteral(" OR "),
        QStringLiteral(" NOT "),
        QStringLiteral(" NULL "),
        QStringLiteral(" IS "),
        QStringLiteral(" IN "),
        QStringLiteral(" LIKE "),
        QStringLiteral(" BETWEEN "),
        QStringLiteral(" SELECT "),
        QStringLiteral(" FROM "),
        QStringLiteral(" WHERE "),
        QStringLiteral(" GROUP BY "),
        QStringLiteral(" HAVING "),
        QStringLiteral(" ORDER BY "),
        QStringLiteral(" TOP "),
        QStringLiteral(" AS "),
        QStringLiteral(" INNER JOIN "),
        QStringLiteral(" LEFT JOIN "),
        QStringLiteral(" ON "),
        QStringLiteral(" SET "),
        QStringLiteral(" VALUES "),
        QStringLiteral(" DISTINCT "),
        QStringLiteral(" EXISTS "),
        QStringLiteral(" MOD "),
        QStringLiteral(" XOR "),
        QStringLiteral("PARAMETERS p LONG; "),
        QStringLiteral(" IN \"\" [; DATABASE=x;]"),
        QStringLiteral("#12/31/2026#"),
        QStringLiteral("#12:05:00 AM#"),
        QStringLiteral("&H7F"),
        QStringLiteral("1E+308"),
        QStringLiteral("99999999999999999999"),
        QStringLiteral("2147483648"),
        QStringLiteral("-2147483649"),
        QStringLiteral("0"),
        QStringLiteral("0.5"),
        QStringLiteral("True"),
        QStringLiteral("Now"),
        QStringLiteral("count(*)"),
        QStringLiteral("sum("),
        QStringLiteral("IIf("),
        QStringLiteral("Nz("),
        QStringLiteral("format("),
        QStringLiteral("DateAdd('d', 1, "),
        QStringLiteral("Mid("),
        QStringLiteral("Left("),
        QStringLiteral("CDate("),
        QStringLiteral("Families"),
        QStringLiteral("Pupils"),
        QStringLiteral("Invoices"),
        QStringLiteral("Family_id"),
        QStringLiteral("Family_Name"),
        QStringLiteral("Qry_Select_Amounts_Line"),
        QStringLiteral("Qry_Select_Unpaid_Invoices"),
        QStringLiteral("F.*"),
        QStringLiteral(" CONSTRAINT k PRIMARY KEY "),
        QStringLiteral(" TEXT(300)"),
        QStringLiteral(" COUNTER "),
        QStringLiteral(" WITH PRIMARY"),
        QStringLiteral("%1"),
        QStringLiteral("\xC3\xA9"),
        QStringLiteral("'Zoë'"),
    };
    return list;
}

// One to four random edits of `text`, sometimes splicing in part of `other`.
inline QString mutate(const QString& text, const QString& other, Rng& rng) {
    QString s = text;
    const int edits = 1 + rng.below(4);
    for (int e = 0; e < edits; ++e) {
        const int n = int(s.size());
        const int at = rng.below(n + 1);
        switch (rng.below(7)) {
        case 0: // drop a span
            if (n > 0) {
                s.remove(at, 1 + rng.below(std::min(12, n - std::min(at, n - 1))));
            }
            break;
        case 1: // insert a dialect fragment
            s.insert(at, fragments().at(rng.below(int(fragments().size()))));
            break;
        case 2: // replace one character with an odd one
            if (n > 0) {
                static const char odd[] = "()[]'\"#`;,.*&!^\\?0 \t\n";
                s[std::min(at, n - 1)] = QLatin1Char(odd[rng.below(int(sizeof odd - 1))]);
            }
            break;
        case 3: // repeat a span (nesting, long lists)
            if (n > 0) {
                const int from = std::min(at, n - 1);
                const int len = 1 + rng.below(std::min(16, n - from));
                const QString span = s.mid(from, len);
                const int times = 1 + rng.below(rng.below(8) == 0 ? 200 : 4);
                s.insert(from, span.repeated(times));
            }
            break;
        case 4: // splice in part of another statement
            if (!other.isEmpty()) {
                const int from = rng.below(int(other.size()));
                s.insert(at, other.mid(from, 1 + rng.below(40)));
            }
            break;
        case 5: // cut the statement short
            s.truncate(at);
            break;
        default: // a random character, now and then outside ASCII
            s.insert(at,
                     QChar(char16_t(rng.below(3) == 0 ? rng.below(0xD800) : 32 + rng.below(95))));
            break;
        }
    }
    if (s.size() > 4000) {
        s.truncate(4000);
    }
    return s;
}

} // namespace dialect_fuzz
