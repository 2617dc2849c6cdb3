// Stored queries run by name from a screen, with their parameters set by
// name, on the open database (DB_Database).
#pragma once

#include "platform/db/engine.h"

#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace screenkit {

using QueryParameters = std::initializer_list<std::pair<const char*, db::Value>>;

// The stored query with its parameters set, on DB_Database.
db::QueryDef storedQuery(const QString& name, QueryParameters parameters);
// Runs an action query with the options given (fail on error by default).
long long runStoredQuery(const QString& name, QueryParameters parameters,
                         int options = db::dbFailOnError | db::dbConsistent);
// Opens a select query as a read-only snapshot.
std::unique_ptr<db::Recordset> openStoredQuery(const QString& name, QueryParameters parameters);
// The column of the first row of a count query: a Null count is 0; no row
// at all gives no value.
std::optional<qint64> storedCount(const QString& name, QueryParameters parameters,
                                  const QString& column = QStringLiteral("tmpNum"));

} // namespace screenkit
