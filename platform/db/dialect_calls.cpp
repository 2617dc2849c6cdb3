// Function calls: the aggregates, the functions whose result type or
// arguments follow rules of their own, and the rest written straight through
// to the SQL function the one function table names (dialect_functions.h).
#include "platform/db/dialect_functions.h"
#include "platform/db/dialect_translator.h"

namespace db::dialect::translator {

namespace {

// The comparison is case sensitive, so the name must arrive in lower case and without its "$", as
// emitCall prepares it.
bool isAggregateName(const QString& name) {
    static const char* const names[] = {"count", "sum", "avg", "min", "max", "first", "last"};
    for (const char* n : names) {
        if (name == QLatin1String(n)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Emits the arguments first, then tries the special names from top to bottom and ends at the
// function table. A branch that handles a name returns, so the table sees a special name only
// where its branch lets it through, as cstr does for a value that is not a date.
Ex Translator::emitCall(const Node& n, const Scope& scope) {
    QString name = n.op.toLower();
    // One trailing "$" is dropped, so "Left$" and "LEFT" both become "left" for the tests below.
    if (name.endsWith(QLatin1Char('$'))) {
        name.chop(1);
    }
    const int argc = int(n.args.size());
    // Both bounds are inclusive. A star is refused for every name but count, so "sum(*)" ends
    // here. The branches below index a[0], a[1] and a[2] without a check of their own, so this has
    // to run before them.
    auto arity = [&](int lo, int hi) {
        if (argc < lo || argc > hi || (n.star && name != QLatin1String("count"))) {
            throwSyntax(err::SyntaxError, n.op, n.pos,
                        QStringLiteral("Wrong number of arguments used with function in query "
                                       "expression"));
        }
    };
    // Arguments are translated before their number is checked, so an error inside an argument is
    // raised ahead of a wrong count. The lambdas below capture this vector by reference and need
    // it filled when they are called.
    std::vector<Ex> a;
    for (const NodeP& arg : n.args) {
        a.push_back(emitExpr(*arg, scope));
    }
    auto args = [&]() {
        QStringList l;
        for (const Ex& x : a) {
            l << value(x);
        }
        return l.join(QLatin1String(", "));
    };
    // The aggregate mark spreads outward from the arguments: in Abs(Sum(x)) the outer call is
    // marked as well, although abs is no aggregate itself.
    auto make = [&](const QString& sql, DataType type, bool aggregate = false) {
        Ex e;
        e.sql = sql;
        e.type = type;
        e.aggregate = aggregate;
        for (const Ex& x : a) {
            e.aggregate = e.aggregate || x.aggregate;
        }
        return e;
    };
    // The type an aggregate over its one argument keeps.
    auto keptType = [&]() { return a[0].cond ? DataType::Boolean : a[0].type; };

    if (isAggregateName(name)) {
        // This stands ahead of the count(*) branch so that a criterion is refused every aggregate,
        // the starred count included.
        if (criterionMode_) {
            throwSyntax(err::SyntaxError, n.op, n.pos);
        }
        if (name == QLatin1String("count") && n.star) {
            return make(QStringLiteral("count(*)"), DataType::Long, true);
        }
        arity(1, 1);
        if (name == QLatin1String("count")) {
            return make(QStringLiteral("count(%1)").arg(args()), DataType::Long, true);
        }
        // Currency stays Currency through functions of its own. Any other argument goes through
        // numeric() and gives Double, so the sum of a Long column is typed Double.
        if (name == QLatin1String("sum") || name == QLatin1String("avg")) {
            if (a[0].type == DataType::Currency) {
                const QString money = name == QLatin1String("sum")
                                          ? QStringLiteral("jet_cursum(%1)")
                                          : QStringLiteral("jet_cur(avg(%1))");
                return make(money.arg(args()), DataType::Currency, true);
            }
            return make(QStringLiteral("%1(%2)").arg(name, numeric(a[0])), DataType::Double, true);
        }
        if (name == QLatin1String("min") || name == QLatin1String("max")) {
            // A text column brings its own collation, but a computed text has none to bring, so it
            // is written inside the brackets, behind the argument.
            const QString collate =
                a[0].type == DataType::Text && !a[0].column ? kCollate : QString();
            return make(QStringLiteral("%1(%2%3)").arg(name, args(), collate), keptType(), true);
        }
        return make(QStringLiteral("jet_%1(%2)").arg(name, args()), keptType(), true);
    }
    if (name == QLatin1String("isnull")) {
        arity(1, 1);
        Ex e = make(QStringLiteral("(%1 IS NULL)").arg(args()), DataType::Boolean);
        // The mark tells later code that this SQL is a truth test. keptType, for one, reads it and
        // answers Boolean.
        e.cond = true;
        return e;
    }
    if (name == QLatin1String("iif")) {
        arity(3, 3);
        // A literal Null takes the type of the other branch and equal types are kept. Two
        // different numeric types, such as Long and Double, give Double. A mix such as IIf(x, 1,
        // 'a') gives Null, which stands for a type not known before the row is read.
        DataType t = a[1].type;
        if (a[1].nullLiteral) {
            t = a[2].type;
        } else if (!a[2].nullLiteral && a[2].type != t) {
            t = (isNumeric(a[1].type) && isNumeric(a[2].type)) ? DataType::Double : DataType::Null;
        }
        return make(QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)")
                        .arg(cond(a[0]), value(a[1]), value(a[2])),
                    a[1].cond && a[2].cond ? DataType::Boolean : t);
    }
    if (name == QLatin1String("nz")) {
        arity(1, 2);
        QString fallback;
        // Without a second argument the fallback follows the type of the first: 0 for numbers,
        // dates and conditions, empty text for text and for a value of unknown type.
        if (argc == 2) {
            fallback = value(a[1]);
        } else {
            fallback = isNumeric(a[0].type) || a[0].type == DataType::Date || a[0].cond
                           ? QStringLiteral("0")
                           : QStringLiteral("''");
        }
        return make(QStringLiteral("coalesce(%1, %2)").arg(value(a[0]), fallback), keptType());
    }
    // Now, Date and Time read one clock value for the whole statement.
    if (name == QLatin1String("now")) {
        arity(0, 0);
        return nowEx();
    }
    if (name == QLatin1String("date") || name == QLatin1String("time")) {
        arity(0, 0);
        // The name is spliced in, giving jet_dateonly or jet_timeonly over the clock slot. Both
        // results are typed Date, a time of day included.
        return make(QStringLiteral("jet_%1only(%2)").arg(name, slot(kNowSlot)), DataType::Date);
    }
    if (name == QLatin1String("format")) {
        arity(1, 2);
        // A date is a plain number in the SQL, so the third argument of jet_format has to say
        // whether the number is one.
        const bool isDate = a[0].type == DataType::Date;
        return make(QStringLiteral("jet_format(%1, %2, %3)")
                        .arg(value(a[0]), argc > 1 ? value(a[1]) : QStringLiteral("''"),
                             isDate ? QStringLiteral("1") : QStringLiteral("0")),
                    DataType::Text);
    }
    if (name == QLatin1String("cstr")) {
        arity(1, 1);
        // Only a date is handled here. Other types drop out of this block and are looked up in the
        // function table below.
        if (a[0].type == DataType::Date) {
            return make(QStringLiteral("jet_datetext(%1)").arg(args()), DataType::Text);
        }
    }
    if (name == QLatin1String("int") || name == QLatin1String("fix") ||
        name == QLatin1String("abs")) {
        arity(1, 1);
        // Text and values of unknown type are worked on as Double. A Boolean counts as a number,
        // True being -1, and so gives Integer. The rest keep their type, so Int of a Currency is
        // still Currency.
        const DataType t = a[0].type == DataType::Text || a[0].type == DataType::Null
                               ? DataType::Double
                               : (a[0].type == DataType::Boolean ? DataType::Integer : a[0].type);
        return make(QStringLiteral("jet_%1(%2)").arg(name, numeric(a[0])), t);
    }
    if (name == QLatin1String("round")) {
        arity(1, 2);
        const DataType t = a[0].type == DataType::Currency ? DataType::Currency : DataType::Double;
        return make(QStringLiteral("jet_round(%1)").arg(args()), t);
    }
    if (name == QLatin1String("cvar")) {
        arity(1, 1);
        // The argument is returned as it is, because make() would drop its column, literal and
        // parameter marks.
        return a[0];
    }
    if (const FunctionDef* f = dialectFunction(name)) {
        arity(f->minArgs, f->maxArgs);
        return make(QStringLiteral("%1(%2)").arg(QLatin1String(f->sqlName), args()), f->type);
    }
    // The message uses n.op, the spelling in the statement, and not the lowered and shortened
    // name.
    throwError(errUndefinedFunction,
               QStringLiteral("Undefined function '%1' in expression.").arg(n.op));
}

} // namespace db::dialect::translator
