/*
 * Runs stored queries and plain SQL and copies what they return into a QueryResult, which stays
 * usable after the recordset is closed. The select functions open a snapshot, pass it through
 * readAll and close it; the other helpers build on them or make parameter values. Column names are
 * looked up in the result itself, without regard to case.
 */
#include "datastore/testing/Query_Runner.h"

#include <stdexcept>

namespace datastore::testing {

// When two columns share a name, as in a join, the leftmost one is found.
int QueryResult::column(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const db::Value& QueryResult::at(std::size_t row, const QString& name) const {
    const int index = column(name);
    // The -1 must be caught before the cast to std::size_t, which would turn it into a huge index;
    // the message lists the columns there are. A bad row number is caught by rows.at.
    if (index < 0)
        throw std::out_of_range("no column " + name.toStdString() + " in " +
                                columns.join(QLatin1Char(',')).toStdString());
    return rows.at(row).at(std::size_t(index));
}

// The name is looked up once per row, so an unknown column throws only if there is a row; an empty
// result gives an empty list.
std::vector<db::Value> QueryResult::columnValues(const QString& name) const {
    std::vector<db::Value> values;
    for (std::size_t row = 0; row < rows.size(); ++row)
        values.push_back(at(row, name));
    return values;
}

// Column names are taken before any row is read, so a result without rows still has its columns.
// Reading starts at the recordset's current position and leaves it at the end.
QueryResult readAll(db::Recordset& recordset) {
    QueryResult result;
    for (int i = 0; i < recordset.fieldCount(); ++i)
        result.columns << recordset.fieldName(i);
    while (!recordset.eof()) {
        std::vector<db::Value> row;
        row.reserve(std::size_t(result.columns.size()));
        for (int i = 0; i < result.columns.size(); ++i)
            row.push_back(recordset.field(i));
        result.rows.push_back(std::move(row));
        recordset.moveNext();
    }
    return result;
}

QueryResult selectQuery(db::Database& database, const QString& name, const Params& params) {
    db::QueryDef query = database.queryDef(name);
    for (const auto& [parameter, value] : params)
        query.setParameter(parameter, value);
    std::unique_ptr<db::Recordset> recordset = query.openRecordset(db::RecordsetType::Snapshot);
    QueryResult result = readAll(*recordset);
    recordset->close();
    return result;
}

long long executeQuery(db::Database& database, const QString& name, const Params& params,
                       int options) {
    db::QueryDef query = database.queryDef(name);
    for (const auto& [parameter, value] : params)
        query.setParameter(parameter, value);
    return query.execute(options);
}

// With prefix "p_" and column "Pupil_Gender" the parameter is named "p_Shown_Pupil_Gender". If no
// row has the id, row.at(0, ...) throws std::out_of_range.
Params shownRowParams(db::Database& database, const QString& table, const QString& key, int id,
                      const QString& prefix, std::initializer_list<const char*> columns) {
    // The empty name makes a temporary query that is not stored in the database. Table and key are
    // put into the text because a parameter can stand only for a value, such as the id.
    db::QueryDef select = database.createQueryDef(
        QString(), QStringLiteral("PARAMETERS p_Key Long; SELECT * FROM %1 WHERE %2 = p_Key;")
                       .arg(table, key));
    select.setParameter(QStringLiteral("p_Key"), db::Value::fromLong(id));
    std::unique_ptr<db::Recordset> recordset = select.openRecordset(db::RecordsetType::Snapshot);
    const QueryResult row = readAll(*recordset);
    recordset->close();
    Params params;
    for (const char* column : columns)
        params.emplace_back(prefix + QStringLiteral("Shown_") + QString::fromLatin1(column),
                            row.at(0, QString::fromLatin1(column)));
    return params;
}

QueryResult selectSql(db::Database& database, const QString& sql) {
    std::unique_ptr<db::Recordset> recordset =
        database.openRecordset(sql, db::RecordsetType::Snapshot);
    QueryResult result = readAll(*recordset);
    recordset->close();
    return result;
}

int lastId(db::Database& database, const QString& table, const QString& column) {
    const QueryResult result =
        selectSql(database, QStringLiteral("SELECT max(%1) AS id FROM %2").arg(column, table));
    // An aggregate without GROUP BY returns one row even for an empty table, so front() has a row
    // to read.
    return result.rows.front().front().toLong();
}

db::Value money(const char* text) {
    bool ok = false;
    const db::Currency amount = db::Currency::fromString(QString::fromLatin1(text), &ok);
    if (!ok)
        throw std::invalid_argument(std::string("not an amount: ") + text);
    return db::Value(amount);
}

db::Value date(int year, int month, int day) {
    return db::Value::fromDate(QDate(year, month, day));
}

} // namespace datastore::testing
