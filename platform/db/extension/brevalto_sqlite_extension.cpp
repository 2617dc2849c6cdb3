// The engine's text collation and SQL functions as a loadable SQLite
// extension, so that SQLite's own tools (the sqlite3 shell, a query plan, an
// integrity check) can read a school's file: its text columns name the
// JETTEXT collation and its triggers call the engine's functions.
//
// The functions are the very ones the engine registers on its own
// connections. They call SQLite through the system library they are linked
// with, so the host must run on that same library (Debian's sqlite3 shell
// does); a host with a private copy of SQLite is refused rather than handed
// pointers from another copy.
#include "platform/db/dialect.h"
#include "platform/db/engine_sqlite.h"

#include <sqlite3ext.h>

// This file alone goes through the host's routine table; the rest of the
// engine calls the system library directly.
SQLITE_EXTENSION_INIT1

namespace {

// The address of one routine as the system library exports it, taken in a
// function of its own so that the extension's routine-table macros do not
// rewrite the name.
using OpenFunction = int (*)(const char*, sqlite3**, int, const char*);

#undef sqlite3_open_v2
OpenFunction systemOpen() {
    return &::sqlite3_open_v2;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int sqlite3_brevalto_init(sqlite3* db, char** errorMessage,
                                                                 const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    if (api->open_v2 != systemOpen()) {
        if (errorMessage != nullptr) {
            *errorMessage = api->mprintf(
                "the Brevalto extension works only in a program that uses the system's SQLite "
                "library");
        }
        return SQLITE_ERROR;
    }
    static const bool noSkip = false;
    db::detail::registerEngineFunctions(db, &noSkip);
    db::dialect::registerFunctions(db);
    return SQLITE_OK;
}

} // extern "C"
