// SELECT: the FROM list (tables, stored queries read as tables, derived
// tables, joins), the select list and the clauses after it.
#include "platform/db/dialect_translator.h"

namespace db::dialect::translator {

// Aliases are tried over the whole scope before table names. In "A AS B, B AS C" the qualifier B
// therefore means table A, and a single loop testing both would make the answer depend on the
// order of the sources. The result refers into the scope and must not outlive it.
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

// Walks the tree left to right, appending one source per leaf to the scope and storing the leaf's
// SQL under its address. fromSql() looks both up later, so the tree must stay in place between the
// two calls.
void Translator::collectSources(const TableRef& t, Scope& scope,
                                std::map<const TableRef*, QString>& sql) {
    if (t.kind == TableRef::Join) {
        // The range a join covers is half open. For (A JOIN B) JOIN C the inner join gets 0 to 2
        // and the outer one 0 to 3, which works because the leaves of one join are appended
        // without a gap.
        const size_t first = scope.sources.size();
        collectSources(*t.left, scope, sql);
        collectSources(*t.right, scope, sql);
        joinSources_[&t] = {first, scope.sources.size()};
        return;
    }
    if (t.kind == TableRef::SubQuery) {
        // The null outer scope keeps a derived table from seeing the columns of the statement
        // around it.
        const SelectOut out = emitSelect(*t.sub, nullptr);
        Source src;
        // A derived table without an alias still needs a name for its columns to be qualified
        // with; the counter keeps two such tables apart.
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
    // A table wins over a stored query of the same name. A table named with IN takes this branch
    // even when the catalog has no entry for it, so it is not looked up as a query.
    const std::optional<TableInfo> info = cat_->table(t.name);
    if (t.external.present || info) {
        const Source src = tableSource(t, info ? &*info : nullptr);
        sql[&t] = src.tableSql + QLatin1String(" AS ") + quoteId(src.alias);
        scope.sources.push_back(src);
        return;
    }
    QString text;
    scope.sources.push_back(storedQuerySource(t, text));
    sql[&t] = text;
}

// A table of this file, or of another file named with IN (whose columns are
// known only when this file has a table of that name).
Source Translator::tableSource(const TableRef& t, const TableInfo* info) {
    Source src;
    src.tableName = t.name;
    src.alias = t.alias.isEmpty() ? t.name : t.alias;
    // The catalog's spelling of the name is preferred to the one typed in the statement.
    src.realTable = info ? info->name : t.name;
    src.tableSql = quoteId(src.realTable);
    if (t.external.present) {
        src.tableSql = quoteId(externalAlias(t.external.path)) + QLatin1Char('.') + src.tableSql;
        src.external = true;
    }
    src.baseTable = true;
    if (info) {
        for (const FieldInfo& f : info->fields) {
            // Counter fields read as plain Long, so an expression over them is typed like other
            // whole numbers.
            src.columns.push_back({f.name, f.counter ? DataType::Long : f.type});
        }
    } else {
        // With the columns unknown, expandStar() leaves a star over this source unexpanded.
        src.known = false;
    }
    return src;
}

// A stored select query read as a table: its text is translated in place,
// and its parameters become the statement's.
Source Translator::storedQuerySource(const TableRef& t, QString& sql) {
    // Checks that the query exists, does not lead back to itself and is a SELECT, and only then
    // emits its text as a parenthesised subquery.
    const std::optional<QString> stored = cat_->storedQuerySql(t.name);
    if (!stored) {
        throwError(err::InputTableNotFound,
                   QStringLiteral("The database engine cannot find the input table or query '%1'. "
                                  "Make sure it exists and that its name is spelled correctly.")
                       .arg(t.name));
    }
    // The stack holds the stored queries now being emitted, outermost first. If A reads B and B
    // reads A, it holds A and B when A comes up again, and the match stops the recursion. Long
    // chains without a repeat stop too, once more than 16 names are on it.
    for (const QString& q : queryStack_) {
        if (q.compare(t.name, Qt::CaseInsensitive) == 0 || queryStack_.size() > 16) {
            throwError(errCircularQuery,
                       QStringLiteral("Circular reference caused by '%1'.").arg(t.name));
        }
    }
    // The parsed statement owns the tree that emitSelect() walks, so it has to live until that
    // call returns.
    Statement inner = parseStatement(*stored);
    if (inner.kind != StatementKind::Select) {
        throwError(err::InputTableNotFound,
                   QStringLiteral("The query '%1' is not a select query and cannot be read as a "
                                  "table.")
                       .arg(t.name));
    }
    mergeParameters(inner.parameters);
    // The name is on the stack just while its own body is emitted, so one query may be read twice
    // side by side under two aliases.
    queryStack_ << t.name;
    const SelectOut out = emitSelect(*inner.select, nullptr);
    queryStack_.removeLast();
    Source src;
    src.tableName = t.name;
    src.alias = t.alias.isEmpty() ? t.name : t.alias;
    src.known = out.columnsKnown;
    for (const ResultColumn& c : out.columns) {
        src.columns.push_back({c.name, c.type});
    }
    sql = QStringLiteral("(%1) AS %2").arg(out.sql, quoteId(src.alias));
    return src;
}

// Builds the text bottom up from what collectSources() stored; the at() lookups throw for a tree
// that was not collected first.
QString Translator::fromSql(const TableRef& t, const Scope& scope,
                            const std::map<const TableRef*, QString>& sql) {
    if (t.kind != TableRef::Join) {
        return sql.at(&t);
    }
    const QString left = fromSql(*t.left, scope, sql);
    QString right = fromSql(*t.right, scope, sql);
    // JOIN groups from the left, so a join on the right side needs parentheses to keep its shape,
    // while one on the left does not.
    if (t.right->kind == TableRef::Join) {
        right = QLatin1Char('(') + right + QLatin1Char(')');
    }
    // The ON condition gets a scope of its own, in which the sources under this join are separated
    // from the rest. With A, B, C in scope and a join covering 0 to 2, A and B go to sources and C
    // goes to outsideJoin.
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

// Works in three passes: collect the sources, reject repeated aliases, then write the text. The ON
// conditions written last need the complete source list. An empty list gives an empty string, for
// which emitSelect() writes no FROM.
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
        // SQLite gives the comma the same rank as JOIN, so "A, B LEFT JOIN C" would group as (A,
        // B) LEFT JOIN C without these parentheses.
        if (t->kind == TableRef::Join && refs.size() > 1) {
            p = QLatin1Char('(') + p + QLatin1Char(')');
        }
        parts << p;
    }
    return parts.join(QLatin1String(", "));
}

// The columns of a star (* or alias.*) into `outs`; false when it names no
// source. A source whose columns are not known stays a star of SQLite's.
bool Translator::expandStar(const SelectItem& item, const Scope& scope,
                            std::vector<ResultItem>& outs) {
    // Set when a source matches, not when a column is added, so a source with no columns is not
    // reported as missing.
    bool any = false;
    for (const Source& src : scope.sources) {
        if (!item.starQualifier.isEmpty() && !src.named(item.starQualifier)) {
            continue;
        }
        any = true;
        if (!src.known) {
            ResultItem o;
            o.sql = quoteId(src.alias) + QLatin1String(".*");
            o.rawStar = true;
            outs.push_back(o);
            continue;
        }
        for (const Column& c : src.columns) {
            ResultItem o;
            o.ex = columnRef(src.alias, c.name, c.type, src.external);
            o.name = c.name;
            // Kept so that nameResults() can put the source's name in front when two columns
            // clash.
            o.qualifier = src.alias;
            outs.push_back(o);
        }
        if (!item.starQualifier.isEmpty()) {
            break;
        }
    }
    return any;
}

// Two result columns of one name: the plain column references take their
// table's name in front ("I.Invoice_id"); anything still clashing becomes
// ExprNNNN.
void Translator::nameResults(std::vector<ResultItem>& outs, int& exprNumber) {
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
    // The earlier column keeps its name: of "1 AS x, 2 AS x" the second becomes Expr1000. The
    // counter carries on from the one emitSelect() used for unnamed expressions, so those numbers
    // are not handed out twice.
    for (size_t i = 0; i < outs.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (!outs[i].rawStar && !outs[j].rawStar &&
                outs[i].name.compare(outs[j].name, Qt::CaseInsensitive) == 0) {
                outs[i].name = QStringLiteral("Expr%1").arg(exprNumber++);
            }
        }
    }
}

QString Translator::groupByClause(const Select& s, const Scope& scope) {
    if (s.groupBy.empty()) {
        return QString();
    }
    QStringList g;
    for (const NodeP& n : s.groupBy) {
        const Ex e = emitExpr(*n, scope);
        // A column brings its declared collation along, but SQLite compares a computed text by its
        // bytes unless a collation is written out.
        g << value(e) + (e.type == DataType::Text && !e.column ? kCollate : QString());
    }
    return QLatin1String(" GROUP BY ") + g.join(QLatin1String(", "));
}

QString Translator::havingClause(const Select& s, const Scope& scope,
                                 const std::vector<ResultItem>& outs) {
    if (!s.having) {
        return QString();
    }
    const Ex having = emitExpr(*s.having, scope);
    // HAVING makes a totals query: without GROUP BY the selected fields
    // must hold an aggregate, or they all stand outside one.
    bool aggregate = false;
    for (const ResultItem& o : outs) {
        aggregate = aggregate || o.ex.aggregate;
    }
    // Taking the front item relies on the select list holding at least one.
    if (s.groupBy.empty() && !aggregate) {
        const SelectItem& first = s.items.front();
        throwSyntax(errNotAggregated, first.star ? QStringLiteral("*") : nodeToken(*first.expr),
                    first.pos,
                    QStringLiteral("You tried to execute a query that does not include the "
                                   "specified expression as part of an aggregate function"));
    }
    return QLatin1String(" HAVING ") + cond(having);
}

QString Translator::orderByClause(const Select& s, const Scope& scope) {
    if (s.orderBy.empty()) {
        return QString();
    }
    QStringList o;
    for (const OrderItem& item : s.orderBy) {
        const Ex e = emitExpr(*item.expr, scope);
        QString term = value(e);
        // The collation belongs to the expression, so it has to come before DESC.
        if (e.type == DataType::Text && !e.column) {
            term += kCollate;
        }
        if (item.desc) {
            term += QLatin1String(" DESC");
        }
        o << term;
    }
    return QLatin1String(" ORDER BY ") + o.join(QLatin1String(", "));
}

// The order of the steps matters: FROM fills the scope, the select list is resolved against it and
// named, and the clauses after it are emitted last. When targetTypes is given, its entries pair
// with the result columns by position, and each value is converted to its target.
SelectOut Translator::emitSelect(const Select& s, const Scope* outer,
                                 const std::vector<WriteTarget>* targetTypes, bool asValues) {
    const Deeper deeper(depth_, QStringLiteral("SELECT"), s.pos);
    Scope scope;
    scope.outer = outer;
    const QString from = fromClause(s.from, scope);

    std::vector<ResultItem> outs;
    // The first unnamed expression is called Expr1000, the next Expr1001.
    int exprNumber = 1000;
    for (const SelectItem& item : s.items) {
        if (item.star) {
            if (!expandStar(item, scope, outs)) {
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
        ResultItem o;
        o.ex = emitExpr(*item.expr, scope);
        if (!item.alias.isEmpty()) {
            o.name = item.alias;
            o.aliased = true;
        } else if (o.ex.column) {
            o.name = o.ex.columnName;
            // A two-part name such as I.Invoice_id carries the qualifier that nameResults() may
            // need; a bare name leaves it empty and is not prefixed.
            if (item.expr->kind == Node::Name && item.expr->parts.size() == 2) {
                o.qualifier = item.expr->parts[0];
            }
        } else {
            o.name = QStringLiteral("Expr%1").arg(exprNumber++);
        }
        outs.push_back(o);
    }
    nameResults(outs, exprNumber);
    // Compared after the stars are expanded, so a star over three known columns counts as three
    // values.
    if (targetTypes && targetTypes->size() != outs.size()) {
        throwError(errValueCount,
                   QStringLiteral("Number of query values and destination fields are not the "
                                  "same."));
    }
    SelectOut out;
    QStringList list;
    std::vector<std::pair<QString, Ex>> aliases;
    for (size_t i = 0; i < outs.size(); ++i) {
        const ResultItem& o = outs[i];
        if (o.rawStar) {
            // Tells a statement reading this one as a table that its column list is incomplete.
            out.columnsKnown = false;
            list << o.sql;
            continue;
        }
        QString expr = targetTypes ? convertTo((*targetTypes)[i], o.ex)
                       : !asValues && o.ex.column && !o.ex.bareColumn.isEmpty() ? o.ex.bareColumn
                                                                                : value(o.ex);
        // DISTINCT compares the result columns themselves, so a computed text needs its collation
        // here, as in GROUP BY.
        if (s.distinct && o.ex.type == DataType::Text && !o.ex.column) {
            expr += kCollate;
        }
        list << expr + QLatin1String(" AS ") + quoteId(o.name);
        ResultColumn rc;
        rc.name = o.name;
        // The target's type wins, then Boolean for a condition, then the type of the expression.
        rc.type =
            targetTypes ? (*targetTypes)[i].type : (o.ex.cond ? DataType::Boolean : o.ex.type);
        out.columns.push_back(rc);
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
    // Emitted before scope.aliases is set, so a select list alias is not visible to WHERE through
    // this scope.
    if (s.where) {
        sql += QLatin1String(" WHERE ") + cond(emitExpr(*s.where, scope));
    }
    // GROUP BY, HAVING and ORDER BY may name the select list's aliases.
    scope.aliases = &aliases;
    sql += groupByClause(s, scope);
    sql += havingClause(s, scope, outs);
    sql += orderByClause(s, scope);
    // A negative count means there is no TOP; TOP 0 does write LIMIT 0 and returns no rows.
    if (s.top >= 0) {
        sql += QStringLiteral(" LIMIT %1").arg(s.top);
    }
    out.sql = sql;
    return out;
}

} // namespace db::dialect::translator
