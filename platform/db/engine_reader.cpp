// Readers: the rows of a query stepped through once, straight from SQLite.
#include "platform/db/engine_internal.h"

namespace db {

using namespace detail;

// Opens a SELECT and hands out its rows one at a time, holding none of them in memory. Opening by
// source text finds or translates the SQL, then the inner openReader binds the values and notes
// each column's name and type, so these can be asked for before the first row. next() moves the
// statement on and field() reads from the row it stands on. The database is held only weakly, so a
// reader does not keep it alive.
struct RowReader::Impl {
    std::weak_ptr<DbHandle> db;
    // Keeps the translation (and the other files it attached) while reading.
    std::shared_ptr<CachedStatement> cs;
    bool attached = false;
    sqlite3_stmt* stmt = nullptr;
    QStringList names;
    std::vector<DataType> types;
    bool onRow = false;
    bool done = false;

    ~Impl() {
        // Finalized before the detach: SQLite will not detach a file that a statement is still
        // reading.
        sqlite3_finalize(stmt);
        if (attached) {
            const auto h = db.lock();
            if (h && h->db) {
                h->db->detachExternals(cs->tr);
            }
        }
    }
};

std::unique_ptr<RowReader> Database::Impl::openReader(const std::shared_ptr<CachedStatement>& cs,
                                                      const ParamValues& params) {
    checkOpen();
    const dialect::Translation& tr = cs->tr;
    if (tr.kind != dialect::StatementKind::Select || tr.ddl) {
        raise(err::InvalidOperation);
    }
    auto impl = std::make_unique<RowReader::Impl>();
    impl->db = handle;
    impl->cs = cs;
    // Worked out before attaching, so a missing parameter value raises with nothing to undo.
    const std::vector<Value> binds = slotValues(*cs, params);
    if (!tr.externals.empty()) {
        attachExternals(tr);
        // From here on, a throw from prepare or a bind detaches through impl's destructor.
        impl->attached = true;
    }
    impl->stmt = prepare(conn, tr.sql.trimmed());
    for (size_t i = 0; i < binds.size(); ++i) {
        // SQLite numbers placeholders from 1, so binds[0] goes to index 1.
        bindValue(impl->stmt, int(i) + 1, binds[i]);
    }
    // Names and types as a recordset over the statement gives them.
    const int n = sqlite3_column_count(impl->stmt);
    for (int i = 0; i < n; ++i) {
        ColumnShape c = columnShape(impl->stmt, tr, i);
        impl->names << c.name;
        impl->types.push_back(c.type);
    }
    return std::make_unique<RowReader>(std::move(impl));
}

std::unique_ptr<RowReader> Database::openReader(const QString& source) {
    impl_->checkOpen();
    const QString name = source.trimmed();
    QString sql;
    // A table hides a stored query of the same name; text matching neither is taken as SQL.
    if (const TableMeta* t = impl_->findTable(name)) {
        sql = QStringLiteral("SELECT * FROM [%1]").arg(t->info.name);
    } else {
        const int q = impl_->findQuery(name);
        sql = q >= 0 ? impl_->queries[size_t(q)].second : source;
    }
    return impl_->openReader(impl_->translation(sql), {});
}

RowReader::RowReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RowReader::~RowReader() = default;

int RowReader::fieldCount() const {
    return int(impl_->names.size());
}

QString RowReader::fieldName(int index) const {
    if (index < 0 || index >= fieldCount()) {
        raise(err::ItemNotFound);
    }
    return impl_->names.at(index);
}

DataType RowReader::fieldType(int index) const {
    if (index < 0 || index >= fieldCount()) {
        raise(err::ItemNotFound);
    }
    return impl_->types[size_t(index)];
}

bool RowReader::next() {
    Impl& d = *impl_;
    // Stepping a finished statement again could restart it from the first row.
    if (d.done) {
        return false;
    }
    Database::Impl* db = live(d.db);
    const int rc = sqlite3_step(d.stmt);
    if (rc == SQLITE_ROW) {
        d.onRow = true;
        return true;
    }
    d.onRow = false;
    d.done = true;
    if (rc != SQLITE_DONE) {
        // Mapped before the reset, as later SQLite calls may replace the connection's error.
        const EngineError e = mapSqlite(sqlite3_extended_errcode(db->conn),
                                        QString::fromUtf8(sqlite3_errmsg(db->conn)));
        sqlite3_reset(d.stmt);
        raise(e);
    }
    return false;
}

Value RowReader::field(int index) const {
    if (index < 0 || index >= fieldCount()) {
        raise(err::ItemNotFound);
    }
    // True before the first next() and after the last row, when SQLite has no column values to
    // give.
    if (!impl_->onRow) {
        raise(err::NoCurrentRecord);
    }
    return columnValue(impl_->stmt, index, impl_->types[size_t(index)]);
}

} // namespace db
