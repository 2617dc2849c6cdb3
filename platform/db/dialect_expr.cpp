// Expressions: literals, names, operators and predicates, each typed, and
// the conversions into a declared column type.
#include "platform/db/dialect_translator.h"

#include "platform/db/dialect_support.h"

namespace db::dialect::translator {

// Says whether a comparison must write its collation out. Call it after coerceForCompare, which
// can turn a text operand into a date or a number and clear its column mark.
bool Translator::needsCollate(const Ex& a, const Ex& b) const {
    const bool text = a.type == DataType::Text || b.type == DataType::Text;
    if (!text) {
        return false;
    }
    // In a criterion the collation is written even beside a text column, so the column mark is not
    // consulted.
    if (criterionMode_) {
        return true;
    }
    // A text column brings its own collation.
    const bool textColumn =
        (a.column && a.type == DataType::Text) || (b.column && b.type == DataType::Text);
    return !textColumn;
}

// Changes both operands in place so that they can be compared as one kind. Callers must run it
// before they take value() of either side or ask needsCollate. Dates are settled first, then
// numbers, each in both directions.
void Translator::coerceForCompare(Ex& a, Ex& b) {
    // Text met where a date is wanted is read month first.
    auto fix = [this](Ex& date, Ex& other) {
        if (date.type != DataType::Date) {
            return;
        }
        // A written text is read once, during translation. If it is no date it stays the text it
        // was, and no conversion by row is added for it.
        if (other.textLiteral) {
            if (const auto day = support::parseDateText(other.literal)) {
                // The SQL of a bound literal is only a placeholder, so the date has to replace the
                // value in the list at the index emitLiteral noted. Outside a criterion the SQL
                // itself is replaced.
                if (criterionMode_ && other.boundIndex >= 0) {
                    (*critValues_)[size_t(other.boundIndex)] = Value::fromDate(*day);
                } else {
                    other.sql = realLiteral(*day);
                }
                // With the new type the operand counts as a date in the calls that follow. Cleared
                // as text, it is not parsed again or wrapped as a number.
                other.type = DataType::Date;
                other.textLiteral = false;
            }
            return;
        }
        // Columns, parameters and computed values of text or unknown type can only be converted
        // row by row. A literal Null is left alone.
        if ((other.type == DataType::Text || other.type == DataType::Null) && !other.nullLiteral) {
            other.sql = QStringLiteral("jet_cmpdate(%1)").arg(value(other));
            other.cond = false;
            other.type = DataType::Date;
            // The result of a function is no longer the bare column, so its collation must not be
            // counted on.
            other.column = false;
        }
    };
    fix(a, b);
    fix(b, a);
    // Text met where a number is compared is read as the office writes
    // numbers, row by row (the office can change between runs of one
    // translation).
    auto fixNumber = [](const Ex& number, Ex& other) {
        // A Boolean does not pull text into a numeric comparison, nor does a literal Null. Only
        // operands typed Text are converted, and one of unknown type stays as it is.
        if (!isNumeric(number.type) || number.type == DataType::Boolean || number.nullLiteral ||
            other.type != DataType::Text) {
            return;
        }
        other.sql = QStringLiteral("jet_cmpnum(%1)").arg(value(other));
        other.cond = false;
        other.type = DataType::Double;
        other.column = false;
        other.textLiteral = false;
    };
    // Once the first call has converted b, its type is Double, so the second call cannot wrap
    // anything twice.
    fixNumber(a, b);
    fixNumber(b, a);
}

// Takes its operands by value because the coercion rewrites them, and the caller's copies must
// stay as they were.
Ex Translator::emitCompare(const QString& op, Ex a, Ex b) {
    coerceForCompare(a, b);
    Ex r;
    r.type = DataType::Boolean;
    r.cond = true;
    r.aggregate = a.aggregate || b.aggregate;
    // Worked out after the coercion: a text that has become a date is no longer text and needs no
    // collation.
    const QString collate = needsCollate(a, b) ? kCollate : QString();
    // A COLLATE written on the left operand governs the whole comparison in SQLite. The four parts
    // go into one arg() call, which fills them in a single pass, so a "%1" inside a text literal
    // is not taken for a place to fill.
    r.sql = QStringLiteral("(%1%2 %3 %4)").arg(value(a), collate, op, value(b));
    return r;
}

// The order of the tests decides the result: literal Null first, then "+" with text or unknown
// types, and only then the rules by numeric type. Each step relies on the earlier ones having
// taken their cases out.
Ex Translator::emitArithmetic(const QString& op, const Ex& a, const Ex& b, int pos) {
    Ex r;
    r.aggregate = a.aggregate || b.aggregate;
    const DataType ta = a.type, tb = b.type;
    if (a.nullLiteral || b.nullLiteral) {
        // Null in arithmetic gives Null, whatever the other side holds.
        r.sql = QStringLiteral("NULL");
        r.nullLiteral = true;
        return r;
    }
    if (op == QLatin1String("+") &&
        (ta == DataType::Text || tb == DataType::Text || ta == DataType::Null ||
         tb == DataType::Null) &&
        !(a.nullLiteral || b.nullLiteral)) {
        // Two texts are known to join, so SQLite's own operator is used. It gives NULL when either
        // side is NULL, unlike "&" in emitConcat.
        if (ta == DataType::Text && tb == DataType::Text) {
            r.sql = QStringLiteral("(%1 || %2)").arg(value(a), value(b));
            r.type = DataType::Text;
            return r;
        }
        // Decided row by row: texts join, anything else adds.
        r.sql = QStringLiteral("jet_add(%1, %2)").arg(value(a), value(b));
        // Null as a type means unknown until the row is read. A further "+" on this result
        // therefore goes through jet_add again.
        r.type = DataType::Null;
        return r;
    }
    // From here on both operands are numbers, so a text reaching "-" or "*" is converted by
    // numeric().
    const QString x = numeric(a), y = numeric(b);
    const bool cur = ta == DataType::Currency || tb == DataType::Currency;
    // Decides whether a sum with money stays money: Currency and Long give Currency, but Currency
    // and Double give Double. The unknown type matters only for "-", because "+" with such an
    // operand has returned above.
    const auto plainOrInt = [](DataType t) {
        return isInteger(t) || t == DataType::Currency || t == DataType::Null;
    };
    if (op == QLatin1String("+") || op == QLatin1String("-")) {
        // A date less a date is a number of days, typed Double. Any other mix with a date stays a
        // date, so a date plus 1 is the next day.
        if (ta == DataType::Date || tb == DataType::Date) {
            r.type = (op == QLatin1String("-") && ta == DataType::Date && tb == DataType::Date)
                         ? DataType::Double
                         : DataType::Date;
            r.sql = QStringLiteral("(%1 %2 %3)").arg(x, op, y);
        } else if (cur && plainOrInt(ta) && plainOrInt(tb)) {
            r.type = DataType::Currency;
            r.sql = QStringLiteral("jet_cur(%1 %2 %3)").arg(x, op, y);
        } else if (isInteger(ta) && isInteger(tb)) {
            // Whole numbers widen to Long whatever their own size: two Bytes added are typed Long.
            r.type = DataType::Long;
            r.sql = QStringLiteral("(%1 %2 %3)").arg(x, op, y);
        } else {
            r.type = DataType::Double;
            r.sql = QStringLiteral("(%1 %2 %3)").arg(x, op, y);
        }
        return r;
    }
    if (op == QLatin1String("*")) {
        // Multiplying is looser than adding: Currency times anything, a Double included, stays
        // Currency.
        if (cur) {
            r.type = DataType::Currency;
            r.sql = QStringLiteral("jet_cur(%1 * %2)").arg(x, y);
        } else {
            r.type = isInteger(ta) && isInteger(tb) ? DataType::Long : DataType::Double;
            r.sql = QStringLiteral("(%1 * %2)").arg(x, y);
        }
        return r;
    }
    // The operators whose rules (division by zero, rounding to whole
    // numbers) live in a function of their own.
    static const struct {
        const char* op;
        const char* function;
        DataType type;
    } byFunction[] = {
        {"/", "jet_div", DataType::Double},
        {"\\", "jet_idiv", DataType::Long},
        {"MOD", "jet_mod", DataType::Long},
        {"^", "jet_pow", DataType::Double},
    };
    // The result type comes from the table and not from the operands. 1 / 2 becomes jet_div(1, 2)
    // and is typed Double, where SQLite's own "/" on two integers would give 0.
    for (const auto& f : byFunction) {
        if (op == QLatin1String(f.op)) {
            r.type = f.type;
            r.sql = QStringLiteral("%1(%2, %3)").arg(QLatin1String(f.function), x, y);
            return r;
        }
    }
    throwSyntax(err::SyntaxError, op, pos);
}

// The one entry for any expression node. The emit functions call back into it for their operands,
// so the depth of the whole tree is counted in this place.
Ex Translator::emitExpr(const Node& n, const Scope& scope) {
    // Has to be a named local: it lives until the function returns and so spans the recursion
    // below, whereas a temporary would be gone before the switch.
    const Deeper deeper(depth_, nodeToken(n), n.pos);
    switch (n.kind) {
    case Node::Literal:
        return emitLiteral(n);
    case Node::Name:
        return emitName(n, scope);
    case Node::Unary:
        return emitUnary(n, scope);
    case Node::Binary:
        return emitBinary(n, scope);
    case Node::Like: {
        Ex a = emitExpr(*n.args[0], scope);
        // The second child is the pattern. Both sides go into jet_like, so neither
        // coerceForCompare nor a collation takes part here.
        Ex p = emitExpr(*n.args[1], scope);
        const QString call = QStringLiteral("jet_like(%1, %2)").arg(value(a), value(p));
        return condition(n.negate ? QStringLiteral("(NOT %1)").arg(call) : call,
                         a.aggregate || p.aggregate);
    }
    // Tests any value for Null. The negated form writes IS NOT NULL, where LIKE above wraps its
    // call in NOT.
    case Node::IsNull: {
        Ex a = emitExpr(*n.args[0], scope);
        return condition(QStringLiteral("(%1 IS %2NULL)")
                             .arg(value(a), n.negate ? QStringLiteral("NOT ") : QString()),
                         a.aggregate);
    }
    case Node::Between:
        return emitBetween(n, scope);
    case Node::InList:
        return emitInList(n, scope);
    case Node::InSelect:
    case Node::Exists:
    case Node::SubQuery:
        return emitSubquery(n, scope);
    case Node::Call:
        return emitCall(n, scope);
    }
    // Each case above returns, so this is reached only by a node kind without a case.
    throwSyntax(err::SyntaxError, QString(), n.pos);
}

// A literal is written into the SQL, except in a FindFirst criterion, whose
// values are bound.
Ex Translator::emitLiteral(const Node& n) {
    Ex e;
    switch (n.lit) {
    case Node::LNull:
        e.sql = QStringLiteral("NULL");
        e.nullLiteral = true;
        return e;
    case Node::LInt:
        // A whole number beyond 32 bits is typed Double: 2147483647 is still Long, 3000000000 is
        // not. Written into the SQL it keeps its digits, and bound it is passed as a double.
        e.type =
            (n.integer >= INT32_MIN && n.integer <= INT32_MAX) ? DataType::Long : DataType::Double;
        e.sql = criterionMode_ ? bindValue(e.type == DataType::Long ? Value(int(n.integer))
                                                                    : Value(double(n.integer)))
                               : QString::number(n.integer);
        // The digits as written are kept for convertTo, which checks an amount of money by them
        // and not by the rounded number.
        e.numberText = n.text;
        return e;
    case Node::LReal:
        e.type = DataType::Double;
        e.sql = criterionMode_ ? bindValue(Value(n.number)) : realLiteral(n.number);
        e.numberText = n.text;
        return e;
    case Node::LText:
        e.type = DataType::Text;
        e.textLiteral = true;
        e.literal = n.text;
        if (criterionMode_) {
            // Must be read before bindValue adds the text: the size of the list is then the index
            // the value is about to get, and coerceForCompare finds it there again.
            e.boundIndex = int(critValues_->size());
        }
        e.sql = criterionMode_ ? bindValue(Value(n.text)) : quoteText(n.text);
        return e;
    case Node::LDate:
        e.type = DataType::Date;
        // A date travels as its number of days, bound as a date value in a criterion and written
        // as a real number elsewhere.
        e.sql = criterionMode_ ? bindValue(Value::fromDate(n.number)) : realLiteral(n.number);
        return e;
    case Node::LBool:
        e.type = DataType::Boolean;
        // The SQL takes the number held in the node, while the bound form reduces it to true or
        // false.
        e.sql = criterionMode_ ? bindValue(Value(n.integer != 0)) : QString::number(n.integer);
        return e;
    }
    return e;
}

Ex Translator::emitUnary(const Node& n, const Scope& scope) {
    Ex a = emitExpr(*n.args[0], scope);
    if (n.op == QLatin1String("NOT")) {
        return condition(QStringLiteral("(NOT %1)").arg(cond(a)), a.aggregate);
    }
    if (n.op == QLatin1String("-")) {
        Ex r;
        r.aggregate = a.aggregate;
        // Negating a text gives Double and negating a Boolean gives Integer, as True is the number
        // -1. Other types survive the sign, so a negated amount is still Currency.
        r.type = a.type == DataType::Text      ? DataType::Double
                 : a.type == DataType::Boolean ? DataType::Integer
                                               : a.type;
        // The space keeps "-" from meeting a negative operand (True is
        // -1, dates before 1900 are negative): "--" opens a comment.
        r.sql = QStringLiteral("(- %1)").arg(numeric(a));
        // The sign is turned in the kept digits too: "5" becomes "-5" and "-5" becomes "5".
        // Without this convertTo could no longer judge a negative amount by its digits.
        if (!a.numberText.isEmpty()) {
            r.numberText = a.numberText.startsWith(u'-') ? a.numberText.mid(1)
                                                         : QLatin1Char('-') + a.numberText;
        }
        return r;
    }
    // Any other sign, such as a plus, leaves the operand untouched, with its column and literal
    // marks.
    return a;
}

// Both operands are translated first, left before right, and the operator then picks the rule. The
// words are compared in upper case, so the node has to carry them that way. What no test takes
// goes to emitArithmetic, which raises the error for an unknown operator.
Ex Translator::emitBinary(const Node& n, const Scope& scope) {
    const QString& op = n.op;
    Ex a = emitExpr(*n.args[0], scope);
    Ex b = emitExpr(*n.args[1], scope);
    if (op == QLatin1String("AND") || op == QLatin1String("OR") || op == QLatin1String("XOR") ||
        op == QLatin1String("EQV") || op == QLatin1String("IMP")) {
        return emitLogical(op, a, b);
    }
    if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
        op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
        return emitCompare(op, a, b);
    }
    if (op == QLatin1String("&")) {
        return emitConcat(a, b);
    }
    return emitArithmetic(op, a, b, n.pos);
}

Ex Translator::emitLogical(const QString& op, const Ex& a, const Ex& b) {
    const bool aggregate = a.aggregate || b.aggregate;
    // These two exist in SQLite under the same names, so the operator is written straight into the
    // SQL.
    if (op == QLatin1String("AND") || op == QLatin1String("OR")) {
        return condition(QStringLiteral("(%1 %2 %3)").arg(cond(a), op, cond(b)), aggregate);
    }
    // Brings both sides to 1 or 0 before they are compared with each other. A true value may be -1
    // from stored data or 1 from an SQLite comparison, and -1 <> 1 would make XOR true for two
    // true operands.
    const QString x = QStringLiteral("(%1 <> 0)").arg(cond(a));
    const QString y = QStringLiteral("(%1 <> 0)").arg(cond(b));
    if (op == QLatin1String("XOR")) {
        return condition(QStringLiteral("(%1 <> %2)").arg(x, y), aggregate);
    }
    if (op == QLatin1String("EQV")) {
        return condition(QStringLiteral("(%1 = %2)").arg(x, y), aggregate);
    }
    // What is left is IMP, false only when the left side is true and the right side false: (NOT 1)
    // OR 0 gives 0.
    return condition(QStringLiteral("((NOT %1) OR %2)").arg(x, y), aggregate);
}

// "&" joins the texts of its operands, a Null counting as empty text.
Ex Translator::emitConcat(const Ex& a, const Ex& b) {
    // Turns one operand into text that is not NULL. This is needed because SQLite's "||" gives
    // NULL as soon as one side is NULL, which would lose the other text.
    auto part = [this](const Ex& e) {
        if (e.nullLiteral) {
            return QStringLiteral("''");
        }
        // A quoted literal cannot be NULL and needs no coalesce. In a criterion the text is bound,
        // and it takes the next branch like any other text.
        if (e.textLiteral && !criterionMode_) {
            return e.sql;
        }
        if (e.type == DataType::Text) {
            return QStringLiteral("coalesce(%1, '')").arg(e.sql);
        }
        // A date is a number in the SQL, so it needs its own function. jet_totext is not told that
        // the number is a date.
        if (e.type == DataType::Date) {
            return QStringLiteral("coalesce(jet_datetext(%1), '')").arg(e.sql);
        }
        return QStringLiteral("coalesce(jet_totext(%1), '')").arg(value(e));
    };
    Ex r;
    r.type = DataType::Text;
    r.aggregate = a.aggregate || b.aggregate;
    r.sql = QStringLiteral("(%1 || %2)").arg(part(a), part(b));
    return r;
}

Ex Translator::emitBetween(const Node& n, const Scope& scope) {
    Ex a = emitExpr(*n.args[0], scope);
    Ex lo = emitExpr(*n.args[1], scope);
    Ex hi = emitExpr(*n.args[2], scope);
    Ex a2 = a;
    coerceForCompare(a, lo);
    coerceForCompare(a2, hi);
    // It is enough that one bound needs the collation. SQLite takes the collation for both
    // comparisons of BETWEEN from the tested value, so it is written once, behind that value.
    const QString collate = (needsCollate(a, lo) || needsCollate(a, hi)) ? kCollate : QString();
    return condition(QStringLiteral("(%1%2 %3BETWEEN %4 AND %5)")
                         .arg(value(a), collate, n.negate ? QStringLiteral("NOT ") : QString(),
                              value(lo), value(hi)),
                     a.aggregate || lo.aggregate || hi.aggregate);
}

Ex Translator::emitInList(const Node& n, const Scope& scope) {
    Ex a = emitExpr(*n.args[0], scope);
    QStringList items;
    bool collate = false;
    bool aggregate = a.aggregate;
    // The tested value is the first child and the list starts at index 1. Each item is coerced
    // against a fresh copy, so beside a date column a text item that reads as a date becomes a
    // date, whatever the other items are.
    for (size_t i = 1; i < n.args.size(); ++i) {
        Ex left = a;
        Ex item = emitExpr(*n.args[i], scope);
        coerceForCompare(left, item);
        // One item that needs the collation is enough. IN compares with the collation of its left
        // side, so it can be written only once.
        collate = collate || needsCollate(left, item);
        aggregate = aggregate || item.aggregate;
        items << value(item);
    }
    return condition(QStringLiteral("(%1%2 %3IN (%4))")
                         .arg(value(a), collate ? kCollate : QString(),
                              n.negate ? QStringLiteral("NOT ") : QString(),
                              items.join(QLatin1String(", "))),
                     aggregate);
}

// x IN (SELECT ...), EXISTS (SELECT ...) and a subquery giving one value.
// A FindFirst criterion has no tables to select from.
Ex Translator::emitSubquery(const Node& n, const Scope& scope) {
    if (criterionMode_) {
        throwSyntax(err::SyntaxError,
                    n.kind == Node::Exists ? QStringLiteral("EXISTS") : QStringLiteral("SELECT"),
                    n.pos);
    }
    if (n.kind == Node::Exists) {
        // The current scope is passed as the outer one, which lets names in the subquery reach the
        // columns of this statement through Scope::outer.
        const SelectOut sub = emitSelect(*n.sub, &scope, nullptr, true);
        return condition(QStringLiteral("(EXISTS (%1))").arg(sub.sql));
    }
    if (n.kind == Node::SubQuery) {
        const SelectOut sub = emitSelect(*n.sub, &scope, nullptr, true);
        // The value takes the type of the first selected column, or unknown if the select lists
        // none.
        return typed(QStringLiteral("(%1)").arg(sub.sql),
                     sub.columns.empty() ? DataType::Null : sub.columns[0].type);
    }
    Ex a = emitExpr(*n.args[0], scope);
    const SelectOut sub = emitSelect(*n.sub, &scope, nullptr, true);
    // Text on either side calls for the collation, since the tested value may be of unknown type
    // while the selected column is text. A column on the left is left to its own collation.
    const bool textual =
        a.type == DataType::Text || (!sub.columns.empty() && sub.columns[0].type == DataType::Text);
    // Only the tested value decides the aggregate mark. An aggregate inside the subquery belongs
    // to that select and must not make this expression count as one.
    return condition(QStringLiteral("(%1%2 %3IN (%4))")
                         .arg(value(a), textual && !a.column ? kCollate : QString(),
                              n.negate ? QStringLiteral("NOT ") : QString(), sub.sql),
                     a.aggregate);
}

// Looks a name up in a fixed order: a declared parameter, then the columns and result names of
// each scope from the inside out, then the built-in names, and last an undeclared parameter.
// Changing the order changes what existing statements mean.
Ex Translator::emitName(const Node& n, const Scope& scope) {
    if (criterionMode_) {
        return criterionName(n);
    }
    const QString full = n.parts.join(QLatin1Char('.'));
    // A declared parameter wins over a column of the same name. This holds for names of one part,
    // and a dotted one is compared with the parameters only after the scopes.
    if (n.parts.size() == 1) {
        if (const Parameter* p = declared(full)) {
            return parameterValue(slot(p->name), p->type);
        }
    }
    bool unknownSources = false;
    for (const Scope* s = &scope; s; s = s->outer) {
        if (n.parts.size() == 1) {
            if (auto e = plainColumn(*s, n, unknownSources)) {
                return *e;
            }
            // Asked only after the known sources had no such column, and only for the innermost
            // scope. The name is then written as it stands with an unknown type.
            if (unknownSources && s == &scope) {
                // A table of another file whose columns we do not know.
                return typed(quoteId(full), DataType::Null);
            }
            // Result names come after the columns of the same scope, so a column wins over an
            // alias spelled like it.
            if (auto e = selectAlias(*s, full)) {
                return *e;
            }
        } else if (n.parts.size() == 2) {
            bool matched = false;
            if (auto e = qualifiedColumn(*s, n, matched)) {
                return *e;
            }
            // The qualifier belongs to this scope and hides an equal one further out, so the outer
            // scopes must not be searched for the column.
            if (matched) {
                break; // an unknown column is asked for as a parameter
            }
        }
    }
    return builtinOrParameter(n);
}

// A criterion names the columns of the open recordset, or Now.
Ex Translator::criterionName(const Node& n) {
    const QString full = n.parts.join(QLatin1Char('.'));
    // Matches the whole name or just its last part: "T.Name" finds a column called "T.Name" or one
    // called "Name". The first hit in column order is taken.
    for (const ResultColumn& c : *critColumns_) {
        if (c.name.compare(full, Qt::CaseInsensitive) == 0 ||
            c.name.compare(n.parts.last(), Qt::CaseInsensitive) == 0) {
            Ex e;
            e.sql = quoteId(c.name);
            // A Single column is read through jet_sngcol but still marked as a column, since the
            // rest of the translation should treat it as one.
            if (c.type == DataType::Single) {
                e.sql = QStringLiteral("jet_sngcol(%1)").arg(e.sql);
            }
            e.type = c.type;
            e.column = true;
            e.columnName = c.name;
            return e;
        }
    }
    // Now is the one built-in name taken here, and it calls jet_now() itself where
    // builtinOrParameter uses the clock value of the statement. Any other name is an error,
    // because a criterion does not ask for parameters.
    if (n.parts.size() == 1 && n.parts[0].compare(QLatin1String("Now"), Qt::CaseInsensitive) == 0) {
        return typed(QStringLiteral("jet_now()"), DataType::Date);
    }
    throwError(err::UnknownName,
               QStringLiteral("The database engine does not recognize '%1' as a valid field "
                              "name or expression.")
                   .arg(full));
}

// An unqualified column of one source of the scope; ambiguous across two.
std::optional<Ex> Translator::plainColumn(const Scope& s, const Node& n,
                                          bool& unknownSources) const {
    const QString full = n.parts.join(QLatin1Char('.'));
    const Source* found = nullptr;
    const Column* col = nullptr;
    for (const Source& src : s.sources) {
        // Nothing can be said about the columns of such a source. It is only reported, and
        // emitName decides after the known sources have been searched.
        if (!src.known) {
            unknownSources = true;
            continue;
        }
        if (const Column* c = src.column(full)) {
            // The loop goes on after a hit on purpose: a second source with the same column makes
            // the name ambiguous, and stopping early would silently pick the first.
            if (found && found != &src) {
                throwAmbiguousField(full);
            }
            found = &src;
            col = c;
        }
    }
    if (found) {
        return columnRef(found->alias, col->name, col->type, found->external);
    }
    // A name found only among these sources raises the join error. Returning nothing would let
    // emitName go on and ask for it as a parameter.
    for (const Source& src : s.outsideJoin) {
        if (src.column(full)) {
            throwSyntax(errJoinExpression, full, n.pos,
                        QStringLiteral("JOIN expression not supported"));
        }
    }
    return std::nullopt;
}

// qualifier.column; `matched` says that the qualifier named a source of
// the scope, even when the column was not found in it.
std::optional<Ex> Translator::qualifiedColumn(const Scope& s, const Node& n, bool& matched) const {
    const QString& q = n.parts[0];
    const QString& name = n.parts[1];
    const Source* match = nullptr;
    // Aliases of all sources are tried before any table name. In "FROM A AS B, B AS C" the
    // qualifier B therefore means the first source, although the second is the table B.
    for (const Source& src : s.sources) {
        if (src.alias.compare(q, Qt::CaseInsensitive) == 0) {
            match = &src;
            break;
        }
    }
    if (!match) {
        // A table name also works as qualifier for a source that has an alias. If the table is
        // listed twice, the first source is meant.
        for (const Source& src : s.sources) {
            if (src.tableName.compare(q, Qt::CaseInsensitive) == 0) {
                match = &src;
                break;
            }
        }
    }
    if (!match) {
        for (const Source& src : s.outsideJoin) {
            if (src.named(q)) {
                throwSyntax(errJoinExpression, n.parts.join(QLatin1Char('.')), n.pos,
                            QStringLiteral("JOIN expression not supported"));
            }
        }
        return std::nullopt;
    }
    // Set before the column is looked for, so that a miss below still tells emitName to stop at
    // this scope.
    matched = true;
    // The columns of this source are not known, so the name is written out with its qualifier and
    // typed as unknown instead of being refused.
    if (!match->known) {
        return typed(quoteId(match->alias) + QLatin1Char('.') + quoteId(name), DataType::Null);
    }
    // Also a column whose own name holds the dot ("I.Invoice_id").
    const Column* c = match->column(name);
    if (!c) {
        c = match->column(n.parts.join(QLatin1Char('.')));
    }
    if (c) {
        return columnRef(match->alias, c->name, c->type, match->external);
    }
    return std::nullopt;
}

// A name given to a result column, used in GROUP BY, HAVING or ORDER BY.
std::optional<Ex> Translator::selectAlias(const Scope& s, const QString& name) {
    // Only some scopes carry result names. Elsewhere the pointer is null and the search goes on
    // without them.
    if (!s.aliases) {
        return std::nullopt;
    }
    for (const auto& [alias, ex] : *s.aliases) {
        if (alias.compare(name, Qt::CaseInsensitive) == 0) {
            // Type and aggregate mark are taken over from the selected expression, while the SQL
            // is replaced by the alias, so the expression is not written a second time.
            Ex e = ex;
            e.sql = quoteId(alias);
            // The alias refers to a finished value and no longer to a truth test. Since the mark
            // goes, the type has to be set to Boolean or that knowledge would be lost.
            e.cond = false;
            if (ex.cond) {
                e.type = DataType::Boolean;
            }
            // Without the column mark a comparison of a text alias writes its collation out.
            e.column = false;
            return e;
        }
    }
    return std::nullopt;
}

Ex Translator::builtinOrParameter(const Node& n) {
    const QString full = n.parts.join(QLatin1Char('.'));
    // Reached only when no column matched, so a column named Date or Time wins over the built-in
    // name. A qualified name is not tried as one.
    if (n.parts.size() == 1) {
        if (full.compare(QLatin1String("Now"), Qt::CaseInsensitive) == 0) {
            return nowEx();
        }
        if (full.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
            return typed(QStringLiteral("jet_dateonly(%1)").arg(slot(kNowSlot)), DataType::Date);
        }
        if (full.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0) {
            return typed(QStringLiteral("jet_timeonly(%1)").arg(slot(kNowSlot)), DataType::Date);
        }
    }
    // The second look at the declared parameters also serves dotted names, which emitName did not
    // compare at its start.
    if (const Parameter* p = declared(full)) {
        return parameterValue(slot(p->name), p->type);
    }
    // Neither a column nor a declared parameter: the statement asks for it
    // as a parameter (the executor reports it when unset).
    return parameterValue(slot(full), DataType::Null);
}

// Gives the SQL that turns a value into the type of the column receiving it. A value already of a
// fitting type passes without a call, and the rest go through the jet_ function for the target.
// With officeMoney set, worked-out amounts are also brought to the money unit.
QString Translator::convertTo(DataType target, const Ex& e, bool officeMoney) {
    const QString v = value(e);
    // A Boolean column takes 0 for a literal Null and other targets take NULL. This comes before
    // the switch because the type of a literal Null says nothing about the value.
    if (e.nullLiteral) {
        return target == DataType::Boolean ? QStringLiteral("0") : QStringLiteral("NULL");
    }
    // A truth test counts as Boolean whatever its type field holds.
    const DataType t = e.cond ? DataType::Boolean : e.type;
    switch (target) {
    case DataType::Text:
        if (t == DataType::Text) {
            return v;
        }
        if (t == DataType::Date) {
            return QStringLiteral("jet_datetext(%1)").arg(v);
        }
        return QStringLiteral("jet_totext(%1)").arg(v);
    case DataType::Date:
        if (t == DataType::Date) {
            return v;
        }
        // A written text that reads as a date is converted once, here. One that does not, and any
        // text bound in a criterion, is left to jet_todate when the statement runs.
        if (e.textLiteral && !criterionMode_) {
            if (const auto day = support::parseDateText(e.literal)) {
                return realLiteral(*day);
            }
        }
        return QStringLiteral("jet_todate(%1)").arg(v);
    case DataType::Currency:
        // A number written out is judged by its digits, which its REAL may
        // round into an amount the column holds ("922337203685476.9999").
        if (!e.numberText.isEmpty()) {
            bool ok = false;
            const Currency money = Currency::fromString(e.numberText, &ok);
            // An amount outside the range is refused during translation, before any row is
            // touched. Digits that cannot be read as money raise nothing here and go on to the
            // conversions below.
            if (ok && !money.storable()) {
                throwError(err::NumericOverflow, QStringLiteral("Numeric field overflow."));
            }
        }
        // Whole numbers are returned before the money unit is considered, so a Long is stored as
        // it is even with officeMoney set.
        if (t == DataType::Byte || t == DataType::Integer || t == DataType::Long) {
            return v;
        }
        // An amount the statement works out (a rate for a lesson's minutes,
        // a price times a discount, a price, a cost or a text of this file)
        // is stored in the office's money unit. One given as it stands (a
        // parameter, a number or text written out) or copied as stored from
        // another file's money is kept: the screens give typed amounts in
        // the unit only, and an amount stored before is kept as it is, so
        // that an old invoice of 45.2501 is still shown, kept and settled
        // whole, and a school merged in keeps its amounts.
        if (officeMoney && !(e.parameter || !e.numberText.isEmpty() || e.textLiteral ||
                             (e.column && e.ofAnotherFile && t == DataType::Currency))) {
            return QStringLiteral("jet_money(%1)").arg(v);
        }
        if (t == DataType::Currency) {
            return v;
        }
        return QStringLiteral("jet_tocur(%1)").arg(v);
    case DataType::Boolean:
        // A value that is already Boolean only has its NULL replaced: it becomes 0, the same
        // answer a literal Null gets above.
        return t == DataType::Boolean ? QStringLiteral("coalesce(%1, 0)").arg(v)
                                      : QStringLiteral("jet_tobit(%1)").arg(v);
    case DataType::Byte:
    case DataType::Integer:
    case DataType::Long:
        if (isInteger(t)) {
            return v;
        }
        return QStringLiteral("jet_toint(%1)").arg(v);
    case DataType::Single:
        if (t == DataType::Single || isInteger(t)) {
            return v;
        }
        return QStringLiteral("jet_tosng(%1)").arg(v);
    case DataType::Double:
        // Numbers of these types can stand in a Double column as they are, so only the others need
        // the call.
        if (isFloat(t) || isInteger(t) || t == DataType::Currency) {
            return v;
        }
        return QStringLiteral("jet_todbl(%1)").arg(v);
    // An unknown target type asks for no conversion.
    case DataType::Null:
        return v;
    }
    return v;
}

} // namespace db::dialect::translator
