// Running stored queries by name from tests and benchmarks: parameters set by
// name, the rows of a select read whole into memory.
#pragma once

#include "platform/db/engine.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

namespace datastore::testing {

using Params = std::vector<std::pair<QString, db::Value>>;

struct QueryResult {
    QStringList columns;
    std::vector<std::vector<db::Value>> rows;

    std::size_t size() const { return rows.size(); }
    bool empty() const { return rows.empty(); }
    // The index of a column, matched without regard to letter case; -1 when
    // there is none.
    int column(const QString& name) const;
    // A value by row and column name; throws std::out_of_range for an unknown
    // column or row.
    const db::Value& at(std::size_t row, const QString& name) const;
    // Every row's value of one column, in row order.
    std::vector<db::Value> columnValues(const QString& name) const;
};

// Opens the stored query, sets each parameter by name and reads every row of
// a snapshot.
QueryResult selectQuery(db::Database& database, const QString& name, const Params& params = {});

// Executes a stored action query with the options the program uses (fail on
// error and consistent updates); returns the rows affected.
long long executeQuery(db::Database& database, const QString& name, const Params& params = {},
                       int options = db::dbFailOnError | db::dbConsistent);

// Reads every row of a statement or a table.
QueryResult selectSql(db::Database& database, const QString& sql);

// The highest value of a counter column: the id the engine gave the row
// just inserted.
int lastId(db::Database& database, const QString& table, const QString& column);

// The row of the table whose key column holds the id, as the
// "<prefix>Shown_<column>" parameters of an update written over it as it now
// is.
Params shownRowParams(db::Database& database, const QString& table, const QString& key, int id,
                      const QString& prefix, std::initializer_list<const char*> columns);

// Reads every row of an open recordset from its first.
QueryResult readAll(db::Recordset& recordset);

// A money value from its decimal text ("80.10").
db::Value money(const char* text);
// A date value.
db::Value date(int year, int month, int day);

} // namespace datastore::testing
