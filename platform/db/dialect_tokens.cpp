// The tokenizer of the engine's SQL dialect: a statement's text cut into
// names, quoted names, strings, dates, numbers and operators, each reader
// refusing what it cannot read, and the words that cannot be an implicit
// alias. The parser (dialect_parser.cpp) reads only the tokens.
#include "platform/db/dialect_parser.h"
#include "platform/db/dialect_support.h"

#include <cmath>

namespace db::dialect::ast {

namespace {

// A letter of any script may start a name, but not a digit or "$"; tokenize() tests for numbers
// first, so "2nd" is cut into the number 2 and the name "nd".
bool isIdentStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
// "$" counts inside a name, so that "Left$" stays one token; op() would refuse the sign on its
// own.
bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

namespace {

// The readers of one kind of token each: the token starts at i, which
// they move past it.

// [name], or a connect string "[; DATABASE=path;]" that may hold "]" in its
// path, so it runs to ";]".
Token bracketed(const QString& s, int& i, int errorNumber) {
    const int n = int(s.size());
    Token t;
    t.pos = i;
    t.kind = Tok::Quoted;
    int j = i + 1;
    // Blanks are skipped only to see whether a ";" comes first, which marks a connect string; the
    // token's text still keeps them.
    while (j < n && s.at(j) == QLatin1Char(' ')) {
        ++j;
    }
    if (j < n && s.at(j) == QLatin1Char(';')) {
        const qsizetype end = s.indexOf(QLatin1String(";]"), j + 1);
        const qsizetype plain = s.indexOf(QLatin1Char(']'), j + 1);
        // stop is the place of the closing "]". With ";]" found, end + 1 steps over the ";", which
        // stays in the text: "[;DATABASE=C:\a]b;]" gives ";DATABASE=C:\a]b;". Without one, the
        // first "]" closes the string.
        const qsizetype stop = end >= 0 ? end + 1 : plain;
        if (stop < 0) {
            throwSyntax(errorNumber, QStringLiteral("["), i);
        }
        t.connect = true;
        t.text = s.mid(i + 1, stop - i - 1);
        i = int(stop) + 1;
        return t;
    }
    // A plain name ends at the first "]", as there is no way to escape one inside, and its text is
    // taken untrimmed.
    const qsizetype end = s.indexOf(QLatin1Char(']'), i + 1);
    if (end < 0) {
        throwSyntax(errorNumber, s.mid(i, 20), i);
    }
    t.text = s.mid(i + 1, end - i - 1);
    i = int(end) + 1;
    return t;
}

// `P.Pupil_id` is written for P.Pupil_id: each part is a name. The parts
// before the last go to `out`; the last is returned.
Token backquoted(const QString& s, int& i, int errorNumber, std::vector<Token>& out) {
    const qsizetype end = s.indexOf(QLatin1Char('`'), i + 1);
    if (end < 0) {
        throwSyntax(errorNumber, s.mid(i, 20), i);
    }
    // split() gives at least one part even for an empty text, so last is always filled.
    // `P.Pupil_id` becomes Quoted "P" and Op "." in out, with Quoted "Pupil_id" returned for the
    // caller to append after them.
    const QStringList parts = s.mid(i + 1, end - i - 1).split(QLatin1Char('.'));
    Token last;
    for (int k = 0; k < parts.size(); ++k) {
        if (k > 0) {
            Token dot;
            dot.kind = Tok::Op;
            dot.text = QStringLiteral(".");
            dot.pos = i;
            out.push_back(dot);
        }
        Token part;
        // Every part and dot carries the place of the opening backquote, so an error about any of
        // them points there.
        part.pos = i;
        // A star must stay an operator, or `P.*` would ask for a column named "*".
        part.kind = parts[k] == QLatin1String("*") ? Tok::Op : Tok::Quoted;
        part.text = parts[k];
        if (k + 1 < parts.size()) {
            out.push_back(part);
        } else {
            last = part;
        }
    }
    i = int(end) + 1;
    return last;
}

// 'text' or "text", the quote doubled inside.
Token quoted(const QString& s, int& i, int errorNumber) {
    const int n = int(s.size());
    const QChar c = s.at(i);
    Token t;
    t.pos = i;
    QString text;
    int j = i + 1;
    bool closed = false;
    while (j < n) {
        if (s.at(j) == c) {
            // Two quotes in a row stand for one and do not close the text: 'it''s' gives it's.
            // Only the opening kind of quote is special, so "it's" needs no doubling.
            if (j + 1 < n && s.at(j + 1) == c) {
                text += c;
                j += 2;
                continue;
            }
            closed = true;
            break;
        }
        text += s.at(j);
        ++j;
    }
    if (!closed) {
        throwSyntax(errorNumber, s.mid(i, 20), i);
    }
    t.kind = Tok::String;
    t.text = text;
    i = j + 1;
    return t;
}

// #date#
Token dateLiteral(const QString& s, int& i, int errorNumber) {
    Token t;
    t.pos = i;
    const qsizetype end = s.indexOf(QLatin1Char('#'), i + 1);
    if (end < 0) {
        throwSyntax(errorNumber, s.mid(i, 20), i);
    }
    t.kind = Tok::Date;
    t.text = s.mid(i + 1, end - i - 1);
    // The date is read here, month first, so a bad one is refused while cutting and number already
    // holds the day number. An unreadable date raises err::SyntaxError whatever errorNumber the
    // caller passed; that number serves only for a missing closing "#".
    const std::optional<double> day = support::parseDateText(t.text);
    if (!day) {
        throwSyntax(err::SyntaxError, s.mid(i, end - i + 1), i,
                    QStringLiteral("Syntax error in date"));
    }
    t.number = *day;
    i = int(end) + 1;
    return t;
}

// 12, 1.5, .5, 1e3
Token decimalNumber(const QString& s, int& i) {
    const int n = int(s.size());
    Token t;
    t.pos = i;
    int j = i;
    while (j < n && s.at(j).isDigit()) {
        ++j;
    }
    // integral records how the number is written, not its value: "5" is integral, "5.0" and "1e3"
    // are not.
    bool integral = true;
    if (j < n && s.at(j) == QLatin1Char('.')) {
        integral = false;
        ++j;
        while (j < n && s.at(j).isDigit()) {
            ++j;
        }
    }
    if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
        // k looks ahead so that the "e" is taken only when a digit follows, with or without a
        // sign. In "12e" or "12e+x" j stays put, the number is 12 and the "e" begins the next
        // token.
        int k = j + 1;
        if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-'))) {
            ++k;
        }
        if (k < n && s.at(k).isDigit()) {
            integral = false;
            j = k;
            while (j < n && s.at(j).isDigit()) {
                ++j;
            }
        }
    }
    t.kind = Tok::Number;
    t.text = s.mid(i, j - i);
    t.number = t.text.toDouble();
    if (!std::isfinite(t.number)) {
        throwSyntax(err::Overflow, t.text, i, QStringLiteral("Overflow"));
    }
    // The limit lies just under 2^63 (about 9.22e18), so a number marked integral fits a signed
    // 64-bit integer; a longer run of digits counts as a floating number.
    t.integral = integral && t.number < 9.2e18;
    i = j;
    return t;
}

// "&" is also an operator, so a hexadecimal number needs "H" and at least one hex digit directly
// after it: a&Hotel is cut into a, & and Hotel. tokenize() has to ask this before it falls through
// to op().
bool startsHexNumber(const QString& s, int i) {
    const int n = int(s.size());
    return s.at(i) == QLatin1Char('&') && i + 1 < n &&
           (s.at(i + 1) == QLatin1Char('H') || s.at(i + 1) == QLatin1Char('h')) && i + 2 < n &&
           isxdigit(s.at(i + 2).toLatin1());
}

// &H1F
Token hexNumber(const QString& s, int& i) {
    const int n = int(s.size());
    Token t;
    t.pos = i;
    int j = i + 2;
    while (j < n && isxdigit(s.at(j).toLatin1())) {
        ++j;
    }
    t.kind = Tok::Number;
    t.text = s.mid(i, j - i);
    bool ok = false;
    // The digits after "&H" are read in base 16, so &H1F gives 31. toLongLong() fails above
    // 7FFFFFFFFFFFFFFF, which is reported as an overflow.
    t.number = double(s.mid(i + 2, j - i - 2).toLongLong(&ok, 16));
    if (!ok) {
        throwSyntax(err::Overflow, t.text, i, QStringLiteral("Overflow"));
    }
    t.integral = true;
    i = j;
    return t;
}

// The caller has checked the first character with isIdentStart(), so at least one character is
// taken. Keywords come out as Tok::Ident too, in the letter case they were written in.
Token identifier(const QString& s, int& i) {
    const int n = int(s.size());
    Token t;
    t.pos = i;
    int j = i;
    while (j < n && isIdentChar(s.at(j))) {
        ++j;
    }
    t.kind = Tok::Ident;
    t.text = s.mid(i, j - i);
    i = j;
    return t;
}

// An operator or punctuation; "=<", "=>" and "!=" read as "<=", ">=", "<>".
Token op(const QString& s, int& i, int errorNumber) {
    const QChar c = s.at(i);
    Token t;
    t.pos = i;
    static const char* twoChar[] = {"<>", "<=", ">=", "!=", "=<", "=>"};
    t.kind = Tok::Op;
    t.text = c;
    // A pair is preferred to its first character, otherwise "<=" would be cut into "<" and "=".
    for (const char* two : twoChar) {
        if (s.mid(i, 2) == QLatin1String(two)) {
            t.text = s.mid(i, 2);
            break;
        }
    }
    if (t.text == QLatin1String("=<")) {
        t.text = QStringLiteral("<=");
    } else if (t.text == QLatin1String("=>")) {
        t.text = QStringLiteral(">=");
    } else if (t.text == QLatin1String("!=")) {
        t.text = QStringLiteral("<>");
    }
    if (!QStringLiteral("(),;.*+-/\\^&=<>!?").contains(c)) {
        throwSyntax(errorNumber, QString(c), i);
    }
    // The respelled operators are as long as what was written, so the length of the text still
    // moves i correctly.
    i += int(t.text.size());
    return t;
}

} // namespace

// Cuts the whole statement in one pass, choosing a reader by the character at i. Each reader moves
// i forward or throws, which is what ends the loop. The list always closes with a Tok::End token
// placed at the length of the text, even for an empty statement.
std::vector<Token> tokenize(const QString& s, int errorNumber) {
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (true) {
        // A null character counts as a blank between tokens.
        while (i < n && (s.at(i).isSpace() || s.at(i) == QChar(0))) {
            ++i;
        }
        if (i >= n) {
            Token end;
            end.pos = i;
            end.kind = Tok::End;
            out.push_back(end);
            return out;
        }
        const QChar c = s.at(i);
        if (c == QLatin1Char('[')) {
            out.push_back(bracketed(s, i, errorNumber));
        } else if (c == QLatin1Char('`')) {
            Token last = backquoted(s, i, errorNumber, out);
            out.push_back(last);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            out.push_back(quoted(s, i, errorNumber));
        } else if (c == QLatin1Char('#')) {
            // A point starts a number only when a digit follows, so ".5" is a number while the
            // point in "P.Pupil_id" goes on to op().
            out.push_back(dateLiteral(s, i, errorNumber));
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            out.push_back(decimalNumber(s, i));
        } else if (startsHexNumber(s, i)) {
            out.push_back(hexNumber(s, i));
        } else if (isIdentStart(c)) {
            out.push_back(identifier(s, i));
        } else {
            out.push_back(op(s, i, errorNumber));
        }
    }
}

// Compares without regard to letter case. tokenize() does not consult this list, so a word added
// here changes only what callers of this function decide.
bool isReserved(const QString& w) {
    static const QStringList words = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"),     QStringLiteral("WHERE"),
        QStringLiteral("GROUP"),  QStringLiteral("ORDER"),    QStringLiteral("HAVING"),
        QStringLiteral("INNER"),  QStringLiteral("LEFT"),     QStringLiteral("RIGHT"),
        QStringLiteral("OUTER"),  QStringLiteral("JOIN"),     QStringLiteral("ON"),
        QStringLiteral("UNION"),  QStringLiteral("IN"),       QStringLiteral("SET"),
        QStringLiteral("VALUES"), QStringLiteral("AND"),      QStringLiteral("OR"),
        QStringLiteral("NOT"),    QStringLiteral("AS"),       QStringLiteral("BY"),
        QStringLiteral("LIKE"),   QStringLiteral("IS"),       QStringLiteral("BETWEEN"),
        QStringLiteral("XOR"),    QStringLiteral("EQV"),      QStringLiteral("IMP"),
        QStringLiteral("MOD"),    QStringLiteral("ASC"),      QStringLiteral("DESC"),
        QStringLiteral("INTO"),   QStringLiteral("DISTINCT"), QStringLiteral("WITH"),
        QStringLiteral("NULL"),
    };
    for (const QString& r : words) {
        if (w.compare(r, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace db::dialect::ast
