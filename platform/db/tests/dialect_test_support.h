// A raw in-memory SQLite database with the dialect's functions and a stub
// catalogue, so translated statements can be run and their rows checked.
#pragma once

#include "platform/db/dialect.h"
#include "platform/db/value.h"

#include <QVariant>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

namespace dialect_test {

using db::DataType;
using namespace db::dialect;

// Serves the translator's lookups from two maps. Keys are lower-case names and each lookup lowers
// the name it is given, so any spelling finds its entry; code that writes to the maps directly has
// to lower the key too. An absent name gives an empty optional, not an exception.
class StubCatalog : public Catalog {
public:
    std::map<QString, db::TableInfo> tables;
    std::map<QString, QString> queries;

    std::optional<db::TableInfo> table(const QString& name) const override {
        auto it = tables.find(name.toLower());
        if (it == tables.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    std::optional<QString> storedQuerySql(const QString& name) const override {
        auto it = queries.find(name.toLower());
        if (it == queries.end()) {
            return std::nullopt;
        }
        return it->second;
    }
};

using Row = std::vector<QVariant>;
using Rows = std::vector<Row>;
using Params = std::map<QString, QVariant>;

// A number written into raw SQL without losing digits.
inline QString num(double v) {
    // Seventeen significant digits are enough to read back the same double; 0.1 is written as
    // 0.10000000000000001.
    return QString::number(v, 'g', 17);
}

// Day number of a calendar date (30 December 1899 is 0).
inline double day(int y, int m, int d) {
    // Returned as a double so that a time can be added as a fraction: 1 January 1900 is 2, and
    // noon on that day 2.5.
    return double(db::daysFromDayZero(QDate(y, m, d)));
}

// Owns one SQLite connection and the catalogue that describes it. A table has to be made with
// create() before a statement naming it is translated, as that is what keeps the two in step.
class TestDb {
public:
    StubCatalog cat;
    sqlite3* db = nullptr;
    double now = day(2026, 3, 15) + 0.5; // the value bound to Now

    TestDb() {
        sqlite3_open(":memory:", &db);
        // JETTEXT is not one of SQLite's built-in collations, and what is registered belongs to
        // this connection alone, so this has to come before the first table is created.
        registerFunctions(db);
    }
    ~TestDb() { sqlite3_close(db); }
    // A copy would hold the same handle and close it a second time.
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    // Creates a table from a data-definition statement of the dialect, with
    // the storage the engine uses, and enters it in the catalogue.
    void create(const QString& ddlText) {
        const Translation tr = translate(ddlText, cat);
        // The ASSERT macros need a function returning void, and a failure leaves only this
        // function, not the calling test.
        ASSERT_TRUE(tr.ddl.has_value()) << ddlText.toStdString();
        const Ddl& d = *tr.ddl;
        ASSERT_EQ(d.action, Ddl::CreateTable);
        db::TableInfo info;
        info.name = d.table;
        QStringList cols;
        // Each column is described twice in one pass, as a field for the catalogue and as a piece
        // of SQLite DDL.
        for (const ColumnDef& c : d.columns) {
            db::FieldInfo f;
            f.name = c.name;
            f.type = c.type;
            f.counter = c.counter;
            f.size = c.size;
            info.fields.push_back(f);
            QString sqlType;
            switch (c.type) {
            case DataType::Text:
                // The collation sits on the column, so plain comparisons, grouping and sorting on
                // it follow the dialect's text order.
                sqlType = QStringLiteral("TEXT COLLATE JETTEXT");
                break;
            case DataType::Single:
            case DataType::Double:
            case DataType::Currency:
            case DataType::Date:
                sqlType = QStringLiteral("REAL");
                break;
            case DataType::Boolean:
                // A row inserted without this column gets False rather than Null.
                sqlType = QStringLiteral("INTEGER DEFAULT 0");
                break;
            default:
                // SQLite treats an INTEGER PRIMARY KEY as the row id and fills it in when an
                // insert leaves it out, which is how a counter behaves.
                sqlType =
                    c.counter ? QStringLiteral("INTEGER PRIMARY KEY") : QStringLiteral("INTEGER");
            }
            cols << QStringLiteral("\"%1\" %2").arg(c.name, sqlType);
        }
        for (const ConstraintDef& k : d.constraints) {
            // Only unique constraints are carried over. A counter column has already been made the
            // primary key above, and SQLite refuses a second one.
            if (k.kind == ConstraintDef::Unique) {
                QStringList f;
                for (const QString& n : k.fields) {
                    f << QLatin1Char('"') + n + QLatin1Char('"');
                }
                cols << QStringLiteral("UNIQUE (%1)").arg(f.join(QLatin1Char(',')));
            }
        }
        cat.tables[d.table.toLower()] = info;
        raw(QStringLiteral("CREATE TABLE \"%1\" (%2)")
                .arg(d.table, cols.join(QLatin1String(", "))));
    }

    // The text is stored unchecked, so a faulty or self-referring query shows up only when a
    // statement uses it.
    void query(const QString& name, const QString& text) { cat.queries[name.toLower()] = text; }

    // Goes straight to SQLite without translation. A table created this way is not entered in the
    // catalogue, so translated statements cannot name it.
    void raw(const QString& sql) {
        char* msg = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
        ASSERT_EQ(rc, SQLITE_OK) << (msg ? msg : "") << " in " << sql.toStdString();
    }

    // Translates, binds every slot by name (case-insensitive) and runs the
    // statement; rows for a select, {{changes}} otherwise.
    Rows run(const QString& dialectSql, const Params& params = {}) {
        const Translation tr = translate(dialectSql, cat);
        return runTranslated(tr, params);
    }

    // Takes a finished translation, so a test can inspect it first and then run that same object.
    Rows runTranslated(const Translation& tr, const Params& params = {}) {
        Rows rows;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = tr.sql.toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            // A rejected statement is recorded as a test failure and gives no rows, whereas an
            // error while stepping is thrown.
            ADD_FAILURE() << sqlite3_errmsg(db) << "\n  in " << sql.constData();
            return rows;
        }
        for (int i = 0; i < tr.slots.size(); ++i) {
            const QString& name = tr.slots.at(i);
            QVariant v;
            if (name == QLatin1String("\x01now")) {
                v = now;
            } else {
                // The map's own lookup is case-sensitive, so its entries are compared one by one.
                // A slot without a match keeps an invalid QVariant and is bound as Null.
                for (const auto& [k, val] : params) {
                    if (k.compare(name, Qt::CaseInsensitive) == 0) {
                        v = val;
                    }
                }
            }
            // SQLite numbers parameters from 1, the slot list from 0.
            bind(st, i + 1, v);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Row r;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // Goes by the type of the value in this row, not by the column's declared type, so
                // one column may give numbers in some rows and Null in others.
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    r.push_back(QVariant(qlonglong(sqlite3_column_int64(st, c))));
                    break;
                case SQLITE_FLOAT:
                    r.push_back(QVariant(sqlite3_column_double(st, c)));
                    break;
                case SQLITE_TEXT:
                    r.push_back(QVariant(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                          sqlite3_column_bytes(st, c))));
                    break;
                default:
                    r.push_back(QVariant());
                }
            }
            rows.push_back(r);
        }
        // The message is copied before the statement is finalized, and finalizing comes before the
        // throw so that the connection can still be closed.
        if (rc != SQLITE_DONE) {
            lastError = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            throw std::runtime_error(lastError.toStdString());
        }
        sqlite3_finalize(st);
        // A statement other than a select reports its count of changed rows as a single value, in
        // the same shape as a result.
        if (tr.kind != StatementKind::Select) {
            rows = {{QVariant(qlonglong(sqlite3_changes(db)))}};
        }
        return rows;
    }

    // Prepares without running: true when SQLite accepts the text.
    bool prepares(const Translation& tr, QString* why = nullptr) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = tr.sql.toUtf8();
        const bool ok =
            sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK;
        if (!ok && why) {
            *why = QString::fromUtf8(sqlite3_errmsg(db));
        }
        // After a failed prepare the pointer is null, which sqlite3_finalize accepts and ignores.
        sqlite3_finalize(st);
        return ok;
    }

    // Set just before runTranslated throws; a later success does not clear it.
    QString lastError;

private:
    // Chooses the storage by the variant's type, with True as -1 to match stored Booleans. Types
    // not listed are bound as their text.
    static void bind(sqlite3_stmt* st, int i, const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(st, i);
            break;
        case QMetaType::Bool:
            sqlite3_bind_int(st, i, v.toBool() ? -1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(st, i, v.toDouble());
            break;
        default: {
            const QByteArray u = v.toString().toUtf8();
            sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        }
    }
};

// The value of a one-row, one-column select.
inline QVariant scalar(TestDb& t, const QString& sql, const Params& params = {}) {
    const Rows rows = t.run(sql, params);
    // A statement that failed to prepare also ends up here, since it returns no rows.
    if (rows.size() != 1 || rows[0].size() < 1) {
        ADD_FAILURE() << "expected one row from " << sql.toStdString() << ", got " << rows.size();
        return QVariant();
    }
    return rows[0][0];
}

// A value read back against the one a case expects: Null, a number to within
// `tolerance`, anything else by its text.
inline void expectValue(const QVariant& actual, const QVariant& expected, double tolerance) {
    if (expected.isNull()) {
        EXPECT_TRUE(actual.isNull()) << actual.toString().toStdString();
    } else if (expected.typeId() == QMetaType::Double) {
        EXPECT_NEAR(actual.toDouble(), expected.toDouble(), tolerance);
    } else {
        // Comparing as text lets an expected int match the 64-bit integer read from SQLite: both
        // 3s print as "3".
        EXPECT_EQ(actual.toString(), expected.toString());
    }
}

// The EngineError number a translation throws, 0 when none.
inline int translateError(const Catalog& cat, const QString& sql, QString* description = nullptr) {
    // Only EngineError is turned into a number; any other exception reaches the test. The
    // description is written only when an error occurs.
    try {
        translate(sql, cat);
    } catch (const db::EngineError& e) {
        if (description) {
            *description = e.description();
        }
        return e.number();
    }
    return 0;
}

} // namespace dialect_test
