#include "platform/db/bench/bare_read.h"

#include "platform/db/engine_internal.h"

#include <QElapsedTimer>

#include <cstdint>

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
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER:
                bytes += std::size_t(sqlite3_column_int64(s, i) & 1);
                break;
            case SQLITE_FLOAT:
                bytes += std::size_t(sqlite3_column_double(s, i) > 0);
                break;
            case SQLITE_NULL:
                break;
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

struct StatementWatch::Impl {
    sqlite3* conn = nullptr;
    QString slowest;
    sqlite3_uint64 slowestNs = 0;

    static int profile(unsigned type, void* self, void* stmt, void* ns) {
        auto* w = static_cast<Impl*>(self);
        const auto took = *static_cast<sqlite3_uint64*>(ns);
        if (type != SQLITE_TRACE_PROFILE || took < w->slowestNs)
            return 0;
        char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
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
    sqlite3_trace_v2(impl_->conn, SQLITE_TRACE_PROFILE, &Impl::profile, impl_.get());
}

StatementWatch::~StatementWatch() {
    sqlite3_trace_v2(impl_->conn, 0, nullptr, nullptr);
}

QString StatementWatch::slowest() const {
    return impl_->slowest;
}

} // namespace db::bench
