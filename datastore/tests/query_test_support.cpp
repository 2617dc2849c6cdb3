/*
 * Turns query results into rows of text, so that a stored-query test can compare them with a table
 * written in the test. SetUp opens a database copy in the temporary folder and fills the database
 * pointer that select, execute and sql all go through, so none of them can run before it. The
 * table-driven path runs each case through select, finds its named columns, renders the cells with
 * show() and sorts both sides when order does not matter. Engine errors are recorded against the
 * case or returned as a number, and do not end the test.
 */
#include "datastore/tests/query_test_support.h"

#include <algorithm>
#include <cmath>

namespace query_test {

QString show(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString show(const db::Value& value) {
    switch (value.type()) {
    case db::DataType::Null:
        return QStringLiteral("~");
    case db::DataType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case db::DataType::Date: {
        const double number = value.toDate();
        const QDateTime when = value.toQDateTime();
        // A whole number has no time of day: 45612.0 shows as 2024-11-16, and 45612.5 as
        // 2024-11-16 12:00. Seconds are not shown.
        if (number == std::floor(number))
            return show(when.date());
        return when.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    }
    case db::DataType::Currency:
        return value.toCurrency().toString();
    case db::DataType::Single:
    case db::DataType::Double:
        // Twelve significant digits hide binary rounding, so 0.30000000000000004 shows as 0.3.
        return QString::number(value.toDouble(), 'g', 12);
    case db::DataType::Text:
        return value.toString();
    default:
        // Types not named above are shown as whole numbers.
        return QString::number(value.toLong());
    }
}

// Reads row 0 without checking that there is one, so the select must have found a row. With the
// prefix "P_" the column "Amount" becomes "P_Shown_Amount".
Params shownParams(const QueryResult& shown, const char* prefix,
                   std::initializer_list<const char*> columns) {
    Params params;
    for (const char* column : columns)
        params.emplace_back(QString::fromLatin1(prefix) + QStringLiteral("Shown_") +
                                QString::fromLatin1(column),
                            shown.at(0, QString::fromLatin1(column)));
    return params;
}

// The left side is a copy, so the caller's list stays as it was. A name in both lists is kept
// twice.
Params operator+(Params a, const Params& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<QStringList> rendered(const QueryResult& result) {
    std::vector<QStringList> rows;
    for (const auto& row : result.rows) {
        QStringList cells;
        for (const db::Value& cell : row)
            cells << show(cell);
        rows.push_back(cells);
    }
    return rows;
}

void sortRows(std::vector<QStringList>& rows) {
    std::sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
        // Character 1 sorts below printable text, so a shorter first cell comes first: "a" then
        // "z" precedes "ab" then "c". The order is by text, with "10" before "2".
        return a.join(QChar(1)) < b.join(QChar(1));
    });
}

std::vector<QStringList> sorted(std::vector<QStringList> rows) {
    sortRows(rows);
    return rows;
}

std::vector<QStringList> renderedSorted(const QueryResult& result) {
    std::vector<QStringList> rows = rendered(result);
    sortRows(rows);
    return rows;
}

void SchoolTest::SetUp() {
    // A failed assertion here makes GoogleTest skip the test body, so the null database pointer is
    // not used; TearDown still runs.
    ASSERT_TRUE(dir.isValid());
    database = &datastore::testing::openFixtureSchoolCopy(
        workspace, dir.filePath(QStringLiteral("school.mdb")));
    school = datastore::testing::FixtureSchool{};
}

void SchoolTest::TearDown() {
    // Closed while dir still exists, because QTemporaryDir removes its folder when it is
    // destroyed.
    workspace.close();
}

QueryResult SchoolTest::select(const QString& query, const Params& params) {
    return datastore::testing::selectQuery(*database, query, params);
}

long long SchoolTest::execute(const QString& query, const Params& params) {
    return datastore::testing::executeQuery(*database, query, params);
}

QueryResult SchoolTest::sql(const QString& statement) {
    return datastore::testing::selectSql(*database, statement);
}

db::Value SchoolTest::value(const QString& statement) {
    const QueryResult result = sql(statement);
    if (result.rows.size() != 1) {
        // The failure is recorded but not fatal, so the test goes on with a Null value.
        ADD_FAILURE() << "expected one row from " << statement.toStdString();
        return db::Value();
    }
    return result.rows.front().front();
}

int SchoolTest::failure(const QString& query, const Params& params) {
    try {
        execute(query, params);
    } catch (const db::EngineError& e) {
        // Only engine errors become a number; another exception passes through to the test.
        return e.number();
    }
    return 0;
}

void SchoolTest::checkSelects(const std::vector<SelectCase>& cases) {
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.query);
        QueryResult result;
        try {
            result = select(QString::fromLatin1(c.query), c.params);
        } catch (const db::EngineError& e) {
            ADD_FAILURE() << c.query << " failed: " << e.number() << " "
                          << e.description().toStdString();
            continue;
        }
        // The named columns, found without regard to letter case, must stand
        // in the result in the order given; the rows are compared on them.
        std::vector<int> picked;
        // Starts below zero so that a first column at index 0 passes. Indexes 0, 2, 5 are in
        // order; 2, 0 is reported, but the rows are still compared.
        int previous = -1;
        for (const QString& name : c.columns) {
            const int index = result.column(name);
            if (index < 0) {
                ADD_FAILURE() << "no column " << name.toStdString() << " among "
                              << result.columns.join(QLatin1Char(',')).toStdString();
                break;
            }
            EXPECT_GT(index, previous) << name.toStdString() << " out of order";
            previous = index;
            picked.push_back(index);
        }
        // A missing name has been reported already. Going on after a miss on the first name would
        // leave picked empty, which below means that every column is compared.
        if (picked.size() != std::size_t(c.columns.size()))
            continue;
        std::vector<QStringList> rows;
        for (const QStringList& row : rendered(result)) {
            if (picked.empty()) {
                rows.push_back(row);
                continue;
            }
            QStringList cells;
            for (int index : picked)
                cells << row.at(index);
            rows.push_back(cells);
        }
        std::vector<QStringList> expected = c.rows;
        if (!c.ordered) {
            sortRows(rows);
            sortRows(expected);
        }
        EXPECT_EQ(rows, expected);
    }
}

void SchoolTest::clearInvoices() {
    // Receipts and lines name their invoice, so they go before the invoices.
    database->execute(QStringLiteral("DELETE FROM Receipts"), db::dbFailOnError);
    database->execute(QStringLiteral("DELETE FROM Invoice_Lines"), db::dbFailOnError);
    database->execute(QStringLiteral("DELETE FROM Invoices"), db::dbFailOnError);
}

} // namespace query_test
