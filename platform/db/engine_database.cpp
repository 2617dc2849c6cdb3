// Databases, stored queries and statement execution (the workspace that
// opens databases and holds their transactions in engine_workspace.cpp).
#include "platform/db/engine_internal.h"

#include "platform/db/dialect_support.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace db {

using namespace detail;

namespace {

constexpr int CacheLimit = 400;

// The same statement with rows that break a rule skipped rather than fatal.
QString withOrIgnore(const QString& sql) {
    const QString t = sql.trimmed();
    if (t.startsWith(QLatin1String("INSERT "), Qt::CaseInsensitive)) {
        return QStringLiteral("INSERT OR IGNORE ") + t.mid(7);
    }
    if (t.startsWith(QLatin1String("UPDATE "), Qt::CaseInsensitive)) {
        return QStringLiteral("UPDATE OR IGNORE ") + t.mid(7);
    }
    return sql;
}

} // namespace

// A page cache of 32 MB while a transaction is open, rather than SQLite's
// 2 MB: a term's invoicing at a large school writes a few hundred thousand
// invoice lines with their indexes in one transaction, and with a small
// cache every page of those indexes is read back from the file again and
// again. Between transactions it is 16 MB, which still holds the pages the
// screens come back to (the names lists' indexes, the rows on show) at a
// school 32 times the sample one: a long report reads each page of a large
// file once, and a cache as large as the writing one only kept the last
// 32 MB it read, its memory growing with the school up to that size.
void detail::configureConnection(sqlite3* conn) {
    exec(conn, QStringLiteral("PRAGMA foreign_keys=OFF; PRAGMA recursive_triggers=OFF;"));
    sizePageCache(conn, false);
}

// Shrinking the cache gives its spare pages back at once. A failure leaves
// the cache as it was, which only costs memory or speed.
void detail::sizePageCache(sqlite3* conn, bool inTransaction) {
    sqlite3_exec(conn, inTransaction ? "PRAGMA cache_size=-32768" : "PRAGMA cache_size=-16384",
                 nullptr, nullptr, nullptr);
}

// Set once the file is known to be ours (a file that is not is left exactly
// as it was). A rollback journal with full syncs: every commit survives a
// crash or a power cut, a closed database is always the one file that the
// school copies, backs up and deletes, and the file can live on a network
// share, where a write-ahead log cannot be used.
void detail::useRollbackJournal(sqlite3* conn) {
    exec(conn, QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"));
}

Database::Impl* detail::live(const std::weak_ptr<DbHandle>& h) {
    auto p = h.lock();
    if (!p || !p->db) {
        raise(err::ObjectInvalid);
    }
    return p->db;
}

// --- Database::Impl ---------------------------------------------------------

Database::Impl::~Impl() {
    closeConnection();
}

void Database::Impl::closeConnection() {
    if (!conn) {
        return;
    }
    if (!sqlite3_get_autocommit(conn)) {
        // Closing with a transaction pending throws its work away.
        sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Recordsets outlive their database with the rows they have; those that
    // cannot be read to the end keep what they read.
    finishReads(true);
    savepoints.clear();
    catalogueStale = false;
    cache.clear();
    dropReadStatements();
    // SQLite's advice for a connection that closes, kept to the tables the
    // file has statistics for (see writeStatistics): those outgrown are
    // renewed for the next session.
    if (!readOnly) {
        writeStatistics(conn, Statistics::Outgrown);
    }
    sqlite3_close_v2(conn);
    conn = nullptr;
    if (handle) {
        handle->db = nullptr;
    }
    releaseLockFile(path);
}

void Database::Impl::checkOpen() {
    if (!conn) {
        raise(err::ObjectInvalid);
    }
    if (ws) {
        ws->noticeLostTransaction();
        ws->refuseIfFailed();
    }
    if (catalogueStale) {
        loadCatalogue();
    }
}

std::optional<TableInfo> Database::Impl::table(const QString& name) const {
    for (const auto& t : tables) {
        if (t.info.name.compare(name, Qt::CaseInsensitive) == 0) {
            return t.info;
        }
    }
    return std::nullopt;
}

std::optional<QString> Database::Impl::storedQuerySql(const QString& name) const {
    const int i = findQuery(name);
    if (i < 0) {
        return std::nullopt;
    }
    return queries[size_t(i)].second;
}

namespace {
TableMeta* tableNamed(std::vector<TableMeta>& tables, const QString& name) {
    for (auto& t : tables) {
        if (t.info.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &t;
        }
    }
    return nullptr;
}
} // namespace

TableMeta* Database::Impl::findTable(const QString& name) {
    return tableNamed(tables, name);
}

int Database::Impl::findQuery(const QString& name) const {
    for (size_t i = 0; i < queries.size(); ++i) {
        if (queries[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            return int(i);
        }
    }
    return -1;
}

void Database::Impl::loadCatalogue() {
    // Read whole before anything is replaced: a read that fails (a disk that
    // cannot play back a journal) leaves the lists as they were.
    std::vector<TableMeta> readTables;
    std::vector<std::pair<QString, QString>> readQueries;
    const auto readToEnd = [this](sqlite3_stmt* s, const auto& row) {
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            row(s);
        }
        if (rc != SQLITE_DONE) {
            raiseSqlite(conn, rc, path);
        }
    };
    {
        StmtHolder s(prepare(
            conn, QStringLiteral("SELECT name, rowid_column FROM _brevalto_tables ORDER BY pos")));
        readToEnd(s.stmt, [&](sqlite3_stmt* row) {
            TableMeta m;
            m.info.name = columnValue(row, 0, DataType::Text).toString();
            m.rowidColumn = columnValue(row, 1, DataType::Text).toString();
            readTables.push_back(std::move(m));
        });
    }
    {
        StmtHolder s(prepare(conn, QStringLiteral("SELECT tbl, name, type, counter, size, required "
                                                  "FROM _brevalto_fields ORDER BY tbl, pos")));
        readToEnd(s.stmt, [&](sqlite3_stmt* row) {
            TableMeta* t = tableNamed(readTables, columnValue(row, 0, DataType::Text).toString());
            if (!t) {
                return;
            }
            FieldInfo f;
            f.name = columnValue(row, 1, DataType::Text).toString();
            f.type = DataType(sqlite3_column_int(row, 2));
            f.counter = sqlite3_column_int(row, 3) != 0;
            f.size = sqlite3_column_int(row, 4);
            f.required = sqlite3_column_int(row, 5) != 0;
            t->info.fields.push_back(f);
        });
    }
    {
        StmtHolder s(
            prepare(conn, QStringLiteral("SELECT tbl, name, fields, primary_key, is_unique, "
                                         "ignore_nulls, required, is_foreign, ftable, ffields "
                                         "FROM _brevalto_indexes ORDER BY tbl, pos")));
        readToEnd(s.stmt, [&](sqlite3_stmt* row) {
            TableMeta* t = tableNamed(readTables, columnValue(row, 0, DataType::Text).toString());
            if (!t) {
                return;
            }
            IndexInfo x;
            x.name = columnValue(row, 1, DataType::Text).toString();
            x.fields = columnValue(row, 2, DataType::Text).toString().split(u'\t');
            x.primary = sqlite3_column_int(row, 3) != 0;
            x.unique = sqlite3_column_int(row, 4) != 0;
            x.ignoreNulls = sqlite3_column_int(row, 5) != 0;
            x.required = sqlite3_column_int(row, 6) != 0;
            x.foreign = sqlite3_column_int(row, 7) != 0;
            x.foreignTable = columnValue(row, 8, DataType::Text).toString();
            const QString ff = columnValue(row, 9, DataType::Text).toString();
            if (!ff.isEmpty()) {
                x.foreignFields = ff.split(u'\t');
            }
            t->info.indexes.push_back(x);
        });
    }
    {
        StmtHolder s(
            prepare(conn, QStringLiteral("SELECT name, sql FROM _brevalto_queries ORDER BY pos")));
        readToEnd(s.stmt, [&](sqlite3_stmt* row) {
            readQueries.emplace_back(columnValue(row, 0, DataType::Text).toString(),
                                     columnValue(row, 1, DataType::Text).toString());
        });
    }
    tables = std::move(readTables);
    queries = std::move(readQueries);
    catalogueStale = false;
    invalidate();
}

void Database::Impl::reloadCatalogueOrDefer() {
    try {
        loadCatalogue();
    } catch (const EngineError&) {
        // The lists may name what is no longer there: the next use reads
        // them again first, and fails with the reason if it still cannot.
        catalogueStale = true;
        invalidate();
    }
}

void Database::Impl::invalidate() {
    ++generation;
    // Statements still running keep their entry alive through their owner.
    cache.clear();
    dropReadStatements();
}

void Database::Impl::dropReadStatements() {
    for (sqlite3_stmt* s : std::as_const(readStatements)) {
        sqlite3_finalize(s);
    }
    readStatements.clear();
    sortsWithinFirstColumns.clear();
}

detail::LentStatement::LentStatement(Database::Impl* db, const QString& sql)
    : db_(db), sql_(sql), generation_(db->generation),
      // A statement over an attached database is prepared for this reading
      // alone: the database is detached after it.
      kept_(sqlite3_db_name(db->conn, 2) == nullptr) {
    if (kept_) {
        const auto it = db->readStatements.find(sql);
        if (it != db->readStatements.end()) {
            stmt = it.value();
            db->readStatements.erase(it);
            return;
        }
    }
    stmt = prepare(db->conn, sql);
}

detail::LentStatement::~LentStatement() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!kept_ || !db_->conn || db_->generation != generation_ ||
        db_->readStatements.contains(sql_)) {
        sqlite3_finalize(stmt);
        return;
    }
    if (db_->readStatements.size() >= CacheLimit) {
        db_->dropReadStatements();
    }
    db_->readStatements.insert(sql_, stmt);
}

std::shared_ptr<CachedStatement> Database::Impl::translation(const QString& sql) {
    auto it = cache.constFind(sql);
    if (it != cache.constEnd()) {
        return it.value();
    }
    auto cs = makeStatement(dialect::translate(sql, *this));
    if (cache.size() >= CacheLimit) {
        cache.clear();
    }
    cache.insert(sql, cs);
    return cs;
}

std::shared_ptr<CachedStatement> detail::makeStatement(dialect::Translation tr) {
    auto cs = std::make_shared<CachedStatement>();
    cs->tr = std::move(tr);
    cs->params = cs->tr.declared;
    // The first parameter of each name (read backwards, the first is put in
    // last).
    QHash<QString, int> byName;
    for (size_t i = cs->params.size(); i-- > 0;) {
        byName.insert(dialect::support::nameKey(cs->params[i].name), int(i));
    }
    for (const QString& slot : cs->tr.slots) {
        if (slot == QLatin1String("\x01now")) {
            cs->slotParam.push_back(-1);
            continue;
        }
        const QString key = dialect::support::nameKey(slot);
        int found = byName.value(key, -1);
        if (found < 0) {
            // A name the engine does not know is a parameter of its own.
            cs->params.push_back({slot, DataType::Null});
            found = int(cs->params.size() - 1);
            byName.insert(key, found);
        }
        cs->slotParam.push_back(found);
    }
    return cs;
}

std::vector<Value> Database::Impl::slotValues(const CachedStatement& cs,
                                              const ParamValues& params) const {
    std::vector<Value> values;
    values.reserve(cs.slotParam.size());
    std::vector<int> missing;
    std::optional<double> now;
    for (const int p : cs.slotParam) {
        if (p < 0) {
            if (!now) {
                now = nowDayNumber();
            }
            values.push_back(Value::fromDate(*now));
        } else if (size_t(p) < params.size() && params[size_t(p)]) {
            values.push_back(*params[size_t(p)]);
        } else {
            if (std::find(missing.begin(), missing.end(), p) == missing.end()) {
                missing.push_back(p);
            }
            values.emplace_back();
        }
    }
    if (!missing.empty()) {
        raise(err::TooFewParameters, {QString::number(missing.size())});
    }
    return values;
}

void Database::Impl::attachExternals(const dialect::Translation& tr) {
    for (size_t i = 0; i < tr.externals.size(); ++i) {
        const auto& ext = tr.externals[i];
        checkOurFile(ext.path);
        StmtHolder s(
            prepare(conn, QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(quoteId(ext.alias))));
        bindValue(s.stmt, 1, Value(ext.path));
        const int rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_DONE) {
            const EngineError e = mapSqlite(sqlite3_extended_errcode(conn),
                                            QString::fromUtf8(sqlite3_errmsg(conn)), ext.path);
            sqlite3_reset(s.stmt);
            for (size_t j = 0; j < i; ++j) {
                exec(conn,
                     QStringLiteral("DETACH DATABASE %1").arg(quoteId(tr.externals[j].alias)));
            }
            raise(e);
        }
    }
}

void Database::Impl::detachExternals(const dialect::Translation& tr) {
    for (const auto& ext : tr.externals) {
        sqlite3_exec(
            conn, QStringLiteral("DETACH DATABASE %1").arg(quoteId(ext.alias)).toUtf8().constData(),
            nullptr, nullptr, nullptr);
    }
}

long long Database::Impl::run(CachedStatement& cs, const ParamValues& params, int options) {
    checkOpen();
    const dialect::Translation& tr = cs.tr;
    if (tr.ddl) {
        if (readOnly) {
            raise(err::ReadOnly);
        }
        applyDdl(*tr.ddl);
        affected = 0;
        return 0;
    }
    if (tr.kind == dialect::StatementKind::Select) {
        raise(err::CannotExecuteSelect);
    }
    if (readOnly) {
        raise(err::ReadOnly);
    }
    // Rows not yet read are read before the file changes under them.
    finishReads();
    // Every placeholder must have its value before anything runs.
    bool complete = true;
    for (const int p : cs.slotParam) {
        if (p >= 0 && (size_t(p) >= params.size() || !params[size_t(p)])) {
            complete = false;
            break;
        }
    }
    if (!complete) {
        slotValues(cs, params); // raises 3061 with the count
    }
    const bool failOnError = (options & dbFailOnError) != 0;

    StmtHolder fresh;
    sqlite3_stmt* stmt = nullptr;
    const bool external = !tr.externals.empty();
    if (external) {
        attachExternals(tr);
    }
    struct Cleanup {
        Database::Impl* db;
        const dialect::Translation& tr;
        bool external;
        CachedStatement* cs;
        bool markedBusy = false;
        ~Cleanup() {
            db->skipRows = false;
            if (markedBusy) {
                cs->busy = false;
            }
            if (external) {
                db->detachExternals(tr);
            }
        }
    } cleanup{this, tr, external, &cs};

    try {
        if (external || cs.busy) {
            fresh.stmt = prepare(conn, failOnError ? tr.sql : withOrIgnore(tr.sql));
            stmt = fresh.stmt;
        } else {
            sqlite3_stmt*& slot = failOnError ? cs.stmt : cs.ignoreStmt;
            if (!slot) {
                slot = prepare(conn, failOnError ? tr.sql : withOrIgnore(tr.sql));
            }
            stmt = slot;
            cs.busy = true;
            cleanup.markedBusy = true;
        }
    } catch (...) {
        throw;
    }
    std::optional<double> now;
    for (size_t i = 0; i < cs.slotParam.size(); ++i) {
        const int p = cs.slotParam[i];
        if (p < 0) {
            if (!now) {
                now = nowDayNumber();
            }
            sqlite3_bind_double(stmt, int(i + 1), *now);
        } else {
            bindValue(stmt, int(i + 1), *params[size_t(p)]);
        }
    }
    skipRows = !failOnError;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        const EngineError e = mapSqlite(sqlite3_extended_errcode(conn),
                                        QString::fromUtf8(sqlite3_errmsg(conn)), path);
        sqlite3_reset(stmt);
        if (ws) {
            ws->noticeLostTransaction(&e);
        }
        raise(e);
    }
    sqlite3_reset(stmt);
    affected = sqlite3_changes64(conn);
    return affected;
}

// --- Database ---------------------------------------------------------------

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    impl_->self = this;
}

Database::~Database() = default;

QString Database::name() const {
    return impl_->path;
}

bool Database::isOpen() const {
    return impl_->conn != nullptr;
}

void Database::close() {
    if (impl_->ws) {
        // The workspace forgets it; the object stays valid for its holders.
        auto& list = impl_->ws->databases;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() == this) {
                impl_->ws->closedDatabases.push_back(std::move(*it));
                list.erase(it);
                break;
            }
        }
    }
    impl_->closeConnection();
}

long long Database::execute(const QString& sql, int options) {
    impl_->checkOpen();
    auto cs = impl_->translation(sql);
    return impl_->run(*cs, {}, options);
}

bool Database::updateStatistics(const QStringList& tables) {
    if (!impl_->conn || impl_->readOnly || !impl_->savepoints.empty()) {
        return false;
    }
    return writeStatistics(impl_->conn, tables);
}

bool Database::lockedByAnotherProgram() const {
    // Inside a transaction this program holds the file itself.
    if (!impl_->conn || !sqlite3_get_autocommit(impl_->conn)) {
        return false;
    }
    sqlite3_busy_timeout(impl_->conn, 0);
    const int rc = sqlite3_exec(impl_->conn, "SELECT count(*) FROM sqlite_schema WHERE 0", nullptr,
                                nullptr, nullptr);
    sqlite3_busy_timeout(impl_->conn, LockWaitMs);
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

long long Database::recordsAffected() const {
    return impl_->affected;
}

std::unique_ptr<Recordset> Database::openRecordset(const QString& source, RecordsetType type) {
    impl_->checkOpen();
    return impl_->openRecordset(source, type);
}

QueryDef Database::createQueryDef(const QString& name, const QString& sql) {
    impl_->checkOpen();
    auto qi = std::make_shared<QueryDef::Impl>();
    qi->db = impl_->handle;
    qi->name = name;
    qi->sql = sql;
    if (!name.isEmpty()) {
        if (impl_->findQuery(name) >= 0 || impl_->findTable(name)) {
            raise(err::ObjectExists, {name});
        }
    }
    // The text is checked now: a statement the engine cannot read is refused
    // at creation, with the translator's own error.
    auto cs = impl_->translation(sql);
    qi->declared = cs->params;
    if (!name.isEmpty()) {
        if (impl_->readOnly) {
            raise(err::ReadOnly);
        }
        StmtHolder s(
            prepare(impl_->conn,
                    QStringLiteral("INSERT INTO _brevalto_queries(name, sql) VALUES(?1, ?2)")));
        bindValue(s.stmt, 1, Value(name));
        bindValue(s.stmt, 2, Value(sql));
        const int rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_DONE) {
            raiseSqlite(impl_->conn, rc, impl_->path);
        }
        impl_->queries.emplace_back(name, sql);
        impl_->invalidate();
    } else {
        qi->cached = cs;
        qi->generation = impl_->generation;
    }
    return QueryDef(qi);
}

QueryDef Database::queryDef(const QString& name) {
    impl_->checkOpen();
    const int i = impl_->findQuery(name);
    if (i < 0) {
        raise(err::ItemNotFound);
    }
    auto qi = std::make_shared<QueryDef::Impl>();
    qi->db = impl_->handle;
    qi->name = impl_->queries[size_t(i)].first;
    qi->sql = impl_->queries[size_t(i)].second;
    try {
        auto cs = impl_->translation(qi->sql);
        qi->declared = cs->params;
        qi->cached = cs;
        qi->generation = impl_->generation;
    } catch (const EngineError&) {
        // A stored text that no longer reads (a table it names was dropped)
        // fails when it is run, not when it is looked up.
    }
    return QueryDef(qi);
}

void Database::deleteQueryDef(const QString& name) {
    impl_->checkOpen();
    const int i = impl_->findQuery(name);
    if (i < 0) {
        raise(err::ItemNotFound);
    }
    if (impl_->readOnly) {
        raise(err::ReadOnly);
    }
    StmtHolder s(
        prepare(impl_->conn, QStringLiteral("DELETE FROM _brevalto_queries WHERE name = ?1")));
    bindValue(s.stmt, 1, Value(impl_->queries[size_t(i)].first));
    const int rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_DONE) {
        raiseSqlite(impl_->conn, rc, impl_->path);
    }
    impl_->queries.erase(impl_->queries.begin() + i);
    impl_->invalidate();
}

QStringList Database::queryDefNames() const {
    if (impl_->catalogueStale) {
        impl_->reloadCatalogueOrDefer();
    }
    QStringList names;
    for (const auto& q : impl_->queries) {
        names << q.first;
    }
    return names;
}

std::vector<TableInfo> Database::tableDefs() const {
    impl_->checkOpen();
    std::vector<TableInfo> out;
    for (const auto& t : impl_->tables) {
        out.push_back(t.info);
    }
    return out;
}

TableInfo Database::tableDef(const QString& name) const {
    impl_->checkOpen();
    auto t = impl_->table(name);
    if (!t) {
        raise(err::ItemNotFound);
    }
    return *t;
}

Workspace& Database::workspace() const {
    return *impl_->ws->self;
}

// --- QueryDef ---------------------------------------------------------------

QueryDef::QueryDef() : impl_(std::make_shared<Impl>()) {}
QueryDef::~QueryDef() = default;
QueryDef::QueryDef(const QueryDef&) = default;
QueryDef& QueryDef::operator=(const QueryDef&) = default;
QueryDef::QueryDef(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

QString QueryDef::name() const {
    return impl_->name;
}
QString QueryDef::sql() const {
    return impl_->sql;
}
std::vector<Parameter> QueryDef::parameters() const {
    return impl_->declared;
}

namespace {
// The search starts at `from` and goes round: a caller giving the values in
// the order the statement declares them (a report's record selection binds
// a thousand) finds each at once. The names differ in more than letter case,
// so where the search starts does not change what it finds.
int parameterIndex(const std::vector<Parameter>& params, const QString& name, size_t from = 0) {
    const size_t n = params.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (from + k) % n;
        if (params[i].name == name) {
            return int(i);
        }
    }
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (from + k) % n;
        if (params[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            return int(i);
        }
    }
    raise(err::ItemNotFound);
}

std::shared_ptr<CachedStatement> statementOf(QueryDef::Impl& qi, Database::Impl* db) {
    if (!qi.cached || qi.generation != db->generation) {
        auto cs = db->translation(qi.sql);
        // Values already given follow their parameters by name.
        ParamValues values(cs->params.size());
        for (size_t i = 0; i < cs->params.size(); ++i) {
            for (size_t j = 0; j < qi.declared.size() && j < qi.values.size(); ++j) {
                if (qi.declared[j].name.compare(cs->params[i].name, Qt::CaseInsensitive) == 0) {
                    values[i] = qi.values[j];
                }
            }
        }
        qi.cached = cs;
        qi.generation = db->generation;
        qi.declared = cs->params;
        qi.values = std::move(values);
    }
    return qi.cached;
}
} // namespace

void QueryDef::setParameter(const QString& name, const Value& value) {
    const size_t i = size_t(parameterIndex(impl_->declared, name, impl_->nextParameter));
    impl_->nextParameter = i + 1;
    const DataType type = impl_->declared[i].type;
    if (impl_->values.size() < impl_->declared.size()) {
        impl_->values.resize(impl_->declared.size());
    }
    if (type == DataType::Currency) {
        detail::checkMoneyGiven(value);
    }
    impl_->values[i] = type == DataType::Null ? value : value.convertedTo(type);
}

Value QueryDef::parameter(const QString& name) const {
    const size_t i = size_t(parameterIndex(impl_->declared, name));
    return i < impl_->values.size() && impl_->values[i] ? *impl_->values[i] : Value();
}

long long QueryDef::execute(int options) {
    Database::Impl* db = live(impl_->db);
    db->checkOpen();
    auto cs = statementOf(*impl_, db);
    return db->run(*cs, impl_->values, options);
}

std::unique_ptr<Recordset> QueryDef::openRecordset(RecordsetType type) {
    Database::Impl* db = live(impl_->db);
    db->checkOpen();
    auto cs = statementOf(*impl_, db);
    return db->openTranslated(*cs, type, impl_->values);
}

std::unique_ptr<RowReader> QueryDef::openReader() {
    Database::Impl* db = live(impl_->db);
    db->checkOpen();
    return db->openReader(statementOf(*impl_, db), impl_->values);
}

std::unique_ptr<Recordset> QueryDef::openRecordset(RecordsetType type, const QString& updateTable) {
    Database::Impl* db = live(impl_->db);
    db->checkOpen();
    auto cs = statementOf(*impl_, db);
    return db->openTranslated(*cs, type, impl_->values, updateTable);
}

QString lockFileName(const QString& databasePath) {
    if (databasePath.size() < 3) {
        return databasePath + QStringLiteral("ldb");
    }
    return databasePath.left(databasePath.size() - 3) + QStringLiteral("ldb");
}

} // namespace db
