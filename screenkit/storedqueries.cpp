/*
 * Looks stored queries up by name and fills in their parameters before running or opening them.
 * Every path goes through storedQuery, which fetches the query anew on each call, so no parameter
 * values are kept here between calls.
 */
#include "screenkit/storedqueries.h"

#include "datastore/Global_DB_Handling.h"

namespace screenkit {

namespace {

db::Database& database() {
    // Without an open database the caller gets an EngineError numbered 91 instead of a null
    // dereference.
    if (!DB_Database)
        throw db::EngineError(91, QStringLiteral("Object variable or With block variable not set"));
    return *DB_Database;
}

} // namespace

db::QueryDef storedQuery(const QString& name, QueryParameters parameters) {
    db::QueryDef query = database().queryDef(name);
    for (const auto& [parameter, value] : parameters)
        query.setParameter(QString::fromLatin1(parameter), value);
    return query;
}

long long runStoredQuery(const QString& name, QueryParameters parameters, int options) {
    return storedQuery(name, parameters).execute(options);
}

std::unique_ptr<db::Recordset> openStoredQuery(const QString& name, QueryParameters parameters) {
    return storedQuery(name, parameters).openRecordset(db::RecordsetType::Snapshot);
}

std::optional<qint64> storedCount(const QString& name, QueryParameters parameters,
                                  const QString& column) {
    std::unique_ptr<db::Recordset> rs = openStoredQuery(name, parameters);
    if (rs->eof()) {
        rs->close();
        return std::nullopt;
    }
    // The value is taken into a local before the recordset is closed.
    const db::Value v = rs->field(column);
    rs->close();
    // The conversion goes through double and drops any fraction, so 2.7 would give 2.
    return v.isNull() ? 0 : qint64(v.toDouble());
}

} // namespace screenkit
