// Reading a recordset's rows from the file: the first page when it opens,
// the rest when something looks past it, a row again after it was written.
// Apart from the recordset's moves and edits since this is where the
// statement runs and the rows are packed, and where a second run is
// matched against the first.
#include "platform/db/engine_recordset_internal.h"

#include <cstring>
#include <memory>

namespace db {

using namespace detail;

namespace detail {

void bindAll(sqlite3_stmt* s, const std::vector<Value>& values, int first) {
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

} // namespace detail

namespace {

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

// The same, asked of SQLite once per statement: a register read at each
// move would otherwise have its plan made a second time at each.
bool sortsWithinFirstColumns(Database::Impl* db, const QString& sql) {
    const auto known = db->sortsWithinFirstColumns.constFind(sql);
    if (known != db->sortsWithinFirstColumns.constEnd()) {
        return known.value();
    }
    const bool within = sortsWithinFirstColumns(db->conn, sql);
    db->sortsWithinFirstColumns.insert(sql, within);
    return within;
}

} // namespace

namespace detail {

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
             sortsWithinFirstColumns(db, d.sql))) {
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

} // namespace detail

namespace {

// A row of the rest of a list, kept after those held.
void keepRestRow(RecordsetData& d, sqlite3_int64 rowid) {
    RowData r;
    r.rowid = d.keyed ? rowid : sqlite3_int64(d.rows.size());
    r.packed = d.store.keep();
    d.rows.push_back(r);
    ++d.live;
}

// The rest of a list read to its end: the list is whole.
void endRest(RecordsetData& d, Database::Impl* db, sqlite3_stmt* stmt, int rc) {
    if (rc != SQLITE_DONE) {
        raiseStep(db->conn, stmt);
    }
    d.complete = true;
    d.readKeys = {};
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
        keepRestRow(d, rowid);
    }
    endRest(d, db, s.stmt, rc);
}

// What tells a row of a list following this program's writes apart: the
// value of its key field, as SQLite stores it.
struct RowIdentity {
    int kind = SQLITE_NULL;
    sqlite3_int64 number = 0;
    QByteArray bytes;
    bool operator==(const RowIdentity&) const = default;
};

size_t qHash(const RowIdentity& r, size_t seed = 0) {
    return qHashMulti(seed, r.kind, r.number, r.bytes);
}

RowIdentity identityOf(const RawColumn& c) {
    RowIdentity r;
    r.kind = c.type;
    if (c.type == SQLITE_INTEGER) {
        r.number = c.integer;
    } else if (c.type == SQLITE_FLOAT) {
        std::memcpy(&r.number, &c.real, sizeof r.number);
    } else if (c.type == SQLITE_TEXT || c.type == SQLITE_BLOB) {
        r.bytes = QByteArray(c.text, c.bytes);
    }
    return r;
}

RowIdentity identityOfPacked(const char* p, std::size_t index) {
    for (std::size_t i = 0; i < index; ++i) {
        skipColumn(p);
    }
    return identityOf(unpackColumn(p));
}

// A row held as the values written to it: its key stored as SQLite stores
// values of its kind.
RowIdentity identityOfValue(const Value& v) {
    RawColumn c;
    switch (v.type()) {
    case DataType::Null:
        break;
    case DataType::Boolean:
    case DataType::Byte:
    case DataType::Integer:
    case DataType::Long:
        c.type = SQLITE_INTEGER;
        c.integer = v.toLong();
        break;
    case DataType::Text: {
        RowIdentity r;
        r.kind = SQLITE_TEXT;
        r.bytes = v.toString().toUtf8();
        return r;
    }
    default:
        c.type = SQLITE_FLOAT;
        c.real = v.toDouble();
        break;
    }
    return identityOf(c);
}

// Reads the rest of a list that follows this program's writes: the
// statement runs again over the file as it now stands, and each row whose
// key is that of a row held (read before, or added through the recordset)
// is passed over, as many times as the rows held carry it; the others
// follow the rows held. A row held thus stays as it was, however it has
// moved or changed since, and a row comes once.
void readRestFollowing(RecordsetData& d, Database::Impl* db) {
    const auto key = std::size_t(d.followKey);
    QHash<RowIdentity, int> held;
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        const RowData& r = d.rows[i];
        ++held[r.written >= 0 ? identityOfValue(d.written[std::size_t(r.written)][key])
                              : identityOfPacked(r.packed, key)];
    }
    LentStatement s(db, d.sql);
    bindAll(s.stmt, d.binds);
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const sqlite3_int64 rowid = packRow(s.stmt, d);
        if (!held.isEmpty()) {
            auto it = held.find(identityOfPacked(d.store.rowBytes(), key));
            if (it != held.end()) {
                if (--it.value() == 0) {
                    held.erase(it);
                }
                continue;
            }
        }
        keepRestRow(d, rowid);
    }
    endRest(d, db, s.stmt, rc);
}

} // namespace

namespace detail {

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
    takeRow(d, rowid, fresh);
    return true;
}

void takeRow(RecordsetData& d, sqlite3_int64 rowid, const RowData& fresh) {
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        RowData& r = d.rows[i];
        if (r.rowid == rowid && !r.deleted) {
            r.packed = fresh.packed;
            r.written = fresh.written;
        }
    }
}

} // namespace detail

Value RecordsetData::anyValue(const RowData& r, std::size_t index) const {
    if (r.written >= 0) {
        return written[std::size_t(r.written)][index];
    }
    // Fields are mostly read in their order: the search for a column goes
    // on from the last one read in the same row.
    const char* p = r.packed;
    std::size_t i = 0;
    if (unpacked.row == r.packed && unpacked.next <= index) {
        p = unpacked.at;
        i = unpacked.next;
    }
    for (; i < index; ++i) {
        skipColumn(p);
    }
    const RawColumn c = unpackColumn(p);
    unpacked = {r.packed, index + 1, p};
    const DataType type = types[index];
    if (c.type == SQLITE_TEXT && (type == DataType::Text || type == DataType::Null)) {
        return Value(text(index, c.text, c.bytes));
    }
    return rawColumnValue(c, type);
}

void Recordset::Impl::readAll() const {
    if (d->complete) {
        return;
    }
    Database::Impl* db = live(d->db);
    if (d->followKey < 0) {
        readRest(*d, db);
        return;
    }
    readRestFollowing(*d, db);
    // Read inside a transaction, the rows may include what a rollback
    // undoes, and lack what it brings back.
    if (!sqlite3_get_autocommit(db->conn)) {
        db->readInTransaction.push_back(d);
    }
}

void Recordset::followWrites(const QString& field) {
    impl_->check();
    impl_->d->followKey = impl_->requireIndex(field);
}

void Database::Impl::finishReads(bool closing) {
    std::vector<std::weak_ptr<RecordsetData>> waiting;
    waiting.swap(unfinished);
    // Those that follow this program's writes are read when first needed.
    std::vector<std::weak_ptr<RecordsetData>> following;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        const std::shared_ptr<RecordsetData> d = waiting[i].lock();
        if (!d || d->complete) {
            continue;
        }
        if (d->followKey >= 0 && !closing) {
            following.push_back(d);
            continue;
        }
        // Those not read yet wait for the next time.
        const auto putBack = [&] {
            unfinished.insert(unfinished.end(), following.begin(), following.end());
            unfinished.insert(unfinished.end(), waiting.begin() + std::ptrdiff_t(i), waiting.end());
        };
        try {
            if (d->followKey >= 0) {
                readRestFollowing(*d, this);
            } else {
                readRest(*d, this);
            }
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
    unfinished.insert(unfinished.end(), following.begin(), following.end());
}

void Database::Impl::afterRollback() {
    std::vector<std::weak_ptr<RecordsetData>> read;
    read.swap(readInTransaction);
    for (const auto& w : read) {
        if (const std::shared_ptr<RecordsetData> d = w.lock()) {
            // Read again, the rows held are passed over and those missing
            // follow them.
            d->complete = false;
            noteUnfinished(d);
        }
    }
}

void Database::Impl::afterCommit() {
    if (sqlite3_get_autocommit(conn)) {
        readInTransaction.clear();
    }
}

void Database::Impl::noteUnfinished(const std::shared_ptr<RecordsetData>& d) {
    std::erase_if(unfinished, [](const std::weak_ptr<RecordsetData>& w) {
        const auto p = w.lock();
        return !p || p->complete;
    });
    unfinished.push_back(d);
}
} // namespace db
