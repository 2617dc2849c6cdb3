// The translator's shared state and the typed expressions it builds
// (translator internals). Its work is split as SQLite splits the same work:
// expressions (dialect_expr.cpp), function calls (dialect_calls.cpp), SELECT
// and its FROM list (dialect_select.cpp), the data-changing statements
// (dialect_action.cpp); the statement entry points stay in dialect.cpp, and
// data definition is parsed (dialect_ddl.cpp) and handed to the executor as
// it stands.
#pragma once

#include "platform/db/dialect.h"
#include "platform/db/dialect_ast.h"
#include "platform/db/dialect_errors.h"
#include "platform/db/engine_sqlite.h"

#include <QHash>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace db::dialect::translator {

using namespace ast;
using detail::quoteId;
using detail::quoteText;

// A number as SQLite reads it back as the same double (always with a point
// or an exponent, so that SQLite keeps it REAL).
QString realLiteral(double v);

// The text an error names for an expression.
QString nodeToken(const Node& n);

// A name that more than one source of the statement has a column of.
[[noreturn]] void throwAmbiguousField(const QString& name);

inline const QString kCollate = QStringLiteral(" COLLATE \"JETTEXT\"");
inline const QString kNowSlot = QStringLiteral("\x01now");

inline bool isInteger(DataType t) {
    return t == DataType::Byte || t == DataType::Integer || t == DataType::Long ||
           t == DataType::Boolean;
}
inline bool isFloat(DataType t) {
    return t == DataType::Single || t == DataType::Double;
}
inline bool isNumeric(DataType t) {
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
    bool parameter = false;     // a parameter's value, given by the caller
    bool ofAnotherFile = false; // a column of a table of another file (IN "path")
    QString literal;            // the text of a text literal
    QString numberText;         // the digits of a number literal, with its sign
    int boundIndex = -1;        // criteria: where the literal's value was bound
    QString columnName;         // for a direct column
    // A SINGLE column is read through jet_sngcol (the decimal it shows) in
    // `sql`; here as it stands, for a select list that hands rows out, whose
    // fields SQLite traces to their table and column only when bare.
    QString bareColumn;
};

inline Ex parameterValue(const QString& sql, DataType type) {
    Ex e;
    e.sql = sql;
    e.type = type;
    e.parameter = true;
    return e;
}

inline Ex typed(const QString& sql, DataType type) {
    Ex e;
    e.sql = sql;
    e.type = type;
    return e;
}

// A truth value of SQLite's (1/0/Null) as a typed Boolean.
inline Ex condition(const QString& sql, bool aggregate = false) {
    Ex e;
    e.sql = sql;
    e.type = DataType::Boolean;
    e.cond = true;
    e.aggregate = aggregate;
    return e;
}

// A direct reference to a column of a source.
inline Ex columnRef(const QString& alias, const QString& column, DataType type,
                    bool ofAnotherFile = false) {
    Ex e;
    e.ofAnotherFile = ofAnotherFile;
    e.sql = quoteId(alias) + QLatin1Char('.') + quoteId(column);
    if (type == DataType::Single) {
        e.bareColumn = e.sql;
        e.sql = QStringLiteral("jet_sngcol(%1)").arg(e.bareColumn);
    }
    e.type = type;
    e.column = true;
    e.columnName = column;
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
    bool external = false; // a table of another file (IN "path")
    bool known = true;     // columns known
    std::vector<Column> columns;

    // Whether a qualifier names this source, by alias or by what was written.
    bool named(const QString& qualifier) const {
        return alias.compare(qualifier, Qt::CaseInsensitive) == 0 ||
               tableName.compare(qualifier, Qt::CaseInsensitive) == 0;
    }
    const Column* column(const QString& name) const {
        for (const Column& c : columns) {
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                return &c;
            }
        }
        return nullptr;
    }
};

struct Scope {
    std::vector<Source> sources;
    const Scope* outer = nullptr;
    const std::vector<std::pair<QString, Ex>>* aliases = nullptr;
    // The ON condition of a join sees the tables of that join only; the
    // rest of its FROM list is kept here to name the mistake.
    std::vector<Source> outsideJoin;
};

// A column a statement writes: its type, and whether it holds the office's
// money (db::isOfficeMoneyColumn), which is stored rounded to the office's
// money unit.
struct WriteTarget {
    DataType type = DataType::Null;
    bool officeMoney = false;
};

struct SelectOut {
    QString sql;
    std::vector<ResultColumn> columns;
    bool columnsKnown = true;
};

// One item of a select list as it is being resolved.
struct ResultItem {
    QString sql;
    QString name;
    QString qualifier;
    bool aliased = false;
    bool rawStar = false; // a.* over a source whose columns are not known
    Ex ex;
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
    // declared_ and slots_ by support::nameKey of their names.
    QHash<QString, int> declaredIndex_;
    QHash<QString, int> slotIndex_;
    void setDeclared(std::vector<Parameter> params);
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

    // dialect.cpp: placeholders, parameters and other files.
    QString slot(const QString& name);
    QString bindValue(const Value& v);
    QString externalAlias(const QString& path);
    const Parameter* declared(const QString& name) const;
    void mergeParameters(const std::vector<Parameter>& params);

    // dialect_expr.cpp
    Ex emitExpr(const Node& n, const Scope& scope);
    Ex emitLiteral(const Node& n);
    Ex emitUnary(const Node& n, const Scope& scope);
    Ex emitBinary(const Node& n, const Scope& scope);
    Ex emitLogical(const QString& op, const Ex& a, const Ex& b);
    Ex emitConcat(const Ex& a, const Ex& b);
    Ex emitBetween(const Node& n, const Scope& scope);
    Ex emitInList(const Node& n, const Scope& scope);
    Ex emitSubquery(const Node& n, const Scope& scope);
    Ex emitCompare(const QString& op, Ex a, Ex b);
    Ex emitArithmetic(const QString& op, const Ex& a, const Ex& b, int pos);
    Ex nowEx() { return typed(slot(kNowSlot), DataType::Date); }
    void coerceForCompare(Ex& a, Ex& b);
    bool needsCollate(const Ex& a, const Ex& b) const;

    // Names: a column of a source in scope, a select alias, a declared
    // parameter, Now/Date/Time, or else a parameter the statement asks for.
    Ex emitName(const Node& n, const Scope& scope);
    Ex criterionName(const Node& n);
    std::optional<Ex> plainColumn(const Scope& s, const Node& n, bool& unknownSources) const;
    std::optional<Ex> qualifiedColumn(const Scope& s, const Node& n, bool& matched) const;
    static std::optional<Ex> selectAlias(const Scope& s, const QString& name);
    Ex builtinOrParameter(const Node& n);

    static QString value(const Ex& e) {
        return e.cond ? QStringLiteral("(-(%1))").arg(e.sql) : e.sql;
    }
    static QString cond(const Ex& e) { return e.sql; }
    QString convertTo(DataType target, const Ex& e, bool officeMoney = false);
    QString convertTo(const WriteTarget& target, const Ex& e) {
        return convertTo(target.type, e, target.officeMoney);
    }
    QString numeric(const Ex& e) {
        if (e.type == DataType::Text) {
            return QStringLiteral("jet_num(%1)").arg(value(e));
        }
        return value(e);
    }

    // dialect_calls.cpp
    Ex emitCall(const Node& n, const Scope& scope);

    // dialect_select.cpp
    // `asValues`: the select gives values to an expression (a subquery),
    // not rows to a reader or a FROM list.
    SelectOut emitSelect(const Select& s, const Scope* outer,
                         const std::vector<WriteTarget>* targetTypes = nullptr,
                         bool asValues = false);
    bool expandStar(const SelectItem& item, const Scope& scope, std::vector<ResultItem>& outs);
    static void nameResults(std::vector<ResultItem>& outs, int& exprNumber);
    QString groupByClause(const Select& s, const Scope& scope);
    QString havingClause(const Select& s, const Scope& scope, const std::vector<ResultItem>& outs);
    QString orderByClause(const Select& s, const Scope& scope);
    void collectSources(const TableRef& t, Scope& scope, std::map<const TableRef*, QString>& sql);
    Source tableSource(const TableRef& t, const TableInfo* info);
    Source storedQuerySource(const TableRef& t, QString& sql);
    QString fromSql(const TableRef& t, const Scope& scope,
                    const std::map<const TableRef*, QString>& sql);
    QString fromClause(const std::vector<TableRefP>& refs, Scope& scope);
    Source& findSource(Scope& scope, const QString& qualifier, int pos);

    // dialect_action.cpp
    Translation insert(const Statement& st);
    std::vector<const FieldInfo*> insertSelectColumns(const Statement& st, const TableInfo& info);
    Translation update(const Statement& st);
    static std::pair<const Source*, const Column*> assignedColumn(const Scope& scope,
                                                                  const Assignment& a);
    Translation remove(const Statement& st);
};

} // namespace db::dialect::translator
