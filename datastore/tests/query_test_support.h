// Shared fixture of the stored-query tests: a new database with the whole
// schema and catalogue in a temporary folder, loaded with the fixture school.
#pragma once

#include "datastore/testing/Fixture_School.h"
#include "datastore/testing/Query_Runner.h"
#include "platform/db/engine.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace query_test {

using datastore::testing::date;
using datastore::testing::money;
using datastore::testing::Params;
using datastore::testing::QueryResult;

// A value as text for comparing with a table: Null "~", a date
// "yyyy-MM-dd" (with " hh:mm" when it has a time of day), a number or an
// amount in its shortest form, a flag "True" or "False", text as it is.
QString show(const db::Value& value);
QString show(const QDate& day);

// A row's id as the tables show it.
inline QString id(int value) {
    return QString::number(value);
}

// The rows of a result rendered with show(), every column in order.
std::vector<QStringList> rendered(const QueryResult& result);
// The same, sorted, for queries whose order is not part of their interface.
std::vector<QStringList> renderedSorted(const QueryResult& result);
void sortRows(std::vector<QStringList>& rows);
std::vector<QStringList> sorted(std::vector<QStringList> rows);

// The row as a screen shows it: each named column of the only row of a
// select, as the update's "Shown_" parameter after the query's own prefix.
Params shownParams(const QueryResult& shown, const char* prefix,
                   std::initializer_list<const char*> columns);
Params operator+(Params a, const Params& b);

// One select of a table-driven test: the query, its parameters, the result
// columns expected in order, and every row expected.
struct SelectCase {
    const char* query;
    Params params;
    QStringList columns;
    std::vector<QStringList> rows;
    bool ordered = true;
};

class SchoolTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QueryResult select(const QString& query, const Params& params = {});
    long long execute(const QString& query, const Params& params = {});
    QueryResult sql(const QString& statement);
    // The single value of a one-row select statement.
    db::Value value(const QString& statement);
    // The engine error number a stored action query fails with; 0 when it
    // succeeds.
    int failure(const QString& query, const Params& params);
    // Runs each case and compares columns and rows.
    void checkSelects(const std::vector<SelectCase>& cases);
    // Empties the invoices, lines and receipts of the fixture.
    void clearInvoices();

    QTemporaryDir dir;
    db::Workspace workspace;
    db::Database* database = nullptr;
    datastore::testing::FixtureSchool school;
};

} // namespace query_test

// Lets GoogleTest print Qt strings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
QT_END_NAMESPACE
