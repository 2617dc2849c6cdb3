// What the query planner's statistics of a table say, read from the file
// behind the engine's back (for the tests of the engine and of the work
// tables a run fills).
#pragma once

#include <QString>

#include <sqlite3.h>

namespace dbtest {

// The rows a table had when its statistics were taken; -1 when it has none.
inline long long analysedRows(const QString& path, const char* table) {
    sqlite3* c = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    long long rows = -1;
    if (sqlite3_prepare_v2(c, "SELECT max(CAST(stat AS INTEGER)) FROM sqlite_stat1 WHERE tbl = ?1",
                           -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, table, -1, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL)
            rows = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    sqlite3_close(c);
    return rows;
}

} // namespace dbtest
