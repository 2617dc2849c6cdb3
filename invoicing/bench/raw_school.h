// A copy of the school's file on a plain SQLite connection with the engine's
// extension loaded: the same data, collation and rules, for the best
// hand-written SQL a benchmark sets the program's run against. Its program
// defines BREVALTO_SQLITE_EXTENSION, the extension's path.
#pragma once

#include <QString>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

class RawSchool {
public:
    explicit RawSchool(const QString& path) {
        if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open the raw copy");
        sqlite3_enable_load_extension(db_, 1);
        char* message = nullptr;
        if (sqlite3_load_extension(db_, BREVALTO_SQLITE_EXTENSION, nullptr, &message) !=
            SQLITE_OK) {
            const std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error("cannot load the engine's extension: " + text);
        }
        // The journal, sync and page-cache settings the engine's own
        // connections use.
        exec("PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL; PRAGMA cache_size = -32768");
    }
    ~RawSchool() { sqlite3_close(db_); }
    RawSchool(const RawSchool&) = delete;
    RawSchool& operator=(const RawSchool&) = delete;

    void exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(text + " in: " + sql);
        }
    }

    long long scalar(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        long long v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_finalize(s);
        return v;
    }

protected:
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};
