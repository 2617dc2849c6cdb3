// Recordsets: snapshots and dynasets over tables, stored queries and
// statements.
#include "platform/db/engine_internal.h"
#include "platform/db/engine_rowstore.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace db {

using namespace detail;

namespace {

const char* const RowidColumn = "brevalto_rowid";

} // namespace

struct RecordsetData {
    std::weak_ptr<DbHandle> db;
    QString sql; // SQLite text; column 0 is the base table's rowid when keyed
    std::vector<Value> binds;
    bool keyed = false;
    bool updatable = false;
    QString baseTable;
    QStringList names;
    std::vector<DataType> types;
    QStringList baseColumns; // per field: the base table's column, or empty
    RowList rows;
    // The values of rows written through the recordset (RowData::written).
    std::vector<std::vector<Value>> written;

    // Rows are read as they are needed: a first page when the recordset
    // opens, the rest the first time anything looks past it. The statement
    // is not kept open in between, since an open read holds the file's read
    // lock and would keep other programs from committing; the rest is read
    // by running the statement again and passing over the rows already read.
    bool complete = true;
    // Whether the rows may come in two goes; a statement over attached
    // files is read whole, as the files are detached after the opening.
    bool paged = false;
    // What each row read from the statement was, as it was read: the
    // second run is checked against it.
    std::vector<std::size_t> readKeys;
    // The rows' keys tell them apart: a table's rows (and no join repeats
    // one); otherwise rows are told apart by all they hold.
    bool uniqueKeys = false;

    // Rows not deleted; kept as rows are read, deleted and added.
    long long live = 0;
    // Where the packed rows lie.
    RowStore store;
    // Where the last field read ended: its row, the index of the column
    // after it and where that column begins.
    struct Unpacked {
        const char* row = nullptr;
        std::size_t next = 0;
        const char* at = nullptr;
    };
    mutable Unpacked unpacked;

    RecordsetData() = default;
    RecordsetData(const RecordsetData&) = delete;
    RecordsetData& operator=(const RecordsetData&) = delete;

    // The same statement and fields, without the rows.
    std::shared_ptr<RecordsetData> withoutRows() const {
        auto out = std::make_shared<RecordsetData>();
        out->db = db;
        out->sql = sql;
        out->binds = binds;
        out->keyed = keyed;
        out->updatable = updatable;
        out->baseTable = baseTable;
        out->names = names;
        out->types = types;
        out->baseColumns = baseColumns;
        out->paged = paged;
        out->uniqueKeys = uniqueKeys;
        return out;
    }
    Value value(const RowData& r, std::size_t index) const {
        if (r.written >= 0) {
            return written[std::size_t(r.written)][index];
        }
        // Fields are mostly read in their order: the search for a column
        // goes on from the last one read in the same row.
        const char* p = r.packed;
        std::size_t i = 0;
        if (unpacked.row == r.packed && unpacked.next <= index) {
            p = unpacked.at;
            i = unpacked.next;
        }
        for (; i < index; ++i) {
            (void)unpackColumn(p);
        }
        const RawColumn c = unpackColumn(p);
        unpacked = {r.packed, index + 1, p};
        return rawColumnValue(c, types[index]);
    }
    // Gives a row the values written to it.
    void setValues(RowData& r, std::vector<Value> v) {
        if (r.written < 0) {
            r.written = std::int32_t(written.size());
            written.push_back(std::move(v));
        } else {
            written[std::size_t(r.written)] = std::move(v);
        }
    }
    std::vector<Value> values(const RowData& r) const {
        if (r.written >= 0) {
            return written[std::size_t(r.written)];
        }
        std::vector<Value> out;
        out.reserve(types.size());
        for (std::size_t i = 0; i < types.size(); ++i) {
            out.push_back(value(r, i));
        }
        return out;
    }
    ~RecordsetData() {
        // Rows written through the recordset: some 40 bytes a value.
        const std::size_t bytes =
            store.bytes() + rows.size() * sizeof(RowData) + written.size() * types.size() * 40;
        rows.clear();
        std::vector<std::vector<Value>>().swap(written);
        store.clear();
        freedRows(bytes);
    }
};

struct Recordset::Impl {
    RecordsetType type = RecordsetType::Dynaset;
    std::shared_ptr<RecordsetData> d;
    long long pos = -1;
    EditMode mode = EditMode::None;
    std::vector<Value> buffer;
    std::vector<bool> changed;
    long long editRow = -1;
    QByteArray lastModified;
    bool noMatch = false;
    bool open = true;

    void check() const {
        if (!open) {
            raise(err::ObjectInvalid);
        }
    }
    // Every row, read to the end first.
    long long size() const {
        readAll();
        return (long long)d->rows.size();
    }
    // Whether row i exists, reading the rest only when i lies past the rows
    // read so far.
    bool has(long long i) const {
        if (i < (long long)d->rows.size()) {
            return true;
        }
        readAll();
        return i < (long long)d->rows.size();
    }
    void readAll() const;
    bool valid(long long i) const { return i >= 0 && has(i) && !d->rows[size_t(i)].deleted; }
    bool anyRows() const {
        if (d->live == 0 && !d->complete) {
            readAll();
        }
        return d->live > 0;
    }
    long long nextFrom(long long i, int dir) const {
        for (i += dir; i >= 0 && has(i); i += dir) {
            if (!d->rows[size_t(i)].deleted) {
                return i;
            }
        }
        return i < 0 ? -1 : i;
    }
    void requireCurrent() const {
        if (pos >= 0 && has(pos) && d->rows[size_t(pos)].deleted) {
            raise(err::RecordDeleted);
        }
        if (!valid(pos)) {
            raise(err::NoCurrentRecord);
        }
    }
    // The database a change goes to; 3027 when this recordset cannot change.
    Database::Impl* writableDb() const {
        check();
        if (!d->updatable) {
            raise(err::ReadOnly);
        }
        Database::Impl* db = live(d->db);
        db->checkOpen();
        return db;
    }
    void beginEdit(EditMode m, std::vector<Value> values) {
        mode = m;
        buffer = std::move(values);
        changed.assign(d->names.size(), false);
    }
    void dropEdit() {
        mode = EditMode::None;
        buffer.clear();
        changed.clear();
        editRow = -1;
    }
    int indexOf(const QString& name) const {
        // Names of another length are passed over without folding letters.
        for (int i = 0; i < d->names.size(); ++i) {
            if (d->names[i].size() == name.size() &&
                d->names[i].compare(name, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        return -1;
    }
    int requireIndex(const QString& name) const {
        const int i = indexOf(name);
        if (i < 0) {
            raise(err::ItemNotFound);
        }
        return i;
    }
    void requireField(int i) const {
        if (i < 0 || i >= d->names.size()) {
            raise(err::ItemNotFound);
        }
    }
    QByteArray bookmarkOf(long long i) const {
        QByteArray b(16, '\0');
        const qint64 idx = i;
        const qint64 rid = d->rows[size_t(i)].rowid;
        std::memcpy(b.data(), &idx, 8);
        std::memcpy(b.data() + 8, &rid, 8);
        return b;
    }
    bool find(const QString& criterion, long long start, int dir);
};

namespace {

void bindAll(sqlite3_stmt* s, const std::vector<Value>& values, int first = 1) {
    for (size_t i = 0; i < values.size(); ++i) {
        bindValue(s, int(i) + first, values[i]);
    }
}

[[noreturn]] void raiseStep(sqlite3* conn, sqlite3_stmt* s) {
    const EngineError e =
        mapSqlite(sqlite3_extended_errcode(conn), QString::fromUtf8(sqlite3_errmsg(conn)));
    sqlite3_reset(s);
    raise(e);
}

// Packs the statement's current row (after the rowid, when keyed) as the
// row being packed in the recordset's store, and gives the row's rowid, 0
// when not keyed.
sqlite3_int64 packRow(sqlite3_stmt* s, RecordsetData& d) {
    d.store.drop();
    packColumns(d.store, s, d.keyed ? 1 : 0, int(d.types.size()));
    return d.keyed ? sqlite3_column_int64(s, 0) : 0;
}

RowData readRow(sqlite3_stmt* s, RecordsetData& d) {
    RowData r;
    r.rowid = packRow(s, d);
    r.packed = d.store.keep();
    return r;
}

// What tells the row being packed apart from the others the statement reads.
std::size_t rowKey(const RecordsetData& d, sqlite3_int64 rowid) {
    if (d.keyed && d.uniqueKeys) {
        return std::size_t(rowid);
    }
    return qHashBits(d.store.rowBytes(), d.store.rowSize(), d.keyed ? std::size_t(rowid) : 0);
}

// Rows the first reading takes; enough for a screenful of a grid.
constexpr std::size_t FirstPage = 100;
// A statement that has gone through more rows of a table than this for its
// first page is read whole: running it again for the rest would cost as
// much again. Below it, a second run costs next to nothing.
constexpr int ScannedForAPage = 2000;

// Whether SQLite's plan for the statement gives its first rows having read
// no more than the rows that share the first columns of its order: it
// walks an index in that order and sorts only within them, and sorts or
// groups nothing as a whole. What such a statement went through for its
// first page grows with those rows (the families of one name), not with the
// table, and is a small part of what the rest costs.
bool sortsWithinFirstColumns(sqlite3* conn, const QString& sql) {
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = "EXPLAIN QUERY PLAN " + sql.toUtf8();
    if (sqlite3_prepare_v2(conn, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    StmtHolder s(raw);
    bool within = false;
    while (sqlite3_step(s.stmt) == SQLITE_ROW) {
        const QByteArray detail(reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 3)));
        if (!detail.startsWith("USE TEMP B-TREE")) {
            continue;
        }
        if (!detail.contains("RIGHT PART OF ORDER BY") &&
            !detail.contains("LAST TERM OF ORDER BY")) {
            return false;
        }
        within = true;
    }
    return within;
}

void load(const std::shared_ptr<RecordsetData>& data, Database::Impl* db) {
    RecordsetData& d = *data;
    LentStatement s(db, d.sql);
    bindAll(s.stmt, d.binds);
    d.rows.clear();
    d.written.clear();
    d.readKeys.clear();
    d.live = 0;
    d.complete = true;
    // The statement is reused: its counters start again for this reading.
    sqlite3_stmt_status(s.stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    int rc;
    sqlite3_int64 n = 0;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        RowData r;
        r.rowid = packRow(s.stmt, d);
        // Past its first page a list is being read whole: its rows need no
        // keys.
        const bool keys = d.paged && d.rows.size() < FirstPage;
        if (keys) {
            d.readKeys.push_back(rowKey(d, r.rowid));
        }
        r.packed = d.store.keep();
        if (!d.keyed) {
            r.rowid = n++;
        }
        d.rows.push_back(r);
        if (!keys) {
            continue;
        }
        // A statement that had to go through the whole of a table before
        // its first rows (a sort without an index, a search without one)
        // would do so again for the rest: it is read whole now. One that
        // sorts only what an index gives in the order of its first columns
        // has gone no further than the rows those columns share.
        if (d.rows.size() == FirstPage &&
            (sqlite3_stmt_status(s.stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0) <= ScannedForAPage ||
             sortsWithinFirstColumns(db->conn, d.sql))) {
            d.complete = false;
            break;
        }
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        raiseStep(db->conn, s.stmt);
    }
    d.live = (long long)d.rows.size();
    if (d.complete) {
        d.readKeys = {};
    } else {
        db->noteUnfinished(data);
    }
}

// Reads the rows past the first page: the statement runs again, and the
// rows it gives first are passed over when they are those already read.
// When the file changed in between, the rows already read stay as they
// are, and those of the second run that are not among them follow.
void readRest(RecordsetData& d, Database::Impl* db) {
    LentStatement s(db, d.sql);
    bindAll(s.stmt, d.binds);
    const std::size_t already = d.readKeys.size();
    std::size_t matched = 0;
    bool differs = false;
    // Rows of the first reading not met again since the runs parted.
    std::size_t left = 0;
    QHash<std::size_t, int> unmatched;
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const sqlite3_int64 rowid = packRow(s.stmt, d);
        // Only a row that may be one read already needs its key.
        if (!differs && matched < already) {
            const std::size_t key = rowKey(d, rowid);
            if (key == d.readKeys[matched]) {
                ++matched;
                continue;
            }
            differs = true;
            left = already - matched;
            for (std::size_t i = matched; i < already; ++i) {
                ++unmatched[d.readKeys[i]];
            }
        }
        if (left > 0) {
            auto it = unmatched.find(rowKey(d, rowid));
            if (it != unmatched.end() && it.value() > 0) {
                --it.value();
                --left;
                continue;
            }
        }
        RowData r;
        r.rowid = d.keyed ? rowid : sqlite3_int64(d.rows.size());
        r.packed = d.store.keep();
        d.rows.push_back(r);
        ++d.live;
    }
    if (rc != SQLITE_DONE) {
        raiseStep(db->conn, s.stmt);
    }
    d.complete = true;
    d.readKeys = {};
}

// The row as the recordset's own statement gives it now; false when the row
// no longer belongs to it.
bool reread(RecordsetData& d, Database::Impl* db, sqlite3_int64 rowid, RowData& out) {
    StmtHolder s(prepare(db->conn, QStringLiteral("SELECT * FROM (%1) WHERE %2 = ?%3")
                                       .arg(d.sql, QLatin1String(RowidColumn))
                                       .arg(d.binds.size() + 1)));
    bindAll(s.stmt, d.binds);
    sqlite3_bind_int64(s.stmt, int(d.binds.size() + 1), rowid);
    const int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW) {
        out = readRow(s.stmt, d);
        return true;
    }
    if (rc != SQLITE_DONE) {
        raiseStep(db->conn, s.stmt);
    }
    return false;
}

// The row as the file now holds it replaces the one read before, in the
// recordset and its clones; false when the row is no longer there.
bool readRowAgain(RecordsetData& d, Database::Impl* db, sqlite3_int64 rowid) {
    RowData fresh;
    if (!reread(d, db, rowid, fresh)) {
        return false;
    }
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        RowData& r = d.rows[i];
        if (r.rowid == rowid && !r.deleted) {
            r.packed = fresh.packed;
            r.written = fresh.written;
        }
    }
    return true;
}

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

// --- Recordset --------------------------------------------------------------

Recordset::Recordset(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recordset::~Recordset() = default;

RecordsetType Recordset::type() const {
    return impl_->type;
}
bool Recordset::isOpen() const {
    return impl_->open;
}

void Recordset::close() {
    impl_->open = false;
    impl_->dropEdit();
}

bool Recordset::updatable() const {
    impl_->check();
    return impl_->d->updatable;
}

bool Recordset::bof() const {
    impl_->check();
    return impl_->pos < 0 || !impl_->anyRows();
}

bool Recordset::eof() const {
    impl_->check();
    return (impl_->pos >= 0 && !impl_->has(impl_->pos)) || !impl_->anyRows();
}

void Recordset::moveFirst() {
    impl_->check();
    impl_->dropEdit();
    if (!impl_->anyRows()) {
        raise(err::NoCurrentRecord);
    }
    impl_->pos = impl_->nextFrom(-1, 1);
}

void Recordset::moveLast() {
    impl_->check();
    impl_->dropEdit();
    if (!impl_->anyRows()) {
        raise(err::NoCurrentRecord);
    }
    impl_->pos = impl_->nextFrom(impl_->size(), -1);
}

void Recordset::moveNext() {
    impl_->check();
    impl_->dropEdit();
    if (eof()) {
        raise(err::NoCurrentRecord);
    }
    impl_->pos = impl_->nextFrom(impl_->pos, 1);
}

void Recordset::movePrevious() {
    impl_->check();
    impl_->dropEdit();
    if (bof()) {
        raise(err::NoCurrentRecord);
    }
    impl_->pos = impl_->nextFrom(impl_->pos, -1);
}

void Recordset::move(long long rows) {
    impl_->check();
    if (rows == 0) {
        impl_->requireCurrent();
        return;
    }
    const int dir = rows > 0 ? 1 : -1;
    if ((dir > 0 && eof()) || (dir < 0 && bof())) {
        raise(err::NoCurrentRecord);
    }
    impl_->dropEdit();
    long long p = impl_->pos;
    for (long long n = rows > 0 ? rows : -rows; n > 0 && p >= 0 && impl_->has(p); --n) {
        p = impl_->nextFrom(p, dir);
    }
    impl_->pos = p;
}

long long Recordset::recordCount() const {
    impl_->check();
    impl_->readAll();
    return impl_->d->live;
}

bool Recordset::allRead() const {
    impl_->check();
    return impl_->d->complete;
}

long long Recordset::absolutePosition() const {
    impl_->check();
    if (!impl_->valid(impl_->pos)) {
        return -1;
    }
    long long n = 0;
    for (long long i = 0; i < impl_->pos; ++i) {
        n += impl_->d->rows[size_t(i)].deleted ? 0 : 1;
    }
    return n;
}

void Recordset::setAbsolutePosition(long long position) {
    impl_->check();
    long long n = 0;
    for (long long i = 0; impl_->has(i); ++i) {
        if (impl_->d->rows[size_t(i)].deleted) {
            continue;
        }
        if (n++ == position) {
            impl_->dropEdit();
            impl_->pos = i;
            return;
        }
    }
    raise(err::InvalidArgument, {QStringLiteral("Invalid argument.")});
}

QByteArray Recordset::bookmark() const {
    impl_->check();
    impl_->requireCurrent();
    return impl_->bookmarkOf(impl_->pos);
}

void Recordset::setBookmark(const QByteArray& bookmark) {
    impl_->check();
    if (bookmark.size() != 16) {
        raise(err::InvalidBookmark);
    }
    qint64 idx = 0, rid = 0;
    std::memcpy(&idx, bookmark.constData(), 8);
    std::memcpy(&rid, bookmark.constData() + 8, 8);
    long long target = -1;
    if (idx >= 0 && impl_->has(idx) && impl_->d->rows[size_t(idx)].rowid == rid) {
        target = idx;
    } else if (impl_->d->keyed) {
        // After a requery the row is found again by its key.
        for (long long i = 0; i < impl_->size(); ++i) {
            if (impl_->d->rows[size_t(i)].rowid == rid && !impl_->d->rows[size_t(i)].deleted) {
                target = i;
                break;
            }
        }
    }
    if (target < 0) {
        raise(err::InvalidBookmark);
    }
    impl_->dropEdit();
    impl_->pos = target;
}

QByteArray Recordset::lastModified() const {
    impl_->check();
    return impl_->lastModified;
}

void Recordset::requery() {
    impl_->check();
    Database::Impl* db = live(impl_->d->db);
    auto d = impl_->d->withoutRows();
    load(d, db);
    impl_->d = d;
    impl_->dropEdit();
    impl_->pos = impl_->nextFrom(-1, 1);
}

int Recordset::fieldCount() const {
    impl_->check();
    return int(impl_->d->names.size());
}

QString Recordset::fieldName(int index) const {
    impl_->check();
    impl_->requireField(index);
    return impl_->d->names[index];
}

DataType Recordset::fieldType(int index) const {
    impl_->check();
    impl_->requireField(index);
    return impl_->d->types[size_t(index)];
}

int Recordset::fieldIndex(const QString& name) const {
    impl_->check();
    return impl_->indexOf(name);
}

Value Recordset::field(const QString& name) const {
    return field(impl_->requireIndex(name));
}

Value Recordset::field(int index) const {
    const Impl& m = *impl_;
    m.check();
    m.requireField(index);
    if (m.mode != EditMode::None) {
        return m.buffer[size_t(index)];
    }
    const RecordsetData& d = *m.d;
    // A row already read and not deleted is current as it stands: a list
    // read field by field looks no further.
    const RowData* r =
        m.pos >= 0 && std::size_t(m.pos) < d.rows.size() ? &d.rows[std::size_t(m.pos)] : nullptr;
    if (!r || r->deleted) {
        m.requireCurrent();
        r = &d.rows[std::size_t(m.pos)];
    }
    return d.value(*r, std::size_t(index));
}

void Recordset::setField(const QString& name, const Value& value) {
    setField(impl_->requireIndex(name), value);
}

void Recordset::setField(int index, const Value& value) {
    impl_->check();
    impl_->requireField(index);
    if (impl_->mode == EditMode::None) {
        raise(err::UpdateWithoutEdit);
    }
    if (!impl_->d->updatable || impl_->d->baseColumns[index].isEmpty()) {
        raise(err::FieldNotUpdatable);
    }
    const DataType t = impl_->d->types[size_t(index)];
    if (t == DataType::Currency) {
        detail::checkMoneyGiven(value);
    }
    impl_->buffer[size_t(index)] = t == DataType::Null ? value : value.convertedTo(t);
    impl_->changed[size_t(index)] = true;
}

void Recordset::addNew() {
    impl_->writableDb();
    impl_->dropEdit();
    impl_->beginEdit(EditMode::Add, std::vector<Value>(impl_->d->names.size()));
}

void Recordset::edit() {
    impl_->writableDb();
    impl_->dropEdit();
    impl_->requireCurrent();
    impl_->editRow = impl_->pos;
    impl_->beginEdit(EditMode::InProgress, impl_->d->values(impl_->d->rows[size_t(impl_->pos)]));
}

void Recordset::update() {
    impl_->check();
    if (impl_->mode == EditMode::None) {
        raise(err::UpdateWithoutEdit);
    }
    Database::Impl* db = live(impl_->d->db);
    db->checkOpen();
    // Rows not yet read are read before the file changes under them.
    db->finishReads();
    // The check that the row is unchanged and the write must be one step:
    // outside a transaction of the caller's, take the write lock before the
    // check, so no other program can commit between the two. Inside one,
    // the read lock the check takes is held until the caller's commit.
    struct WriteLock {
        sqlite3* conn = nullptr;
        ~WriteLock() {
            if (conn && !sqlite3_get_autocommit(conn)) {
                sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        void commit() {
            if (conn) {
                exec(conn, QStringLiteral("COMMIT"));
                conn = nullptr;
            }
        }
    } lock;
    if (impl_->mode == EditMode::InProgress && sqlite3_get_autocommit(db->conn)) {
        exec(db->conn, QStringLiteral("BEGIN IMMEDIATE"));
        lock.conn = db->conn;
    }
    RecordsetData& d = *impl_->d;
    const QString base = quoteId(d.baseTable);
    QStringList cols;
    std::vector<Value> values;
    for (int i = 0; i < d.names.size(); ++i) {
        if (impl_->changed[size_t(i)] && !d.baseColumns[i].isEmpty() &&
            !cols.contains(quoteId(d.baseColumns[i]), Qt::CaseInsensitive)) {
            cols << quoteId(d.baseColumns[i]);
            values.push_back(impl_->buffer[size_t(i)]);
        }
    }
    if (impl_->mode == EditMode::InProgress) {
        RowData& row = d.rows[size_t(impl_->editRow)];
        // Optimistic locking: the row must still hold what was read.
        QStringList mine;
        std::vector<int> which;
        for (int i = 0; i < d.names.size(); ++i) {
            if (!d.baseColumns[i].isEmpty()) {
                mine << quoteId(d.baseColumns[i]);
                which.push_back(i);
            }
        }
        {
            StmtHolder s(prepare(db->conn, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                               .arg(mine.join(QStringLiteral(", ")), base)));
            sqlite3_bind_int64(s.stmt, 1, row.rowid);
            const int rc = sqlite3_step(s.stmt);
            if (rc == SQLITE_DONE) {
                raise(err::RecordDeleted);
            }
            if (rc != SQLITE_ROW) {
                raiseStep(db->conn, s.stmt);
            }
            for (size_t k = 0; k < which.size(); ++k) {
                const int i = which[k];
                if (!(columnValue(s.stmt, int(k), d.types[size_t(i)]) == d.value(row, size_t(i)))) {
                    raise(err::WriteConflict);
                }
            }
        }
        if (!cols.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < cols.size(); ++i) {
                sets << QStringLiteral("%1 = ?%2").arg(cols[i]).arg(i + 1);
            }
            StmtHolder s(prepare(db->conn, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                               .arg(base, sets.join(QStringLiteral(", ")))
                                               .arg(cols.size() + 1)));
            bindAll(s.stmt, values);
            sqlite3_bind_int64(s.stmt, cols.size() + 1, row.rowid);
            if (sqlite3_step(s.stmt) != SQLITE_DONE) {
                raiseStep(db->conn, s.stmt);
            }
        }
        lock.commit();
        if (!readRowAgain(d, db, row.rowid)) {
            row.packed = nullptr;
            d.setValues(row, impl_->buffer);
        }
        impl_->lastModified = impl_->bookmarkOf(impl_->editRow);
    } else {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i) {
            marks << QStringLiteral("?%1").arg(i + 1);
        }
        const QString sql =
            cols.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(base)
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(base, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        StmtHolder s(prepare(db->conn, sql));
        bindAll(s.stmt, values);
        if (sqlite3_step(s.stmt) != SQLITE_DONE) {
            raiseStep(db->conn, s.stmt);
        }
        RowData fresh;
        fresh.rowid = sqlite3_last_insert_rowid(db->conn);
        if (!reread(d, db, fresh.rowid, fresh)) {
            // The new row does not meet the recordset's condition; it is
            // shown all the same, as the table now holds it.
            std::vector<Value> shown = impl_->buffer;
            StmtHolder r(
                prepare(db->conn, QStringLiteral("SELECT * FROM %1 WHERE rowid = ?1").arg(base)));
            sqlite3_bind_int64(r.stmt, 1, fresh.rowid);
            if (sqlite3_step(r.stmt) == SQLITE_ROW) {
                const int n = sqlite3_column_count(r.stmt);
                for (int i = 0; i < d.names.size(); ++i) {
                    for (int c = 0; c < n; ++c) {
                        if (!d.baseColumns[i].isEmpty() &&
                            d.baseColumns[i].compare(
                                QString::fromUtf8(sqlite3_column_name(r.stmt, c)),
                                Qt::CaseInsensitive) == 0) {
                            shown[size_t(i)] = columnValue(r.stmt, c, d.types[size_t(i)]);
                        }
                    }
                }
            }
            d.setValues(fresh, std::move(shown));
        }
        d.rows.push_back(std::move(fresh));
        ++d.live;
        impl_->lastModified = impl_->bookmarkOf(impl_->size() - 1);
    }
    impl_->dropEdit();
}

void Recordset::cancelUpdate() {
    impl_->check();
    if (impl_->mode == EditMode::None) {
        raise(err::UpdateWithoutEdit);
    }
    impl_->dropEdit();
}

void Recordset::refreshRow() {
    impl_->check();
    impl_->requireCurrent();
    Database::Impl* db = live(impl_->d->db);
    db->checkOpen();
    readRowAgain(*impl_->d, db, impl_->d->rows[size_t(impl_->pos)].rowid);
}

void Recordset::deleteRecord() {
    Database::Impl* db = impl_->writableDb();
    impl_->dropEdit();
    impl_->requireCurrent();
    db->finishReads();
    const sqlite3_int64 rowid = impl_->d->rows[size_t(impl_->pos)].rowid;
    StmtHolder s(prepare(
        db->conn,
        QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoteId(impl_->d->baseTable))));
    sqlite3_bind_int64(s.stmt, 1, rowid);
    if (sqlite3_step(s.stmt) != SQLITE_DONE) {
        raiseStep(db->conn, s.stmt);
    }
    for (std::size_t i = 0; i < impl_->d->rows.size(); ++i) {
        RowData& r = impl_->d->rows[i];
        if (r.rowid == rowid && !r.deleted) {
            r.deleted = true;
            --impl_->d->live;
        }
    }
}

EditMode Recordset::editMode() const {
    impl_->check();
    return impl_->mode;
}

bool Recordset::Impl::find(const QString& criterion, long long start, int dir) {
    check();
    Database::Impl* db = live(d->db);
    std::vector<dialect::ResultColumn> columns;
    for (int i = 0; i < d->names.size(); ++i) {
        columns.push_back({d->names[i], d->types[size_t(i)]});
    }
    std::vector<Value> values;
    const QString expr = dialect::translateCriterion(criterion, columns, values);
    const int first = int(values.size()) + 1;
    QStringList cols;
    for (int i = 0; i < d->names.size(); ++i) {
        cols << QStringLiteral("?%1%2 AS %3")
                    .arg(first + i)
                    .arg(d->types[size_t(i)] == DataType::Text
                             ? QStringLiteral(" COLLATE ") + QLatin1String(dialect::TextCollation)
                             : QString())
                    .arg(quoteId(d->names[i]));
    }
    StmtHolder s(prepare(db->conn, QStringLiteral("SELECT 1 FROM (SELECT %1) WHERE (%2)")
                                       .arg(cols.join(QStringLiteral(", ")), expr)));
    bindAll(s.stmt, values);
    dropEdit();
    for (long long i = start; i >= 0 && has(i); i += dir) {
        const RowData& r = d->rows[size_t(i)];
        if (r.deleted) {
            continue;
        }
        for (size_t c = 0; c < d->types.size(); ++c) {
            bindValue(s.stmt, first + int(c), d->value(r, c));
        }
        const int rc = sqlite3_step(s.stmt);
        sqlite3_reset(s.stmt);
        if (rc == SQLITE_ROW) {
            pos = i;
            noMatch = false;
            return true;
        }
        if (rc != SQLITE_DONE) {
            raiseStep(db->conn, s.stmt);
        }
    }
    noMatch = true;
    return false;
}

bool Recordset::findFirst(const QString& criterion) {
    return impl_->find(criterion, 0, 1);
}

bool Recordset::findLast(const QString& criterion) {
    return impl_->find(criterion, impl_->size() - 1, -1);
}

bool Recordset::findNext(const QString& criterion) {
    const long long start = impl_->pos < 0 ? 0 : impl_->pos + 1;
    return impl_->find(criterion, start, 1);
}

bool Recordset::findPrevious(const QString& criterion) {
    const long long start =
        impl_->pos >= 0 && !impl_->has(impl_->pos) ? impl_->size() - 1 : impl_->pos - 1;
    return impl_->find(criterion, start, -1);
}

bool Recordset::noMatch() const {
    impl_->check();
    return impl_->noMatch;
}

void Recordset::Impl::readAll() const {
    if (d->complete) {
        return;
    }
    readRest(*d, live(d->db));
}

void Database::Impl::finishReads(bool closing) {
    std::vector<std::weak_ptr<RecordsetData>> waiting;
    waiting.swap(unfinished);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        const std::shared_ptr<RecordsetData> d = waiting[i].lock();
        if (!d || d->complete) {
            continue;
        }
        // Those not read yet wait for the next time.
        const auto putBack = [&] {
            unfinished.insert(unfinished.end(), waiting.begin() + std::ptrdiff_t(i), waiting.end());
        };
        try {
            readRest(*d, this);
        } catch (const EngineError&) {
            if (!closing) {
                putBack();
                throw;
            }
            d->complete = true;
            d->readKeys = {};
        } catch (...) {
            putBack();
            throw;
        }
    }
}

void Database::Impl::noteUnfinished(const std::shared_ptr<RecordsetData>& d) {
    std::erase_if(unfinished, [](const std::weak_ptr<RecordsetData>& w) {
        const auto p = w.lock();
        return !p || p->complete;
    });
    unfinished.push_back(d);
}

std::unique_ptr<Recordset> Recordset::clone() const {
    impl_->check();
    auto impl = std::make_unique<Impl>();
    impl->type = impl_->type;
    impl->d = impl_->d;
    // A clone starts without a current row, as the engine's did; a bookmark
    // taken from the original puts it on one.
    impl->pos = -1;
    return std::make_unique<Recordset>(std::move(impl));
}

} // namespace db
