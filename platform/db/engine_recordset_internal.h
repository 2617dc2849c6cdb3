// What the recordset's source files share: a recordset's rows and its
// statement (RecordsetData, which clones share), the recordset's own place
// and edit (Recordset::Impl), and the steps that read rows from the file.
// Opening a recordset, reading its rows and moving and editing in it are
// kept in files of their own (engine_recordset_open.cpp,
// engine_recordset_reading.cpp, engine_recordset.cpp); this is what they
// all need. Not for use outside platform/db.
#pragma once

#include "platform/db/engine_internal.h"
#include "platform/db/engine_rowstore.h"

#include <cstring>
#include <memory>

namespace db {

namespace detail {

const char* const RowidColumn = "brevalto_rowid";

} // namespace detail

// The types below name the engine's internals unqualified, as each file
// that includes this one does.
using namespace detail;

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
    // The field its rows are told apart by when its rest is read after
    // this program's writes rather than before them (Recordset::followWrites);
    // -1 when it does not follow them.
    int followKey = -1;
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
    // The text each column last gave, and the packed bytes it was made of.
    // Rows next to each other in a sorted list often hold the same text (a
    // family's name, a town, brothers' and sisters' family, a mark): the
    // same bytes read again give the text already made, shared instead of
    // made anew. The bytes lie in the store, which keeps every row it kept
    // until the rows are freed with it.
    struct LastText {
        const char* bytes = nullptr;
        int size = -1;
        QString text;
    };
    mutable std::vector<LastText> lastTexts;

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
        out->followKey = followKey;
        return out;
    }
    // A field of a row. What a list read field by field asks for most, the
    // field after the last one read in the same row (or the row's first)
    // when it is Null or short text, is read here, where the caller's code
    // takes it without a call; the rest by anyValue.
    Q_ALWAYS_INLINE Value value(const RowData& r, std::size_t index) const {
        const char* p = unpacked.row == r.packed && unpacked.next == index ? unpacked.at
                        : index == 0                                       ? r.packed
                                                                           : nullptr;
        if (p && r.written < 0) {
            const auto tag = static_cast<unsigned char>(*p);
            if (tag == PackedNull) {
                unpacked = {r.packed, index + 1, p + 1};
                return Value();
            }
            const DataType type = types[index];
            if (tag >= PackedShortText && (type == DataType::Text || type == DataType::Null)) {
                const int size = tag - PackedShortText;
                unpacked = {r.packed, index + 1, p + 1 + size};
                return Value(text(index, p + 1, size));
            }
            // Keys and dates, as convertedColumnValue reads them.
            if (tag == PackedSmallInteger && (type == DataType::Long || type == DataType::Null)) {
                std::int32_t i = 0;
                std::memcpy(&i, p + 1, sizeof i);
                unpacked = {r.packed, index + 1, p + 1 + sizeof i};
                return Value::fromLong(i);
            }
            if (tag == PackedReal && type == DataType::Date) {
                double d = 0;
                std::memcpy(&d, p + 1, sizeof d);
                unpacked = {r.packed, index + 1, p + 1 + sizeof d};
                return Value::fromDate(d);
            }
        }
        return anyValue(r, index);
    }
    Value anyValue(const RowData& r, std::size_t index) const;
    // The text of a column's packed UTF-8, shared with the column's last one
    // when its bytes are the same.
    QString text(std::size_t index, const char* bytes, int size) const {
        if (lastTexts.empty()) {
            lastTexts.resize(types.size());
        }
        LastText& last = lastTexts[index];
        if (size != last.size || (bytes != last.bytes && !sameBytes(bytes, last.bytes, size))) {
            columnTextInto(last.text, bytes, size);
            last.bytes = bytes;
            last.size = size;
        }
        return last.text;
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

namespace detail {

// Binds values to the statement's placeholders from `first` on.
void bindAll(sqlite3_stmt* s, const std::vector<Value>& values, int first = 1);
// Raises the connection's error for a step that failed, resetting the
// statement.
[[noreturn]] void raiseStep(sqlite3* conn, sqlite3_stmt* s);
// Runs the recordset's statement and reads its first page of rows (all of
// them when a second run would cost too much, or the statement cannot be
// run again).
void load(const std::shared_ptr<RecordsetData>& data, Database::Impl* db);
// The row as the recordset's own statement gives it now; false when the row
// no longer belongs to it.
bool reread(RecordsetData& d, Database::Impl* db, sqlite3_int64 rowid, RowData& out);
// The row as the file now holds it replaces the one read before, in the
// recordset and its clones; false when the row is no longer there.
bool readRowAgain(RecordsetData& d, Database::Impl* db, sqlite3_int64 rowid);
// A row reread before replaces the one read before, as readRowAgain does.
void takeRow(RecordsetData& d, sqlite3_int64 rowid, const RowData& fresh);

} // namespace detail

} // namespace db
