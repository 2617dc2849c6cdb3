// Helpers around SQLite's C API that the engine and the translator share:
// quoting names and texts into SQLite's SQL, preparing and running
// statements, moving values in and out, the engine's own SQL functions, and
// recognising an SQLite file (engine internals; not for use outside
// platform/db).
#pragma once

#include "platform/db/engine.h"

#include <sqlite3.h>

namespace db::detail {

// A name as an SQLite identifier, quotes doubled.
QString quoteId(const QString& name);
// A text as an SQLite literal. SQLite ends a statement's text at a NUL, so a
// NUL inside the text is written as char(0) joined to the pieces around it.
QString quoteText(const QString& text);

// Prepares a statement kept for reuse; raises the mapped error.
sqlite3_stmt* prepare(sqlite3* conn, const QString& sql);
// Runs SQLite statements without results; raises the mapped error.
void exec(sqlite3* conn, const QString& sql);

struct StmtHolder {
    sqlite3_stmt* stmt = nullptr;
    StmtHolder() = default;
    explicit StmtHolder(sqlite3_stmt* s) : stmt(s) {}
    StmtHolder(const StmtHolder&) = delete;
    StmtHolder& operator=(const StmtHolder&) = delete;
    ~StmtHolder() { sqlite3_finalize(stmt); }
};

// --- Values in and out of SQLite ---------------------------------------------

void bindValue(sqlite3_stmt* stmt, int index, const Value& v);
// A column read as the declared type; Null type takes SQLite's own.
Value columnValue(sqlite3_stmt* stmt, int index, DataType declared);

// A column as SQLite gives it, to be read as a declared type later: text
// (and a blob) as its UTF-8 bytes, which the holder must keep alive.
struct RawColumn {
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0; // also for an integer, and a blob read as a number
    const char* text = nullptr;
    int bytes = 0;
};
// Inline: a list reads it for every column of every row.
inline RawColumn rawColumn(sqlite3_stmt* stmt, int index) {
    RawColumn c;
    // Read through the column's value: one look-up of the column instead of
    // one for its type, one for its bytes and one for their length. The
    // engine's connections are used by one thread at a time, which is all
    // the value's readers ask.
    sqlite3_value* v = sqlite3_column_value(stmt, index);
    c.type = sqlite3_value_type(v);
    switch (c.type) {
    case SQLITE_INTEGER:
        c.integer = sqlite3_value_int64(v);
        c.real = double(c.integer);
        break;
    case SQLITE_FLOAT:
        c.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
        c.text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        c.bytes = sqlite3_value_bytes(v);
        break;
    case SQLITE_BLOB:
        // Read as a number first: that leaves the bytes as they are.
        c.real = sqlite3_value_double(v);
        c.text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        c.bytes = sqlite3_value_bytes(v);
        break;
    default:
        break;
    }
    return c;
}
// The text of a column's UTF-8 bytes.
QString columnText(const char* utf8, int bytes);
// The same, written into `out` in place when `out` is the only holder of
// room enough (a text given out and dropped again), else made anew: a list
// whose values are read and let go so makes no text of its own for each.
void columnTextInto(QString& out, const char* utf8, int bytes);
// A column read as the declared type, whatever SQLite holds in it.
Value convertedColumnValue(const RawColumn& column, DataType declared);
// The same; what a list holds most (Nulls, and text read as text) is made
// here, where the caller's loop can take it without a call.
inline Value rawColumnValue(const RawColumn& column, DataType declared) {
    if (column.type == SQLITE_NULL) {
        return Value();
    }
    if (column.type == SQLITE_TEXT && (declared == DataType::Text || declared == DataType::Null)) {
        return Value(columnText(column.text, column.bytes));
    }
    return convertedColumnValue(column, declared);
}

double nowDayNumber();

// The engine's own functions every connection has. The text collation and
// the dialect's functions come from dialect::registerFunctions, called
// beside it on every connection.
void registerEngineFunctions(sqlite3* conn, const bool* skipRows);

// Whether the first bytes of a file are those of an SQLite database.
// NotAFile: a folder, a named pipe or a device, which is never opened (a
// pipe would block the program for ever).
enum class FileKind { Missing, Empty, Sqlite, OldEngine, Other, Unreadable, NotAFile };
FileKind fileKind(const QString& path);

} // namespace db::detail
