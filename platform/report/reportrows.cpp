// Reading a report's rows through the engine layer (or from its saved
// data): the fields its formulas use, the query, and the rows' values.
#include "platform/db/engine.h"
#include "platform/report/formula_tree.h"
#include "platform/report/layout_run.h"
#include "platform/report/selection.h"

#include <QHash>

#include <algorithm>

namespace report::layout {

// Works out which database columns a report needs and fills the run with its rows, either from
// data saved by an earlier run or by one query. Control enters at fetch, which gathers the field
// names, parses the formulas, checks the table aliases and then takes one of the two ways. On the
// query way the field list fixes the column numbers, and the table types decide what part of the
// record selection can go into the SQL. The results go into the shared Run: the data, the index
// from field name to column, and recordRest, the condition select later tries on the rows.
// Failures found here, engine errors included, leave through fail as a ReportError.
[[noreturn]] void fail(const Report& r, int number, const QString& what) {
    throw ReportError(number, QStringLiteral("Report file %1: %2").arg(reportLabel(r), what));
}

// Drops two characters in front and one at the end, so "{@Total}", 8 long, gives mid(2, 5) =
// "Total" and then "total". Both the lookup in collect and the keys of run.formulas go through
// here, so the two must keep the same form.
QString formulaKey(const QString& fullName) {
    // "{@Name}" -> "name"
    return fullName.mid(2, fullName.size() - 3).trimmed().toLower();
}

// These names are worked out by the layout and have no column, so collect passes over a text that
// is just one of them. Case and outer blanks do not matter.
bool isSpecial(const QString& field) {
    static const QStringList specials = {"pagenumber", "totalpagecount", "pagenofm", "printdate"};
    return specials.contains(field.trimmed().toLower());
}

namespace {

// The fields and formulas a text names, formulas followed into their own
// references.
void collect(Run& run, const QString& text, QStringList& fields, QStringList& seenFormulas) {
    if (text.trimmed().isEmpty() || isSpecial(text))
        return;
    QStringList f, fo;
    formula::references(run.parsedText(text), f, fo);
    // Fields are added once, in the order first met. That order becomes the column order of the
    // query.
    for (const QString& x : f)
        if (!fields.contains(x))
            fields << x;
    for (const QString& name : fo) {
        if (seenFormulas.contains(name))
            continue;
        // Noted before the recursion below, so a formula that refers to itself, directly or
        // through others, ends here instead of recursing without end.
        seenFormulas << name;
        auto it =
            std::find_if(run.d->formulas.begin(), run.d->formulas.end(),
                         [&](const FormulaField& ff) { return formulaKey(ff.name()) == name; });
        if (it == run.d->formulas.end())
            fail(*run.report, rerr::FormulaError,
                 QStringLiteral("the formula {@%1} is not in the report").arg(name));
        collect(run, it->text(), fields, seenFormulas);
    }
}

// Walks the texts that can name a field: the extra texts, both selections, groups, sorts, alert
// conditions and the objects of the sections. A field missed here gets no column in the query, so
// a new place that holds a formula must be added here too.
QStringList usedFields(Run& run) {
    QStringList fields, formulas;
    Report::Impl& d = *run.d;
    for (const QString& t : run.extraTexts)
        collect(run, t, fields, formulas);
    collect(run, d.recordSelection, fields, formulas);
    collect(run, d.groupSelection, fields, formulas);
    for (const Group& g : d.groups) {
        for (const QString& by : g.sortBy)
            collect(run, by, fields, formulas);
        collect(run, g.key, fields, formulas);
    }
    for (const SortField& s : d.sorts)
        collect(run, s.field, fields, formulas);
    for (const Alert& a : d.alerts)
        collect(run, a.condition(), fields, formulas);
    for (const Area& a : d.areas)
        for (const Section& s : a.sections())
            for (const ReportObject& o : s.objects()) {
                // The field text counts for field objects alone, while the links below are
                // followed for an object of any kind.
                if (o.kind() == kind::Field)
                    collect(run, o.data().field, fields, formulas);
                for (const auto& link : o.data().links)
                    collect(run, link.first, fields, formulas);
            }
    return fields;
}

// Every field must name a table of the report.
void checkAliases(const Report& r, const Report::Impl& d, const QStringList& fields) {
    for (const QString& f : fields) {
        // The alias is the part before the first dot: "orders.id" gives "orders".
        const QString alias = f.section(QLatin1Char('.'), 0, 0);
        const bool known =
            std::any_of(d.tables.begin(), d.tables.end(), [&](const DatabaseTable& t) {
                return t.alias().compare(alias, Qt::CaseInsensitive) == 0;
            });
        if (!known)
            fail(r, rerr::UnknownField,
                 QStringLiteral("the field {%1} names no table of the report").arg(f));
    }
}

// Runs on the rows kept from the last run, each field read among them.
void useSaved(Run& run, const QStringList& fields, const NodePtr& selection) {
    Report::Impl& d = *run.d;
    for (const QString& f : fields) {
        // The match is exact, case included, and the position does not matter: saved data may hold
        // more columns than this run reads, or in another order.
        const int c = int(d.saved->columns.indexOf(f));
        if (c < 0)
            fail(*run.report, rerr::UnknownField,
                 QStringLiteral("the saved data holds no field {%1}").arg(f));
    }
    run.data = d.saved;
    for (int i = 0; i < d.saved->columns.size(); ++i)
        run.index.insert(d.saved->columns[i], i);
    // No query runs here to decide any of the selection, so the whole of it is left to be tried on
    // the rows.
    run.recordRest = selection;
}

// The tables: each pointed at an open database at run time, one database
// for the report.
db::Database* reportDatabase(const Report& r, const Report::Impl& d) {
    db::Database* database = nullptr;
    for (const DatabaseTable& t : d.tables) {
        if (!t.located())
            fail(r, rerr::NotLocated,
                 QStringLiteral("the table %1 has not been pointed at a database").arg(t.alias()));
        // Without a resolver no location can be opened, which is reported the same way as a
        // database that is not open.
        db::Database* tdb = d.resolver ? d.resolver(t.location()) : nullptr;
        if (!tdb)
            fail(r, rerr::NotLocated,
                 QStringLiteral("the database %1 of table %2 is not open")
                     .arg(t.location(), t.alias()));
        // Databases are compared by pointer, so the resolver must give the same object for each
        // table of one database.
        if (database && tdb != database)
            fail(r, rerr::NotLocated,
                 QStringLiteral("the tables of one report must read from one database"));
        database = tdb;
    }
    return database;
}

// A field found in columnsOf but not in typeOf can be selected, yet has no SQL column for the
// record selection.
struct TableColumns {
    QHash<QString, QStringList> columnsOf; // alias (lower) -> field names (lower)
    // Of the tables proper (not stored queries): "alias.field" -> type, for
    // the record selection the query decides.
    QHash<QString, db::DataType> typeOf;
};

// Each table and field of the report, as the database has them.
TableColumns readColumns(const Report& r, const Report::Impl& d, db::Database* database,
                         const QStringList& fields) {
    TableColumns tc;
    try {
        const QStringList queries = database->queryDefNames();
        const std::vector<db::TableInfo> tableDefs = database->tableDefs();
        for (const DatabaseTable& t : d.tables) {
            QStringList cols;
            bool found = false;
            // A table is looked for first; a stored query of the same name is used when no table
            // has it.
            for (const db::TableInfo& ti : tableDefs) {
                if (ti.name.compare(t.name(), Qt::CaseInsensitive) == 0) {
                    found = true;
                    for (const db::FieldInfo& fi : ti.fields) {
                        cols << fi.name.toLower();
                        // Keyed by the report's alias, not the table's name: table Orders under
                        // alias O with a field ID is entered as "o.id".
                        tc.typeOf.insert(t.alias().toLower() + QLatin1Char('.') + fi.name.toLower(),
                                         fi.type);
                    }
                }
            }
            if (!found && queries.contains(t.name(), Qt::CaseInsensitive)) {
                found = true;
                // A stored query's column names are taken from an opened recordset. No types are
                // entered for them, so conditions on them are not turned into SQL columns.
                auto rs = database->openRecordset(t.name(), db::RecordsetType::Snapshot);
                for (int i = 0; i < rs->fieldCount(); ++i)
                    cols << rs->fieldName(i).toLower();
            }
            if (!found)
                fail(r, rerr::UnknownTable,
                     QStringLiteral("the table %1 is not in the database %2")
                         .arg(t.name(), database->name()));
            tc.columnsOf.insert(t.alias().toLower(), cols);
        }
    } catch (const db::EngineError& e) {
        fail(r, rerr::DataError,
             QStringLiteral("reading the tables failed: %1").arg(e.description()));
    }
    for (const QString& f : fields) {
        const QString alias = f.section(QLatin1Char('.'), 0, 0);
        const QString name = f.section(QLatin1Char('.'), 1);
        // Alias and name are compared in lower case as stored above, so the field names must
        // already be in lower case.
        if (!tc.columnsOf.value(alias).contains(name))
            fail(r, rerr::UnknownField,
                 QStringLiteral("the field {%1} is not in the table %2 of the database")
                     .arg(f, alias));
    }
    return tc;
}

// The data query: a column per field read, from the report's tables, with
// the record selection as its WHERE as far as the query can decide it (the
// values bound); the rest is worked out on the rows read.
QString dataQuery(Run& run, const QStringList& fields, const NodePtr& selection,
                  const TableColumns& tc, formula::SqlSelection& where) {
    Report::Impl& d = *run.d;
    QStringList select;
    for (int i = 0; i < fields.size(); ++i) {
        const QString alias = fields[i].section(QLatin1Char('.'), 0, 0);
        const QString name = fields[i].section(QLatin1Char('.'), 1);
        // The number in the column's name is its place in the field list: "orders.id",
        // "orders.total" become [orders].[id] AS c0, [orders].[total] AS c1.
        select << QStringLiteral("[%1].[%2] AS c%3").arg(alias, name).arg(i);
    }
    // A report that reads no field still needs its rows counted, so a constant stands in for the
    // column. readRows is then given 0 columns and adds a row without values for each one read.
    if (select.isEmpty())
        select << QStringLiteral("1 AS c0");
    QString from = d.from.trimmed();
    if (from.isEmpty()) {
        const DatabaseTable& t = d.tables.front();
        // The alias is written out when it differs from the name other than in case, since the
        // selected columns are qualified by alias.
        from = t.alias().compare(t.name(), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("[%1]").arg(t.name())
                   : QStringLiteral("[%1] AS [%2]").arg(t.name(), t.alias());
    }
    where = formula::toSql(
        selection,
        [&](const QString& ref) -> std::optional<formula::SqlColumn> {
            auto it = tc.typeOf.constFind(ref);
            // No SQL column for this reference: it is not a field of a table proper.
            if (it == tc.typeOf.constEnd())
                return std::nullopt;
            return formula::SqlColumn{
                QStringLiteral("[%1].[%2]")
                    .arg(ref.section(QLatin1Char('.'), 0, 0), ref.section(QLatin1Char('.'), 1)),
                *it};
        },
        [&](const QString& name) { return run.formulas.value(name); });
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), from);
    if (!where.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.where;
    // The parameter declarations must stand ahead of the SELECT they serve.
    if (!where.parameters.isEmpty())
        sql = where.parameters + QLatin1Char(' ') + sql;
    return sql;
}

// Each row goes straight from the file into the report's one copy.
void readRows(const Report& r, db::Database* database, const QString& sql,
              const formula::SqlSelection& where, int columns, SavedData& out) {
    try {
        std::unique_ptr<db::RowReader> rs;
        if (where.values.empty()) {
            rs = database->openReader(sql);
        } else {
            db::QueryDef q = database->createQueryDef(QString(), sql);
            // Names and values run in parallel: the value at i belongs to the name at i.
            for (size_t i = 0; i < where.values.size(); ++i)
                q.setParameter(where.names[int(i)], where.values[i]);
            rs = q.openReader();
        }
        // One buffer serves all rows; each pass overwrites every column before the row is added.
        std::vector<FValue> vals(static_cast<size_t>(columns));
        while (rs->next()) {
            for (int i = 0; i < columns; ++i)
                vals[size_t(i)] = fromDb(rs->field(i));
            out.addRow(vals);
        }
        out.shrink();
    } catch (const db::EngineError& e) {
        fail(r, rerr::DataError,
             QStringLiteral("reading the data failed: %1 (%2)").arg(e.description(), sql));
    }
}

} // namespace

// Must run before select, which works on run.data and run.recordRest. When reading fails, the
// exception leaves before d.saved is set, so half-read rows are not kept for the next run.
void fetch(Run& run) {
    Report& r = *run.report;
    Report::Impl& d = *run.d;
    const QStringList fields = usedFields(run);
    // All formulas are parsed up front because dataQuery looks them up by key while it turns the
    // selection into SQL.
    for (const FormulaField& f : d.formulas)
        run.formulas.insert(formulaKey(f.name()), run.parsedText(f.text()));
    checkAliases(r, d, fields);

    // A blank selection becomes a null node, and with a null recordRest select keeps every row.
    const NodePtr selection =
        d.recordSelection.trimmed().isEmpty() ? NodePtr() : run.parsedText(d.recordSelection);
    if (d.saved) {
        useSaved(run, fields, selection);
        return;
    }

    db::Database* database = reportDatabase(r, d);
    const TableColumns tc = readColumns(r, d, database, fields);
    auto sd = std::make_shared<SavedData>();
    for (int i = 0; i < fields.size(); ++i) {
        sd->columns << fields[i];
        // The index and sd->columns are filled from the same list as the query's columns, so the
        // number i means the same field in all three.
        run.index.insert(fields[i], i);
    }
    formula::SqlSelection where;
    const QString sql = dataQuery(run, fields, selection, tc, where);
    run.recordRest = where.rest;
    readRows(r, database, sql, where, int(fields.size()), *sd);
    // What was read is kept as the report's saved data until discarded.
    run.data = sd;
    // The run takes its share of the rows first, since the move leaves sd empty.
    d.saved = std::move(sd);
}

} // namespace report::layout
