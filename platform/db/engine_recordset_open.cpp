// Opening a recordset: over a table, a stored query or a statement, with
// the names, types and origins of its fields, and for a dynaset the table
// and rowid it writes back through. Apart from the recordset's moves and
// edits since it works on the statement (its plan, its columns, the key a
// dynaset takes) and not on rows.
#include "platform/db/engine_recordset_internal.h"

#include <memory>

namespace db {

using namespace detail;

namespace {

QString stripped(const QString& sql) {
    QString t = sql.trimmed();
    while (t.endsWith(u';')) {
        t.chop(1);
        t = t.trimmed();
    }
    return t;
}

// A recordset over the rows its statement reads now, on its first row.
std::unique_ptr<Recordset> opened(std::shared_ptr<RecordsetData> d, RecordsetType type,
                                  Database::Impl* db) {
    load(d, db);
    auto impl = std::make_unique<Recordset::Impl>();
    impl->type = type;
    impl->d = std::move(d);
    impl->pos = impl->nextFrom(-1, 1);
    return std::make_unique<Recordset>(std::move(impl));
}

// Whether SQLite's plan for the statement reads a single table once, with
// no join, subquery or compound part.
bool readsOneTable(sqlite3* conn, const QByteArray& sql) {
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = "EXPLAIN QUERY PLAN " + sql;
    if (sqlite3_prepare_v2(conn, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    StmtHolder s(raw);
    int reads = 0;
    bool other = false;
    while (sqlite3_step(s.stmt) == SQLITE_ROW) {
        const QByteArray detail(reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 3)));
        if (detail.startsWith("SCAN ") || detail.startsWith("SEARCH ")) {
            ++reads;
        } else if (!detail.startsWith("USE TEMP B-TREE")) {
            other = true;
        }
    }
    return reads == 1 && !other;
}

struct AuthorizerState {
    bool aggregate = false;
};

int authorizer(void* user, int action, const char*, const char* arg2, const char*, const char*) {
    if (action == SQLITE_FUNCTION && arg2) {
        static const char* const aggregates[] = {"count", "sum",   "avg",         "min",
                                                 "max",   "total", "group_concat"};
        for (const char* a : aggregates) {
            if (sqlite3_stricmp(a, arg2) == 0) {
                static_cast<AuthorizerState*>(user)->aggregate = true;
            }
        }
    }
    return SQLITE_OK;
}

} // namespace

namespace detail {
struct RecordsetShape {
    QStringList names;
    std::vector<DataType> types;
    QStringList origins; // per field: "table\tcolumn" or empty
    bool aggregate = false;
    // For a dynaset: whether the statement can be keyed by one table's rowid.
    bool keyDecided = false;
    bool keyed = false;
    // Whether the keyed statement reads one table alone, so no two of its
    // rows share a key.
    bool oneTable = false;
    QString keyedSql, baseTable;
    QStringList baseColumns;
};
} // namespace detail

std::unique_ptr<Recordset> Database::Impl::openRecordset(const QString& source,
                                                         RecordsetType type) {
    checkOpen();
    const QString name = source.trimmed();
    if (const TableMeta* t = findTable(name)) {
        auto d = std::make_shared<RecordsetData>();
        d->db = handle;
        d->keyed = true;
        d->paged = true;
        d->uniqueKeys = true;
        d->baseTable = t->info.name;
        QStringList cols;
        for (const auto& f : t->info.fields) {
            cols << quoteId(f.name);
            d->names << f.name;
            d->types.push_back(f.type);
            d->baseColumns << f.name;
        }
        d->sql = QStringLiteral("SELECT rowid AS %1, %2 FROM %3")
                     .arg(QLatin1String(RowidColumn), cols.join(QStringLiteral(", ")),
                          quoteId(t->info.name));
        d->updatable =
            !readOnly && (type == RecordsetType::Dynaset || type == RecordsetType::Table);
        return opened(std::move(d), type, this);
    }
    const int q = findQuery(name);
    auto cs = translation(q >= 0 ? queries[size_t(q)].second : source);
    return openTranslated(*cs, type, {});
}

Database::Impl::ColumnShape Database::Impl::columnShape(sqlite3_stmt* stmt,
                                                        const dialect::Translation& tr, int index) {
    ColumnShape c;
    const bool translated = index < int(tr.columns.size());
    c.name = translated ? tr.columns[size_t(index)].name : QString();
    if (c.name.isEmpty()) {
        c.name = QString::fromUtf8(sqlite3_column_name(stmt, index));
    }
    c.type = translated ? tr.columns[size_t(index)].type : DataType::Null;
    const char* dbName = sqlite3_column_database_name(stmt, index);
    const char* tableName = sqlite3_column_table_name(stmt, index);
    const char* originName = sqlite3_column_origin_name(stmt, index);
    if (!dbName || !tableName || !originName || qstrcmp(dbName, "main") != 0) {
        return c;
    }
    if (const TableMeta* t = findTable(QString::fromUtf8(tableName))) {
        const QString origin = QString::fromUtf8(originName);
        for (const auto& f : t->info.fields) {
            if (f.name.compare(origin, Qt::CaseInsensitive) == 0) {
                c.origin = t->info.name + u'\t' + f.name;
                if (c.type == DataType::Null) {
                    c.type = f.type;
                }
            }
        }
    }
    return c;
}

std::unique_ptr<Recordset> Database::Impl::openTranslated(const CachedStatement& cs,
                                                          RecordsetType type,
                                                          const ParamValues& params,
                                                          const QString& updateTable) {
    checkOpen();
    const dialect::Translation& tr = cs.tr;
    if (tr.kind != dialect::StatementKind::Select || tr.ddl) {
        raise(err::InvalidOperation);
    }
    auto d = std::make_shared<RecordsetData>();
    d->db = handle;
    d->binds = slotValues(cs, params);
    const QString sql = stripped(tr.sql);
    d->sql = sql;

    const bool external = !tr.externals.empty();
    d->paged = !external;
    if (external) {
        attachExternals(tr);
    }
    struct Detach {
        Database::Impl* db;
        const dialect::Translation& tr;
        bool on;
        ~Detach() {
            if (on) {
                db->detachExternals(tr);
            }
        }
    } detach{this, tr, external};

    // Names and types of the fields, and where each comes from: preparing
    // under an authorizer expires every prepared statement of the
    // connection, so it is done once per cached statement.
    if (!cs.shape) {
        auto shape = std::make_shared<RecordsetShape>();
        AuthorizerState auth;
        sqlite3_set_authorizer(conn, authorizer, &auth);
        sqlite3_stmt* raw = nullptr;
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(conn, text.constData(), int(text.size()), &raw, nullptr);
        sqlite3_set_authorizer(conn, nullptr, nullptr);
        StmtHolder s(raw);
        if (rc != SQLITE_OK) {
            raiseSqlite(conn, rc, path);
        }
        const int n = sqlite3_column_count(s.stmt);
        for (int i = 0; i < n; ++i) {
            ColumnShape c = columnShape(s.stmt, tr, i);
            shape->origins << c.origin;
            shape->names << c.name;
            shape->types.push_back(c.type);
        }
        shape->aggregate = auth.aggregate;
        cs.shape = std::move(shape);
    }
    RecordsetShape& shape = *cs.shape;
    d->names = shape.names;
    d->types = shape.types;
    const QStringList& origins = shape.origins;

    // A dynaset writes back to one table: the one its first field comes
    // from, found again by that table's rowid.
    const bool wantDynaset = type == RecordsetType::Dynaset || type == RecordsetType::Table;
    if (wantDynaset && !external && !readOnly && !shape.aggregate &&
        sql.startsWith(QLatin1String("SELECT "), Qt::CaseInsensitive) &&
        !sql.startsWith(QLatin1String("SELECT DISTINCT"), Qt::CaseInsensitive)) {
        // The key is worked out once per statement for the table of the first
        // field; a table named by the caller is worked out at each opening.
        RecordsetShape named;
        RecordsetShape& key = updateTable.isEmpty() ? shape : named;
        if (!key.keyDecided) {
            key.keyDecided = true;
            const QString upper = sql.toUpper();
            const bool grouped = upper.contains(QLatin1String(" GROUP BY ")) ||
                                 upper.contains(QLatin1String(" UNION ")) ||
                                 upper.contains(QLatin1String(" INTERSECT ")) ||
                                 upper.contains(QLatin1String(" EXCEPT ")) ||
                                 upper.contains(QLatin1String("DISTINCT"));
            QString base;
            for (const QString& o : origins) {
                const QString table = o.section(u'\t', 0, 0);
                if (!o.isEmpty() && (updateTable.isEmpty() ||
                                     table.compare(updateTable, Qt::CaseInsensitive) == 0)) {
                    base = table;
                    break;
                }
            }
            if (!grouped && !base.isEmpty()) {
                const QString keyed =
                    QStringLiteral("SELECT %1.rowid AS %2, %3")
                        .arg(quoteId(base), QLatin1String(RowidColumn), sql.mid(7));
                sqlite3_stmt* probe = nullptr;
                const QByteArray text = keyed.toUtf8();
                if (sqlite3_prepare_v2(conn, text.constData(), int(text.size()), &probe, nullptr) ==
                        SQLITE_OK &&
                    sqlite3_column_count(probe) == int(shape.names.size()) + 1) {
                    key.keyed = true;
                    key.oneTable = readsOneTable(conn, text);
                    key.keyedSql = keyed;
                    key.baseTable = base;
                    for (const QString& o : origins) {
                        key.baseColumns
                            << (o.section(u'\t', 0, 0) == base ? o.section(u'\t', 1) : QString());
                    }
                }
                sqlite3_finalize(probe);
            }
        }
        if (key.keyed) {
            d->sql = key.keyedSql;
            d->keyed = true;
            d->uniqueKeys = key.oneTable;
            d->updatable = true;
            d->baseTable = key.baseTable;
            d->baseColumns = key.baseColumns;
        }
    }
    if (!d->keyed) {
        for (int i = 0; i < d->names.size(); ++i) {
            d->baseColumns << QString();
        }
    }
    return opened(std::move(d), type, this);
}

} // namespace db
