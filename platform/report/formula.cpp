/*
 * Turns the text of a report formula into a tree of nodes, then works the tree out to a value.
 * parse reads the text once through a one-token-ahead recursive descent parser and throws
 * FormulaSyntax with a position. evaluate walks the finished tree without changing it, asks the
 * Context for fields, other formulas, totals and today's date, and throws FormulaRuntime when
 * values do not fit. Null is an ordinary result that most operators pass on, not an error. Names
 * are lower-cased while reading, so later lookups compare lower case only. The remaining code
 * writes values as text, in the office's layout or a plain one, and brings database values in.
 */
#include "platform/report/formula.h"

#include "platform/db/money.h"
#include "platform/db/rounding.h"
#include "platform/report/formula_tree.h"
#include "platform/ui/localeformats.h"

#include <QLocale>

#include <cmath>

namespace report::formula {

// Null, Text and Date count as false, even a text reading "true". An If whose condition comes out
// Null therefore takes its else branch.
bool FValue::truth() const {
    switch (type) {
    case Bool:
        return b;
    case Number:
        return num != 0;
    default:
        return false;
    }
}

namespace {

// One piece of the formula. text holds the unquoted string, the name or the symbol; num is set for
// Number alone. A fresh token is End, which is what the lexer hands back once the text runs out.
struct Token {
    enum Kind { End, Number, String, Field, FormulaRef, Ident, Sym } kind = End;
    QString text;
    double num = 0;
    // Offset of the token's first character, after any spaces, for placing a syntax error.
    int pos = 0;
};

class Lexer {
public:
    explicit Lexer(const QString& s) : s_(s) {}

    // Reads one token and moves i_ past it. At the end of the text it leaves i_ where it is, so
    // further calls keep giving End.
    Token next() {
        while (i_ < s_.size() && s_[i_].isSpace())
            ++i_;
        Token t;
        t.pos = i_;
        if (i_ >= s_.size())
            return t;
        const QChar c = s_[i_];
        // A point starts a number only when a digit follows, so .5 is read as 0.5. Signs are left
        // to Parser::unary.
        if (c.isDigit() || (c == '.' && i_ + 1 < s_.size() && s_[i_ + 1].isDigit())) {
            int j = i_;
            while (j < s_.size() && (s_[j].isDigit() || s_[j] == '.'))
                ++j;
            bool ok = false;
            t.num = s_.mid(i_, j - i_).toDouble(&ok);
            if (!ok)
                throw FormulaSyntax{QStringLiteral("A number is expected here"), i_};
            t.kind = Token::Number;
            i_ = j;
            return t;
        }
        if (c == '"' || c == '\'') {
            QString text;
            int j = i_ + 1;
            for (;;) {
                if (j >= s_.size())
                    throw FormulaSyntax{QStringLiteral("The string is missing its closing quote"),
                                        i_};
                // The quote that opened the string is the one that closes it, so the other kind
                // can stand inside freely. Written twice it stands for itself: 'it''s' gives it's,
                // and '' alone gives an empty string.
                if (s_[j] == c) {
                    if (j + 1 < s_.size() && s_[j + 1] == c) { // doubled quote
                        text += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += s_[j++];
            }
            t.kind = Token::String;
            t.text = text;
            i_ = j + 1;
            return t;
        }
        if (c == '{') {
            // The first closing brace ends the name, so a name cannot contain one.
            const int close = s_.indexOf('}', i_);
            if (close < 0)
                throw FormulaSyntax{QStringLiteral("The field name is missing its closing brace"),
                                    i_};
            QString inner = s_.mid(i_ + 1, close - i_ - 1).trimmed();
            // i_ has already moved past the brace here, so the errors below report t.pos, where
            // the opening brace stands.
            i_ = close + 1;
            if (inner.startsWith('@')) {
                t.kind = Token::FormulaRef;
                t.text = inner.mid(1).trimmed().toLower();
                if (t.text.isEmpty())
                    throw FormulaSyntax{QStringLiteral("A formula name is expected here"), t.pos};
                return t;
            }
            // A field needs text on both sides of its first point: {orders.total} passes, while
            // {total}, {.total} and {orders.} are refused.
            const int dot = inner.indexOf('.');
            if (dot <= 0 || dot == inner.size() - 1)
                throw FormulaSyntax{QStringLiteral("This field name is not known: {%1}").arg(inner),
                                    t.pos};
            t.kind = Token::Field;
            t.text = inner.toLower();
            return t;
        }
        // Keywords, true and false, and function names all come out as Ident; the parser tells
        // them apart by their lower-cased text.
        if (c.isLetter() || c == '_') {
            int j = i_;
            while (j < s_.size() && (s_[j].isLetterOrNumber() || s_[j] == '_'))
                ++j;
            t.kind = Token::Ident;
            t.text = s_.mid(i_, j - i_).toLower();
            i_ = j;
            return t;
        }
        // Two-character symbols are tried before single ones. Otherwise <= would arrive as < and
        // then =, and the parser would stop at the = where it expects a value.
        static const QStringList two = {QStringLiteral("<>"), QStringLiteral("<="),
                                        QStringLiteral(">=")};
        for (const QString& op : two) {
            if (s_.mid(i_, 2) == op) {
                t.kind = Token::Sym;
                t.text = op;
                i_ += 2;
                return t;
            }
        }
        if (QStringLiteral("=<>+-*/&()[],").contains(c)) {
            t.kind = Token::Sym;
            t.text = c;
            ++i_;
            return t;
        }
        throw FormulaSyntax{QStringLiteral("The character '%1' is not understood here").arg(c), i_};
    }

private:
    // A reference, not a copy: the formula text has to outlive the lexer. parse meets this by
    // keeping its Parser local to the call.
    const QString& s_;
    int i_ = 0;
};

// The names the parser accepts as functions, in lower case because the lexer lowers identifiers. A
// new name also needs its argument count in checkArity, unless it takes exactly one, and its
// handling in call or function.
const QStringList& functionNames() {
    static const QStringList names = {
        QStringLiteral("date"),        QStringLiteral("isnull"),    QStringLiteral("trim"),
        QStringLiteral("uppercase"),   QStringLiteral("lowercase"), QStringLiteral("totext"),
        QStringLiteral("year"),        QStringLiteral("month"),     QStringLiteral("day"),
        QStringLiteral("round"),       QStringLiteral("sum"),       QStringLiteral("count"),
        QStringLiteral("currentdate"), QStringLiteral("length"),    QStringLiteral("weekdayname"),
        QStringLiteral("roundmoney")};
    return names;
}

// One method per level of precedence, loosest first: if, or, and, not, comparison, additive,
// multiplicative, minus sign, single value. Each method starts with tok_ on its first token and
// leaves it on the first token it did not use.
class Parser {
public:
    // Loads the first token, which every parsing method expects to find in tok_. An error in that
    // token is thrown from here.
    explicit Parser(const QString& s) : lex_(s) { advance(); }

    // Without the check for End, a formula such as 1 2 would pass as 1 and the rest would be
    // silently dropped.
    NodePtr parseAll() {
        auto n = expr();
        if (tok_.kind != Token::End)
            fail(QStringLiteral("The remaining text does not appear to be part of the formula"));
        return n;
    }

private:
    void advance() { tok_ = lex_.next(); }
    // Reports the position of the current token, so it matters whether a caller has already
    // advanced.
    [[noreturn]] void fail(const QString& m) { throw FormulaSyntax{m, tok_.pos}; }
    bool isSym(const char* s) const {
        return tok_.kind == Token::Sym && tok_.text == QLatin1String(s);
    }
    bool isKw(const char* s) const {
        return tok_.kind == Token::Ident && tok_.text == QLatin1String(s);
    }
    void expectSym(const char* s) {
        if (!isSym(s))
            fail(QStringLiteral("The ) or other punctuation is missing: '%1' expected")
                     .arg(QLatin1String(s)));
        advance();
    }
    static NodePtr make(Op op, std::vector<NodePtr> args, QString name = {}) {
        return makeNode(op, std::move(args), std::move(name));
    }

    // The else branch is a full expression, so "if a then 1 else if b then 2 else 3" chains
    // without brackets. An if used as an operand needs brackets, since the lower levels do not
    // look for the keyword.
    NodePtr expr() {
        if (isKw("if")) {
            advance();
            auto c = expr();
            if (!isKw("then"))
                fail(QStringLiteral("The keyword 'then' is missing"));
            advance();
            auto a = expr();
            if (!isKw("else"))
                fail(QStringLiteral("The keyword 'else' is missing"));
            advance();
            auto b = expr();
            return make(Op::If, {c, a, b});
        }
        return orExpr();
    }
    NodePtr orExpr() {
        auto l = andExpr();
        while (isKw("or")) {
            // Looping, not recursing, groups from the left: a or b or c becomes (a or b) or c. The
            // and, additive and multiplicative levels do the same, which matters for 10 - 3 - 2,
            // giving 5 and not 9.
            advance();
            l = make(Op::Or, {l, andExpr()});
        }
        return l;
    }
    NodePtr andExpr() {
        auto l = notExpr();
        while (isKw("and")) {
            advance();
            l = make(Op::And, {l, notExpr()});
        }
        return l;
    }
    // Binds looser than comparison: not a = b means not (a = b).
    NodePtr notExpr() {
        if (isKw("not")) {
            advance();
            return make(Op::Not, {notExpr()});
        }
        return cmpExpr();
    }
    // Takes at most one comparison. In 1 < 2 < 3 the second < is left over, and parseAll refuses
    // it.
    NodePtr cmpExpr() {
        auto l = addExpr();
        static const std::pair<const char*, Op> ops[] = {{"=", Op::Eq},  {"<>", Op::Ne},
                                                         {"<", Op::Lt},  {">", Op::Gt},
                                                         {"<=", Op::Le}, {">=", Op::Ge}};
        // The order of this table does not matter, because isSym compares the whole token: < does
        // not match <=.
        for (const auto& [s, op] : ops) {
            if (isSym(s)) {
                advance();
                return make(op, {l, addExpr()});
            }
        }
        if (isKw("in")) {
            advance();
            expectSym("[");
            // The value looked for is argument 0 and the list follows from 1, the layout inList
            // relies on. An empty list is allowed.
            std::vector<NodePtr> args{l};
            if (!isSym("]")) {
                args.push_back(addExpr());
                while (isSym(",")) {
                    advance();
                    args.push_back(addExpr());
                }
            }
            expectSym("]");
            return make(Op::In, args);
        }
        return l;
    }
    // & ranks equally with + and -, from the left: "x" & 1 + 2 groups as ("x" & 1) + 2, which then
    // fails for want of a number, so the sum needs brackets.
    NodePtr addExpr() {
        auto l = mulExpr();
        for (;;) {
            Op op;
            if (isSym("+"))
                op = Op::Add;
            else if (isSym("-"))
                op = Op::Sub;
            else if (isSym("&"))
                op = Op::Concat;
            else
                return l;
            advance();
            l = make(op, {l, mulExpr()});
        }
    }
    NodePtr mulExpr() {
        auto l = unary();
        for (;;) {
            Op op;
            if (isSym("*"))
                op = Op::Mul;
            else if (isSym("/"))
                op = Op::Div;
            else
                return l;
            advance();
            l = make(op, {l, unary()});
        }
    }
    // The sign binds tighter than * and /, so -2 * 3 is (-2) * 3. Repeated signs nest, and --2
    // gives 2.
    NodePtr unary() {
        if (isSym("-")) {
            advance();
            return make(Op::Neg, {unary()});
        }
        return primary();
    }
    NodePtr primary() {
        // Counts values open inside one another, such as brackets and function arguments. The
        // guard takes each one off on return, so a long flat sum like 1 + 1 + 1 does not add up.
        // The throw comes before the guard exists and leaves the count raised, but it also ends
        // the parse.
        if (++depth_ > 200)
            fail(QStringLiteral("The formula is nested too deeply"));
        struct Depth {
            int& d;
            ~Depth() { --d; }
        } guard{depth_};
        // A fresh Node serves as a literal, so only its value has to be filled in.
        auto lit = std::make_shared<Node>();
        switch (tok_.kind) {
        case Token::Number:
            lit->value = FValue::number(tok_.num);
            advance();
            return lit;
        case Token::String:
            lit->value = FValue::str(tok_.text);
            advance();
            return lit;
        case Token::Field: {
            auto n = make(Op::Field, {}, tok_.text);
            advance();
            return n;
        }
        case Token::FormulaRef: {
            auto n = make(Op::Formula, {}, tok_.text);
            advance();
            return n;
        }
        case Token::Ident: {
            // Copied because advance() overwrites tok_, while the name is still needed for the
            // arity check and the node.
            const QString id = tok_.text;
            if (id == QLatin1String("true") || id == QLatin1String("false")) {
                lit->value = FValue::boolean(id == QLatin1String("true"));
                advance();
                return lit;
            }
            // An unknown name stops the parse instead of waiting for evaluation. A keyword out of
            // place, as in 1 + if, ends up here too.
            if (!functionNames().contains(id))
                fail(QStringLiteral("The name '%1' is not known").arg(id));
            advance();
            std::vector<NodePtr> args;
            // The brackets are optional at this point, so currentdate can stand alone. For the
            // other functions a missing list counts as no arguments, which checkArity refuses.
            if (isSym("(")) {
                advance();
                if (!isSym(")")) {
                    args.push_back(expr());
                    while (isSym(",")) {
                        advance();
                        args.push_back(expr());
                    }
                }
                expectSym(")");
            }
            checkArity(id, int(args.size()));
            return make(Op::Call, std::move(args), id);
        }
        case Token::Sym:
            if (isSym("(")) {
                advance();
                auto n = expr();
                expectSym(")");
                return n;
            }
            break;
        case Token::End:
            fail(QStringLiteral("The formula ends too early"));
        }
        fail(QStringLiteral("A number, text, field or formula is expected here"));
    }
    // Runs after the call has been read, so evaluation can index the required arguments without
    // checking. Functions not named here take exactly one. An error points at the token following
    // the call.
    void checkArity(const QString& f, int n) {
        int lo = 1, hi = 1;
        if (f == QLatin1String("date"))
            lo = hi = 3;
        else if (f == QLatin1String("currentdate"))
            lo = hi = 0;
        else if (f == QLatin1String("round") || f == QLatin1String("sum") ||
                 f == QLatin1String("count") || f == QLatin1String("totext"))
            hi = 2;
        if (n < lo || n > hi)
            fail(QStringLiteral("The function %1 takes %2 argument(s)")
                     .arg(f)
                     .arg(lo == hi ? QString::number(lo)
                                   : QStringLiteral("%1 to %2").arg(lo).arg(hi)));
    }

    Lexer lex_;
    Token tok_;
    int depth_ = 0;
};

[[noreturn]] void mismatch(const QString& what) {
    throw FormulaRuntime{QStringLiteral("A %1 is required here").arg(what)};
}

// A Bool counts as 1 or 0. Text is refused even when it reads as a number, and so is Null, which
// callers must deal with first if it is to pass through.
double needNumber(const FValue& v) {
    if (v.type == FValue::Number)
        return v.num;
    if (v.type == FValue::Bool)
        return v.b ? 1 : 0;
    mismatch(QStringLiteral("number"));
}

// Gives a negative, zero or positive result; only the sign has meaning, as the text case need not
// return -1 or 1. Text ignores case, and True equals 1. Callers filter out Null beforehand, since
// it would end in the exception.
int compare(const FValue& a, const FValue& b) {
    if (a.type == FValue::Text && b.type == FValue::Text)
        return QString::compare(a.text, b.text, Qt::CaseInsensitive);
    if (a.type == FValue::Date && b.type == FValue::Date)
        return a.date < b.date ? -1 : (a.date > b.date ? 1 : 0);
    if ((a.type == FValue::Number || a.type == FValue::Bool) &&
        (b.type == FValue::Number || b.type == FValue::Bool)) {
        const double x = needNumber(a), y = needNumber(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A number compared with text that reads as a number (a formula set to
    // "3" by the program) compares as numbers.
    if (a.type == FValue::Text || b.type == FValue::Text) {
        const FValue& t = a.type == FValue::Text ? a : b;
        const FValue& o = a.type == FValue::Text ? b : a;
        bool ok = false;
        const double d = t.text.trimmed().toDouble(&ok);
        if (ok && o.type == FValue::Number) {
            // Puts the two numbers back in their original order, as t and o no longer show which
            // side the text was on. "3" < 10 compares 3 with 10, and 10 < "3" compares 10 with 3.
            const double x = a.type == FValue::Text ? d : o.num;
            const double y = a.type == FValue::Text ? o.num : d;
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
    throw FormulaRuntime{QStringLiteral("The values compared are of different kinds")};
}

} // namespace

// Blank text is a valid formula: it gives an empty literal, which evaluates to Null. Anything else
// must parse to its end or throws FormulaSyntax.
NodePtr parse(const QString& text) {
    if (text.trimmed().isEmpty()) {
        return std::make_shared<Node>();
    }
    Parser p(text);
    return p.parseAll();
}

// Adds each name once, in the order first met, and keeps what the lists already hold, so several
// trees can be gathered into one pair. It does not follow a formula's name into that formula's own
// tree.
void references(const NodePtr& node, QStringList& fields, QStringList& formulas) {
    if (!node)
        return;
    if (node->op == Op::Field && !fields.contains(node->name))
        fields << node->name;
    if (node->op == Op::Formula && !formulas.contains(node->name))
        formulas << node->name;
    for (const auto& a : node->args)
        references(a, fields, formulas);
}

namespace {

// A text that runs right to left, set apart as a right-to-left run of its
// own: a screen lays it out right to left, as its first letter or mark
// runs; a page laid out left to right, or a text it stands in, would run
// its parts into the words around it. Isolated, it reads as on the screen.
QString ownRun(const QString& text) {
    // U+2067 opens the isolated right-to-left run and U+2069 closes it. Both become part of the
    // text. Left-to-right text comes back unchanged.
    if (text.isRightToLeft())
        return QChar(0x2067) + text + QChar(0x2069);
    return text;
}

} // namespace

OfficeLocale::OfficeLocale() : grouped_(ui::formatLocale()), plain_(grouped_), dates_(grouped_) {
    grouped_.setNumberOptions(QLocale::DefaultNumberOptions);
    plain_.setNumberOptions(QLocale::OmitGroupSeparator);
    const ui::DateLayout layout = ui::officeDateLayout();
    order_ = layout.order;
    separator_ = layout.separator;
    // Filled in day order from 1 to 7, so weekdayName finds a day at index day - 1.
    for (int day = 1; day <= 7; ++day)
        weekdays_ << ownRun(ui::weekdayName(day, grouped_));
}

QString OfficeLocale::dateText(const QDate& date, bool monthDigits) const {
    return laidOutDate(date, order_, separator_, separator_, monthDigits);
}

QString OfficeLocale::laidOutDate(const QDate& date, int order, const QString& separator1,
                                  const QString& separator2, bool monthDigits) const {
    return ownRun(dates_.write(date, order, separator1, separator2, monthDigits));
}

// A day outside 1 to 7 gives an empty string, because value() tolerates an index out of range.
QString OfficeLocale::weekdayName(int day) const {
    return weekdays_.value(day - 1);
}

QString OfficeLocale::numberText(double value, int decimals, bool thousands) const {
    // Fewer decimals than the number holds: rounded as money is, half away
    // from zero on the decimal it stands for (1.005 prints 1.01, where the
    // double's binary value would print 1.00).
    return (thousands ? grouped_ : plain_)
        .toString(db::roundHalfAway(value, decimals), 'f', decimals);
}

// Sets up a whole OfficeLocale, weekday names included, for a single date. weekdayName below does
// the same.
QString Context::dateText(const QDate& date) {
    return OfficeLocale().dateText(date);
}

QString Context::weekdayName(int day) {
    return OfficeLocale().weekdayName(day);
}

// Takes no account of the locale: a point for the decimals and no grouping, so 1234.5 with 2
// decimals gives 1234.50.
QString Context::numberText(double value, int decimals) {
    return QString::number(db::roundHalfAway(value, decimals), 'f', decimals);
}

QString toText(const FValue& v, Context& cx) {
    switch (v.type) {
    case FValue::Null:
        return {};
    case FValue::Text:
        return v.text;
    case FValue::Bool:
        return v.b ? QStringLiteral("True") : QStringLiteral("False");
    case FValue::Date:
        return cx.dateText(v.date);
    case FValue::Number: {
        const double n = v.num == 0 ? 0.0 : v.num; // a negative zero writes as 0
        // Whole numbers below 1e15 are written without decimals and everything else with two: 3
        // gives 3, and 2.5 gives 2.50 when written by Context::numberText above.
        return cx.numberText(n, n == std::floor(n) && std::fabs(n) < 1e15 ? 0 : 2);
    }
    }
    return {};
}

namespace {

// Null is checked before anything else, so Null / 0 is Null and not a division error. The text and
// date cases must come before needNumber, which would refuse both kinds.
FValue arithmetic(const Node& n, const FValue& a, const FValue& b) {
    if (a.isNull() || b.isNull())
        return {};
    if (n.op == Op::Add && a.type == FValue::Text && b.type == FValue::Text)
        return FValue::str(a.text + b.text);
    // The date has to stand on the left; a number plus a date fails in needNumber. Fractions of a
    // day are cut off, so adding 1.9 moves the date by one day.
    if (a.type == FValue::Date && (n.op == Op::Add || n.op == Op::Sub) && b.type == FValue::Number)
        return FValue::fromDate(a.date.addDays(qint64(n.op == Op::Add ? b.num : -b.num)));
    // Counts from b to a, so the later date minus the earlier is positive: 10 March - 1 March
    // gives 9.
    if (a.type == FValue::Date && b.type == FValue::Date && n.op == Op::Sub)
        return FValue::number(double(b.date.daysTo(a.date)));
    const double x = needNumber(a), y = needNumber(b);
    switch (n.op) {
    case Op::Add:
        return FValue::number(x + y);
    case Op::Sub:
        return FValue::number(x - y);
    case Op::Mul:
        return FValue::number(x * y);
    default:
        if (y == 0)
            throw FormulaRuntime{QStringLiteral("Division by zero")};
        return FValue::number(x / y);
    }
}

// A Null on either side makes the answer Null, not false. With x Null, both "if x = 1" and "if not
// (x = 1)" therefore take their else branch.
FValue comparison(const Node& n, const FValue& a, const FValue& b) {
    if (a.isNull() || b.isNull())
        return {};
    const int c = compare(a, b);
    switch (n.op) {
    case Op::Eq:
        return FValue::boolean(c == 0);
    case Op::Ne:
        return FValue::boolean(c != 0);
    case Op::Lt:
        return FValue::boolean(c < 0);
    case Op::Gt:
        return FValue::boolean(c > 0);
    case Op::Le:
        return FValue::boolean(c <= 0);
    default:
        return FValue::boolean(c >= 0);
    }
}

// Items are worked out one at a time and the first match ends the search, so later items are not
// evaluated. Null items are skipped, but an item of a kind that cannot be compared throws, even if
// a later one would match. An empty list gives false, unless the value sought is Null.
FValue inList(const Node& n, Context& cx) {
    FValue a = evaluate(n.args[0], cx);
    if (a.isNull())
        return {};
    for (size_t i = 1; i < n.args.size(); ++i) {
        FValue b = evaluate(n.args[i], cx);
        if (!b.isNull() && compare(a, b) == 0)
            return FValue::boolean(true);
    }
    return FValue::boolean(false);
}

// The functions of one argument, on a value that is not Null.
FValue function(const Node& n, const FValue& a, Context& cx) {
    switch (n.fn) {
    case Fn::Trim:
        return FValue::str(toText(a, cx).trimmed());
    case Fn::UpperCase:
        return FValue::str(toText(a, cx).toUpper());
    case Fn::LowerCase:
        return FValue::str(toText(a, cx).toLower());
    case Fn::Length:
        return FValue::number(toText(a, cx).size());
    case Fn::ToText:
        // The decimals are held between 0 and 10. For a text or date value the second argument is
        // ignored and not even evaluated.
        if (n.args.size() == 2 && a.type == FValue::Number) {
            const int dec = int(needNumber(evaluate(n.args[1], cx)));
            return FValue::str(cx.numberText(a.num, qBound(0, dec, 10)));
        }
        return FValue::str(toText(a, cx));
    case Fn::WeekdayName: {
        const double day = needNumber(a);
        // Checked as a double before the cast, so 2.5 gives an empty text and not the name of day
        // 2.
        return FValue::str(day == std::floor(day) && day >= 1 && day <= 7 ? cx.weekdayName(int(day))
                                                                          : QString());
    }
    case Fn::Round: {
        // As an office rounds money, half away from zero on the decimal the
        // number stands for: the V.A.T. in a total of 400.35 at 20% is
        // 66.725, printed 66.73, though its double lies a hair below the half.
        const int dec = n.args.size() == 2 ? int(needNumber(evaluate(n.args[1], cx))) : 0;
        return FValue::number(db::roundHalfAway(needNumber(a), qBound(0, dec, 10)));
    }
    case Fn::RoundMoney:
        // An amount worked out for a report (a total, a balance, the V.A.T.
        // in a total) as the office keeps money: in its money unit.
        return FValue::number(db::roundToOfficeMoney(needNumber(a)));
    default:
        break;
    }
    // What is left needs a date: Year, Month, and Day as the final fall-through.
    if (a.type != FValue::Date)
        mismatch(QStringLiteral("date"));
    if (n.fn == Fn::Year)
        return FValue::number(a.date.year());
    if (n.fn == Fn::Month)
        return FValue::number(a.date.month());
    return FValue::number(a.date.day());
}

// Order matters here. The aggregates and CurrentDate must be dealt with before the first argument
// is evaluated, and IsNull before Null is passed on.
FValue call(const Node& n, Context& cx) {
    auto ev = [&](int i) { return evaluate(n.args[size_t(i)], cx); };
    // Hands over the argument's node unevaluated, leaving it to the Context to work it out as the
    // total requires.
    if (n.fn == Fn::Sum || n.fn == Fn::Count)
        return cx.aggregate(n.fn == Fn::Sum, n.args[0]);
    if (n.fn == Fn::CurrentDate)
        return FValue::fromDate(cx.today());
    if (n.fn == Fn::Date) {
        FValue y = ev(0), m = ev(1), d = ev(2);
        if (y.isNull() || m.isNull() || d.isNull())
            return {};
        // Parts are cut to whole numbers, and a day that does not exist, such as 30 February,
        // throws instead of rolling over into March.
        QDate date(int(needNumber(y)), int(needNumber(m)), int(needNumber(d)));
        if (!date.isValid())
            throw FormulaRuntime{QStringLiteral("A date-time is required here")};
        return FValue::fromDate(date);
    }
    FValue a = ev(0);
    // An empty text counts as null here, though elsewhere it is an ordinary text value.
    if (n.fn == Fn::IsNull)
        return FValue::boolean(a.isNull() || (a.type == FValue::Text && a.text.isEmpty()));
    // The three functions named here turn Null into an empty text; the others hand it on, so round
    // of a Null stays Null.
    if (a.isNull())
        return n.fn == Fn::ToText || n.fn == Fn::Trim || n.fn == Fn::WeekdayName ? FValue::str({})
                                                                                 : a;
    return function(n, a, cx);
}

} // namespace

// Works out a node by recursion, left operand first where both are needed as values. Every
// operator returns from its own case; only Call leaves the switch.
FValue evaluate(const NodePtr& n, Context& cx) {
    auto ev = [&](int i) { return evaluate(n->args[size_t(i)], cx); };
    switch (n->op) {
    case Op::Literal:
        return n->value;
    case Op::Field:
        return cx.field(n->name);
    case Op::Formula:
        return cx.formula(n->name);
    case Op::Neg: {
        FValue a = ev(0);
        if (a.isNull())
            return a;
        return FValue::number(-needNumber(a));
    }
    case Op::Not: {
        FValue a = ev(0);
        // Passed on before truth() is asked, which would read Null as false and turn its negation
        // into true.
        if (a.isNull())
            return a;
        return FValue::boolean(!a.truth());
    }
    // Null operands count as false, so the result is a Bool and not Null, unlike the comparisons.
    case Op::And:
        // Only as far as the answer is open.
        return FValue::boolean(ev(0).truth() && ev(1).truth());
    case Op::Or:
        return FValue::boolean(ev(0).truth() || ev(1).truth());
    // Null joins as an empty text, where + would make the whole result Null: Null & "a" gives a.
    // Numbers and dates are written out by toText first.
    case Op::Concat:
        return FValue::str(toText(ev(0), cx) + toText(ev(1), cx));
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div: {
        const FValue a = ev(0), b = ev(1);
        return arithmetic(*n, a, b);
    }
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: {
        const FValue a = ev(0), b = ev(1);
        return comparison(*n, a, b);
    }
    case Op::In:
        return inList(*n, cx);
    // Only the chosen branch is evaluated, so "if x = 0 then 0 else 1 / x" does not divide by
    // zero.
    case Op::If:
        return ev(0).truth() ? ev(1) : ev(2);
    case Op::Call:
        break;
    }
    return call(*n, cx);
}

// Null, Boolean, Date and Text keep their kind; every other database type is read as a number.
FValue fromDb(const db::Value& v) {
    switch (v.type()) {
    case db::DataType::Null:
        return {};
    case db::DataType::Boolean:
        return FValue::boolean(v.toBool());
    case db::DataType::Date:
        return FValue::fromDate(v.toQDate());
    case db::DataType::Text:
        return FValue::str(v.toString());
    default:
        // A single-precision field already gives the shortest decimal that
        // reads back as its value (db::singleAsDecimal): a price typed 11.90
        // is 11.9, not the 11.89999961853027 its bits widen to, which a
        // workbook would show.
        return FValue::number(v.toDouble());
    }
}

} // namespace report::formula
