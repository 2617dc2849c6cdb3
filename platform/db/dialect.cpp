// Translation of the engine's dialect into SQLite: names are resolved
// against the catalogue, every expression is typed, and the text is emitted
// with numbered placeholders only.
#include "platform/db/dialect.h"

#include "platform/db/dialect_ast.h"
#include "platform/db/dialect_errors.h"
#include "platform/db/dialect_support.h"

#include <map>

namespace db::dialect {

using namespace ast;

void throwError(int number, const QString& description) {
    throw EngineError(number, description);
}

void throwSyntax(int number, const QString& token, int position, const QString& what) {
    QString base;
    switch (number) {
    case err::SyntaxError:
        base = QStringLiteral("Syntax error (missing operator) in query expression");
        break;
    case err::InvalidSql:
        base = QStringLiteral(
            "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
            "'UPDATE'");
        break;
    case errFromClause:
        base = QStringLiteral("Syntax error in FROM clause");
        break;
    case errInsertInto:
        base = QStringLiteral("Syntax error in INSERT INTO statement");
        break;
    case errUpdate:
        base = QStringLiteral("Syntax error in UPDATE statement");
        break;
    case errOrderBy:
        base = QStringLiteral("Syntax error in ORDER BY clause");
        break;
    case errSelectSyntax:
        base = QStringLiteral("The SELECT statement includes a reserved word or an argument name "
                              "that is misspelled or missing, or the punctuation is incorrect");
        break;
    case errCharactersAfterEnd:
        base = QStringLiteral("Characters found after end of SQL statement");
        break;
    case errConstraint:
        base = QStringLiteral("Syntax error in CONSTRAINT clause");
        break;
    case errCreateTable:
        base = QStringLiteral("Syntax error in CREATE TABLE statement");
        break;
    case errCreateIndex:
        base = QStringLiteral("Syntax error in CREATE INDEX statement");
        break;
    case errFieldDefinition:
        base = QStringLiteral("Syntax error in field definition");
        break;
    case errAlterTable:
        base = QStringLiteral("Syntax error in ALTER TABLE statement");
        break;
    case errDrop:
        base = QStringLiteral("Syntax error in DROP TABLE or DROP INDEX");
        break;
    default:
        base = QStringLiteral("Syntax error");
    }
    if (!what.isEmpty()) {
        base = what;
    }
    throw EngineError(number, QStringLiteral("%1 at '%2' (position %3).")
                                  .arg(base, token, QString::number(position + 1)));
}

namespace {

QString quoteId(QString s) {
    return QLatin1Char('"') + s.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString quoteText(const QString& s) {
    QString body = s;
    body.replace(QLatin1Char('\''), QLatin1String("''"));
    if (!body.contains(QChar(0))) {
        return QLatin1Char('\'') + body + QLatin1Char('\'');
    }
    QStringList pieces = body.split(QChar(0));
    for (QString& p : pieces) {
        p = QLatin1Char('\'') + p + QLatin1Char('\'');
    }
    return QLatin1Char('(') + pieces.join(QLatin1String(" || char(0) || ")) + QLatin1Char(')');
}

QString realLiteral(double v) {
    QString s = QString::number(v, 'g', 17);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) {
        s += QLatin1String(".0");
    }
    return s;
}

const QString kCollate = QStringLiteral(" COLLATE \"JETTEXT\"");

// The text an error names for an expression.
QString nodeToken(const Node& n) {
    switch (n.kind) {
    case Node::Name:
        return n.parts.join(QLatin1Char('.'));
    case Node::Literal:
        return n.text;
    case Node::SubQuery:
    case Node::InSelect:
    case Node::Exists:
        return QStringLiteral("SELECT");
    default:
        return n.op;
    }
}

const QString kNowSlot = QStringLiteral("\x01now");

bool isInteger(DataType t) {
    return t == DataType::Byte || t == DataType::Integer || t == DataType::Long ||
           t == DataType::Boolean;
}
bool isFloat(DataType t) {
    return t == DataType::Single || t == DataType::Double;
}
bool isNumeric(DataType t) {
    return isInteger(t) || isFloat(t) || t == DataType::Currency;
}

// A typed SQL expression.
struct Ex {
    QString sql;
    DataType type = DataType::Null;
    bool cond = false;   // sql is an SQLite truth value (1/0/NULL)
    bool column = false; // a direct column reference
    bool aggregate = false;
    bool nullLiteral = false;
    bool textLiteral = false;
    QString literal;     // the text of a text literal
    int boundIndex = -1; // criteria: where the literal's value was bound
    QString columnName;  // for a direct column
};

Ex typed(const QString& sql, DataType type) {
    Ex e;
    e.sql = sql;
    e.type = type;
    return e;
}

struct Column {
    QString name;
    DataType type = DataType::Null;
};

struct Source {
    QString alias;     // the name a qualifier matches
    QString tableName; // the table or query written, also accepted as qualifier
    QString realTable; // the catalogue's spelling ("" for derived tables)
    QString tableSql;  // "main-or-external"."table" for base tables
    bool baseTable = false;
    bool known = true; // columns known
    std::vector<Column> columns;
};

struct Scope {
    std::vector<Source> sources;
    const Scope* outer = nullptr;
    const std::vector<std::pair<QString, Ex>>* aliases = nullptr;
    // The ON condition of a join sees the tables of that join only; the
    // rest of its FROM list is kept here to name the mistake.
    std::vector<Source> outsideJoin;
};

struct SelectOut {
    QString sql;
    std::vector<ResultColumn> columns;
    bool columnsKnown = true;
};

class Translator {
public:
    explicit Translator(const Catalog* catalog) : cat_(catalog) {}

    Translation translateStatement(const QString& sql);
    QString criterion(const QString& text, const std::vector<ResultColumn>& columns,
                      std::vector<Value>& values, int first);

private:
    const Catalog* cat_;
    std::vector<Parameter> declared_;
    QStringList slots_;
    std::vector<ExternalDatabase> externals_;
    QStringList queryStack_;
    int derivedCount_ = 0;
    // FindFirst criteria
    bool criterionMode_ = false;
    const std::vector<ResultColumn>* critColumns_ = nullptr;
    std::vector<Value>* critValues_ = nullptr;
    int critNext_ = 1;
    int depth_ = 0;

    // Where each join's own tables stand in its scope's sources.
    std::map<const TableRef*, std::pair<size_t, size_t>> joinSources_;

    // One level of expression or subquery nesting; see maxNesting.
    struct Deeper {
        int& depth;
        Deeper(int& d, const QString& token, int pos) : depth(d) {
            if (++depth > maxNesting) {
                --depth;
                throwSyntax(errQueryTooComplex, token, pos, QStringLiteral("Query is too complex"));
            }
        }
        ~Deeper() { --depth; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;
    };

    QString slot(const QString& name);
    QString bindValue(const Value& v);
    QString externalAlias(const QString& path);
    const Parameter* declared(const QString& name) const;
    void mergeParameters(const std::vector<Parameter>& params);

    Ex emitExpr(const Node& n, const Scope& scope);
    Ex emitName(const Node& n, const Scope& scope);
    Ex emitCall(const Node& n, const Scope& scope);
    Ex emitCompare(const QString& op, Ex a, Ex b);
    Ex emitArithmetic(const QString& op, const Ex& a, const Ex& b, int pos);
    Ex nowEx() { return typed(slot(kNowSlot), DataType::Date); }
    void coerceForCompare(Ex& a, Ex& b);
    bool needsCollate(const Ex& a, const Ex& b) const;

    static QString value(const Ex& e) {
        return e.cond ? QStringLiteral("(-(%1))").arg(e.sql) : e.sql;
    }
    static QString cond(const Ex& e) { return e.sql; }
    QString convertTo(DataType target, const Ex& e);
    QString numeric(const Ex& e) {
        if (e.type == DataType::Text) {
            return QStringLiteral("jet_num(%1)").arg(value(e));
        }
        return value(e);
    }

    SelectOut emitSelect(const Select& s, const Scope* outer,
                         const std::vector<DataType>* targetTypes = nullptr);
    void collectSources(const TableRef& t, Scope& scope, std::map<const TableRef*, QString>& sql);
    QString fromSql(const TableRef& t, const Scope& scope,
                    const std::map<const TableRef*, QString>& sql);
    QString fromClause(const std::vector<TableRefP>& refs, Scope& scope);
    Source& findSource(Scope& scope, const QString& qualifier, int pos);

    Translation insert(const Statement& st);
    Translation update(const Statement& st);
    Translation remove(const Statement& st);
};

QString Translator::slot(const QString& name) {
    for (int i = 0; i < slots_.size(); ++i) {
        if (slots_.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            return QStringLiteral("?%1").arg(i + 1);
        }
    }
    slots_ << name;
    return QStringLiteral("?%1").arg(slots_.size());
}

QString Translator::bindValue(const Value& v) {
    critValues_->push_back(v);
    return QStringLiteral("?%1").arg(critNext_++);
}

QString Translator::externalAlias(const QString& path) {
    for (const ExternalDatabase& e : externals_) {
        if (e.path == path) {
            return e.alias;
        }
    }
    ExternalDatabase e;
    e.alias = QStringLiteral("jetext%1").arg(externals_.size() + 1);
    e.path = path;
    externals_.push_back(e);
    return e.alias;
}

const Parameter* Translator::declared(const QString& name) const {
    for (const Parameter& p : declared_) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &p;
        }
    }
    return nullptr;
}

void Translator::mergeParameters(const std::vector<Parameter>& params) {
    for (const Parameter& p : params) {
        if (!declared(p.name)) {
            declared_.push_back(p);
        }
    }
}

bool Translator::needsCollate(const Ex& a, const Ex& b) const {
    const bool text = a.type == DataType::Text || b.type == DataType::Text;
    if (!text) {
        return false;
    }
    if (criterionMode_) {
        return true;
    }
    // A text column brings its own collation.
    const bool textColumn =
        (a.column && a.type == DataType::Text) || (b.column && b.type == DataType::Text);
    return !textColumn;
}

void Translator::coerceForCompare(Ex& a, Ex& b) {
    // Text met where a date is wanted is read month first.
    auto fix = [this](Ex& date, Ex& other) {
        if (date.type != DataType::Date) {
            return;
        }
        if (other.textLiteral) {
            if (const auto day = support::parseDateText(other.literal)) {
                if (criterionMode_ && other.boundIndex >= 0) {
                    (*critValues_)[size_t(other.boundIndex)] = Value::fromDate(*day);
                } else {
                    other.sql = realLiteral(*day);
                }
                other.type = DataType::Date;
                other.textLiteral = false;
            }
            return;
        }
        if ((other.type == DataType::Text || other.type == DataType::Null) && !other.nullLiteral) {
            other.sql = QStringLiteral("jet_cmpdate(%1)").arg(value(other));
            other.cond = false;
            other.type = DataType::Date;
            other.column = false;
        }
    };
    fix(a, b);
    fix(b, a);
}

Ex Translator::emitCompare(const QString& op, Ex a, Ex b) {
    coerceForCompare(a, b);
    Ex r;
    r.type = DataType::Boolean;
    r.cond = true;
    r.aggregate = a.aggregate || b.aggregate;
    const QString collate = needsCollate(a, b) ? kCollate : QString();
    r.sql = QStringLiteral("(%1%2 %3 %4)").arg(value(a), collate, op, value(b));
    return r;
}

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
        if (ta == DataType::Text && tb == DataType::Text) {
            r.sql = QStringLiteral("(%1 || %2)").arg(value(a), value(b));
            r.type = DataType::Text;
            return r;
        }
        // Decided row by row: texts join, anything else adds.
        r.sql = QStringLiteral("jet_add(%1, %2)").arg(value(a), value(b));
        r.type = DataType::Null;
        return r;
    }
    const QString x = numeric(a), y = numeric(b);
    const bool cur = ta == DataType::Currency || tb == DataType::Currency;
    const auto plainOrInt = [](DataType t) {
        return isInteger(t) || t == DataType::Currency || t == DataType::Null;
    };
    if (op == QLatin1String("+") || op == QLatin1String("-")) {
        if (ta == DataType::Date || tb == DataType::Date) {
            r.type = (op == QLatin1String("-") && ta == DataType::Date && tb == DataType::Date)
                         ? DataType::Double
                         : DataType::Date;
            r.sql = QStringLiteral("(%1 %2 %3)").arg(x, op, y);
        } else if (cur && plainOrInt(ta) && plainOrInt(tb)) {
            r.type = DataType::Currency;
            r.sql = QStringLiteral("jet_cur(%1 %2 %3)").arg(x, op, y);
        } else if (isInteger(ta) && isInteger(tb)) {
            r.type = DataType::Long;
            r.sql = QStringLiteral("(%1 %2 %3)").arg(x, op, y);
        } else {
            r.type = DataType::Double;
            r.sql = QStringLiteral("(%1 %2 %3)").arg(x, op, y);
        }
        return r;
    }
    if (op == QLatin1String("*")) {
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
    for (const auto& f : byFunction) {
        if (op == QLatin1String(f.op)) {
            r.type = f.type;
            r.sql = QStringLiteral("%1(%2, %3)").arg(QLatin1String(f.function), x, y);
            return r;
        }
    }
    throwSyntax(err::SyntaxError, op, pos);
}

Ex Translator::emitExpr(const Node& n, const Scope& scope) {
    const Deeper deeper(depth_, nodeToken(n), n.pos);
    switch (n.kind) {
    case Node::Literal: {
        Ex e;
        switch (n.lit) {
        case Node::LNull:
            e.sql = QStringLiteral("NULL");
            e.nullLiteral = true;
            return e;
        case Node::LInt:
            e.type = (n.integer >= INT32_MIN && n.integer <= INT32_MAX) ? DataType::Long
                                                                        : DataType::Double;
            e.sql = criterionMode_ ? bindValue(e.type == DataType::Long ? Value(int(n.integer))
                                                                        : Value(double(n.integer)))
                                   : QString::number(n.integer);
            return e;
        case Node::LReal:
            e.type = DataType::Double;
            e.sql = criterionMode_ ? bindValue(Value(n.number)) : realLiteral(n.number);
            return e;
        case Node::LText:
            e.type = DataType::Text;
            e.textLiteral = true;
            e.literal = n.text;
            if (criterionMode_) {
                e.boundIndex = int(critValues_->size());
            }
            e.sql = criterionMode_ ? bindValue(Value(n.text)) : quoteText(n.text);
            return e;
        case Node::LDate:
            e.type = DataType::Date;
            e.sql = criterionMode_ ? bindValue(Value::fromDate(n.number)) : realLiteral(n.number);
            return e;
        case Node::LBool:
            e.type = DataType::Boolean;
            e.sql = criterionMode_ ? bindValue(Value(n.integer != 0)) : QString::number(n.integer);
            return e;
        }
        return e;
    }
    case Node::Name:
        return emitName(n, scope);
    case Node::Unary: {
        Ex a = emitExpr(*n.args[0], scope);
        Ex r;
        r.aggregate = a.aggregate;
        if (n.op == QLatin1String("NOT")) {
            r.type = DataType::Boolean;
            r.cond = true;
            r.sql = QStringLiteral("(NOT %1)").arg(cond(a));
        } else if (n.op == QLatin1String("-")) {
            r.type = a.type == DataType::Text      ? DataType::Double
                     : a.type == DataType::Boolean ? DataType::Integer
                                                   : a.type;
            // The space keeps "-" from meeting a negative operand (True is
            // -1, dates before 1900 are negative): "--" opens a comment.
            r.sql = QStringLiteral("(- %1)").arg(numeric(a));
        } else {
            r = a;
        }
        return r;
    }
    case Node::Binary: {
        const QString& op = n.op;
        Ex a = emitExpr(*n.args[0], scope);
        Ex b = emitExpr(*n.args[1], scope);
        if (op == QLatin1String("AND") || op == QLatin1String("OR")) {
            Ex r;
            r.type = DataType::Boolean;
            r.cond = true;
            r.aggregate = a.aggregate || b.aggregate;
            r.sql = QStringLiteral("(%1 %2 %3)").arg(cond(a), op, cond(b));
            return r;
        }
        if (op == QLatin1String("XOR") || op == QLatin1String("EQV") ||
            op == QLatin1String("IMP")) {
            Ex r;
            r.type = DataType::Boolean;
            r.cond = true;
            r.aggregate = a.aggregate || b.aggregate;
            const QString x = QStringLiteral("(%1 <> 0)").arg(cond(a));
            const QString y = QStringLiteral("(%1 <> 0)").arg(cond(b));
            if (op == QLatin1String("XOR")) {
                r.sql = QStringLiteral("(%1 <> %2)").arg(x, y);
            } else if (op == QLatin1String("EQV")) {
                r.sql = QStringLiteral("(%1 = %2)").arg(x, y);
            } else {
                r.sql = QStringLiteral("((NOT %1) OR %2)").arg(x, y);
            }
            return r;
        }
        if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
            op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
            return emitCompare(op, a, b);
        }
        if (op == QLatin1String("&")) {
            auto part = [this](const Ex& e) {
                if (e.nullLiteral) {
                    return QStringLiteral("''");
                }
                if (e.textLiteral && !criterionMode_) {
                    return e.sql;
                }
                if (e.type == DataType::Text) {
                    return QStringLiteral("coalesce(%1, '')").arg(e.sql);
                }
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
        return emitArithmetic(op, a, b, n.pos);
    }
    case Node::Like: {
        Ex a = emitExpr(*n.args[0], scope);
        Ex p = emitExpr(*n.args[1], scope);
        Ex r;
        r.type = DataType::Boolean;
        r.cond = true;
        r.aggregate = a.aggregate || p.aggregate;
        const QString call = QStringLiteral("jet_like(%1, %2)").arg(value(a), value(p));
        r.sql = n.negate ? QStringLiteral("(NOT %1)").arg(call) : call;
        return r;
    }
    case Node::IsNull: {
        Ex a = emitExpr(*n.args[0], scope);
        Ex r;
        r.type = DataType::Boolean;
        r.cond = true;
        r.aggregate = a.aggregate;
        r.sql = QStringLiteral("(%1 IS %2NULL)")
                    .arg(value(a), n.negate ? QStringLiteral("NOT ") : QString());
        return r;
    }
    case Node::Between: {
        Ex a = emitExpr(*n.args[0], scope);
        Ex lo = emitExpr(*n.args[1], scope);
        Ex hi = emitExpr(*n.args[2], scope);
        Ex a2 = a;
        coerceForCompare(a, lo);
        coerceForCompare(a2, hi);
        const QString collate = (needsCollate(a, lo) || needsCollate(a, hi)) ? kCollate : QString();
        Ex r;
        r.type = DataType::Boolean;
        r.cond = true;
        r.aggregate = a.aggregate || lo.aggregate || hi.aggregate;
        r.sql = QStringLiteral("(%1%2 %3BETWEEN %4 AND %5)")
                    .arg(value(a), collate, n.negate ? QStringLiteral("NOT ") : QString(),
                         value(lo), value(hi));
        return r;
    }
    case Node::InList: {
        Ex a = emitExpr(*n.args[0], scope);
        QStringList items;
        bool collate = false;
        bool aggregate = a.aggregate;
        for (size_t i = 1; i < n.args.size(); ++i) {
            Ex left = a;
            Ex item = emitExpr(*n.args[i], scope);
            coerceForCompare(left, item);
            collate = collate || needsCollate(left, item);
            aggregate = aggregate || item.aggregate;
            items << value(item);
        }
        Ex r;
        r.type = DataType::Boolean;
        r.cond = true;
        r.aggregate = aggregate;
        r.sql = QStringLiteral("(%1%2 %3IN (%4))")
                    .arg(value(a), collate ? kCollate : QString(),
                         n.negate ? QStringLiteral("NOT ") : QString(),
                         items.join(QLatin1String(", ")));
        return r;
    }
    case Node::InSelect: {
        if (criterionMode_) {
            throwSyntax(err::SyntaxError, QStringLiteral("SELECT"), n.pos);
        }
        Ex a = emitExpr(*n.args[0], scope);
        const SelectOut sub = emitSelect(*n.sub, &scope);
        const bool textual = a.type == DataType::Text ||
                             (!sub.columns.empty() && sub.columns[0].type == DataType::Text);
        Ex r;
        r.type = DataType::Boolean;
        r.cond = true;
        r.aggregate = a.aggregate;
        r.sql = QStringLiteral("(%1%2 %3IN (%4))")
                    .arg(value(a), textual && !a.column ? kCollate : QString(),
                         n.negate ? QStringLiteral("NOT ") : QString(), sub.sql);
        return r;
    }
    case Node::Exists: {
        if (criterionMode_) {
            throwSyntax(err::SyntaxError, QStringLiteral("EXISTS"), n.pos);
        }
        const SelectOut sub = emitSelect(*n.sub, &scope);
        Ex r;
        r.type = DataType::Boolean;
        r.cond = true;
        r.sql = QStringLiteral("(EXISTS (%1))").arg(sub.sql);
        return r;
    }
    case Node::SubQuery: {
        if (criterionMode_) {
            throwSyntax(err::SyntaxError, QStringLiteral("SELECT"), n.pos);
        }
        const SelectOut sub = emitSelect(*n.sub, &scope);
        Ex r;
        r.type = sub.columns.empty() ? DataType::Null : sub.columns[0].type;
        r.sql = QStringLiteral("(%1)").arg(sub.sql);
        return r;
    }
    case Node::Call:
        return emitCall(n, scope);
    }
    throwSyntax(err::SyntaxError, QString(), n.pos);
}

Ex Translator::emitName(const Node& n, const Scope& scope) {
    const QString full = n.parts.join(QLatin1Char('.'));
    if (criterionMode_) {
        for (const ResultColumn& c : *critColumns_) {
            if (c.name.compare(full, Qt::CaseInsensitive) == 0 ||
                c.name.compare(n.parts.last(), Qt::CaseInsensitive) == 0) {
                Ex e;
                e.sql = quoteId(c.name);
                e.type = c.type;
                e.column = true;
                e.columnName = c.name;
                return e;
            }
        }
        if (n.parts.size() == 1 &&
            n.parts[0].compare(QLatin1String("Now"), Qt::CaseInsensitive) == 0) {
            Ex e;
            e.type = DataType::Date;
            e.sql = QStringLiteral("jet_now()");
            return e;
        }
        throwError(err::UnknownName,
                   QStringLiteral("The database engine does not recognize '%1' as a valid field "
                                  "name or expression.")
                       .arg(full));
    }
    if (n.parts.size() == 1) {
        if (const Parameter* p = declared(full)) {
            Ex e;
            e.sql = slot(p->name);
            e.type = p->type;
            return e;
        }
    }
    bool unknownSources = false;
    for (const Scope* s = &scope; s; s = s->outer) {
        if (n.parts.size() == 1) {
            const Source* found = nullptr;
            const Column* col = nullptr;
            for (const Source& src : s->sources) {
                if (!src.known) {
                    unknownSources = true;
                    continue;
                }
                for (const Column& c : src.columns) {
                    if (c.name.compare(full, Qt::CaseInsensitive) == 0) {
                        if (found && found != &src) {
                            throwError(errAmbiguousField,
                                       QStringLiteral("The specified field '%1' could refer to "
                                                      "more than one table listed in the FROM "
                                                      "clause of your SQL statement.")
                                           .arg(full));
                        }
                        found = &src;
                        col = &c;
                        break;
                    }
                }
            }
            if (!found) {
                for (const Source& src : s->outsideJoin) {
                    for (const Column& c : src.columns) {
                        if (c.name.compare(full, Qt::CaseInsensitive) == 0) {
                            throwSyntax(errJoinExpression, full, n.pos,
                                        QStringLiteral("JOIN expression not supported"));
                        }
                    }
                }
            }
            if (found) {
                Ex e;
                e.sql = quoteId(found->alias) + QLatin1Char('.') + quoteId(col->name);
                e.type = col->type;
                e.column = true;
                e.columnName = col->name;
                return e;
            }
            if (unknownSources && s == &scope) {
                // A table of another file whose columns we do not know.
                Ex e;
                e.sql = quoteId(full);
                return e;
            }
        } else if (n.parts.size() == 2) {
            const QString& q = n.parts[0];
            const QString& name = n.parts[1];
            const Source* match = nullptr;
            for (const Source& src : s->sources) {
                if (src.alias.compare(q, Qt::CaseInsensitive) == 0) {
                    match = &src;
                    break;
                }
            }
            if (!match) {
                for (const Source& src : s->sources) {
                    if (src.tableName.compare(q, Qt::CaseInsensitive) == 0) {
                        match = &src;
                        break;
                    }
                }
            }
            if (!match) {
                for (const Source& src : s->outsideJoin) {
                    if (src.alias.compare(q, Qt::CaseInsensitive) == 0 ||
                        src.tableName.compare(q, Qt::CaseInsensitive) == 0) {
                        throwSyntax(errJoinExpression, n.parts.join(QLatin1Char('.')), n.pos,
                                    QStringLiteral("JOIN expression not supported"));
                    }
                }
            }
            if (match) {
                if (!match->known) {
                    Ex e;
                    e.sql = quoteId(match->alias) + QLatin1Char('.') + quoteId(name);
                    return e;
                }
                for (const Column& c : match->columns) {
                    if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                        Ex e;
                        e.sql = quoteId(match->alias) + QLatin1Char('.') + quoteId(c.name);
                        e.type = c.type;
                        e.column = true;
                        e.columnName = c.name;
                        return e;
                    }
                }
                // Also a column whose own name holds the dot ("I.Invoice_id").
                for (const Column& c : match->columns) {
                    if (c.name.compare(full, Qt::CaseInsensitive) == 0) {
                        Ex e;
                        e.sql = quoteId(match->alias) + QLatin1Char('.') + quoteId(c.name);
                        e.type = c.type;
                        e.column = true;
                        e.columnName = c.name;
                        return e;
                    }
                }
                break; // the old engine asks for an unknown column as a parameter
            }
        }
        if (s->aliases && n.parts.size() == 1) {
            for (const auto& [alias, ex] : *s->aliases) {
                if (alias.compare(full, Qt::CaseInsensitive) == 0) {
                    Ex e = ex;
                    e.sql = quoteId(alias);
                    e.cond = false;
                    if (ex.cond) {
                        e.type = DataType::Boolean;
                    }
                    e.column = false;
                    return e;
                }
            }
        }
    }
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
    if (const Parameter* p = declared(full)) {
        return typed(slot(p->name), p->type);
    }
    // Neither a column nor a declared parameter: the old engine asked for it
    // as a parameter, and so do we (the executor reports it when unset).
    return typed(slot(full), DataType::Null);
}

Ex Translator::emitCall(const Node& n, const Scope& scope) {
    QString name = n.op.toLower();
    if (name.endsWith(QLatin1Char('$'))) {
        name.chop(1);
    }
    const int argc = int(n.args.size());
    auto arity = [&](int lo, int hi) {
        if (argc < lo || argc > hi || (n.star && name != QLatin1String("count"))) {
            throwSyntax(err::SyntaxError, n.op, n.pos,
                        QStringLiteral("Wrong number of arguments used with function in query "
                                       "expression"));
        }
    };
    std::vector<Ex> a;
    for (const NodeP& arg : n.args) {
        a.push_back(emitExpr(*arg, scope));
    }
    auto args = [&](int from = 0) {
        QStringList l;
        for (int i = from; i < argc; ++i) {
            l << value(a[size_t(i)]);
        }
        return l.join(QLatin1String(", "));
    };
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
    auto simple = [&](const char* fn, DataType type, int lo, int hi) {
        arity(lo, hi);
        return make(QStringLiteral("%1(%2)").arg(QLatin1String(fn), args()), type);
    };
    const bool aggregateName = name == QLatin1String("count") || name == QLatin1String("sum") ||
                               name == QLatin1String("avg") || name == QLatin1String("min") ||
                               name == QLatin1String("max") || name == QLatin1String("first") ||
                               name == QLatin1String("last");
    if (aggregateName && criterionMode_) {
        throwSyntax(err::SyntaxError, n.op, n.pos);
    }
    if (name == QLatin1String("count")) {
        if (n.star) {
            return make(QStringLiteral("count(*)"), DataType::Long, true);
        }
        arity(1, 1);
        return make(QStringLiteral("count(%1)").arg(args()), DataType::Long, true);
    }
    if (name == QLatin1String("sum")) {
        arity(1, 1);
        if (a[0].type == DataType::Currency) {
            return make(QStringLiteral("jet_cursum(%1)").arg(args()), DataType::Currency, true);
        }
        return make(QStringLiteral("sum(%1)").arg(numeric(a[0])), DataType::Double, true);
    }
    if (name == QLatin1String("avg")) {
        arity(1, 1);
        if (a[0].type == DataType::Currency) {
            return make(QStringLiteral("jet_cur(avg(%1))").arg(args()), DataType::Currency, true);
        }
        return make(QStringLiteral("avg(%1)").arg(numeric(a[0])), DataType::Double, true);
    }
    if (name == QLatin1String("min") || name == QLatin1String("max")) {
        arity(1, 1);
        const QString collate = a[0].type == DataType::Text && !a[0].column ? kCollate : QString();
        return make(QStringLiteral("%1(%2%3)").arg(name, args(), collate),
                    a[0].cond ? DataType::Boolean : a[0].type, true);
    }
    if (name == QLatin1String("first") || name == QLatin1String("last")) {
        arity(1, 1);
        return make(QStringLiteral("jet_%1(%2)").arg(name, args()),
                    a[0].cond ? DataType::Boolean : a[0].type, true);
    }
    if (name == QLatin1String("isnull")) {
        arity(1, 1);
        Ex e = make(QStringLiteral("(%1 IS NULL)").arg(args()), DataType::Boolean);
        e.cond = true;
        return e;
    }
    if (name == QLatin1String("iif")) {
        arity(3, 3);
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
        if (argc == 2) {
            fallback = value(a[1]);
        } else {
            fallback = isNumeric(a[0].type) || a[0].type == DataType::Date || a[0].cond
                           ? QStringLiteral("0")
                           : QStringLiteral("''");
        }
        return make(QStringLiteral("coalesce(%1, %2)").arg(value(a[0]), fallback),
                    a[0].cond ? DataType::Boolean : a[0].type);
    }
    if (name == QLatin1String("now")) {
        arity(0, 0);
        return nowEx();
    }
    if (name == QLatin1String("date")) {
        arity(0, 0);
        return make(QStringLiteral("jet_dateonly(%1)").arg(slot(kNowSlot)), DataType::Date);
    }
    if (name == QLatin1String("time")) {
        arity(0, 0);
        return make(QStringLiteral("jet_timeonly(%1)").arg(slot(kNowSlot)), DataType::Date);
    }
    if (name == QLatin1String("format")) {
        arity(1, 2);
        const bool isDate = a[0].type == DataType::Date;
        return make(QStringLiteral("jet_format(%1, %2, %3)")
                        .arg(value(a[0]), argc > 1 ? value(a[1]) : QStringLiteral("''"),
                             isDate ? QStringLiteral("1") : QStringLiteral("0")),
                    DataType::Text);
    }
    if (name == QLatin1String("cstr")) {
        arity(1, 1);
        if (a[0].type == DataType::Date) {
            return make(QStringLiteral("jet_datetext(%1)").arg(args()), DataType::Text);
        }
        return simple("jet_cstr", DataType::Text, 1, 1);
    }
    if (name == QLatin1String("str")) {
        return simple("jet_str", DataType::Text, 1, 1);
    }
    if (name == QLatin1String("int") || name == QLatin1String("fix") ||
        name == QLatin1String("abs")) {
        arity(1, 1);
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
        return a[0];
    }
    static const struct {
        const char* name;
        const char* fn;
        DataType type;
        int lo, hi;
    } table[] = {
        {"weekday", "jet_weekday", DataType::Integer, 1, 2},
        {"dateadd", "jet_dateadd", DataType::Date, 3, 3},
        {"datediff", "jet_datediff", DataType::Long, 3, 4},
        {"datepart", "jet_datepart", DataType::Integer, 2, 3},
        {"dateserial", "jet_dateserial", DataType::Date, 3, 3},
        {"timeserial", "jet_timeserial", DataType::Date, 3, 3},
        {"datevalue", "jet_datevalue", DataType::Date, 1, 1},
        {"timevalue", "jet_timevalue", DataType::Date, 1, 1},
        {"cdate", "jet_cdate", DataType::Date, 1, 1},
        {"cvdate", "jet_cdate", DataType::Date, 1, 1},
        {"cdbl", "jet_cdbl", DataType::Double, 1, 1},
        {"csng", "jet_csng", DataType::Single, 1, 1},
        {"cint", "jet_cint", DataType::Integer, 1, 1},
        {"clng", "jet_clng", DataType::Long, 1, 1},
        {"cbyte", "jet_cbyte", DataType::Byte, 1, 1},
        {"ccur", "jet_ccur", DataType::Currency, 1, 1},
        {"cbool", "jet_cbool", DataType::Boolean, 1, 1},
        {"isnumeric", "jet_isnumeric", DataType::Boolean, 1, 1},
        {"isdate", "jet_isdate", DataType::Boolean, 1, 1},
        {"year", "jet_year", DataType::Integer, 1, 1},
        {"month", "jet_month", DataType::Integer, 1, 1},
        {"day", "jet_day", DataType::Integer, 1, 1},
        {"hour", "jet_hour", DataType::Integer, 1, 1},
        {"minute", "jet_minute", DataType::Integer, 1, 1},
        {"second", "jet_second", DataType::Integer, 1, 1},
        {"sgn", "jet_sgn", DataType::Integer, 1, 1},
        {"sqr", "jet_sqr", DataType::Double, 1, 1},
        {"len", "jet_len", DataType::Long, 1, 1},
        {"left", "jet_left", DataType::Text, 2, 2},
        {"right", "jet_right", DataType::Text, 2, 2},
        {"mid", "jet_mid", DataType::Text, 2, 3},
        {"instr", "jet_instr", DataType::Long, 2, 4},
        {"ucase", "jet_ucase", DataType::Text, 1, 1},
        {"lcase", "jet_lcase", DataType::Text, 1, 1},
        {"trim", "jet_trim", DataType::Text, 1, 1},
        {"ltrim", "jet_ltrim", DataType::Text, 1, 1},
        {"rtrim", "jet_rtrim", DataType::Text, 1, 1},
        {"val", "jet_val", DataType::Double, 1, 1},
        {"space", "jet_space", DataType::Text, 1, 1},
        {"replace", "jet_replace", DataType::Text, 3, 3},
        {"chr", "jet_chr", DataType::Text, 1, 1},
        {"asc", "jet_asc", DataType::Integer, 1, 1},
        {"strcomp", "jet_strcomp", DataType::Integer, 2, 3},
    };
    for (const auto& f : table) {
        if (name == QLatin1String(f.name)) {
            if (name == QLatin1String("year") || name == QLatin1String("month") ||
                name == QLatin1String("day")) {
                // Year(x) and friends read their argument as a date.
            }
            return simple(f.fn, f.type, f.lo, f.hi);
        }
    }
    throwError(errUndefinedFunction,
               QStringLiteral("Undefined function '%1' in expression.").arg(n.op));
}

QString Translator::convertTo(DataType target, const Ex& e) {
    const QString v = value(e);
    if (e.nullLiteral) {
        return target == DataType::Boolean ? QStringLiteral("0") : QStringLiteral("NULL");
    }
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
        if (e.textLiteral && !criterionMode_) {
            if (const auto day = support::parseDateText(e.literal)) {
                return realLiteral(*day);
            }
        }
        return QStringLiteral("jet_todate(%1)").arg(v);
    case DataType::Currency:
        if (t == DataType::Currency || t == DataType::Byte || t == DataType::Integer ||
            t == DataType::Long) {
            return v;
        }
        return QStringLiteral("jet_tocur(%1)").arg(v);
    case DataType::Boolean:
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
        if (isFloat(t) || isInteger(t) || t == DataType::Currency) {
            return v;
        }
        return QStringLiteral("jet_todbl(%1)").arg(v);
    case DataType::Null:
        return v;
    }
    return v;
}

Source& Translator::findSource(Scope& scope, const QString& qualifier, int pos) {
    for (Source& s : scope.sources) {
        if (s.alias.compare(qualifier, Qt::CaseInsensitive) == 0) {
            return s;
        }
    }
    for (Source& s : scope.sources) {
        if (s.tableName.compare(qualifier, Qt::CaseInsensitive) == 0) {
            return s;
        }
    }
    throwSyntax(errFromClause, qualifier, pos, QStringLiteral("Unknown table or alias"));
}

void Translator::collectSources(const TableRef& t, Scope& scope,
                                std::map<const TableRef*, QString>& sql) {
    if (t.kind == TableRef::Join) {
        const size_t first = scope.sources.size();
        collectSources(*t.left, scope, sql);
        collectSources(*t.right, scope, sql);
        joinSources_[&t] = {first, scope.sources.size()};
        return;
    }
    Source src;
    if (t.kind == TableRef::SubQuery) {
        const SelectOut out = emitSelect(*t.sub, nullptr);
        src.alias =
            t.alias.isEmpty() ? QStringLiteral("jet_derived%1").arg(++derivedCount_) : t.alias;
        src.tableName = src.alias;
        src.known = out.columnsKnown;
        for (const ResultColumn& c : out.columns) {
            src.columns.push_back({c.name, c.type});
        }
        sql[&t] = QStringLiteral("(%1) AS %2").arg(out.sql, quoteId(src.alias));
        scope.sources.push_back(src);
        return;
    }
    src.tableName = t.name;
    src.alias = t.alias.isEmpty() ? t.name : t.alias;
    const std::optional<TableInfo> info = cat_->table(t.name);
    if (t.external.present) {
        const QString schema = externalAlias(t.external.path);
        src.realTable = info ? info->name : t.name;
        src.tableSql = quoteId(schema) + QLatin1Char('.') + quoteId(src.realTable);
        src.baseTable = true;
        if (info) {
            for (const FieldInfo& f : info->fields) {
                src.columns.push_back({f.name, f.counter ? DataType::Long : f.type});
            }
        } else {
            src.known = false;
        }
        sql[&t] = src.tableSql + QLatin1String(" AS ") + quoteId(src.alias);
        scope.sources.push_back(src);
        return;
    }
    if (info) {
        src.realTable = info->name;
        src.tableSql = quoteId(info->name);
        src.baseTable = true;
        for (const FieldInfo& f : info->fields) {
            src.columns.push_back({f.name, f.counter ? DataType::Long : f.type});
        }
        sql[&t] = src.tableSql + QLatin1String(" AS ") + quoteId(src.alias);
        scope.sources.push_back(src);
        return;
    }
    const std::optional<QString> stored = cat_->storedQuerySql(t.name);
    if (!stored) {
        throwError(err::InputTableNotFound,
                   QStringLiteral("The database engine cannot find the input table or query '%1'. "
                                  "Make sure it exists and that its name is spelled correctly.")
                       .arg(t.name));
    }
    for (const QString& q : queryStack_) {
        if (q.compare(t.name, Qt::CaseInsensitive) == 0 || queryStack_.size() > 16) {
            throwError(errCircularQuery,
                       QStringLiteral("Circular reference caused by '%1'.").arg(t.name));
        }
    }
    Statement inner = parseStatement(*stored);
    if (inner.kind != StatementKind::Select) {
        throwError(err::InputTableNotFound,
                   QStringLiteral("The query '%1' is not a select query and cannot be read as a "
                                  "table.")
                       .arg(t.name));
    }
    mergeParameters(inner.parameters);
    queryStack_ << t.name;
    const SelectOut out = emitSelect(*inner.select, nullptr);
    queryStack_.removeLast();
    src.known = out.columnsKnown;
    for (const ResultColumn& c : out.columns) {
        src.columns.push_back({c.name, c.type});
    }
    sql[&t] = QStringLiteral("(%1) AS %2").arg(out.sql, quoteId(src.alias));
    scope.sources.push_back(src);
}

QString Translator::fromSql(const TableRef& t, const Scope& scope,
                            const std::map<const TableRef*, QString>& sql) {
    if (t.kind != TableRef::Join) {
        return sql.at(&t);
    }
    const QString left = fromSql(*t.left, scope, sql);
    QString right = fromSql(*t.right, scope, sql);
    if (t.right->kind == TableRef::Join) {
        right = QLatin1Char('(') + right + QLatin1Char(')');
    }
    Scope own;
    own.outer = scope.outer;
    own.aliases = scope.aliases;
    const auto [first, last] = joinSources_.at(&t);
    for (size_t i = 0; i < scope.sources.size(); ++i) {
        (i >= first && i < last ? own.sources : own.outsideJoin).push_back(scope.sources[i]);
    }
    const Ex on = emitExpr(*t.on, own);
    return QStringLiteral("%1 %2 JOIN %3 ON %4").arg(left, t.joinType, right, cond(on));
}

QString Translator::fromClause(const std::vector<TableRefP>& refs, Scope& scope) {
    std::map<const TableRef*, QString> sql;
    for (const TableRefP& t : refs) {
        collectSources(*t, scope, sql);
    }
    // Two uses of one alias would make every column reference ambiguous.
    for (size_t i = 0; i < scope.sources.size(); ++i) {
        for (size_t j = i + 1; j < scope.sources.size(); ++j) {
            if (scope.sources[i].alias.compare(scope.sources[j].alias, Qt::CaseInsensitive) == 0) {
                throwSyntax(errFromClause, scope.sources[j].alias, 0,
                            QStringLiteral("The table or alias is named twice in the FROM clause"));
            }
        }
    }
    QStringList parts;
    for (const TableRefP& t : refs) {
        QString p = fromSql(*t, scope, sql);
        if (t->kind == TableRef::Join && refs.size() > 1) {
            p = QLatin1Char('(') + p + QLatin1Char(')');
        }
        parts << p;
    }
    return parts.join(QLatin1String(", "));
}

SelectOut Translator::emitSelect(const Select& s, const Scope* outer,
                                 const std::vector<DataType>* targetTypes) {
    const Deeper deeper(depth_, QStringLiteral("SELECT"), s.pos);
    Scope scope;
    scope.outer = outer;
    const QString from = fromClause(s.from, scope);

    struct Out {
        QString sql;
        QString name;
        QString qualifier;
        bool aliased = false;
        bool rawStar = false;
        Ex ex;
    };
    std::vector<Out> outs;
    bool columnsKnown = true;
    int exprNumber = 1000;
    for (const SelectItem& item : s.items) {
        if (item.star) {
            bool any = false;
            for (const Source& src : scope.sources) {
                if (!item.starQualifier.isEmpty() &&
                    src.alias.compare(item.starQualifier, Qt::CaseInsensitive) != 0 &&
                    !(src.tableName.compare(item.starQualifier, Qt::CaseInsensitive) == 0)) {
                    continue;
                }
                any = true;
                if (!src.known) {
                    columnsKnown = false;
                    Out o;
                    o.sql = quoteId(src.alias) + QLatin1String(".*");
                    o.rawStar = true;
                    outs.push_back(o);
                    continue;
                }
                for (const Column& c : src.columns) {
                    Out o;
                    o.ex.sql = quoteId(src.alias) + QLatin1Char('.') + quoteId(c.name);
                    o.ex.type = c.type;
                    o.ex.column = true;
                    o.ex.columnName = c.name;
                    o.name = c.name;
                    o.qualifier = src.alias;
                    outs.push_back(o);
                }
                if (!item.starQualifier.isEmpty()) {
                    break;
                }
            }
            if (!any) {
                if (item.starQualifier.isEmpty()) {
                    throwSyntax(errSelectSyntax, QStringLiteral("*"), item.pos,
                                QStringLiteral("SELECT * needs a FROM clause"));
                }
                throwError(err::InputTableNotFound,
                           QStringLiteral("The database engine cannot find the input table or "
                                          "query '%1'.")
                               .arg(item.starQualifier));
            }
            continue;
        }
        Out o;
        o.ex = emitExpr(*item.expr, scope);
        if (!item.alias.isEmpty()) {
            o.name = item.alias;
            o.aliased = true;
        } else if (o.ex.column) {
            o.name = o.ex.columnName;
            if (item.expr->kind == Node::Name && item.expr->parts.size() == 2) {
                o.qualifier = item.expr->parts[0];
            }
        } else {
            o.name = QStringLiteral("Expr%1").arg(exprNumber++);
        }
        outs.push_back(o);
    }
    // Two result columns of one name: the plain column references take their
    // table's name in front ("I.Invoice_id"); anything still clashing becomes
    // ExprNNNN.
    for (size_t i = 0; i < outs.size(); ++i) {
        for (size_t j = 0; j < outs.size(); ++j) {
            if (i == j || outs[i].rawStar || outs[j].rawStar) {
                continue;
            }
            if (outs[i].name.compare(outs[j].name, Qt::CaseInsensitive) == 0 && !outs[i].aliased &&
                !outs[i].qualifier.isEmpty()) {
                outs[i].name = outs[i].qualifier + QLatin1Char('.') + outs[i].name;
            }
        }
    }
    for (size_t i = 0; i < outs.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (!outs[i].rawStar && !outs[j].rawStar &&
                outs[i].name.compare(outs[j].name, Qt::CaseInsensitive) == 0) {
                outs[i].name = QStringLiteral("Expr%1").arg(exprNumber++);
            }
        }
    }
    if (targetTypes && targetTypes->size() != outs.size()) {
        throwError(errValueCount,
                   QStringLiteral("Number of query values and destination fields are not the "
                                  "same."));
    }
    QStringList list;
    std::vector<ResultColumn> columns;
    std::vector<std::pair<QString, Ex>> aliases;
    for (size_t i = 0; i < outs.size(); ++i) {
        Out& o = outs[i];
        if (o.rawStar) {
            list << o.sql;
            continue;
        }
        QString expr = targetTypes ? convertTo((*targetTypes)[i], o.ex) : value(o.ex);
        if (s.distinct && o.ex.type == DataType::Text && !o.ex.column) {
            expr += kCollate;
        }
        list << expr + QLatin1String(" AS ") + quoteId(o.name);
        ResultColumn rc;
        rc.name = o.name;
        rc.type = targetTypes ? (*targetTypes)[i] : (o.ex.cond ? DataType::Boolean : o.ex.type);
        columns.push_back(rc);
        if (o.aliased) {
            aliases.push_back({o.name, o.ex});
        }
    }
    QString sql = QStringLiteral("SELECT ");
    if (s.distinct) {
        sql += QLatin1String("DISTINCT ");
    }
    sql += list.join(QLatin1String(", "));
    if (!from.isEmpty()) {
        sql += QLatin1String(" FROM ") + from;
    }
    if (s.where) {
        sql += QLatin1String(" WHERE ") + cond(emitExpr(*s.where, scope));
    }
    scope.aliases = &aliases;
    if (!s.groupBy.empty()) {
        QStringList g;
        for (const NodeP& n : s.groupBy) {
            const Ex e = emitExpr(*n, scope);
            g << value(e) + (e.type == DataType::Text && !e.column ? kCollate : QString());
        }
        sql += QLatin1String(" GROUP BY ") + g.join(QLatin1String(", "));
    }
    if (s.having) {
        const Ex having = emitExpr(*s.having, scope);
        // HAVING makes a totals query: without GROUP BY the selected fields
        // must hold an aggregate, or they all stand outside one.
        bool aggregate = false;
        for (const Out& o : outs) {
            aggregate = aggregate || o.ex.aggregate;
        }
        if (s.groupBy.empty() && !aggregate) {
            const SelectItem& first = s.items.front();
            throwSyntax(errNotAggregated, first.star ? QStringLiteral("*") : nodeToken(*first.expr),
                        first.pos,
                        QStringLiteral("You tried to execute a query that does not include the "
                                       "specified expression as part of an aggregate function"));
        }
        sql += QLatin1String(" HAVING ") + cond(having);
    }
    if (!s.orderBy.empty()) {
        QStringList o;
        for (const OrderItem& item : s.orderBy) {
            const Ex e = emitExpr(*item.expr, scope);
            QString term = value(e);
            if (e.type == DataType::Text && !e.column) {
                term += kCollate;
            }
            if (item.desc) {
                term += QLatin1String(" DESC");
            }
            o << term;
        }
        sql += QLatin1String(" ORDER BY ") + o.join(QLatin1String(", "));
    }
    if (s.top >= 0) {
        sql += QStringLiteral(" LIMIT %1").arg(s.top);
    }
    SelectOut out;
    out.sql = sql;
    out.columns = columns;
    out.columnsKnown = columnsKnown;
    return out;
}

Translation Translator::insert(const Statement& st) {
    Translation tr;
    tr.kind = StatementKind::Insert;
    const std::optional<TableInfo> info = cat_->table(st.target);
    if (!info) {
        throwError(err::InputTableNotFound,
                   QStringLiteral("The database engine cannot find the output table '%1'.")
                       .arg(st.target));
    }
    tr.targetTable = info->name;
    QString target = quoteId(info->name);
    if (st.targetExternal.present) {
        target = quoteId(externalAlias(st.targetExternal.path)) + QLatin1Char('.') + target;
    }
    auto field = [&](const QString& name) -> const FieldInfo& {
        for (const FieldInfo& f : info->fields) {
            if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
                return f;
            }
        }
        throwError(errUnknownInsertField,
                   QStringLiteral("The INSERT INTO statement contains the following unknown field "
                                  "name: '%1'. Make sure you have typed the name correctly, and "
                                  "try the operation again.")
                       .arg(name));
    };
    std::vector<const FieldInfo*> cols;
    for (const QString& c : st.insertColumns) {
        cols.push_back(&field(c));
    }
    auto typeOf = [](const FieldInfo* f) { return f->counter ? DataType::Long : f->type; };
    Scope scope;
    QString body;
    if (st.select) {
        if (cols.empty()) {
            // Columns are matched to the target by name, as the old engine did,
            // so two files whose columns stand in another order copy right.
            const QStringList savedSlots = slots_;
            const auto savedExternals = externals_;
            const int savedDerived = derivedCount_;
            const SelectOut probe = emitSelect(*st.select, nullptr);
            slots_ = savedSlots;
            externals_ = savedExternals;
            derivedCount_ = savedDerived;
            if (!probe.columnsKnown) {
                throwError(errUnknownInsertField,
                           QStringLiteral("The columns of the source of the INSERT INTO statement "
                                          "are not known; name them."));
            }
            for (const ResultColumn& rc : probe.columns) {
                cols.push_back(&field(rc.name));
            }
        }
        std::vector<DataType> types;
        for (const FieldInfo* f : cols) {
            types.push_back(typeOf(f));
        }
        if (types.size() != 0) {
            body = emitSelect(*st.select, nullptr, &types).sql;
        }
    } else {
        if (cols.empty()) {
            for (const FieldInfo& f : info->fields) {
                cols.push_back(&f);
            }
        }
        if (cols.size() != st.values.size()) {
            throwError(errValueCount,
                       QStringLiteral("Number of query values and destination fields are not the "
                                      "same."));
        }
        QStringList values;
        for (size_t i = 0; i < cols.size(); ++i) {
            values << convertTo(typeOf(cols[i]), emitExpr(*st.values[i], scope));
        }
        body = QStringLiteral("VALUES (%1)").arg(values.join(QLatin1String(", ")));
    }
    QStringList names;
    for (const FieldInfo* f : cols) {
        names << quoteId(f->name);
    }
    tr.sql =
        QStringLiteral("INSERT INTO %1 (%2) %3").arg(target, names.join(QLatin1String(", ")), body);
    return tr;
}

Translation Translator::update(const Statement& st) {
    Translation tr;
    tr.kind = StatementKind::Update;
    Scope scope;
    const QString from = fromClause(st.tables, scope);
    // The table whose columns are set.
    const Source* target = nullptr;
    struct Set {
        QString column;
        DataType type;
    };
    std::vector<Set> sets;
    for (const Assignment& a : st.assignments) {
        const QStringList& parts = a.target->parts;
        const QString col = parts.last();
        const Source* src = nullptr;
        const Column* column = nullptr;
        for (const Source& s : scope.sources) {
            if (parts.size() == 2 && s.alias.compare(parts[0], Qt::CaseInsensitive) != 0 &&
                s.tableName.compare(parts[0], Qt::CaseInsensitive) != 0) {
                continue;
            }
            for (const Column& c : s.columns) {
                if (c.name.compare(col, Qt::CaseInsensitive) == 0) {
                    if (src) {
                        throwError(errAmbiguousField,
                                   QStringLiteral("The specified field '%1' could refer to more "
                                                  "than one table listed in the FROM clause of "
                                                  "your SQL statement.")
                                       .arg(col));
                    }
                    src = &s;
                    column = &c;
                    break;
                }
            }
        }
        if (!src) {
            throwSyntax(errUpdate, parts.join(QLatin1Char('.')), a.target->pos,
                        QStringLiteral("Unknown field in UPDATE statement"));
        }
        if (!src->baseTable) {
            throwError(errUpdate, QStringLiteral("Operation must use an updateable query."));
        }
        if (target && target != src) {
            throwSyntax(errUpdate, parts.join(QLatin1Char('.')), a.target->pos,
                        QStringLiteral("An UPDATE statement sets the columns of one table only"));
        }
        target = src;
        sets.push_back({column->name, column->type});
    }
    tr.targetTable = target->realTable;
    const bool joined = scope.sources.size() > 1;
    QStringList assignments;
    const QString where = st.where ? cond(emitExpr(*st.where, scope)) : QString();
    for (size_t i = 0; i < sets.size(); ++i) {
        const QString v = convertTo(sets[i].type, emitExpr(*st.assignments[i].value, scope));
        if (!joined) {
            assignments << quoteId(sets[i].column) + QLatin1String(" = ") + v;
        } else {
            assignments << QStringLiteral(
                               "%1 = (SELECT %2 FROM %3 WHERE %4.rowid = \"jet_target\".rowid%5)")
                               .arg(quoteId(sets[i].column), v, from, quoteId(target->alias),
                                    where.isEmpty() ? QString() : QStringLiteral(" AND ") + where);
        }
    }
    if (!joined) {
        tr.sql = QStringLiteral("UPDATE %1 AS %2 SET %3")
                     .arg(target->tableSql, quoteId(target->alias),
                          assignments.join(QLatin1String(", ")));
        if (!where.isEmpty()) {
            tr.sql += QLatin1String(" WHERE ") + where;
        }
    } else {
        tr.sql = QStringLiteral("UPDATE %1 AS \"jet_target\" SET %2 WHERE \"jet_target\".rowid IN "
                                "(SELECT %3.rowid FROM %4%5)")
                     .arg(target->tableSql, assignments.join(QLatin1String(", ")),
                          quoteId(target->alias), from,
                          where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    }
    return tr;
}

Translation Translator::remove(const Statement& st) {
    Translation tr;
    tr.kind = StatementKind::Delete;
    Scope scope;
    const QString from = fromClause(st.tables, scope);
    const Source* target = nullptr;
    if (!st.deleteQualifier.isEmpty()) {
        target = &findSource(scope, st.deleteQualifier, 0);
    } else {
        target = &scope.sources.front();
    }
    if (!target->baseTable) {
        throwError(err::InvalidSql, QStringLiteral("Could not delete from specified tables."));
    }
    tr.targetTable = target->realTable;
    const QString where = st.where ? cond(emitExpr(*st.where, scope)) : QString();
    if (scope.sources.size() == 1) {
        tr.sql =
            QStringLiteral("DELETE FROM %1 AS %2").arg(target->tableSql, quoteId(target->alias));
        if (!where.isEmpty()) {
            tr.sql += QLatin1String(" WHERE ") + where;
        }
    } else {
        tr.sql = QStringLiteral("DELETE FROM %1 AS \"jet_target\" WHERE \"jet_target\".rowid IN "
                                "(SELECT %2.rowid FROM %3%4)")
                     .arg(target->tableSql, quoteId(target->alias), from,
                          where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    }
    return tr;
}

Translation Translator::translateStatement(const QString& sql) {
    const Statement st = parseStatement(sql);
    declared_ = st.parameters;
    Translation tr;
    switch (st.kind) {
    case StatementKind::Select: {
        const SelectOut out = emitSelect(*st.select, nullptr);
        tr.kind = StatementKind::Select;
        tr.sql = out.sql;
        if (out.columnsKnown) {
            tr.columns = out.columns;
        }
        break;
    }
    case StatementKind::Insert:
        tr = insert(st);
        break;
    case StatementKind::Update:
        tr = update(st);
        break;
    case StatementKind::Delete:
        tr = remove(st);
        break;
    default:
        tr.kind = st.kind;
        tr.ddl = st.ddl;
        tr.targetTable = st.ddl->table;
        return tr;
    }
    tr.declared = declared_;
    tr.slots = slots_;
    tr.externals = externals_;
    return tr;
}

QString Translator::criterion(const QString& text, const std::vector<ResultColumn>& columns,
                              std::vector<Value>& values, int first) {
    criterionMode_ = true;
    critColumns_ = &columns;
    critValues_ = &values;
    critNext_ = first;
    const NodeP n = parseCriterion(text);
    Scope scope;
    return cond(emitExpr(*n, scope));
}

} // namespace

Translation translate(const QString& sql, const Catalog& catalog) {
    Translator t(&catalog);
    return t.translateStatement(sql);
}

QString translateCriterion(const QString& criterion, const std::vector<ResultColumn>& columns,
                           std::vector<Value>& values, int firstPlaceholder) {
    Translator t(nullptr);
    std::vector<Value> found;
    const QString sql = t.criterion(criterion, columns, found, firstPlaceholder);
    values = std::move(found);
    return sql;
}

QString translateCriterion(const QString& criterion, const std::vector<ResultColumn>& columns,
                           std::vector<Value>& values) {
    return translateCriterion(criterion, columns, values, 1);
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

} // namespace db::dialect
