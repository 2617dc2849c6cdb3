#include "platform/report/selection.h"

#include "platform/report/formula_tree.h"

#include <cmath>

namespace report::formula {

namespace {

// SQLite takes far more, but a list this long is better left to memory
// than sent as one statement.
constexpr int MaxValues = 10000;
// Longer chains of and/or than this would nest too deep for the engine.
constexpr int MaxChain = 400;

// The formula language's truth of a selection is two-valued where the
// query's is three-valued: a comparison with an empty (Null) field is Null
// in both, "not" keeps Null, but "and" and "or" make false of it. So each
// part is written for what its place needs: true exactly when the formula
// is true, true exactly when "not" of it is true, true exactly when it is
// not true (Null included), true exactly when it is not false.
enum class Want { True, NotTrue, False, NotFalse };

enum class Kind { None, Numeric, Text, Date };

Kind kindOf(db::DataType t) {
    switch (t) {
    case db::DataType::Byte:
    case db::DataType::Integer:
    case db::DataType::Long:
    case db::DataType::Double:
    case db::DataType::Currency:
        return Kind::Numeric;
    case db::DataType::Text:
        return Kind::Text;
    case db::DataType::Date:
        return Kind::Date;
    default:
        // Yes/no fields read as true/false but are kept as -1/0, and single
        // precision numbers widen differently: left to memory.
        return Kind::None;
    }
}

struct Operand {
    std::optional<SqlColumn> column;
    FValue value;
};

// A comparison as SQL, with the columns whose Null makes it Null.
struct Comparison {
    QString sql;
    QStringList nullable;
};

Op flipped(Op op) {
    switch (op) {
    case Op::Lt:
        return Op::Gt;
    case Op::Gt:
        return Op::Lt;
    case Op::Le:
        return Op::Ge;
    case Op::Ge:
        return Op::Le;
    default:
        return op;
    }
}

QString sqlOp(Op op) {
    switch (op) {
    case Op::Eq:
        return QStringLiteral("=");
    case Op::Ne:
        return QStringLiteral("<>");
    case Op::Lt:
        return QStringLiteral("<");
    case Op::Gt:
        return QStringLiteral(">");
    case Op::Le:
        return QStringLiteral("<=");
    default:
        return QStringLiteral(">=");
    }
}

bool isComparison(Op op) {
    return op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Gt || op == Op::Le ||
           op == Op::Ge;
}

class Translator {
public:
    Translator(const ColumnOf& columnOf, const FormulaOf& formulaOf)
        : columnOf_(columnOf), formulaOf_(formulaOf) {}

    std::vector<db::Value> values;
    QStringList names, types;

    // A part of the selection as SQL; nullopt when the query cannot decide
    // it as the formula language would (values bound so far are dropped).
    std::optional<QString> translate(const NodePtr& node) {
        const size_t mark = values.size();
        auto sql = condition(node, Want::True);
        if (!sql || values.size() > size_t(MaxValues)) {
            values.resize(mark);
            names = names.mid(0, int(mark));
            types = types.mid(0, int(mark));
            return std::nullopt;
        }
        return sql;
    }

private:
    // Follows formula references to the formula they name.
    NodePtr resolve(NodePtr n) const {
        for (int depth = 0; n && n->op == Op::Formula; ++depth) {
            if (depth > 50)
                return nullptr;
            n = formulaOf_(n->name);
        }
        return n;
    }

    QString bind(const db::Value& v, const char* type) {
        values.push_back(v);
        names << QStringLiteral("Selection_Value_%1").arg(values.size());
        types << QLatin1String(type);
        return names.last();
    }

    // The operands of a chain of one operator, left to right, formula
    // references followed.
    std::optional<std::vector<NodePtr>> chain(const NodePtr& node, Op op) const {
        std::vector<NodePtr> out;
        std::vector<NodePtr> stack{node};
        while (!stack.empty()) {
            NodePtr n = resolve(stack.back());
            stack.pop_back();
            if (!n)
                return std::nullopt;
            if (n->op == op) {
                stack.push_back(n->args[1]);
                stack.push_back(n->args[0]);
            } else {
                out.push_back(n);
            }
            if (int(out.size() + stack.size()) > MaxValues)
                return std::nullopt;
        }
        return out;
    }

    std::optional<Operand> operand(const NodePtr& node) const {
        NodePtr n = resolve(node);
        if (!n)
            return std::nullopt;
        Operand o;
        switch (n->op) {
        case Op::Field:
            o.column = columnOf_(n->name);
            if (!o.column || kindOf(o.column->type) == Kind::None)
                return std::nullopt;
            return o;
        case Op::Literal:
            if (n->value.type != FValue::Number && n->value.type != FValue::Text)
                return std::nullopt;
            o.value = n->value;
            return o;
        case Op::Neg: {
            auto inner = operand(n->args[0]);
            if (!inner || inner->column || inner->value.type != FValue::Number)
                return std::nullopt;
            o.value = FValue::number(-inner->value.num);
            return o;
        }
        case Op::Call: {
            if (n->name != QLatin1String("date"))
                return std::nullopt;
            int part[3];
            for (int i = 0; i < 3; ++i) {
                auto p = operand(n->args[size_t(i)]);
                if (!p || p->column || p->value.type != FValue::Number ||
                    !std::isfinite(p->value.num) || std::fabs(p->value.num) > 1e6)
                    return std::nullopt;
                part[i] = int(p->value.num);
            }
            const QDate d(part[0], part[1], part[2]);
            if (!d.isValid())
                return std::nullopt; // memory says why
            o.value = FValue::fromDate(d);
            return o;
        }
        default:
            return std::nullopt;
        }
    }

    // A value for a column of its kind, as the formula language compares
    // them; nullopt where it would compare otherwise or fail.
    std::optional<FValue> valueFor(Kind kind, const FValue& v) const {
        switch (kind) {
        case Kind::Numeric:
            if (v.type == FValue::Number && std::isfinite(v.num))
                return v;
            if (v.type == FValue::Text) {
                // Text that reads as a number compares as one.
                bool ok = false;
                const double d = v.text.trimmed().toDouble(&ok);
                if (ok && std::isfinite(d))
                    return FValue::number(d);
            }
            return std::nullopt;
        case Kind::Text:
            return v.type == FValue::Text ? std::optional<FValue>(v) : std::nullopt;
        case Kind::Date:
            // Dates are compared by their day; the query compares day
            // numbers whose fraction is the time, which before 1900 runs
            // the other way.
            if (v.type == FValue::Date && v.date >= QDate(1900, 1, 1))
                return v;
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

    // column op value, the value one of the column's kind.
    QString compareWith(const SqlColumn& c, Kind kind, Op op, const FValue& v) {
        if (kind == Kind::Numeric)
            return QStringLiteral("(%1 %2 %3)")
                .arg(c.sql, sqlOp(op), bind(db::Value(v.num), "Double"));
        if (kind == Kind::Text)
            return QStringLiteral("(%1 %2 %3)")
                .arg(c.sql, sqlOp(op), bind(db::Value(v.text), "Text"));
        // A date field holds a time of day too: the day is a range.
        auto day = [&]() { return bind(db::Value::fromDate(v.date), "DateTime"); };
        auto next = [&]() { return bind(db::Value::fromDate(v.date.addDays(1)), "DateTime"); };
        switch (op) {
        case Op::Eq: {
            const QString from = day(), to = next();
            return QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(c.sql, from, to);
        }
        case Op::Ne: {
            const QString from = day(), to = next();
            return QStringLiteral("(%1 < %2 OR %1 >= %3)").arg(c.sql, from, to);
        }
        case Op::Lt:
            return QStringLiteral("(%1 < %2)").arg(c.sql, day());
        case Op::Ge:
            return QStringLiteral("(%1 >= %2)").arg(c.sql, day());
        case Op::Le:
            return QStringLiteral("(%1 < %2)").arg(c.sql, next());
        default: // Gt
            return QStringLiteral("(%1 >= %2)").arg(c.sql, next());
        }
    }

    std::optional<Comparison> comparison(const NodePtr& n) {
        auto a = operand(n->args[0]);
        auto b = operand(n->args[1]);
        if (!a || !b)
            return std::nullopt;
        Op op = n->op;
        if (!a->column) {
            std::swap(a, b);
            op = flipped(op);
        }
        if (!a->column)
            return std::nullopt;
        const Kind kind = kindOf(a->column->type);
        if (b->column) {
            // Two fields: numbers as numbers, texts as equal or not (the
            // dialect's order of texts is not the formula language's).
            if (kindOf(b->column->type) != kind || kind == Kind::Date ||
                (kind == Kind::Text && op != Op::Eq && op != Op::Ne))
                return std::nullopt;
            return Comparison{
                QStringLiteral("(%1 %2 %3)").arg(a->column->sql, sqlOp(op), b->column->sql),
                {a->column->sql, b->column->sql}};
        }
        if (kind == Kind::Text && op != Op::Eq && op != Op::Ne)
            return std::nullopt;
        auto v = valueFor(kind, b->value);
        if (!v)
            return std::nullopt;
        return Comparison{compareWith(*a->column, kind, op, *v), {a->column->sql}};
    }

    std::optional<Comparison> inList(const NodePtr& n) {
        auto a = operand(n->args[0]);
        if (!a || !a->column || n->args.size() < 2)
            return std::nullopt;
        const Kind kind = kindOf(a->column->type);
        std::vector<FValue> items;
        for (size_t i = 1; i < n->args.size(); ++i) {
            auto b = operand(n->args[i]);
            if (!b || b->column)
                return std::nullopt;
            auto v = valueFor(kind, b->value);
            if (!v)
                return std::nullopt;
            items.push_back(*v);
        }
        return inSql(*a->column, kind, items);
    }

    std::optional<Comparison> inSql(const SqlColumn& c, Kind kind,
                                    const std::vector<FValue>& items) {
        if (int(items.size()) > MaxValues)
            return std::nullopt;
        QStringList parts;
        if (kind == Kind::Date) {
            if (int(items.size()) > MaxChain)
                return std::nullopt;
            for (const FValue& v : items)
                parts << compareWith(c, kind, Op::Eq, v);
            return Comparison{QStringLiteral("(%1)").arg(parts.join(QStringLiteral(" OR "))),
                              {c.sql}};
        }
        for (const FValue& v : items)
            parts << (kind == Kind::Numeric ? bind(db::Value(v.num), "Double")
                                            : bind(db::Value(v.text), "Text"));
        return Comparison{
            QStringLiteral("(%1 IN (%2))").arg(c.sql, parts.join(QStringLiteral(", "))), {c.sql}};
    }

    // A chain of "or" whose every part is one field equal to a value reads
    // as an in-list (the form a list of chosen rows takes).
    std::optional<Comparison> equalities(const std::vector<NodePtr>& parts) {
        std::optional<SqlColumn> column;
        std::vector<FValue> items;
        for (const NodePtr& p : parts) {
            if (p->op != Op::Eq)
                return std::nullopt;
            auto a = operand(p->args[0]);
            auto b = operand(p->args[1]);
            if (!a || !b)
                return std::nullopt;
            if (!a->column)
                std::swap(a, b);
            if (!a->column || b->column || (column && column->sql != a->column->sql))
                return std::nullopt;
            column = a->column;
            auto v = valueFor(kindOf(column->type), b->value);
            if (!v)
                return std::nullopt;
            items.push_back(*v);
        }
        if (!column || items.size() < 2)
            return std::nullopt;
        return inSql(*column, kindOf(column->type), items);
    }

    static QString wanted(const Comparison& c, Want want) {
        QStringList nulls;
        for (const QString& col : c.nullable)
            nulls << QStringLiteral(" OR %1 IS NULL").arg(col);
        switch (want) {
        case Want::True:
            return c.sql;
        case Want::False:
            return QStringLiteral("(NOT %1)").arg(c.sql);
        case Want::NotTrue:
            return QStringLiteral("((NOT %1)%2)").arg(c.sql, nulls.join(QString()));
        default:
            return QStringLiteral("(%1%2)").arg(c.sql, nulls.join(QString()));
        }
    }

    std::optional<QString> logical(const NodePtr& n, Want want) {
        auto parts = chain(n, n->op);
        if (!parts || int(parts->size()) > MaxChain * 25)
            return std::nullopt;
        const bool isAnd = n->op == Op::And;
        if (!isAnd && want == Want::True)
            if (auto in = equalities(*parts))
                return wanted(*in, want);
        if (int(parts->size()) > MaxChain)
            return std::nullopt;
        // "and" and "or" are never Null: their "not true" is their "false",
        // and their "not false" their "true", two-valued: "not" of the
        // parts' "not true" joined the other way round.
        const bool positive = want == Want::True;
        QStringList sql;
        for (const NodePtr& p : *parts) {
            auto s = condition(p, positive ? Want::True : Want::NotTrue);
            if (!s)
                return std::nullopt;
            sql << *s;
        }
        const bool joinAnd = positive ? isAnd : !isAnd;
        const QString joined = QStringLiteral("(%1)").arg(
            sql.join(joinAnd ? QStringLiteral(" AND ") : QStringLiteral(" OR ")));
        return want == Want::NotFalse ? QStringLiteral("(NOT %1)").arg(joined) : joined;
    }

    std::optional<QString> condition(const NodePtr& node, Want want) {
        NodePtr n = resolve(node);
        if (!n)
            return std::nullopt;
        if (n->op == Op::And || n->op == Op::Or)
            return logical(n, want);
        if (n->op == Op::Not) {
            // "not" keeps Null and turns true and false round.
            switch (want) {
            case Want::True:
                return condition(n->args[0], Want::False);
            case Want::False:
                return condition(n->args[0], Want::True);
            case Want::NotTrue:
                return condition(n->args[0], Want::NotFalse);
            default:
                return condition(n->args[0], Want::NotTrue);
            }
        }
        std::optional<Comparison> c;
        if (isComparison(n->op))
            c = comparison(n);
        else if (n->op == Op::In)
            c = inList(n);
        if (!c)
            return std::nullopt;
        return wanted(*c, want);
    }

    const ColumnOf& columnOf_;
    const FormulaOf& formulaOf_;
};

} // namespace

SqlSelection toSql(const NodePtr& selection, const ColumnOf& columnOf, const FormulaOf& formulaOf) {
    SqlSelection out;
    if (!selection || (selection->op == Op::Literal && selection->value.isNull()))
        return out;
    Translator t(columnOf, formulaOf);
    // The conjuncts at the top, as written: formula references that are
    // themselves a conjunction are not opened, they go whole either way.
    std::vector<NodePtr> conjuncts;
    std::vector<NodePtr> stack{selection};
    while (!stack.empty()) {
        NodePtr n = stack.back();
        stack.pop_back();
        if (n->op == Op::And) {
            stack.push_back(n->args[1]);
            stack.push_back(n->args[0]);
        } else {
            conjuncts.push_back(n);
        }
    }
    QStringList where;
    for (const NodePtr& c : conjuncts) {
        if (auto sql = t.translate(c)) {
            where << *sql;
        } else {
            out.rest = out.rest ? makeNode(Op::And, {out.rest, c}) : c;
        }
    }
    out.where = where.join(QStringLiteral(" AND "));
    out.values = std::move(t.values);
    out.names = t.names;
    QStringList declared;
    for (int i = 0; i < t.names.size(); ++i)
        declared << t.names[i] + QLatin1Char(' ') + t.types[i];
    if (!declared.isEmpty())
        out.parameters = QStringLiteral("PARAMETERS %1;").arg(declared.join(QStringLiteral(", ")));
    return out;
}

} // namespace report::formula
