/*
 * Times SQL run directly on SQLite and, separately, catches the slowest statement that a live
 * database runs. BareConnection owns a connection prepared with the engine's own helpers; its
 * reads step a statement row by row, while its writes and table changes go through one helper that
 * turns an SQLite error into an exception. StatementWatch borrows the connection of a Database
 * instead and hooks SQLite's profile callback, which keeps the longest statement seen so far. It
 * must therefore be destroyed while that connection is still open.
 */
#include "platform/db/bench/bare_read.h"

#include "platform/db/engine_internal.h"

#include <QElapsedTimer>

#include <cstdint>
#include <stdexcept>

namespace db::bench {

namespace {
// What the bare reads saw, kept so that they are not optimised away.
volatile std::size_t bytesRead = 0;
} // namespace

struct BareConnection::Impl {
    sqlite3* conn = nullptr;
};

BareConnection::BareConnection(const QString& path) : impl_(std::make_unique<Impl>()) {
    impl_->conn = detail::openConnection(path, SQLITE_OPEN_READWRITE);
    detail::configureConnection(impl_->conn);
    detail::useRollbackJournal(impl_->conn);
}

BareConnection::~BareConnection() {
    sqlite3_close(impl_->conn);
}

double BareConnection::read(const QString& sql, long long& rows) {
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* s = nullptr;
    const QByteArray text = sql.toUtf8();
    // A statement that fails to prepare leaves -1 here, which tells it apart from one that ran and
    // gave 0 rows.
    rows = -1;
    if (sqlite3_prepare_v2(impl_->conn, text.constData(), int(text.size()), &s, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(s);
        return 0;
    }
    rows = 0;
    std::size_t bytes = 0;
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            // The type is asked before the value is read, so each value is fetched as it is stored
            // and SQLite makes no numeric conversion that would add to the time.
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER:
                bytes += std::size_t(sqlite3_column_int64(s, i) & 1);
                break;
            case SQLITE_FLOAT:
                bytes += std::size_t(sqlite3_column_double(s, i) > 0);
                break;
            case SQLITE_NULL:
                break;
            // Text and blobs. The text call comes first so that the byte count that follows is
            // that of the UTF-8 form.
            default:
                (void)sqlite3_column_text(s, i);
                bytes += std::size_t(sqlite3_column_bytes(s, i));
            }
        }
        ++rows;
    }
    sqlite3_finalize(s);
    bytesRead = bytesRead + bytes;
    return double(t.nsecsElapsed()) / 1e6;
}

namespace {
void run(sqlite3* conn, const QString& sql) {
    char* message = nullptr;
    // The temporary UTF-8 array lives until the whole condition has been evaluated, so its pointer
    // holds throughout the call.
    if (sqlite3_exec(conn, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = std::string(message ? message : "") + " in " + sql.toStdString();
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}
// Indexes SQLite makes itself for PRIMARY KEY or UNIQUE have no SQL text and are not counted.
// Gives -1 when no row comes back.
int indexCount(sqlite3* conn, const QString& table) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(conn,
                       "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                       "AND sql IS NOT NULL",
                       -1, &s, nullptr);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
}
} // namespace

double BareConnection::write(const QStringList& statements, bool together) {
    QElapsedTimer t;
    t.start();
    // BEGIN stands outside the try, so a failed BEGIN does not lead to a ROLLBACK.
    if (together)
        run(impl_->conn, QStringLiteral("BEGIN"));
    try {
        for (const QString& sql : statements)
            run(impl_->conn, sql);
        if (together)
            run(impl_->conn, QStringLiteral("COMMIT"));
    } catch (...) {
        // The result of the rollback is ignored so that the first error is the one rethrown.
        // Without `together`, statements that ran before the failing one stay committed.
        if (together)
            sqlite3_exec(impl_->conn, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

void BareConnection::makeTwin(const QString& table, const QString& twin) {
    dropTable(twin);
    const QString T = detail::quoteId(table);
    run(impl_->conn, QStringLiteral("CREATE TABLE %1 AS SELECT * FROM %2 WHERE 0")
                         .arg(detail::quoteId(twin), T));
    // Each index as the table has it, under a name of the twin's own.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(impl_->conn,
                       "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                       "AND sql IS NOT NULL",
                       -1, &s, nullptr);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    // Collected first and run after the finalize, so the schema is not changed while it is still
    // being read.
    QStringList creates;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const QString index =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        QString sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        // With double-quoted names, index "ix" on "T" and twin "U", `CREATE INDEX "ix" ON "T"
        // ("a")` becomes `CREATE INDEX "U.ix" ON "U" ("a")`; the 4 added below is the length of "
        // ON ". Text that doesn't fit this pattern is skipped, and the count at the end then
        // raises.
        const qsizetype on = sql.indexOf(QStringLiteral(" ON ") + T);
        const qsizetype at = sql.indexOf(detail::quoteId(index));
        if (on < 0 || at < 0 || at > on)
            continue;
        sql = sql.left(at) + detail::quoteId(twin + u'.' + index) + QStringLiteral(" ON ") +
              detail::quoteId(twin) + sql.mid(on + 4 + T.size());
        creates << sql;
    }
    sqlite3_finalize(s);
    for (const QString& sql : creates)
        run(impl_->conn, sql);
    // A twin short of an index would make the baseline cheaper than the
    // same writes are.
    if (indexCount(impl_->conn, twin) != indexCount(impl_->conn, table))
        throw std::runtime_error("the twin of " + table.toStdString() + " lacks an index");
}

void BareConnection::dropTable(const QString& table) {
    run(impl_->conn, QStringLiteral("DROP TABLE IF EXISTS %1").arg(detail::quoteId(table)));
}

struct StatementWatch::Impl {
    sqlite3* conn = nullptr;
    QString slowest;
    sqlite3_uint64 slowestNs = 0;

    static int profile(unsigned type, void* self, void* stmt, void* ns) {
        auto* w = static_cast<Impl*>(self);
        const auto took = *static_cast<sqlite3_uint64*>(ns);
        // Equal times pass, so of 5, 9 and 9 ns the last is kept.
        if (type != SQLITE_TRACE_PROFILE || took < w->slowestNs)
            return 0;
        char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        // Text and time change together; if SQLite can't expand the statement, the earlier pair
        // stays.
        if (text) {
            w->slowest = QString::fromUtf8(text);
            w->slowestNs = took;
        }
        sqlite3_free(text);
        return 0;
    }
};

StatementWatch::StatementWatch(Database& database) : impl_(std::make_unique<Impl>()) {
    impl_->conn = database.impl()->conn;
    // SQLite holds one trace callback per connection, so a second watch on the same database
    // replaces the first.
    sqlite3_trace_v2(impl_->conn, SQLITE_TRACE_PROFILE, &Impl::profile, impl_.get());
}

StatementWatch::~StatementWatch() {
    sqlite3_trace_v2(impl_->conn, 0, nullptr, nullptr);
}

QString StatementWatch::slowest() const {
    return impl_->slowest;
}

} // namespace db::bench
