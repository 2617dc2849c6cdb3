// The data-changing statements: INSERT (VALUES or SELECT), UPDATE (also
// over a join) and DELETE (also over a join).
#include "platform/db/dialect_translator.h"
#include "platform/db/money.h"

namespace db::dialect::translator {

namespace {

// Returns a reference into info.fields, so `info` must outlive every use of it. An unknown name
// ends in throwError(), which must not return.
const FieldInfo& insertField(const TableInfo& info, const QString& name) {
    for (const FieldInfo& f : info.fields) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
            return f;
        }
    }
    throwError(errUnknownInsertField,
               QStringLiteral("The INSERT INTO statement contains the following unknown field "
                              "name: '%1'. Make sure you have typed the name correctly, and "
                              "try the operation again.")
                   .arg(name));
}

// Over a join, UPDATE and DELETE reach the target table's rows that the
// joined FROM list (and its WHERE) selects, by rowid.
QString targetRows(const Source& target, const QString& from, const QString& where) {
    // The outer statement has to name its table "jet_target", apart from the alias the same table
    // bears inside the FROM list. With alias o this reads, quotes aside, jet_target.rowid IN
    // (SELECT o.rowid FROM ...). IN tests membership, so a row matched by several joined rows is
    // still reached once.
    return QStringLiteral("\"jet_target\".rowid IN (SELECT %1.rowid FROM %2%3)")
        .arg(quoteId(target.alias), from,
             where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
}

} // namespace

// The column an UPDATE assignment sets, and the source it belongs to.
std::pair<const Source*, const Column*> Translator::assignedColumn(const Scope& scope,
                                                                   const Assignment& a) {
    const QStringList& parts = a.target->parts;
    const QString col = parts.last();
    const Source* src = nullptr;
    const Column* column = nullptr;
    for (const Source& s : scope.sources) {
        // A two-part name is looked up only in sources that answer to its qualifier; a bare name
        // is tried against all of them.
        if (parts.size() == 2 && !s.named(parts[0])) {
            continue;
        }
        if (const Column* c = s.column(col)) {
            // The scan goes on after a match so that a second table with the same field raises an
            // error instead of the first one silently winning.
            if (src) {
                throwAmbiguousField(col);
            }
            src = &s;
            column = c;
        }
    }
    if (!src) {
        throwSyntax(errUpdate, parts.join(QLatin1Char('.')), a.target->pos,
                    QStringLiteral("Unknown field in UPDATE statement"));
    }
    // Tested after the lookup, so a field found in a source that is not a base table is reported
    // as not updateable rather than as unknown.
    if (!src->baseTable) {
        throwError(errUpdate, QStringLiteral("Operation must use an updateable query."));
    }
    // The source pointer leads into scope.sources, so that list must not change while the caller
    // holds it.
    return {src, column};
}

// INSERT INTO t SELECT ... without a column list: the columns are matched to
// the target by name, so that two files whose columns
// stand in another order copy right. The select is translated once to learn
// its columns, and what that left behind is undone.
std::vector<const FieldInfo*> Translator::insertSelectColumns(const Statement& st,
                                                              const TableInfo& info) {
    // declared_ is not saved, since merging the same parameters a second time adds nothing.
    const QStringList savedSlots = slots_;
    const QHash<QString, int> savedSlotIndex = slotIndex_;
    // The target's own alias, if it lies in another file, is registered before this call. It is
    // therefore in the saved list and survives the restore, which matters because insert() has
    // already written it into the target's name.
    const auto savedExternals = externals_;
    const int savedDerived = derivedCount_;
    const SelectOut probe = emitSelect(*st.select, nullptr);
    slots_ = savedSlots;
    slotIndex_ = savedSlotIndex;
    externals_ = savedExternals;
    derivedCount_ = savedDerived;
    if (!probe.columnsKnown) {
        throwError(errUnknownInsertField,
                   QStringLiteral("The columns of the source of the INSERT INTO statement "
                                  "are not known; name them."));
    }
    // The order is that of the select, not of the table: a select yielding B, A gives the column
    // list (B, A), and each value lands under its own name.
    std::vector<const FieldInfo*> cols;
    for (const ResultColumn& rc : probe.columns) {
        cols.push_back(&insertField(info, rc.name));
    }
    return cols;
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
    // From here on the catalogue's spelling of the name is used, not the statement's.
    tr.targetTable = info->name;
    QString target = quoteId(info->name);
    if (st.targetExternal.present) {
        target = quoteId(externalAlias(st.targetExternal.path)) + QLatin1Char('.') + target;
    }
    // Pointers into info->fields, valid because `info` lives to the end of the method.
    std::vector<const FieldInfo*> cols;
    for (const QString& c : st.insertColumns) {
        cols.push_back(&insertField(*info, c));
    }
    // Another file's columns are written as they come: a copy keeps its
    // amounts.
    auto typeOf = [&](const FieldInfo* f) {
        // A counter is written as a Long whatever its declared type. The second member is true
        // only for a Currency column of this file that isOfficeMoneyColumn() accepts.
        return WriteTarget{f->counter ? DataType::Long : f->type,
                           !st.targetExternal.present && f->type == DataType::Currency &&
                               isOfficeMoneyColumn(info->name, f->name)};
    };
    // Values have no FROM list to take columns from, so their scope stays empty.
    Scope scope;
    QString body;
    if (st.select) {
        if (cols.empty()) {
            cols = insertSelectColumns(st, *info);
        }
        // Kept in the order of `cols`, so that type i belongs to column i of the select.
        std::vector<WriteTarget> types;
        for (const FieldInfo* f : cols) {
            types.push_back(typeOf(f));
        }
        if (!types.empty()) {
            body = emitSelect(*st.select, nullptr, &types).sql;
        }
    } else {
        // Without a column list the values go to all fields in catalogue order, counters included:
        // a table of three fields needs three values.
        if (cols.empty()) {
            for (const FieldInfo& f : info->fields) {
                cols.push_back(&f);
            }
        }
        // Must come before the loop, which indexes both lists with the same i.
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
    // The column names are always written out, so the order of columns in the SQLite table does
    // not matter. All three parts are filled in one pass, which leaves a "%1" inside a text
    // literal of the body alone.
    tr.sql =
        QStringLiteral("INSERT INTO %1 (%2) %3").arg(target, names.join(QLatin1String(", ")), body);
    return tr;
}

Translation Translator::update(const Statement& st) {
    Translation tr;
    tr.kind = StatementKind::Update;
    Scope scope;
    // Fills `scope`, so it has to run before any assignment or expression is resolved.
    const QString from = fromClause(st.tables, scope);
    // The table whose columns are set.
    const Source* target = nullptr;
    struct Set {
        QString column;
        WriteTarget type;
    };
    // Entry i belongs to st.assignments[i]; the later loop pairs them by index.
    std::vector<Set> sets;
    for (const Assignment& a : st.assignments) {
        const auto [src, column] = assignedColumn(scope, a);
        // Sources are compared by address, so one table listed twice under two aliases counts as
        // two targets.
        if (target && target != src) {
            throwSyntax(errUpdate, a.target->parts.join(QLatin1Char('.')), a.target->pos,
                        QStringLiteral("An UPDATE statement sets the columns of one table only"));
        }
        target = src;
        sets.push_back({column->name,
                        {column->type, !src->external && column->type == DataType::Currency &&
                                           isOfficeMoneyColumn(src->realTable, column->name)}});
    }
    // Needs at least one assignment, as `target` is still null without one.
    tr.targetTable = target->realTable;
    const bool joined = scope.sources.size() > 1;
    QStringList assignments;
    // Emitted once, though a join repeats the text in every assignment and again in targetRows().
    // Numbered placeholders allow that: ?1 means the same bound value wherever it stands.
    const QString where = st.where ? cond(emitExpr(*st.where, scope)) : QString();
    for (size_t i = 0; i < sets.size(); ++i) {
        const QString v = convertTo(sets[i].type, emitExpr(*st.assignments[i].value, scope));
        if (!joined) {
            assignments << quoteId(sets[i].column) + QLatin1String(" = ") + v;
        } else {
            // The value may use columns of the other tables, so it is read by a subselect tied to
            // the current row through rowid. For SET a.x = b.y this gives x = (SELECT b.y FROM ...
            // WHERE a.rowid = jet_target.rowid). If several joined rows match, SQLite takes the
            // first one the subselect returns.
            assignments << QStringLiteral(
                               "%1 = (SELECT %2 FROM %3 WHERE %4.rowid = \"jet_target\".rowid%5)")
                               .arg(quoteId(sets[i].column), v, from, quoteId(target->alias),
                                    where.isEmpty() ? QString() : QStringLiteral(" AND ") + where);
        }
    }
    if (!joined) {
        // The alias is kept because the expressions may qualify their columns with it.
        tr.sql = QStringLiteral("UPDATE %1 AS %2 SET %3")
                     .arg(target->tableSql, quoteId(target->alias),
                          assignments.join(QLatin1String(", ")));
        if (!where.isEmpty()) {
            tr.sql += QLatin1String(" WHERE ") + where;
        }
    } else {
        // The row filter is needed even without a WHERE: a target row with no joined match would
        // otherwise have its columns set to Null by the empty subselect.
        tr.sql = QStringLiteral("UPDATE %1 AS \"jet_target\" SET %2 WHERE %3")
                     .arg(target->tableSql, assignments.join(QLatin1String(", ")),
                          targetRows(*target, from, where));
    }
    return tr;
}

Translation Translator::remove(const Statement& st) {
    Translation tr;
    tr.kind = StatementKind::Delete;
    Scope scope;
    const QString from = fromClause(st.tables, scope);
    const Source* target = nullptr;
    // The qualifier picks the table to delete from; without one it is the first source, so DELETE
    // FROM a, b removes rows of a.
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
    // With one table and no WHERE the statement empties the table.
    if (scope.sources.size() == 1) {
        tr.sql =
            QStringLiteral("DELETE FROM %1 AS %2").arg(target->tableSql, quoteId(target->alias));
        if (!where.isEmpty()) {
            tr.sql += QLatin1String(" WHERE ") + where;
        }
    } else {
        // Over a join without a WHERE, only the target's rows that the join yields are removed.
        tr.sql = QStringLiteral("DELETE FROM %1 AS \"jet_target\" WHERE %2")
                     .arg(target->tableSql, targetRows(*target, from, where));
    }
    return tr;
}

} // namespace db::dialect::translator
