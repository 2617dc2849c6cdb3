// The one table of the SQL functions the layer registers on every
// connection (translator and function internals). The translator writes a
// call of a dialect function that has no rules of its own as a call of the
// function the table names for it, with the same arguments; the other rows
// are helpers the translator names in the SQL it writes.
#pragma once

#include "platform/db/value.h"

#include <QString>

struct sqlite3_context;
struct sqlite3_value;

namespace db::dialect {

struct FunctionDef {
    const char* name;    // the dialect's name, lower case; null for a helper
    const char* sqlName; // as registered with SQLite
    int minArgs;
    int maxArgs;
    DataType type; // of the result, for a dialect function
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic = true;
};

// The dialect function of that name (lower case, without a trailing "$"),
// or null when the table has none.
const FunctionDef* dialectFunction(const QString& name);

} // namespace db::dialect
