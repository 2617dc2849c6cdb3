// Recordsets: snapshots and dynasets over tables, stored queries and
// statements. This file holds what a caller does with an open recordset:
// moving, bookmarks, fields, edits, deletes and searches over its rows.
// How a recordset is opened (engine_recordset_open.cpp) and how its rows are
// read from the file (engine_recordset_reading.cpp) work on its statement
// rather than on its place, and stand in files of their own.
#include "platform/db/engine_recordset_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace db {

using namespace detail;

namespace {

// The check that a row is unchanged and the write over it must be one step:
// outside a transaction of the caller's, the write lock is taken before the
// check, so no other program can commit between the two. Inside one, the
// read lock the check takes is held until the caller's commit.
struct WriteLock {
    sqlite3* conn = nullptr;
    WriteLock() = default;
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock() {
        if (conn && !sqlite3_get_autocommit(conn)) {
            sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    void take(sqlite3* c) {
        if (sqlite3_get_autocommit(c)) {
            exec(c, QStringLiteral("BEGIN IMMEDIATE"));
            conn = c;
        }
    }
    void commit() {
        if (conn) {
            exec(conn, QStringLiteral("COMMIT"));
            conn = nullptr;
        }
    }
};

// Optimistic locking: whether the stored row still holds what was read.
// False when it is gone; 3197 when another user has changed it since.
bool storedAsRead(const RecordsetData& d, Database::Impl* db, const RowData& row) {
    QStringList mine;
    std::vector<int> which;
    for (int i = 0; i < d.names.size(); ++i) {
        if (!d.baseColumns[i].isEmpty()) {
            mine << quoteId(d.baseColumns[i]);
            which.push_back(i);
        }
    }
    StmtHolder s(
        prepare(db->conn, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                              .arg(mine.join(QStringLiteral(", ")), quoteId(d.baseTable))));
    sqlite3_bind_int64(s.stmt, 1, row.rowid);
    const int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_DONE) {
        return false;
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
    return true;
}

} // namespace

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
    const RecordsetData& d = *m.d;
    // A row already read and not deleted is current as it stands: a list
    // read field by field looks no further.
    if (m.open && m.mode == EditMode::None && index >= 0 && index < d.names.size() && m.pos >= 0 &&
        std::size_t(m.pos) < d.rows.size()) {
        const RowData& r = d.rows[std::size_t(m.pos)];
        if (!r.deleted) {
            return d.value(r, std::size_t(index));
        }
    }
    m.check();
    m.requireField(index);
    if (m.mode != EditMode::None) {
        return m.buffer[size_t(index)];
    }
    m.requireCurrent();
    return d.value(d.rows[std::size_t(m.pos)], std::size_t(index));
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
    // The row is read back before the write lock is let go, where no other
    // program can hold the file: a read after the commit could be told the
    // file is locked, and a change that was stored would be told the user
    // as not stored, and made twice when they tried again.
    WriteLock lock;
    lock.take(db->conn);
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
        if (!storedAsRead(d, db, row)) {
            raise(err::RecordDeleted);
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
        RowData fresh;
        const bool stillIn = reread(d, db, row.rowid, fresh);
        lock.commit();
        if (stillIn) {
            takeRow(d, row.rowid, fresh);
        } else {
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
        lock.commit();
        d.rows.push_back(std::move(fresh));
        ++d.live;
        // The row added is the last one held; a list following this
        // program's writes reads the rest only when it is needed.
        impl_->lastModified = impl_->bookmarkOf((long long)d.rows.size() - 1);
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
    const RowData& current = impl_->d->rows[size_t(impl_->pos)];
    const sqlite3_int64 rowid = current.rowid;
    // A row another user changed after it was read is not deleted over
    // their change: they would lose it without either of them knowing. A
    // row already gone is deleted all the same.
    WriteLock lock;
    lock.take(db->conn);
    if (storedAsRead(*impl_->d, db, current)) {
        StmtHolder s(prepare(
            db->conn,
            QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoteId(impl_->d->baseTable))));
        sqlite3_bind_int64(s.stmt, 1, rowid);
        if (sqlite3_step(s.stmt) != SQLITE_DONE) {
            raiseStep(db->conn, s.stmt);
        }
    }
    lock.commit();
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
